// quelon-lote sin el servicio de municipios: sale con error, marca 999 solo
// lo que llamó y pregunta si seguir tras cinco fallos seguidos.

#include "base/configQuelon.h"
#include "comun/serviciosLocales.h"
#include "comun/utilPrueba.h"
#include "store/motorBD.h"

#include <QtTest>

using namespace quelon;

// Runs the quelon-lote executable as a child process on a project whose municipality service
// address points at a free local port, then checks its exit code, its messages and the states left
// in temporal1. Each test writes a default INI with that address and builds the project with
// MotorBD inside a scope that closes before the process starts. contar afterwards opens its own
// connection to read one number back.
class PruebaInterrupcionMunicipios : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Opens a separate connection named "contar" and returns the first value of the query as an
    // integer, whether that is a column value or a count(*).
    static qint64 contar(const QString &proyecto, const QString &select)
    {
        MotorBD m(QStringLiteral("contar"));
        m.abrir(proyecto);
        return m.valor(select).toLongLong();
    }

private Q_SLOTS:
    void sinServicioSaleConError()
    {
        config::fijarRutaIni(dir.filePath("caido.ini"));
        QVERIFY(config::crearIniPorDefecto());
        config::ini().escribir("caminowsdl", "caminowsdl_munic",
                               QStringLiteral("http://127.0.0.1:%1/quelon2/services/CodificadorMunicipio").arg(prueba::puertoLibre()));
        const QString proyecto = dir.filePath("caido.qln");
        {
            MotorBD m(QStringLiteral("crear"));
            m.abrir(proyecto);
            m.ejecutar("create table temporal1 (MUNI TEXT(60), C3 TEXT(3), __estadoMunic INTEGER)");
            m.ejecutar("insert into temporal1 (MUNI) values ('Veloria')");
        }
        QProcess p;
        p.start(prueba::ejecutable("quelon-lote"),
                {"--ini", dir.filePath("caido.ini"), "codificar-municipios", proyecto, "--entrada", "MUNI", "--cod3", "C3"});
        // A child that hangs fails the test after 60 s instead of blocking the run.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 3);
        // El mensaje final dice cómo acabó, en la salida o en la de errores.
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).contains("No se ha podido conectar"));
        // The project holds a single row, so this reads that row's state: 999 marks a row whose
        // service call failed.
        QCOMPARE(contar(proyecto, "select __estadoMunic from temporal1"), 999);
    }

    void sinServicioParaTrasCincoFallos_data()
    {
        QTest::addColumn<QStringList>("opciones");
        QTest::addColumn<QString>("respuesta");
        QTest::addColumn<int>("conFallo");
        // With no options the answer is No, so the run stops after five consecutive failures: 5
        // rows get 999 and 7 - 5 = 2 stay null.
        QTest::newRow("por defecto, para") << QStringList{} << "No" << 5;
        // Answering yes keeps the run going past the fifth failure, so all 7 rows are called and
        // marked.
        QTest::newRow("--responder si, sigue") << QStringList{"--responder", "si"} << "Sí" << 7;
    }
    void sinServicioParaTrasCincoFallos()
    {
        QFETCH(QStringList, opciones);
        QFETCH(QString, respuesta);
        QFETCH(int, conFallo);
        config::fijarRutaIni(dir.filePath("caido.ini"));
        QVERIFY(config::crearIniPorDefecto());
        config::ini().escribir("caminowsdl", "caminowsdl_munic",
                               QStringLiteral("http://127.0.0.1:%1/quelon2/services/CodificadorMunicipio").arg(prueba::puertoLibre()));
        const QString proyecto = dir.filePath("siete.qln");
        // Both data rows use siete.qln, so the file left by the previous row must go, or the
        // create table would fail on the existing table.
        QFile::remove(proyecto);
        {
            MotorBD m(QStringLiteral("crear"));
            m.abrir(proyecto);
            m.ejecutar("create table temporal1 (MUNI TEXT(60), C3 TEXT(3), __estadoMunic INTEGER)");
            for (int i = 0; i < 7; ++i)
                m.ejecutar("insert into temporal1 (MUNI) values (?)", {QStringLiteral("Lugar %1").arg(i)});
        }
        QProcess p;
        // The row's options go between the INI path and the subcommand.
        p.start(prueba::ejecutable("quelon-lote"), QStringList{"--ini", dir.filePath("caido.ini")} + opciones +
                                                      QStringList{"codificar-municipios", proyecto, "--entrada", "MUNI",
                                                                  "--cod3", "C3"});
        QVERIFY(p.waitForFinished(60000));
        // Read once, since the question and the failure summary are both checked against this
        // text.
        const QString errores = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 3);
        QVERIFY2(errores.contains("El servicio no responde. ¿Continuar? " + respuesta), qPrintable(errores));
        // La causa de los fallos, una sola línea para todos.
        QCOMPARE(errores.count("Llamadas al servicio fallidas"), 1);
        QVERIFY2(errores.contains(QStringLiteral("Llamadas al servicio fallidas (sin conexión): %1.").arg(conFallo)),
                 qPrintable(errores));
        QCOMPARE(contar(proyecto, "select count(*) from temporal1 where __estadoMunic = 999"), conFallo);
        // Rows after the stop are never called and keep a null state.
        QCOMPARE(contar(proyecto, "select count(*) from temporal1 where __estadoMunic is null"), 7 - conFallo);
    }
};

QTEST_GUILESS_MAIN(PruebaInterrupcionMunicipios)
#include "prueba_interrupcionMunicipios.moc"
