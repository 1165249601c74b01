// Ventana principal y diálogo de inicio, de verdad y sin pantalla.

#include "base/configQuelon.h"
#include "app/cuadroMensaje.h"
#include "app/dialogoFichero.h"
#include "app/dialogoNuevoAbrir.h"
#include "app/asistente.h"
#include "app/comandosProyecto.h"
#include "app/controlEjecucion.h"
#include "app/formPrincipal.h"
#include "app/pagResumen.h"
#include "app/paginaPosibles.h"
#include "review/rejillaResultados.h"
#include "import/formFuenteDatos.h"
#include "store/dataQuelon.h"

#include <QCheckBox>
#include <QScopeGuard>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace quelon;

// Each test builds a real TFormPrincipal with its own TDataQuelon. Dialogs are answered from
// timers because they show up while the event loop is already running.
class PruebaVentanaPrincipal : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Responde al diálogo de inicio en cuanto aparece.
    void responderDialogoInicio(std::function<void(TdialogoNuevoAbrir *)> accion)
    {
        // Polls the top-level widgets every 20 ms. When a visible TdialogoNuevoAbrir appears, the
        // timer is stopped and scheduled for deletion before the action runs, so the action cannot
        // fire twice even if it spins an event loop of its own.
        auto *sondeo = new QTimer(this);
        connect(sondeo, &QTimer::timeout, this, [sondeo, accion] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<TdialogoNuevoAbrir *>(w); d && d->isVisible()) {
                    sondeo->deleteLater();
                    sondeo->stop();
                    return accion(d);
                }
        });
        sondeo->start(20);
    }

