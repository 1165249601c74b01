// Ctrl+C (SIGINT) o SIGTERM a media importación o exportación: quelon-lote
// para en orden, con el estado 4 como una codificación cancelada, sin
// proyecto ni fichero de salida a medias y sin dejar sus temporales.

#include "comun/utilPrueba.h"
#include "loteEnPrueba.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using namespace quelon;

class PruebaSenales : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    prueba::Lote lote{dir.path()};

    // Se espera a que el trabajo haya empezado (su fichero a medias existe o
    // ya cuenta registros) y se manda la señal.
    prueba::SalidaLote interrumpir(const QStringList &args, int senal)
    {
        static const QRegularExpression contando(QStringLiteral("registros .*\\(\\d+"));
        QProcess *p = lote.lanzar(args, this);
        QString errores;
        QDeadlineTimer plazo(60000);
        while (lote.restos().isEmpty() && !contando.match(errores).hasMatch() && p->state() == QProcess::Running &&
               !plazo.hasExpired()) {
            QTest::qWait(10);
            errores += QString::fromUtf8(p->readAllStandardError());
        }
        if (p->state() != QProcess::Running)
            return {-2, "terminó antes de la señal", errores};
        ::kill(pid_t(p->processId()), senal);
        prueba::SalidaLote s = prueba::Lote::esperar(p, 30000);
        s.errores.prepend(errores);
        return s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(prueba::generarHostiles(dir.path(), {"dbf-grande", "xlsx-grande"}));
        const prueba::SalidaLote s = lote.ejecutar({"importar", prueba::ficheroHostil(dir.path(), "dbf-grande"), "grande.qln"});
        QVERIFY2(s.estado == 0, qPrintable(s.texto()));
    }

    void importacion_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("senal");
        QTest::newRow("dBase, SIGINT") << "dbf-grande" << SIGINT;
        QTest::newRow("dBase, SIGTERM") << "dbf-grande" << SIGTERM;
        // Durante la primera lectura de la hoja, que deja sus filas en un temporal.
        QTest::newRow("xlsx, SIGINT") << "xlsx-grande" << SIGINT;
    }

    void importacion()
    {
        QFETCH(QString, caso);
        QFETCH(int, senal);
        const prueba::SalidaLote s = interrumpir({"importar", prueba::ficheroHostil(dir.path(), caso), "p.qln"}, senal);
        QVERIFY2(s.estado == 4, qPrintable(s.texto()));
        QVERIFY(s.errores.contains("Importación interrumpida: no se ha creado el proyecto."));
        QVERIFY(!QFile::exists(lote.ruta("p.qln")));
        QCOMPARE(lote.restos(), QStringList());
    }

    void exportacion_data()
    {
        QTest::addColumn<QString>("destino");
        QTest::newRow("xlsx") << "s.xlsx";
        QTest::newRow("dbf") << "s.dbf";
        QTest::newRow("sqlite") << "s.sqlite";
    }

    void exportacion()
    {
        QFETCH(QString, destino);
        const prueba::SalidaLote s = interrumpir({"exportar", "grande.qln", destino}, SIGTERM);
        QVERIFY2(s.estado == 4, qPrintable(s.texto()));
        QVERIFY(s.errores.contains("Exportación interrumpida: no se ha escrito nada."));
        QVERIFY(!QFile::exists(lote.ruta(destino)));
        QCOMPARE(lote.restos(), QStringList());
    }
};

QTEST_GUILESS_MAIN(PruebaSenales)
#include "prueba_senales.moc"
