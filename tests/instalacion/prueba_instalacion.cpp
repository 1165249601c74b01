// El árbol que deja "cmake --install": los programas arrancan desde él sin
// la carpeta de compilación, hablan entre sí, guardan su configuración en las
// carpetas del usuario, y las herramientas del escritorio aceptan sus ficheros.

#include "base/configQuelon.h"
#include "comun/serviciosLocales.h"
#include "comun/utilPrueba.h"
#include "version.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace quelon;

namespace {

// Exit code and decoded output of one run. estado stays -1 after a crash, a kill or a timeout.
struct Salida {
    int estado = -1;
    QString salida;
    QString errores;
};

// Runs a program with the given environment, in carpeta if one is given and otherwise in the
// current folder. After two minutes the process is killed, and the result carries -1 plus a
// message in errores naming the program.
Salida ejecutar(const QString &programa, const QStringList &argumentos, const QProcessEnvironment &entorno,
                const QString &carpeta = {})
{
    QProcess p;
    p.setProcessEnvironment(entorno);
    p.setWorkingDirectory(carpeta);
    p.start(programa, argumentos);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, QStringLiteral("%1 no terminó: %2").arg(programa, p.errorString())};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Compares the first four bytes with the ELF magic. A file that can't be opened or is shorter
// counts as not ELF.
bool esElf(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) && f.read(4) == "\x7f" "ELF";
}

} // namespace

class PruebaInstalacion : public QObject {
    Q_OBJECT

    QTemporaryDir raiz;   // prefijo de la instalación
    QTemporaryDir casa;   // HOME y carpetas XDG de los programas instalados
    // Installation prefix raiz/usr, set in initTestCase.
    QString prefijo;
    QString proyecto;     // importado con el quelon-lote instalado

    // Build paths inside the installed tree and inside the fake home folder.
    QString instalado(const QString &relativa) const { return prefijo + QLatin1Char('/') + relativa; }
    QString enCasa(const QString &relativa) const { return casa.filePath(relativa); }

