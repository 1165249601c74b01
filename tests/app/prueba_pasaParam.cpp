// Parámetros del asistente y texto del resumen.

#include "procesos/PasaParam.h"

#include <QtTest>

using namespace quelon;

// Each test drives TPasaParam and the free functions beside it only through their results, so
// every expectation below is an exact string or value that the wizard would show.
class PruebaPasaParam : public QObject {
    Q_OBJECT

    static QStringList cabecera(const char *titulo)
    {
        return {QString::fromUtf8(titulo), QString(61, '-'), QString()};
    }

private Q_SLOTS:
    // Checks that fijar writes through to the public member with the same name and that valor
    // reads it back by name. A name with no matching field is ignored on write and reads back
    // empty rather than failing.
    void etiquetasYAccesoPorNombre()
    {
        TPasaParam p;
        p.fijar("colCodMun3", "NUVA_CMUN3");
        QCOMPARE(p.colCodMun3, QString("NUVA_CMUN3"));
        QCOMPARE(p.valor("colCodMun3"), QString("NUVA_CMUN3"));
        // Labels are looked up statically by field name alone, so they are compared character for
        // character with the text in the label table.
        QCOMPARE(TPasaParam::etiqueta("colMunicipio"), QString("Columna con código de municipio a tres digitos"));
        QCOMPARE(TPasaParam::etiqueta("coColY"), QString("Columna que contenga coordenada y de salida"));
        p.fijar("noExiste", "x");   // sin efecto
        QVERIFY(p.valor("noExiste").isEmpty());
    }

    void resumen_data()
    {
        // Each entry is "name=value". resumen applies the entries in row order before building the
        // summary.
        QTest::addColumn<QStringList>("asignaciones");   // nombre=valor
        // nivel is passed straight to construirResumen. When it is empty, the "Método de
        // codificación seleccionado" line ends in ": ", as the first street row shows.
        QTest::addColumn<QString>("nivel");
        QTest::addColumn<QStringList>("esperado");

        // With codigoProceso=1, the source line and the result lines appear even when their column
        // is empty. crearCodMun4=N drops the four-digit line although colCodMun4 is set, while
        // crearLitMunNorm=S keeps the normalised-literal line with an empty value.
        QTest::newRow("municipio con la entrada vacía")
            << QStringList{"codigoProceso=1", "colCodMun3=C3", "crearCodMun4=N", "colCodMun4=C4", "crearLitMunNorm=S"}
            << QString()
            << cabecera("Codificar literal de municipio") + QStringList{
                   "Columna con literales de municipio : ", "", "La/s columna/s de resultado son : ", "",
                   "Columna con código de municipio a tres dígitos : C3", "Literal de municipio normalizado : "};
        QTest::newRow("municipio completo")
            << QStringList{"codigoProceso=1", "colLitMunicipio=MUNI", "colCodMun3=C3", "crearCodMun4=S",
                           "colCodMun4=C4", "crearLitMunNorm=S", "colLitMunNorm=LIT"}
            << QString()
            << cabecera("Codificar literal de municipio") + QStringList{
                   "Columna con literales de municipio : MUNI", "", "La/s columna/s de resultado son : ", "",
                   "Columna con código de municipio a tres dígitos : C3", "Código de municipio a 4 dígitos : C4",
                   "Literal de municipio normalizado : LIT"};
        // For process 3, only the columns that were assigned get a line. With no variantero chosen
        // its line is absent, but the method line still closes the list.
        QTest::newRow("calles sin certeza ni variantero")
            << QStringList{"codigoProceso=3", "colMunicipio=CMUN", "colLiteralVia=CALLE", "colMetodo=METODO"}
            << QString()
            << cabecera("Codificar literal de vía") + QStringList{
                   "Columna con código de municipio a tres digitos : CMUN",
                   "Columna que contenga literal de vía : CALLE",
                   "Columna con el método de codificación : METODO",
                   "Método de codificación seleccionado : "};
        // The variantero line joins code and name with one space, so "12" and "Mi variantero" give
        // "12 Mi variantero". The level "2" fills the method line.
        QTest::newRow("calles con variantero y nivel")
            << QStringList{"codigoProceso=3", "colMunicipio=CMUN", "colTipoVia=TIPO", "colCodigoVia=COD",
                           "codigoVarianteroSel=12", "nombreVarianteroSel=Mi variantero"}
            << QString("2")
            << cabecera("Codificar literal de vía") + QStringList{
                   "Columna con código de municipio a tres digitos : CMUN",
                   "Columna que contenga tipo de vía : TIPO", "Columna con código de vía codificado : COD",
                   "Variantero seleccionado : 12 Mi variantero", "Método de codificación seleccionado : 2"};
        // Process 2 with dirVariasColumnas=S yields the multi-column heading, followed by one line
        // per assigned input or output column.
        QTest::newRow("normalización en varias columnas")
            << QStringList{"codigoProceso=2", "dirUnaColumna=N", "dirVariasColumnas=S", "colTipoViaEnt=T",
                           "colLitViaEnt=L", "colLitCalleSal=QLON_LVIA"}
            << QString()
            << cabecera("Normalizar una dirección postal") + QStringList{
                   "Normalizar dirección postal en varias columnas", "Columna que contenga tipo de vía : T",
                   "Columna que contenga literal de vía : L",
                   "Columna que contenga literal de calle de salida : QLON_LVIA"};
        // Without codigoProceso the summary is an empty list, header included, whatever other
        // fields are set.
        QTest::newRow("sin proceso") << QStringList{"colLitMunicipio=X"} << QString() << QStringList{};
    }

