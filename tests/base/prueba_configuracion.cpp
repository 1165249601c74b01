// El INI (creación, regla de Actualizado, lectura sin caché) y el registro
// de actividad.

#include "base/configQuelon.h"
#include "base/registroActividad.h"
#include "procesos/motorValores.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace quelon;

class PruebaConfiguracion : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // An open failure is not checked: a missing file reads as an empty string, which the log tests
    // count as zero lines.
    QString leerTodo(const QString &ruta)
    {
        QFile f(ruta);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

private Q_SLOTS:
    void init()
    {
        // Each test starts with no INI file and with the log state reset, as in a fresh run.
        QFile::remove(dir.filePath("quelon.ini"));
        config::fijarRutaIni(dir.filePath("quelon.ini"));
        reiniciarLog();
    }

    void creaIniConValoresIniciales()
    {
        QVERIFY(config::crearIniPorDefecto());
        FicheroIni ini = config::ini();
        QCOMPARE(ini.leer("procesoporlotes", "lote"), QString("20"));
        QCOMPARE(ini.leer("servicios", "peticiones"), QString::number(procesos::peticionesPorDefecto));
        QCOMPARE(procesos::peticionesEnVuelo(), procesos::peticionesPorDefecto);
        QCOMPARE(ini.leer("log", "hacer"), QString("N"));
        QCOMPARE(ini.leer("Actualizado", "Actualizado"), QString("S"));
        QCOMPARE(ini.leer("caminowsdl", "caminowsdl_munic"),
                 config::servidorPorDefecto() + "/quelon2/services/CodificadorMunicipio");
        // With no sistemacoordenadas key, the coordinate system is still ETRS89.
        QVERIFY(!ini.contiene("caminowsdl", "sistemacoordenadas"));
        QVERIFY(config::sistemaETRS89());
        QVERIFY(!ini.leer("log", "fichero").isEmpty());
    }

    void actualizadoSoloUnaVez()
    {
        FicheroIni ini = config::ini();
        ini.escribir("caminowsdl", "caminowsdl_via", "http://viejo/x");
        // While Actualizado is not "S", the addresses are rewritten to the defaults and the flag
        // is set; once it is "S", addresses edited later are kept.
        config::actualizarDirecciones();
        QCOMPARE(ini.leer("caminowsdl", "caminowsdl_via"), config::direccionPorDefecto("caminowsdl_via"));
        QCOMPARE(ini.leer("Actualizado", "Actualizado"), QString("S"));
        ini.escribir("caminowsdl", "caminowsdl_via", "http://mio/x");
        config::actualizarDirecciones();
        QCOMPARE(ini.leer("caminowsdl", "caminowsdl_via"), QString("http://mio/x"));
    }

    void iniAjenoSeLeeTalCual()
    {
        QFile f(dir.filePath("quelon.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A foreign INI with CR LF endings, mixed-case names and spaces around "=".
        f.write("; comentario\r\n[CaminoWSDL]\r\nSistemaCoordenadas = ed50\r\n[log]\r\nfichero=c:\\quelon.log\r\n");
        f.close();
        // A value of "ed50" turns ETRS89 off, and the file is read from disk without a cache.
        QVERIFY(!config::sistemaETRS89());
        // Section and key lookups ignore case.
        QCOMPARE(config::ini().leer("LOG", "FICHERO"), QString("c:\\quelon.log"));
        config::ini().escribir("log", "hacer", "S");
        const QString texto = leerTodo(dir.filePath("quelon.ini"));
        QVERIFY(texto.startsWith("; comentario\n[CaminoWSDL]"));
        // Writing keeps the comment and the existing lines, uses LF endings and appends the new
        // key at the end of its section.
        QVERIFY(texto.contains("[log]\nfichero=c:\\quelon.log\nhacer=S\n"));
    }

    void lineaDeRegistro()
    {
        // Hours, minutes and seconds take two digits and milliseconds three, all zero-padded.
        QCOMPARE(lineaLog("hola", 9, 5, 3, 7), QString("09:05:03:007 hola"));
    }

    void registroSoloConHacerS_data()
    {
        QTest::addColumn<QString>("hacer");
        QTest::addColumn<bool>("conFichero");
        QTest::addColumn<int>("lineas");
        // Only an exact "S" together with a log file enables logging; then both lines appear,
        // because hacer is read once per run.
        QTest::newRow("S") << "S" << true << 2;
        QTest::newRow("s minúscula no") << "s" << true << 0;
        QTest::newRow("S sin fichero") << "S" << false << 0;
    }
    void registroSoloConHacerS()
    {
        QFETCH(QString, hacer);
        QFETCH(bool, conFichero);
        QFETCH(int, lineas);
        const QString log = dir.filePath("act.log");
        QFile::remove(log);
        FicheroIni ini = config::ini();
        ini.escribir("log", "hacer", hacer);
        if (conFichero)
            ini.escribir("log", "fichero", log);
        escribirLog("uno");
        ini.escribir("log", "hacer", "N");   // leído una sola vez por ejecución
        escribirLog("dos");
        // Log lines end in CR LF.
        const QStringList l = leerTodo(log).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(l.size(), lineas);
        if (lineas) {
            QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d uno$").match(l[0]).hasMatch());
            // Resetting stands for a new run: the third line is appended, giving three CR LF
            // endings.
            reiniciarLog();
            ini.escribir("log", "hacer", "S");
            escribirLog("tres");   // otra ejecución: añade, no trunca
            QCOMPARE(leerTodo(log).count("\r\n"), 3);
        }
    }

    void registroEnCarpetaInexistenteNoFalla()
    {
        FicheroIni ini = config::ini();
        ini.escribir("log", "hacer", "S");
        ini.escribir("log", "fichero", dir.filePath("no/existe/act.log"));
        escribirLog("nada");
        // A log in a missing folder fails silently and the folder is not created.
        QVERIFY(!QFile::exists(dir.filePath("no/existe/act.log")));
    }
};

QTEST_GUILESS_MAIN(PruebaConfiguracion)
#include "prueba_configuracion.moc"
