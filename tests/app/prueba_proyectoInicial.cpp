// Un proyecto dado al arrancar (doble clic en un .qln) se abre en lugar del
// diálogo de inicio; si no se puede abrir, se avisa y sale el diálogo.

#include "app/cuadroMensaje.h"
#include "app/dialogoFichero.h"
#include "app/dialogoNuevoAbrir.h"
#include "app/asistente.h"
#include "app/formPrincipal.h"
#include "base/configQuelon.h"
#include "comun/interfazPrueba.h"
#include "comun/utilPrueba.h"
#include "comun/ventanasPrueba.h"
#include "import/origenDatos.h"
#include "store/dataQuelon.h"

#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace quelon;

// Each row builds a fresh main window with a start path. It then checks whether the window opens
// that project directly or falls back to the start dialog after exactly one warning.
class PruebaProyectoInicial : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Path of a real project that is imported once in initTestCase and shared by every row.
    QString proyecto;

private Q_SLOTS:
    // Builds the fixtures once: a valid .qln imported from a CP850 DBF sample, and ajeno.qln,
    // which exists and holds plain text but is not a database.
    void initTestCase()
    {
        prueba::InterfazPrueba interfaz;
        TDataQuelon datos;
        DescripcionOrigen d;
        d.archivo = prueba::datoPrueba(QStringLiteral("importacion/muestra_cp850.dbf"));
        d.codificacion = QStringLiteral("CP850");
        proyecto = dir.filePath(QStringLiteral("muestra.qln"));
        QVERIFY(prueba::importar(d, proyecto));
        QFile ajeno(dir.filePath(QStringLiteral("ajeno.qln")));
        QVERIFY(ajeno.open(QIODevice::WriteOnly) && ajeno.write("esto no es una base de datos") > 0);
    }

    void init()
    {
        // Script mode keeps message boxes and file dialogs from blocking. Forgetting earlier texts
        // lets the checks below count only the warnings from this row.
        CuadroMensaje::modoGuion(true);
        CuadroMensaje::olvidarTextos();
        DialogoFichero::modoGuion(true);
        // The INI is removed before config is pointed at it, so the existence check later shows
        // that the window created it during this row.
        QFile::remove(dir.filePath(QStringLiteral("quelon.ini")));
        config::fijarRutaIni(dir.filePath(QStringLiteral("quelon.ini")));
    }

    void abrirAlMostrar_data()
    {
        QTest::addColumn<QString>("fichero");
        QTest::addColumn<QString>("aviso");   // vacío: se abre sin avisos ni diálogo
        // An empty warning means the project should open silently; otherwise the text is a
        // fragment expected inside the single message shown.
        QTest::newRow("proyecto") << "muestra.qln" << "";
        QTest::newRow("no existe") << "falta.qln" << "No existe el fichero ";
        QTest::newRow("fichero ajeno") << "ajeno.qln" << "no es un proyecto de Quelon";
    }

    void abrirAlMostrar()
    {
        QFETCH(QString, fichero);
        QFETCH(QString, aviso);
        const QString ruta = dir.filePath(fichero);
        TDataQuelon datos;
        TFormPrincipal ventana;
        bool conDialogo = false;
        QObject sondeo;   // el sondeo del diálogo acaba con esta fila
        // The handler only records that the start dialog appeared and rejects it, so a failed open
        // leaves the window without a project.
        prueba::responderDialogo<TdialogoNuevoAbrir>(&sondeo, [&conDialogo](TdialogoNuevoAbrir *d) {
            conDialogo = true;
            d->reject();
        });
        QSignalSpy mostrada(&ventana, &TFormPrincipal::primeraVezMostrada);
        // The path is handed over before show(), and the checks run only after primeraVezMostrada
        // has fired within five seconds.
        ventana.abrirAlMostrar(ruta);
        ventana.show();
        QVERIFY(mostrada.wait(5000));

        // Con o sin diálogo, el INI queda preparado: los clientes lo leen.
        QVERIFY(QFile::exists(config::rutaIni()));
        // The start dialog must appear in exactly the rows that expect a warning.
        QCOMPARE(conDialogo, !aviso.isEmpty());
        if (aviso.isEmpty()) {
            QVERIFY2(CuadroMensaje::textosMostrados().isEmpty(), qPrintable(CuadroMensaje::textosMostrados().join('\n')));
            QCOMPARE(ventana.rutaProyecto, ruta);
            // On success the title holds the project path followed by a space; what comes after
            // that space is not checked.
            QVERIFY(ventana.windowTitle().startsWith(QStringLiteral("Quelon2 (ETRS89)  - ") + ruta + ' '));
            QVERIFY(ventana.pageControlGrid()->isVisible());
            QVERIFY(ventana.asistente().pgSolapas()->isEnabled());
        } else {
            QCOMPARE(CuadroMensaje::textosMostrados().size(), 1);
            QVERIFY2(CuadroMensaje::textosMostrados().first().contains(aviso), qPrintable(CuadroMensaje::textosMostrados().first()));
            QVERIFY(ventana.rutaProyecto.isEmpty());
            // On failure the title keeps the bare program name with its trailing space.
            QCOMPARE(ventana.windowTitle(), QStringLiteral("Quelon2 (ETRS89) "));
        }
    }
};

QTEST_MAIN(PruebaProyectoInicial)
#include "prueba_proyectoInicial.moc"