    // Entorno de un usuario cualquiera: nada apunta a la carpeta de compilación.
    QProcessEnvironment entorno() const
    {
        // LD_LIBRARY_PATH and QUELON_SERVIDOR are removed, and HOME and the XDG folders point into
        // casa, so anything the installed programs write lands there to be checked.
        // instalado("bin:") yields "<prefijo>/bin:", which puts the installed programs first on
        // PATH.
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.remove(QStringLiteral("LD_LIBRARY_PATH"));
        e.remove(QStringLiteral("QUELON_SERVIDOR"));
        e.insert(QStringLiteral("HOME"), casa.path());
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), enCasa(QStringLiteral("config")));
        e.insert(QStringLiteral("XDG_STATE_HOME"), enCasa(QStringLiteral("estado")));
        e.insert(QStringLiteral("XDG_DATA_HOME"), enCasa(QStringLiteral("datos")));
        e.insert(QStringLiteral("PATH"), instalado(QStringLiteral("bin:")) + e.value(QStringLiteral("PATH")));
        return e;
    }

    // El primero de los programas que no está instalado.
    static QString falta(std::initializer_list<QString> programas)
    {
        // Returns a message for the first program not found on PATH, or an empty string when all
        // are present. Callers skip the test with that message.
        for (const QString &p : programas)
            if (QStandardPaths::findExecutable(p).isEmpty())
                return QStringLiteral("Falta %1: instálelo con scripts/instalar-dependencias.sh").arg(p);
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // cmake installs the build into a fresh prefix. Every later test needs this and the
        // project imported next, so a failure here stops the whole class.
        prefijo = raiz.filePath(QStringLiteral("usr"));
        const Salida s = ejecutar(QStringLiteral(QUELON_CMAKE),
                                  {QStringLiteral("--install"), QStringLiteral(QUELON_BUILD), QStringLiteral("--prefix"), prefijo},
                                  QProcessEnvironment::systemEnvironment());
        QVERIFY2(s.estado == 0, qPrintable(s.salida + s.errores));

        proyecto = enCasa(QStringLiteral("muestra.qln"));
        // The project is imported with the installed quelon-lote and no --ini, using only the
        // environment from entorno(). Later tests open and export it.
        const Salida imp = ejecutar(instalado(QStringLiteral("bin/quelon-lote")),
                                    {QStringLiteral("importar"), prueba::datoPrueba(QStringLiteral("importacion/muestra_cp850.dbf")),
                                     proyecto, QStringLiteral("--codificacion"), QStringLiteral("CP850")},
                                    entorno());
        QVERIFY2(imp.estado == 0, qPrintable(imp.errores));
    }

    // Ninguna biblioteca del sistema viaja con el programa: solo la propia,
    // en su carpeta privada, y los programas la encuentran sin ayuda.
    void programasYBibliotecaPrivada()
    {
        QStringList elf;
        // Walks every file under the prefix and keeps those with an ELF header, relative to the
        // prefix. The sorted list is compared exactly, so any extra binary or library fails the
        // test, and so does a missing one.
        for (QDirIterator it(prefijo, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            if (const QString f = it.next(); esElf(f))
                elf << QDir(prefijo).relativeFilePath(f);
        elf.sort();
        QCOMPARE(elf, (QStringList{"bin/quelon", "bin/quelon-lote", "bin/quelon-servicios",
                                   "lib/quelon/libquelon_gis.so", "lib/quelon/libquelon_nucleo.so"}));

        const Salida s = ejecutar(instalado(QStringLiteral("bin/quelon-lote")), {QStringLiteral("--version")}, entorno());
        QCOMPARE(s.estado, 0);
        // The version string comes from version.h, so the installed binary must match this build.
        QCOMPARE(s.salida.trimmed(), QStringLiteral("quelon-lote " QUELON_VERSION));
    }

    // La capa GIS la escribe un módulo que el núcleo carga de su carpeta
    // privada al pedirla: también instalado, sin nada que apunte a él.
    void capaGisConElModuloInstalado()
    {
        const QString capa = enCasa(QStringLiteral("puntos.gpkg"));
        // --x and --y name the sample's NUM and SUPERFICIE columns as coordinates. Only the
        // completion message and a non-empty file are checked.
        const Salida s = ejecutar(instalado(QStringLiteral("bin/quelon-lote")),
                                  {QStringLiteral("exportar"), proyecto, capa, QStringLiteral("--x"), QStringLiteral("NUM"),
                                   QStringLiteral("--y"), QStringLiteral("SUPERFICIE")},
                                  entorno());
        QVERIFY2(s.estado == 0 && s.salida.contains(QStringLiteral("Puntos escritos: ")), qPrintable(s.salida + s.errores));
        QVERIFY(QFileInfo(capa).size() > 0);
    }

    void lineaDeOrdenesDeQuelon_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("salida");
        QTest::addColumn<QString>("errores");
        QTest::addColumn<QString>("plataforma");
        // La versión y la ayuda no necesitan pantalla: xcb sin DISPLAY no arrancaría.
        QTest::newRow("versión") << QStringList{"--version"} << 0 << "quelon " QUELON_VERSION "\n" << "" << "xcb";
        QTest::newRow("ayuda") << QStringList{"--ayuda"} << 0 << "Uso: quelon [PROYECTO.qln]" << "" << "xcb";
        // The bad command lines exit with 2 and write only to standard error. They run on
        // offscreen, so no display is needed even if a window were reached.
        QTest::newRow("opción desconocida") << QStringList{"--nada"} << 2 << "" << "quelon: Opción desconocida: --nada"
                                            << "offscreen";
        // A second project argument is refused, and the message names it.
        QTest::newRow("dos proyectos") << QStringList{"a.qln", "b.qln"} << 2 << "" << "sobra: b.qln" << "offscreen";
    }

    void lineaDeOrdenesDeQuelon()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(int, estado);
        QFETCH(QString, salida);
        QFETCH(QString, errores);
        QFETCH(QString, plataforma);
        QProcessEnvironment e = entorno();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), plataforma);
        // DISPLAY is removed for every row, so a row on xcb passes only if the program never opens
        // a window.
        e.remove(QStringLiteral("DISPLAY"));
        const Salida s = ejecutar(instalado(QStringLiteral("bin/quelon")), argumentos, e);
        QCOMPARE(s.estado, estado);
        // Lo esperado vacío es que no se escriba nada por esa salida.
        QVERIFY2(salida.isEmpty() ? s.salida.isEmpty() : s.salida.startsWith(salida), qPrintable(s.salida));
        QVERIFY2(errores.isEmpty() ? s.errores.isEmpty() : s.errores.contains(errores), qPrintable(s.errores));
    }

    // Los datos de demostración salen de una orden del programa instalado, y
    // quelon-lote instalado comprueba contra ellos los seis servicios.
    void serviciosInstaladosResponden()
    {
        // Starts the installed quelon-servicios. The demo files must then exist in the folder that
        // datos() reports.
        prueba::ServiciosLocales servicios(instalado(QStringLiteral("bin/quelon-servicios")));
        QVERIFY(servicios.arrancar());
        for (const char *fichero : {"municipios.tsv", "vias.tsv", "muestra.dbf", "muestra.xlsx", "verdad.csv"})
            QVERIFY2(QFile::exists(servicios.datos() + QLatin1Char('/') + QLatin1String(fichero)), fichero);

        const QString ini = enCasa(QStringLiteral("servicios.ini"));
        // The INI path is set in this process before configurarIni, and the same file is handed to
        // quelon-lote with --ini.
        config::fijarRutaIni(ini);
        servicios.configurarIni();
        const Salida s = ejecutar(instalado(QStringLiteral("bin/quelon-lote")),
                                  {QStringLiteral("--ini"), ini, QStringLiteral("probar-servicios")}, entorno());
        QVERIFY2(s.estado == 0, qPrintable(s.salida + s.errores));
    }

    // Un .qln en la línea de órdenes se abre sin pasar por el diálogo de
    // inicio. Se mira desde fuera, en un servidor X virtual: el título de la
    // ventana, su clase y su icono.
    void abrirProyectoDeLaLineaDeOrdenes()
    {
        if (const QString f = falta({QStringLiteral("Xvfb"), QStringLiteral("xwininfo"), QStringLiteral("xprop")}); !f.isEmpty())
            QSKIP(qPrintable(f));
        QProcess x;
        // -displayfd 1 makes Xvfb choose a free display and write its number to stdout once it is
        // ready. A ':' in front makes it a DISPLAY value. -nolisten tcp keeps it off the network.
        x.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                         QStringLiteral("1280x1024x24")});
        QVERIFY(x.waitForReadyRead(20000));
        const QString pantalla = QLatin1Char(':') + QString::fromLatin1(x.readLine()).trimmed();
        QProcessEnvironment e = entorno();
        e.insert(QStringLiteral("DISPLAY"), pantalla);
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

        QProcess quelon;
        quelon.setProcessEnvironment(e);
        // Forwarded, so quelon's messages appear in the test log.
        quelon.setProcessChannelMode(QProcess::ForwardedChannels);
        quelon.start(instalado(QStringLiteral("bin/quelon")), {proyecto});
        QVERIFY(quelon.waitForStarted(10000));
        // Matches one line of xwininfo's tree: a hex window id, then a title made of the ETRS89
        // header, the project path and more, followed by a class starting with "quelon". The path
        // is escaped because it contains '.' and possibly other regex characters.
        const QRegularExpression ventana(QStringLiteral("^\\s*(0x[0-9a-f]+) \"Quelon2 \\(ETRS89\\)  - ") +
                                             QRegularExpression::escape(proyecto) + QStringLiteral(" [^\"]+\": \\(\"quelon\" "),
                                         QRegularExpression::MultilineOption);
        QString arbol, id;
        // Polls every 100 ms, up to 200 times (about 20 seconds), and stops as soon as the window
        // appears or quelon exits.
        for (int i = 0; i < 200 && id.isEmpty() && quelon.state() == QProcess::Running; ++i) {
            QTest::qWait(100);
            arbol = ejecutar(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}, e).salida;
            id = ventana.match(arbol).captured(1);
        }
        const QString icono = ejecutar(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_ICON")}, e).salida;
        // Both processes are stopped before any check, because a failing QVERIFY returns at once
        // and would leave quelon and Xvfb running.
        quelon.terminate();
        quelon.waitForFinished(5000);
        x.terminate();
        x.waitForFinished(5000);
        QVERIFY2(!id.isEmpty(), qPrintable(arbol));
        // The startup dialog's title is the bare header, so finding it quoted in the tree would
        // mean the dialog opened.
        QVERIFY2(!arbol.contains(QStringLiteral("\"Quelon2 (ETRS89)\"")), "el diálogo de inicio no debe salir");
        // Either of two forms that xprop may print for a 48×48 icon is accepted.
        QVERIFY2(icono.contains(QStringLiteral("Icon (48 x 48)")) || icono.contains(QStringLiteral("48, 48,")), qPrintable(icono));

        // Instalado, el INI va a la carpeta de configuración del usuario aunque
        // la del programa admita escritura.
        QVERIFY(QFile::exists(enCasa(QStringLiteral("config/quelon/quelon.ini"))));
        // Nothing must be written next to the installed binaries.
        QVERIFY(!QFile::exists(instalado(QStringLiteral("bin/quelon.ini"))));
        QVERIFY(!QFile::exists(instalado(QStringLiteral("bin/bdquelon.qln"))));
    }

    // Las herramientas de freedesktop y man aceptan los ficheros sin avisos.
    void ficherosDelEscritorio_data()
    {
        QTest::addColumn<QString>("programa");
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("fichero");
        // --warnings reports formatting problems on stderr, -l reads the given file instead of
        // searching, -E UTF-8 and -Tutf8 render in UTF-8, and -Z stops at the formatter's output.
        const QStringList man{"--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z"};
        QTest::newRow("entrada del menú") << "desktop-file-validate" << QStringList{} << "share/applications/quelon.desktop";
        QTest::newRow("AppStream") << "appstreamcli" << QStringList{"validate", "--no-net", "--pedantic"}
                                   << "share/metainfo/es.veloria.quelon.metainfo.xml";
        // One row per installed manual page.
        for (const char *pagina : {"quelon", "quelon-lote", "quelon-servicios"})
            QTest::newRow(pagina) << "man" << man << QStringLiteral("share/man/man1/%1.1.gz").arg(QLatin1String(pagina));
    }

    void ficherosDelEscritorio()
    {
        QFETCH(QString, programa);
        QFETCH(QStringList, argumentos);
        QFETCH(QString, fichero);
        if (const QString f = falta({programa}); !f.isEmpty())
            QSKIP(qPrintable(f));
        QProcessEnvironment e = entorno();
        // C.UTF-8 gives the same messages and encoding on every machine.
        e.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        e.insert(QStringLiteral("MANROFFSEQ"), QString());
        // argumentos is a local copy, so appending the file doesn't change other rows.
        const Salida s = ejecutar(programa, argumentos << instalado(fichero), e);
        QVERIFY2(s.estado == 0, qPrintable(s.salida + s.errores));
        // Any output on stderr counts as a warning. The stdout check is skipped for man because
        // its stdout is the rendered page, which may contain the word.
        QVERIFY2(s.errores.isEmpty(), qPrintable(s.errores));
        if (programa != QLatin1String("man"))
            QVERIFY2(!s.salida.contains(QLatin1String("warning")), qPrintable(s.salida));
    }

    // El tipo de fichero instalado, compilado por update-mime-database y leído
    // por otro programa (Qt): un .qln es un proyecto de Quelon, y como
    // subclase de SQLite lo pueden abrir también los programas de SQLite.
    void tipoDeLosProyectos()
    {
        if (const QString f = falta({QStringLiteral("update-mime-database")}); !f.isEmpty())
            QSKIP(qPrintable(f));
        // The installed share comes first, then the system one, where application/vnd.sqlite3 is
        // defined. qputenv sets the variable in this process before QMimeDatabase is created, so
        // Qt reads the freshly compiled database. update-mime-database gets the same value.
        const QString carpetas = instalado(QStringLiteral("share")) + QStringLiteral(":/usr/share");
        qputenv("XDG_DATA_DIRS", carpetas.toUtf8());
        QProcessEnvironment e = entorno();
        e.insert(QStringLiteral("XDG_DATA_DIRS"), carpetas);
        const Salida s = ejecutar(QStringLiteral("update-mime-database"), {instalado(QStringLiteral("share/mime"))}, e);
        QVERIFY2(s.estado == 0 && s.errores.isEmpty(), qPrintable(s.errores));

        // An empty .qln file can only be recognised by its extension, while the real project also
        // has SQLite content. Both must resolve to the project type.
        QFile vacio(enCasa(QStringLiteral("vacio.qln")));
        QVERIFY(vacio.open(QIODevice::WriteOnly));
        vacio.close();
        const QMimeDatabase tipos;
        for (const QString &f : {proyecto, vacio.fileName()}) {
            const QMimeType t = tipos.mimeTypeForFile(f);
            QCOMPARE(t.name(), QStringLiteral("application/x-quelon-proyecto"));
            QCOMPARE(t.comment(), QStringLiteral("Proyecto de Quelon"));
        }
        QVERIFY(tipos.mimeTypeForName(QStringLiteral("application/x-quelon-proyecto")).inherits(QStringLiteral("application/vnd.sqlite3")));
        // Otra base SQLite sigue siendo SQLite.
        QVERIFY(QFile::copy(proyecto, enCasa(QStringLiteral("otra"))));
        QCOMPARE(tipos.mimeTypeForFile(enCasa(QStringLiteral("otra"))).name(), QStringLiteral("application/vnd.sqlite3"));
    }

    // Compleción de bash con el fichero instalado y el quelon-lote instalado.
    void complecion_data()
    {
        QTest::addColumn<QStringList>("palabras");
        QTest::addColumn<QStringList>("esperadas");
        QTest::addColumn<bool>("exactas");
        // Carpeta de trabajo: a.qln, b.dbf, c.txt y la carpeta sub.
        QTest::newRow("órdenes") << QStringList{""}
                                 << QStringList{"codificar-municipios", "exportar", "importar", "info", "probar-servicios"}
                                 << false;
        QTest::newRow("orden empezada") << QStringList{"imp"} << QStringList{"importar"} << true;
        QTest::newRow("opciones globales") << QStringList{"--"} << QStringList{"--ayuda", "--ini", "--responder", "--version"}
                                           << true;
        QTest::newRow("valor de lista") << QStringList{"--responder", ""} << QStringList{"no", "si"} << true;
        // The value of --ini completes as a file, and only c.txt starts with "c".
        QTest::newRow("fichero de --ini") << QStringList{"--ini", "c"} << QStringList{"c.txt"} << true;
        // After the global --ini and its value, info expects a project, so only .qln files and
        // folders are offered.
        QTest::newRow("proyecto tras opción global")
            << QStringList{"--ini", "c.txt", "info", ""} << QStringList{"a.qln", "sub"} << true;
        QTest::newRow("origen: cualquier fichero")
            << QStringList{"importar", ""} << QStringList{"a.qln", "b.dbf", "c.txt", "sub"} << true;
        QTest::newRow("segundo argumento: proyecto")
            << QStringList{"importar", "b.dbf", ""} << QStringList{"a.qln", "sub"} << true;
        QTest::newRow("opciones de la orden")
            << QStringList{"importar", "b.dbf", "a.qln", "--"}
            << QStringList{"--codificacion", "--hoja", "--mostrar-sentencia", "--password-entorno", "--separador",
                           "--sin-cabecera", "--tabla"}
            << true;
        // H1 is the value of --hoja, so the empty word is the first positional argument, which
        // accepts any file.
        QTest::newRow("el valor de una opción no cuenta como argumento")
            << QStringList{"importar", "--hoja", "H1", ""} << QStringList{"a.qln", "b.dbf", "c.txt", "sub"} << true;
        QTest::newRow("variable de entorno")
            << QStringList{"importar", "--password-entorno", "QUELON_PRUEBA_"} << QStringList{"QUELON_PRUEBA_CLAVE"} << true;
        QTest::newRow("destino de exportar")
            << QStringList{"exportar", "a.qln", "b"} << QStringList{"b.dbf"} << true;
        QTest::newRow("bandera de la orden")
            << QStringList{"codificar-municipios", "a.qln", "--cr"} << QStringList{"--crear-columnas"} << true;
        QTest::newRow("orden sin argumentos") << QStringList{"probar-servicios", ""} << QStringList{} << true;
    }

    void complecion()
    {
        QFETCH(QStringList, palabras);
        QFETCH(QStringList, esperadas);
        QFETCH(bool, exactas);
        QTemporaryDir trabajo;
        // Opening each QFile for writing creates an empty file, which is closed when it goes out
        // of scope.
        for (const char *f : {"a.qln", "b.dbf", "c.txt"}) {
            QFile fichero(trabajo.filePath(QLatin1String(f)));
            QVERIFY(fichero.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(trabajo.path()).mkdir(QStringLiteral("sub")));
        QProcessEnvironment e = entorno();
        // Lets the "variable de entorno" row find a variable starting with QUELON_PRUEBA_.
        e.insert(QStringLiteral("QUELON_PRUEBA_CLAVE"), QStringLiteral("x"));
        // $1 is the completion file, which is sourced and then shifted off, leaving the words.
        // quelon-lote sits at index 0, so COMP_CWORD=$# points at the last word. For example,
        // words {"importar", ""} give COMP_WORDS=(quelon-lote importar "") and COMP_CWORD=2. Each
        // candidate is printed on its own line.
        const QString guion = QStringLiteral(
            "source \"$1\"; shift; COMP_WORDS=(quelon-lote \"$@\"); COMP_CWORD=$#;"
            " _quelon_lote; printf '%s\\n' \"${COMPREPLY[@]}\"");
        const Salida s = ejecutar(QStringLiteral("bash"),
                                  QStringList{"-c", guion, "bash", instalado("share/bash-completion/completions/quelon-lote")} +
                                      palabras,
                                  e, trabajo.path());
        QVERIFY2(s.estado == 0 && s.errores.isEmpty(), qPrintable(s.errores));
        // Empty lines are dropped, so an empty reply, which printf turns into a lone newline,
        // becomes an empty list, as in "orden sin argumentos".
        QStringList obtenidas = s.salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        obtenidas.sort();
        // Exact rows compare the whole sorted list, so their expected lists are written in sorted
        // order. Other rows only require the listed candidates to be present.
        if (exactas) {
            QCOMPARE(obtenidas, esperadas);
        } else {
            for (const QString &p : esperadas)
                QVERIFY2(obtenidas.contains(p), qPrintable(obtenidas.join(QLatin1Char(' '))));
        }
    }
};

QTEST_GUILESS_MAIN(PruebaInstalacion)
#include "prueba_instalacion.moc"