private Q_SLOTS:
    void init()
    {
        // Ni cuadros de mensaje ni diálogos de fichero de verdad: el inicio
        // puede llevar al asistente de importación o al de abrir proyecto.
        CuadroMensaje::modoGuion(true);
        DialogoFichero::modoGuion(true);
        // The INI is removed before config points at it, so each test starts without saved
        // settings.
        QFile::remove(dir.filePath("quelon.ini"));
        config::fijarRutaIni(dir.filePath("quelon.ini"));
    }

    // La opción propuesta: abrir si donde se abre el diálogo de ficheros hay
    // algún proyecto; si no (la primera vez), crear uno.
    void cancelarInicioDejaVentanaSinProyecto_data()
    {
        QTest::addColumn<bool>("conProyecto");
        QTest::newRow("sin proyectos: Nuevo") << false;
        QTest::newRow("con un proyecto: Abrir") << true;
    }
    // The radio button selected by default depends on whether the remembered folder holds a
    // project. With no folder in the INI, that is the demo folder set through QUELON_DEMO.
    void cancelarInicioDejaVentanaSinProyecto()
    {
        QFETCH(bool, conProyecto);
        QTemporaryDir carpeta;
        if (conProyecto)
            QVERIFY(QFile(carpeta.filePath("anterior.qln")).open(QIODevice::WriteOnly));
        // Sin carpeta recordada en el INI, la de los datos de demostración.
        qputenv("QUELON_DEMO", carpeta.path().toLocal8Bit());
        // The guard unsets QUELON_DEMO on every exit, including a failing QVERIFY that returns
        // early.
        const auto sinDemo = qScopeGuard([] { qunsetenv("QUELON_DEMO"); });
        TDataQuelon datos;
        TFormPrincipal ventana;
        QSignalSpy lista(&ventana, &TFormPrincipal::primeraVezMostrada);
        responderDialogoInicio([conProyecto](TdialogoNuevoAbrir *d) {
            QCOMPARE(d->windowTitle(), QString("Quelon2 (ETRS89)"));
            QCOMPARE(d->findChild<QRadioButton *>("rbAbrirProyecto")->isChecked(), conProyecto);
            QCOMPARE(d->findChild<QRadioButton *>("rbNuevoProyecto")->isChecked(), !conProyecto);
            QVERIFY(d->findChild<QLabel *>("lbVersion")->text().startsWith("Versión "));
            QVERIFY(d->findChild<QLabel *>("LbWs1")->text().endsWith("/quelon2/services/CodificadorMunicipio"));
            d->findChild<QPushButton *>("BtCancelar")->click();
        });
        ventana.show();
        QVERIFY(lista.wait(5000));
        // After cancelling, the title ends in a space with no path, the grid is hidden, and the
        // lot spin box shows 10.
        QCOMPARE(ventana.windowTitle(), QString("Quelon2 (ETRS89) "));
        QVERIFY(!ventana.pageControlGrid()->isVisible());
        QVERIFY(!ventana.asistente().pgSolapas()->isEnabled());   // sin proyecto no hay nada que elegir
        QCOMPARE(ventana.asistente().resumen()->spinEdLotes()->value(), 10);
        QVERIFY(QFile::exists(config::rutaIni()));   // el diálogo creó el INI
    }

    void aceptarInicioGuardaRegistroYLote()
    {
        // The INI is prepared before the window exists, so the start dialog reads log "s", lot 35
        // and ED50 coordinates from it.
        FicheroIni ini = config::ini();
        QVERIFY(config::crearIniPorDefecto());
        ini.escribir("log", "hacer", "s");
        ini.escribir("procesoporlotes", "lote", "35");
        ini.escribir("caminowsdl", "sistemacoordenadas", "ed50");
        TDataQuelon datos;
        TFormPrincipal ventana;
        QSignalSpy lista(&ventana, &TFormPrincipal::primeraVezMostrada);
        responderDialogoInicio([](TdialogoNuevoAbrir *d) {
            // With sistemacoordenadas set to ed50, both the dialog title and the window title
            // switch to "Quelon (ED50)".
            QCOMPARE(d->windowTitle(), QString("Quelon (ED50)"));
            auto *ch = d->findChild<QCheckBox *>("ChLog");
            QVERIFY(ch->isChecked());
            QVERIFY(ch->text().startsWith("Generar fichero log en "));
            d->findChild<QRadioButton *>("rbNuevoProyecto")->setChecked(true);
            d->findChild<QPushButton *>("BtAceptar")->click();
        });
        // "Nuevo Proyecto" lleva al asistente de importación; se cancela.
        bool asistenteVisto = false;
        // A second timer, owned by the window, catches the import wizard that "Nuevo Proyecto"
        // opens and cancels it. Its lifetime ends with the window.
        auto *sondeo = new QTimer(&ventana);
        connect(sondeo, &QTimer::timeout, this, [sondeo, &asistenteVisto] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *f = qobject_cast<TFormFuenteDatos *>(w); f && f->isVisible()) {
                    // The timer is stopped before the click, so the wizard is cancelled only once.
                    sondeo->stop();
                    asistenteVisto = true;
                    f->findChild<QPushButton *>("btCancelar")->click();
                }
        });
        sondeo->start(20);
        ventana.show();
        QVERIFY(lista.wait(5000));
        QVERIFY(asistenteVisto);
        QVERIFY(ventana.rutaProyecto.isEmpty());
        // Accepting the dialog stored log/hacer in upper case, and the lot of 35 reached the spin
        // box on the summary page.
        QCOMPARE(ini.leer("log", "hacer"), QString("S"));
        QCOMPARE(ventana.asistente().resumen()->spinEdLotes()->value(), 35);
        QCOMPARE(ventana.windowTitle(), QString("Quelon (ED50) "));
    }

    void tituloConProyecto()
    {
        // Skipping the start dialog lets the window be built without a timer answering it. The
        // flag is turned back off at the end so the other tests still see the dialog.
        TFormPrincipal::omitirDialogoInicio(true);
        TDataQuelon datos;
        TFormPrincipal ventana;
        ventana.rutaProyecto = "/datos/censo.qln";
        ventana.actualizarTitulo();
        // Expected title: program name, two spaces, a dash, the path, a space, then the short date
        // of the executable file.
        QCOMPARE(ventana.windowTitle(),
                 "Quelon2 (ETRS89)  - /datos/censo.qln " + fechaCorta(QCoreApplication::applicationFilePath()));
        TFormPrincipal::omitirDialogoInicio(false);
    }

    // La primera vez, maximizada; después, con el tamaño, la posición y el
    // reparto entre rejilla y asistente en que se cerró.
    void disposicionRecordada()
    {
        // User-scope INI settings are redirected into the temporary folder, so the remembered
        // layout neither reads nor overwrites the user's own.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("ajustes"));
        TFormPrincipal::omitirDialogoInicio(true);
        TDataQuelon datos;
        QList<int> reparto;
        {
            TFormPrincipal v;
            v.show();
            QVERIFY(v.isMaximized());
            // The window leaves the maximized state first, so that 1000x700 is its normal geometry
            // when it closes.
            v.showNormal();
            v.setGeometry(120, 90, 1000, 700);
            auto *divisor = v.findChild<QSplitter *>("DivisorPrincipal");
            divisor->setSizes({300, 340});
            // The sizes are read back instead of assuming {300, 340}, because the splitter may
            // adjust them to fit its width.
            reparto = divisor->sizes();
            QVERIFY(v.close());
        }
        TFormPrincipal v;
        v.show();
        QVERIFY(!v.isMaximized());
        QCOMPARE(v.size(), QSize(1000, 700));
        QCOMPARE(v.findChild<QSplitter *>("DivisorPrincipal")->sizes(), reparto);
        TFormPrincipal::omitirDialogoInicio(false);
    }

    void soloLaPaginaInicialTienePestana()
    {
        TFormPrincipal::omitirDialogoInicio(true);
        TDataQuelon datos;
        TFormPrincipal ventana;
        QTabWidget *p = ventana.asistente().pgSolapas();
        int visibles = 0;
        // isTabVisible returns a bool, which is summed here as 0 or 1 per tab.
        for (int i = 0; i < p->count(); ++i)
            visibles += p->isTabVisible(i);
        QCOMPARE(visibles, 1);
        QCOMPARE(p->currentWidget()->objectName(), QString("PagInicio"));
        // Showing the summary page is expected to also make the pagRelacionados tab visible.
        ventana.asistente().mostrarPagina(ventana.asistente().pagina("pagResumen"));
        QVERIFY(p->isTabVisible(p->indexOf(ventana.asistente().pagina("pagRelacionados"))));
        TFormPrincipal::omitirDialogoInicio(false);
    }
};

QTEST_MAIN(PruebaVentanaPrincipal)
#include "prueba_ventanaPrincipal.moc"