    void resumen()
    {
        QFETCH(QStringList, asignaciones);
        QFETCH(QString, nivel);
        QFETCH(QStringList, esperado);
        TPasaParam p;
        // Each entry is split at its first '=': "colCodMun3=C3" gives the name "colCodMun3" and
        // the value "C3", and any later '=' stays inside the value.
        for (const QString &a : asignaciones)
            p.fijar(a.section('=', 0, 0), a.section('=', 1));
        QCOMPARE(construirResumen(p, nivel), esperado);
    }

    void nivelesDeCerteza()
    {
        // Non-negative levels come back as their decimal text, while -1 maps to an empty string.
        QCOMPARE(nivelCodificacion(0), QString("0"));
        QCOMPARE(nivelCodificacion(3), QString("3"));
        QVERIFY(nivelCodificacion(-1).isEmpty());
    }

    void codigoDelVariantero_data()
    {
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<bool>("unRegistro");
        QTest::addColumn<QString>("esperado");
        // An empty label gives "-1" whatever unRegistro is. A label of blanks only gives "-1" with
        // one record but "" with several.
        QTest::newRow("sin variantero") << "" << false << "-1";
        QTest::newRow("sin variantero, un registro") << "" << true << "-1";
        QTest::newRow("código y nombre") << "12 Variantero de prueba" << false << "12";
        // Surrounding blanks are trimmed before the code is cut at the first blank, so "  12
        // Variantero  " yields "12".
        QTest::newRow("blancos a los lados") << "  12 Variantero  " << true << "12";
        QTest::newRow("solo blancos, un registro") << "   " << true << "-1";
        QTest::newRow("solo blancos, varios") << "   " << false << "";
        // A bare "12" with no blank after it is not taken as a code and yields "".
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
        // porLotes is expected to be false for lot sizes 0 and 1, and true from 2 upwards,
        // including a large size such as 1000.
        for (const auto &[lote, esperado] : {std::pair{0, false}, {1, false}, {2, true}, {1000, true}})
            QCOMPARE(porLotes(lote), esperado);
    }

    void controlesGuardadosEnOrden()
    {
        // The saved-control list has a fixed order: edCMLitMunEnt comes first and EdUECalif_ent
        // comes last.
        const auto &c = controlesGuardados();
        QCOMPARE(QString(c.first().nombre), QString("edCMLitMunEnt"));
        QCOMPARE(QString(c.last().nombre), QString("EdUECalif_ent"));
        QSet<QString> nombres;
        for (const auto &x : c)
            nombres.insert(QString(x.nombre).toLower());
        // Equal sizes prove uniqueness, because two names differing only in letter case collapse
        // into one lower-cased set entry and make the set smaller than the list.
        QCOMPARE(nombres.size(), c.size());   // sin repetidos aunque se busquen sin mayúsculas
    }
};

// A GUI-less main is enough because these checks create no widgets.
QTEST_GUILESS_MAIN(PruebaPasaParam)
#include "prueba_pasaParam.moc"
