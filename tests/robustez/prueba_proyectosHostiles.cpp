// Proyectos que no lo son, dañados o en una carpeta sin permiso, y
// exportaciones a una base que ya tiene otras tablas: nada se crea ni se
// cambia sin que el usuario lo haya pedido.

#include "base/errorQuelon.h"
#include "comun/interfazPrueba.h"
#include "comun/utilPrueba.h"
#include "loteEnPrueba.h"
#include "store/dataQuelon.h"
#include "store/exportar.h"
#include "store/motorBD.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using namespace quelon;

namespace {

// SHA-256 of the whole file. A missing or unreadable file gives an empty array instead of failing
// the test.
QByteArray huella(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A base with one table otra holding 42. Setting journal_mode to DELETE leaves it as a single file
// with no -wal companion when the exporter opens it.
void crearBaseConOtra(const QString &ruta)
{
    MotorBD m(QStringLiteral("otra"));
    m.abrir(ruta);
    m.ejecutar(QStringLiteral("create table otra (x)"));
    m.ejecutar(QStringLiteral("insert into otra values (42)"));
    m.consultar(QStringLiteral("PRAGMA journal_mode=DELETE"));
}

// Table names as returned by tables(); `exportarABaseExistente` compares them in that order with
// {"nueva", "otra"}.
QStringList tablasDe(const QString &ruta)
{
    MotorBD m(QStringLiteral("tablas"));
    m.abrir(ruta, MotorBD::Modo::Lectura);
    return m.tablas();
}

} // namespace

// Drives quelon-lote and the exporter against files that are not usable projects or bases,
// checking that they stay byte-for-byte unchanged.
class PruebaProyectosHostiles : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    prueba::Lote lote{dir.path()};

private Q_SLOTS:
    void initTestCase()
    {
        // Three files that are not projects: an empty one, random bytes, and a valid base without
        // temporal1.
        QVERIFY(prueba::generarHostiles(dir.path(), {"qln-vacio", "qln-azar", "qln-otra-base"}));
    }

