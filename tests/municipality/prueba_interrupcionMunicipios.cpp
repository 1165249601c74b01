// Una ejecución de quelon-lote matada a mitad deja un proyecto sano con las
// respuestas confirmadas antes de la caída, y al repetirla se completa.

#include "base/configQuelon.h"
#include "comun/serviciosLocales.h"
#include "comun/utilPrueba.h"
#include "store/dialectoSQL.h"
#include "store/motorBD.h"

#include <QtTest>
#include <csignal>

using namespace quelon;

class PruebaInterrupcionMunicipios : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    prueba::ServiciosLocales servicios;

    QProcess *lanzarLote(const QString &proyecto)
    {
        auto *p = new QProcess(this);
        p->start(prueba::ejecutable("quelon-lote"),
                 {"--ini", dir.filePath("quelon.ini"), "codificar-municipios", proyecto, "--entrada", "MUNI", "--cod3",
                  "C3", "--cod4", "C4"});
        return p;
    }

    static qint64 contar(const QString &proyecto, const QString &select)
    {
        MotorBD m(QStringLiteral("contar"));
        m.abrir(proyecto);
        return m.valor(select).toLongLong();
    }

private Q_SLOTS:
    void matarYReanudar()
    {
        config::fijarRutaIni(dir.filePath("quelon.ini"));
        QVERIFY(config::crearIniPorDefecto());
        // Respuestas de 2 ms: la ejecución dura varios segundos.
        QVERIFY(servicios.arrancar({"--latencia", "2"}));
        servicios.configurarIni();

        const QString proyecto = dir.filePath("grande.qln");
        const int distintos = 3200, filas = 64000;
        {
            MotorBD m(QStringLiteral("crear"));
            m.abrir(proyecto);
            m.ejecutar(QStringLiteral("create table temporal1 (MUNI %1, C3 %2, C4 %3)")
                           .arg(sql::tipoTexto(60), sql::tipoTexto(3), sql::tipoTexto(4)));
            m.empezarTransaccion();
            QSqlQuery ins = m.preparar("insert into temporal1 (MUNI) values (?)");
            const QStringList nombres{"Veloria", "Torrealba", "Valdelobos", "Navalcastro"};
            for (int i = 0; i < filas; ++i) {
                const int k = i % distintos;
                // Un cuarto son municipios reales; el resto, literales que no existen.
                ins.addBindValue(k % 4 == 0 ? nombres[k / 4 % 4] + QString(k / 16 % 2 ? " " : "")
                                            : QStringLiteral("Lugar %1").arg(k));
                MotorBD::ejecutarPreparada(ins);
            }
            m.confirmar();
            for (const char *c : {"__estadoCalle", "__estadoMunic", "__estadoNorma", "__estadoCoord", "__estadoUnEst"})
                m.ejecutar(sql::anadirColumna("temporal1", c, sql::tipoEntero));
        }

        QProcess *lote = lanzarLote(proyecto);
        QVERIFY(lote->waitForStarted());
        // Se deja trabajar hasta que haya respuestas confirmadas y se mata.
        // temporal1 las recibe al acabar: hasta entonces están en la tabla
        // de trabajo y anotadas, y llegan a temporal1 al abrir el proyecto.
        QTRY_VERIFY_WITH_TIMEOUT(contar(proyecto, "select count(*) from tempMunis where __estadoMunic is not null") > 0,
                                 30000);
        QTest::qWait(1500);
        ::kill(static_cast<pid_t>(lote->processId()), SIGKILL);
        QVERIFY(lote->waitForFinished(10000));
        QProcess info;
        info.start(prueba::ejecutable("quelon-lote"), {"--ini", dir.filePath("quelon.ini"), "info", proyecto});
        QVERIFY(info.waitForFinished(60000));
        QCOMPARE(info.exitCode(), 0);

        const qint64 escritas = contar(proyecto, "select count(*) from temporal1 where __estadoMunic is not null");
        QVERIFY(escritas > 0);
        QVERIFY(escritas < filas);
        {
            MotorBD m(QStringLiteral("integridad"));
            m.abrir(proyecto);
            QCOMPARE(m.comprobarIntegridad(), QString("ok"));
        }

        // Repetir la ejecución completa el trabajo.
        QProcess *otra = lanzarLote(proyecto);
        QVERIFY(otra->waitForFinished(120000));
        QCOMPARE(otra->exitCode(), 0);
        const QString salida = QString::fromUtf8(otra->readAllStandardOutput());
        QVERIFY2(salida.contains("Fin de la codificación de municipios"), qPrintable(salida));
        QCOMPARE(contar(proyecto, "select count(*) from temporal1 where __estadoMunic is null"), 0);
        QCOMPARE(contar(proyecto, "select count(*) from temporal1 where __estadoMunic=1"), filas / 4);
        QCOMPARE(contar(proyecto, "select count(*) from temporal1 where C3='054' and C4='0549'"), filas / 16);
    }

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
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 3);
        // El mensaje final dice cómo acabó, en la salida o en la de errores.
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).contains("No se ha podido conectar"));
        QCOMPARE(contar(proyecto, "select __estadoMunic from temporal1"), 999);
    }

    void sinServicioParaTrasCincoFallos_data()
    {
        QTest::addColumn<QStringList>("opciones");
        QTest::addColumn<QString>("respuesta");
        QTest::addColumn<int>("conFallo");
        QTest::newRow("por defecto, para") << QStringList{} << "No" << 5;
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
        QFile::remove(proyecto);
        {
            MotorBD m(QStringLiteral("crear"));
            m.abrir(proyecto);
            m.ejecutar("create table temporal1 (MUNI TEXT(60), C3 TEXT(3), __estadoMunic INTEGER)");
            for (int i = 0; i < 7; ++i)
                m.ejecutar("insert into temporal1 (MUNI) values (?)", {QStringLiteral("Lugar %1").arg(i)});
        }
        QProcess p;
        p.start(prueba::ejecutable("quelon-lote"), QStringList{"--ini", dir.filePath("caido.ini")} + opciones +
                                                      QStringList{"codificar-municipios", proyecto, "--entrada", "MUNI",
                                                                  "--cod3", "C3"});
        QVERIFY(p.waitForFinished(60000));
        const QString errores = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 3);
        QVERIFY2(errores.contains("El servicio no responde. ¿Continuar? " + respuesta), qPrintable(errores));
        // La causa de los fallos, una sola línea para todos.
        QCOMPARE(errores.count("Llamadas al servicio fallidas"), 1);
        QVERIFY2(errores.contains(QStringLiteral("Llamadas al servicio fallidas (sin conexión): %1.").arg(conFallo)),
                 qPrintable(errores));
        QCOMPARE(contar(proyecto, "select count(*) from temporal1 where __estadoMunic = 999"), conFallo);
        QCOMPARE(contar(proyecto, "select count(*) from temporal1 where __estadoMunic is null"), 7 - conFallo);
    }
};

QTEST_GUILESS_MAIN(PruebaInterrupcionMunicipios)
#include "prueba_interrupcionMunicipios.moc"
