// Valores que las órdenes de ejecución derivan de los controles del asistente.

#include "procesos/parametrosAsistente.h"
#include "streets/procesoCalles.h"

#include <QtTest>

using namespace quelon;

class PruebaPasaParam : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // nivelCodificacion turns the wizard's certainty index into its text: 0 gives "0" and 3 gives
    // "3", while -1 (nothing chosen) gives an empty string.
    void nivelesDeCerteza()
    {
        QCOMPARE(nivelCodificacion(0), QString("0"));
        QCOMPARE(nivelCodificacion(3), QString("3"));
        QVERIFY(nivelCodificacion(-1).isEmpty());
    }

    void codigoDelVariantero_data()
    {
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<bool>("unRegistro");
        QTest::addColumn<QString>("esperado");
        // With an empty label the expected code is "-1" whether or not a single record is
        // processed.
        QTest::newRow("sin variantero") << "" << false << "-1";
        QTest::newRow("sin variantero, un registro") << "" << true << "-1";
        QTest::newRow("código y nombre") << "12 Variantero de prueba" << false << "12";
        QTest::newRow("blancos a los lados") << "  12 Variantero  " << true << "12";
        // A label of only blanks still gives "-1" for one record, but gives an empty code for
        // several.
        QTest::newRow("solo blancos, un registro") << "   " << true << "-1";
        QTest::newRow("solo blancos, varios") << "   " << false << "";
        // The code is only the text before a blank, so "12" alone yields nothing.
        QTest::newRow("sin blanco no hay código") << "12" << false << "";
    }

    void codigoDelVariantero()
    {
        QFETCH(QString, etiqueta);
        QFETCH(bool, unRegistro);
        QFETCH(QString, esperado);
        QCOMPARE(codigoVariantero(etiqueta, unRegistro), esperado);
    }

    void envioPorLotes()
    {
        // Batching is expected only from a batch size of 2 upward, so 0 and 1 both give false.
        for (const auto &[lote, esperado] : {std::pair{0, false}, {1, false}, {2, true}, {1000, true}})
            QCOMPARE(porLotes(lote), esperado);
    }
};

QTEST_GUILESS_MAIN(PruebaPasaParam)
#include "prueba_opcionesCalles.moc"