    void noProyectosIntactos_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("orden");
        QTest::addColumn<QString>("motivo");
        // Every command is crossed with every file, giving 9 rows.
        for (const char *orden : {"info", "exportar", "codificar-municipios"}) {
            // The empty file and the base without temporal1 fail with the same message; random
            // bytes fail earlier, as no project at all.
            QTest::addRow("vacío %s", orden) << "qln-vacio" << orden << "no tiene la tabla temporal1";
            QTest::addRow("al azar %s", orden) << "qln-azar" << orden << "no es un proyecto de Quelon o está dañado";
            QTest::addRow("otra base %s", orden) << "qln-otra-base" << orden << "no tiene la tabla temporal1";
        }
    }

    // Abrir un fichero que no es un proyecto no lo convierte en uno ni lo toca.
    void noProyectosIntactos()
    {
        QFETCH(QString, caso);
        QFETCH(QString, orden);
        QFETCH(QString, motivo);
        const QString ruta = prueba::ficheroHostil(dir.path(), caso);
        const QByteArray antes = huella(ruta);
        QStringList args{orden, ruta};
        // exportar needs a destination, which must not be created.
        if (orden == "exportar")
            args << lote.ruta("s.xlsx");
        // --crear-columnas would add columns if the file were accepted, so the unchanged hash
        // shows nothing was added.
        if (orden == "codificar-municipios")
            args << "--entrada" << "MUNI" << "--crear-columnas";
        const prueba::SalidaLote s = lote.ejecutar(args);
        QCOMPARE(s.estado, 1);
        QVERIFY2(s.errores.contains(motivo), qPrintable(s.errores));
        QCOMPARE(huella(ruta), antes);
        // No write-ahead log file may appear beside the input either.
        QVERIFY(!QFile::exists(ruta + "-wal"));
        QVERIFY(!QFile::exists(lote.ruta("s.xlsx")));
    }

    // Comprobar primero, cambiar después: un proyecto dañado o una columna
    // que no existe no dejan columnas añadidas.
    void codificarNoCambiaLoQueNoPuedeTerminar_data()
    {
        QTest::addColumn<bool>("danado");
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("proyecto dañado") << true << "MUNI" << "el fichero está dañado";
        QTest::newRow("columna que no existe") << false << "NOEXISTE" << "No existe la columna NOEXISTE en temporal1";
    }

    void codificarNoCambiaLoQueNoPuedeTerminar()
    {
        QFETCH(bool, danado);
        QFETCH(QString, entrada);
        QFETCH(QString, motivo);
        const QString ruta = lote.ruta(QStringLiteral("cod-%1.qln").arg(danado));
        // Many rows make the file large enough that its second half holds table data while the
        // schema stays at the start.
        prueba::crearProyectoMunicipios(ruta, danado ? 20000 : 10);
        // La mitad final del fichero estropeada: se abre (el esquema está
        // al principio) y se pueden añadir columnas, pero leer temporal1 falla.
        if (danado) {
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // For a file of N bytes, the bytes from N/2 to the end become 0xff; with 1.000.000
            // bytes, the last 500.000.
            const qint64 mitad = f.size() / 2;
            QVERIFY(f.seek(mitad));
            f.write(QByteArray(f.size() - mitad, '\xff'));
        }
        // The hash is taken after the damage, so the comparison tests only what the command itself
        // writes.
        const QByteArray antes = huella(ruta);
        const prueba::SalidaLote s =
            lote.ejecutar({"codificar-municipios", ruta, "--entrada", entrada, "--cod3", "C3", "--crear-columnas"});
        // Any non-zero status is accepted here; only the message and the unchanged bytes are
        // required.
        QVERIFY(s.estado != 0);
        QVERIFY2(s.errores.contains(motivo), qPrintable(s.errores));
        QCOMPARE(huella(ruta), antes);
    }

    // En una carpeta sin permiso de escritura se puede consultar y
    // exportar; codificar dice por qué no, sin dejar nada en la carpeta.
    void carpetaSinPermiso()
    {
        // A separate temporary directory, so the permission changes below do not affect dir, which
        // the other tests use.
        QTemporaryDir propia;
        const QString carpeta = propia.filePath("solo-lectura");
        QVERIFY(QDir().mkpath(carpeta));
        const QString ruta = carpeta + "/p.qln";
        prueba::crearProyectoMunicipios(ruta, 5);
        const QString salida = propia.filePath("salida");
        QVERIFY(QDir().mkpath(salida));
        // root escribe en cualquier carpeta: el programa corre como nobody.
        const bool comoNadie = ::geteuid() == 0;
        // Both the outer folder and the project folder lose write permission for everyone.
        for (const QString &c : {propia.path(), carpeta})
            QFile::setPermissions(c, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther |
                                         QFile::ReadGroup | QFile::ExeGroup);
        // 0x7777 sets every read, write and execute flag of QFileDevice, so the output folder
        // stays writable even for uid 65534.
        QFile::setPermissions(salida, QFileDevice::Permissions(0x7777));
        // The project file itself stays writable by its owner, so a refusal can only come from the
        // folder.
        QFile::setPermissions(ruta, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
        // Returns the exit code and stdout followed by stderr.
        auto ejecutar = [&](const QStringList &args) {
            QProcess p;
            if (comoNadie)
                p.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups",
                                               prueba::ejecutable("quelon-lote")} + args);
            else
                p.start(prueba::ejecutable("quelon-lote"), args);
            p.waitForFinished(60000);
            return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
        };
        auto [estado, texto] = ejecutar({"info", ruta});
        QVERIFY2(estado == 0 && texto.contains("Tabla temporal1: 5 registros"), qPrintable(texto));
        std::tie(estado, texto) = ejecutar({"exportar", ruta, salida + "/s.dbf"});
        QVERIFY2(estado == 0, qPrintable(texto));
        std::tie(estado, texto) = ejecutar({"codificar-municipios", ruta, "--entrada", "MUNI", "--cod3", "C3"});
        QCOMPARE(estado, 1);
        QVERIFY2(texto.contains("no se puede modificar: No se puede escribir en la carpeta"), qPrintable(texto));
        // Hidden files are listed too, so a journal or temporary file left by the refused run
        // would show up.
        QCOMPARE(QDir(carpeta).entryList(QDir::Files | QDir::Hidden), QStringList{"p.qln"});
        // 0x7700 restores owner and user permissions, so QTemporaryDir can delete the tree
        // afterwards.
        QFile::setPermissions(propia.path(), QFileDevice::Permissions(0x7700));
        QFile::setPermissions(carpeta, QFileDevice::Permissions(0x7700));
    }

    // Exportar una tabla a una base que ya existe no toca sus otras tablas;
    // la tabla nombrada se sustituye solo si se pide.
    void exportarABaseExistente()
    {
        const QString proyecto = lote.ruta("exp.qln");
        prueba::crearProyectoMunicipios(proyecto, 7);
        const QString base = lote.ruta("otro.sqlite");
        crearBaseConOtra(base);

        prueba::SalidaLote s = lote.ejecutar({"exportar", proyecto, base, "--tabla", "nueva"});
        QVERIFY2(s.estado == 0, qPrintable(s.texto()));
        // The new table is added and otra stays.
        QCOMPARE(tablasDe(base), (QStringList{"nueva", "otra"}));

        // "OTRA" clashes with the existing "otra", so table names are matched without regard to
        // case.
        s = lote.ejecutar({"exportar", proyecto, base, "--tabla", "OTRA"});
        QCOMPARE(s.estado, 1);
        QVERIFY2(s.errores.contains("ya tiene una tabla OTRA: no se ha escrito nada. Para sustituirla, añada "
                                    "--sustituir-tabla"),
                 qPrintable(s.errores));
        {
            MotorBD m(QStringLiteral("ver"));
            m.abrir(base, MotorBD::Modo::Lectura);
            // The refused export must leave the original row, 42, in place.
            QCOMPARE(m.valor("select x from otra").toInt(), 42);
        }
        s = lote.ejecutar({"exportar", proyecto, base, "--tabla", "otra", "--sustituir-tabla"});
        QVERIFY2(s.estado == 0, qPrintable(s.texto()));
        MotorBD m(QStringLiteral("ver"));
        m.abrir(base, MotorBD::Modo::Lectura);
        // With --sustituir-tabla, otra now holds the 7 project rows and nueva keeps its 7.
        QCOMPARE(m.valor("select count(*) from otra").toInt(), 7);
        QCOMPARE(m.valor("select count(*) from nueva").toInt(), 7);
    }

    // En las ventanas se pregunta; "No" deja la tabla como estaba.
    void exportarPreguntaAntesDeSustituir()
    {
        prueba::InterfazPrueba ui;
        const QString proyecto = lote.ruta("preg.qln");
        prueba::crearProyectoMunicipios(proyecto, 3);
        const QString base = lote.ruta("preg.sqlite");
        crearBaseConOtra(base);
        MotorBD m(QStringLiteral("proyecto"));
        m.abrir(proyecto, MotorBD::Modo::Lectura);

        // The queued "No" answers the question; no message follows, and the export stops.
        ui.respuestas.enqueue(false);
        // The export runs in-process, so the question goes through the test interface instead of a
        // --sustituir-tabla option.
        exportarSQLite(m, base, "otra");
        QCOMPARE(ui.preguntas, QStringList{"La tabla otra ya existe en " + base + ", ¿sustituirla?"});
        QVERIFY(ui.mensajes.isEmpty());
        ui.respuestas.enqueue(true);
        exportarSQLite(m, base, "otra");
        // After "Yes" the table is replaced and the completion message is shown once.
        QCOMPARE(ui.mensajes, QStringList{"Exportación finalizada"});
        MotorBD b(QStringLiteral("base"));
        b.abrir(base, MotorBD::Modo::Lectura);
        QCOMPARE(b.valor("select count(*) from otra").toInt(), 3);
    }
};

QTEST_GUILESS_MAIN(PruebaProyectosHostiles)
#include "prueba_proyectosHostiles.moc"
