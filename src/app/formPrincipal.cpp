/*
 * Builds the main window: menus, a toolbar, and a vertical splitter with the results tabs (coding
 * panel plus grid, and a page for possible matches) above the assistant's pages. The work is
 * handed to helper objects that receive these widgets and the shared bloqueo_. Menu actions are
 * looked up by object name and run through ordenProtegida. Window geometry and splitter state
 * persist in per-user settings. On first show a queued call opens the start-up project or the
 * new/open dialog, then creates the service clients and emits primeraVezMostrada. Construction
 * order matters because later steps use widgets and actions made by earlier ones.
 */
#include "app/formPrincipal.h"

#include "app/asistente.h"
#include "app/comandosHistorial.h"
#include "app/comandosProyecto.h"
#include "app/controlEjecucion.h"
#include "app/cuadroMensaje.h"
#include "app/dialogoNuevoAbrir.h"
#include "app/ordenProtegida.h"
#include "app/pagResumen.h"
#include "app/paginaPosibles.h"
#include "base/configQuelon.h"
#include "app/paginasProceso.h"
#include "location/btTornelo.h"
#include "procesos/descripcionProceso.h"
#include "review/botonesBusqueda.h"
#include "review/listasFiltro.h"
#include "review/panelCodificar.h"
#include "review/rejillaResultados.h"
#include "services/dlgPruebaWebServices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <utility>

namespace quelon {

namespace {

// Set through omitirDialogoInicio before the window is first shown; alMostrarPorPrimeraVez reads
// it.
bool sinDialogoInicio = false;

// Alto del asistente la primera vez; la rejilla se lleva el resto.
constexpr int altoAsistente = 318;

// Disposición de la ventana: del usuario, no del proyecto ni de la instalación.
QSettings ajustesVentana()
{
    // An INI file in the user's scope, so each user keeps their own layout.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quelon"), QStringLiteral("quelon"));
}

} // namespace

QString fechaCorta(const QString &ruta)
{
    // Gives the last-modified date of the file at ruta in the locale's short format; the title
    // uses it on the application's executable.
    return QLocale().toString(QFileInfo(ruta).lastModified().date(), QLocale::ShortFormat);
}

void TFormPrincipal::omitirDialogoInicio(bool omitir)
{
    sinDialogoInicio = omitir;
}

TFormPrincipal::TFormPrincipal(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormPrincipal"));
    // La barra de búsqueda necesita la rejilla; crearRejilla() la coloca.
    rejilla_ = new RejillaResultados;
    // crearMenus must run before crearBarra, whose save button looks up MnGuardar. crearBarra must
    // run before crearRejilla, which connects to labRegistros_.
    crearMenus();
    crearBarra();
    statusBar()->setObjectName(QStringLiteral("BarraEstado"));

    auto *central = new QWidget(this);
    auto *caja = new QVBoxLayout(central);
    caja->setContentsMargins(4, 4, 4, 4);
    divisor_ = new QSplitter(Qt::Vertical, central);
    divisor_->setObjectName(QStringLiteral("DivisorPrincipal"));
    divisor_->setChildrenCollapsible(false);
    // Sin proyecto abierto la rejilla no se ve y su hueco queda arriba.
    auto *arriba = new QWidget(divisor_);
    auto *cajaArriba = new QVBoxLayout(arriba);
    cajaArriba->setContentsMargins(0, 0, 0, 0);
    // crearRejilla sets panel_, posibles_ and pageControlGrid_, which the Asistente and
    // ControlEjecucion below receive.
    cajaArriba->addWidget(crearRejilla());
    divisor_->addWidget(arriba);

    asistente_ = new Asistente({this, rejilla_, panel_, pageControlGrid_, this, &bloqueo_});
    divisor_->addWidget(asistente_->pgSolapas());
    divisor_->setStretchFactor(0, 1);
    // When the window grows, the extra height goes to the results area and the assistant keeps its
    // height.
    divisor_->setStretchFactor(1, 0);
    // Sin proyecto abierto no hay columnas que elegir: el asistente se
    // habilita al abrir o crear uno.
    asistente_->pgSolapas()->setEnabled(false);
    caja->addWidget(divisor_);
    setCentralWidget(central);

    // The clients are passed as a callback rather than a value, because they are only created on
    // first show; clientes() also creates them on demand.
    ejecucion_ = new ControlEjecucion(
        {this, asistente_, rejilla_, panel_, posibles_, pageControlGrid_, &bloqueo_, [this]() -> ClientesPrincipales & {
             return clientes();
         }});
    proyecto_ = new ComandosProyecto({this, this, rejilla_, asistente_});
    historial_ = new ComandosHistorial(this, *rejilla_, *asistente_);
    crearBotonSituacion();
    listas_ = new ListasFiltro(*panel_, *rejilla_, this);
    // Connections are made only after proyecto_, historial_, busqueda_, asistente_ and ejecucion_
    // all exist.
    conectarComandos();
    restaurarDisposicion();
    // The title words must be set before actualizarTitulo builds the title from them.
    fijarSistemaCoordenadas(config::sistemaETRS89());
    actualizarTitulo();
}

void TFormPrincipal::crearMenus()
{
    auto nueva = [this](QMenu *menu, const char *nombre, const QString &texto) {
        QAction *a = menu->addAction(texto);
        a->setObjectName(QLatin1String(nombre));
        return a;
    };
    QMenu *archivo = menuBar()->addMenu(QStringLiteral("&Archivo"));
    nueva(archivo, "MnImportarTabla", QStringLiteral("Nuevo Proyecto ..."));
    nueva(archivo, "MnAbrirProyecto", QStringLiteral("Abrir Proyecto ..."));
    nueva(archivo, "MnGuardar", QStringLiteral("Guardar"));
    nueva(archivo, "MnGuardarComo", QStringLiteral("Guardar Proyecto Como ..."));
    archivo->addSeparator();
    nueva(archivo, "MnExportarAccess", QStringLiteral("Exportación a SQLite ..."));
    nueva(archivo, "MnExportarExcel", QStringLiteral("Exportación a Excel ..."));
    nueva(archivo, "MnExportarDbase", QStringLiteral("Exportación a dBase ..."));
    nueva(archivo, "MnExportarCsv", QStringLiteral("Exportación a CSV ..."));
    nueva(archivo, "MnExportarCapaGis", QStringLiteral("Exportación a capa GIS ..."));
    archivo->addSeparator();
    QAction *salir = nueva(archivo, "MnSalir", QStringLiteral("Salir"));
    connect(salir, &QAction::triggered, this, [this] {
        // close() returns false when closeEvent ignores the request, for example during a service
        // call, and in that case the application does not quit.
        if (close())
            QApplication::quit();
    });

    QMenu *edicion = menuBar()->addMenu(QStringLiteral("&Edición"));
    nueva(edicion, "MnDeshacer", QStringLiteral("Deshacer"))->setShortcut(QKeySequence::Undo);
    nueva(edicion, "MnHistorial", QStringLiteral("Historial de cambios ..."));

    QMenu *util = menuBar()->addMenu(QStringLiteral("&Utilidades"));
    nueva(util, "MnCompactar", QStringLiteral("Compactar la base de datos"));
    nueva(util, "MnBuscarReemplazar", QStringLiteral("Buscar y reemplazar"));
    nueva(util, "MnInformeCalidad", QStringLiteral("Informe de calidad"));
    nueva(util, "MnMapaResultados", QStringLiteral("Mapa de resultados"));
    QAction *probar = nueva(util, "MnProbarServicios", QStringLiteral("Probar Servicios Web"));
    connect(probar, &QAction::triggered, this, [this] {
        // The guard keeps bloqueo_ taken while the service test runs.
        const BloqueoComandos::Guardia guardia = bloqueo_.ocupar();
        abrirPruebaServicios(this);
    });
}

void TFormPrincipal::crearBarra()
{
    QToolBar *barra = addToolBar(QStringLiteral("Herramientas"));
    barra->setObjectName(QStringLiteral("BarraHerramientas"));
    barra->setMovable(false);
    barra->setIconSize(QSize(16, 16));
    barra->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction *guardar =
        barra->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Guardar proyecto"));
    guardar->setObjectName(QStringLiteral("BtGuardarProyecto"));
    // The toolbar button triggers MnGuardar itself, so both run the same protected command.
    connect(guardar, &QAction::triggered, accion(QStringLiteral("MnGuardar")), &QAction::trigger);
    barra->addSeparator();
    barra->addWidget(new QLabel(QStringLiteral(" Registros: ")));
    labRegistros_ = new QLabel(QStringLiteral("0"));
    labRegistros_->setObjectName(QStringLiteral("LabRegistros"));
    // Ancho para millones de registros: la barra no recoloca sus controles
    // cada vez que cambia el número.
    labRegistros_->setMinimumWidth(labRegistros_->fontMetrics().horizontalAdvance(QStringLiteral("99999999")));
    barra->addWidget(labRegistros_);
    auto *hueco = new QWidget;
    hueco->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    barra->addWidget(hueco);
    QAction *reabrir = barra->addAction(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Reabrir"));
    // The object name lets conectarComandos find this action with findChild, since the search
    // covers the toolbar's children as well.
    reabrir->setObjectName(QStringLiteral("BtReabrir"));
    busqueda_ = new BotonesBusqueda(barra, *rejilla_, this);
}

QWidget *TFormPrincipal::crearRejilla()
{
    pageControlGrid_ = new QTabWidget;
    pageControlGrid_->setObjectName(QStringLiteral("PageControlGrid"));
    auto *general = new QWidget;
    general->setObjectName(QStringLiteral("TabGeneral"));
    auto *caja = new QVBoxLayout(general);
    caja->setContentsMargins(0, 0, 0, 0);
    panel_ = new PanelCodificar(general);
    caja->addWidget(panel_);
    caja->addWidget(rejilla_);
    posibles_ = new PaginaPosibles;
    pageControlGrid_->addTab(general, QStringLiteral("General"));
    pageControlGrid_->addTab(posibles_, QStringLiteral("Codificar posibles"));
    pageControlGrid_->setCurrentIndex(0);
    // The tabs stay hidden until alAbrirProyecto shows them.
    pageControlGrid_->setVisible(false);
    connect(rejilla_, &RejillaResultados::registrosCambiados, labRegistros_,
            [this](qint64 n) { labRegistros_->setText(QString::number(n)); });
    return pageControlGrid_;
}

QAction *TFormPrincipal::accion(const QString &nombre) const
{
    // The search is recursive over all children and returns null when no action has that name.
    return findChild<QAction *>(nombre);
}

void TFormPrincipal::conectarComandos()
{
    // Every command connected this way runs inside ordenProtegida with this window as parent.
    auto conectar = [this](const char *nombre, auto orden) {
        connect(accion(QLatin1String(nombre)), &QAction::triggered, this,
                [this, orden] { ordenProtegida(this, orden); });
    };
    ComandosProyecto *p = proyecto_;
    conectar("MnImportarTabla", [p] { p->nuevoProyecto(); });
    conectar("MnAbrirProyecto", [p] { p->comandoAbrirProyecto(); });
    conectar("MnGuardar", [p] { p->comandoGuardar(); });
    conectar("MnGuardarComo", [p] { p->comandoGuardarComo(); });
    conectar("MnCompactar", [p] { p->comandoCompactar(); });
    conectar("MnExportarExcel", [p] { p->exportarExcel(); });
    conectar("MnExportarAccess", [p] { p->exportarAccess(); });
    conectar("MnExportarDbase", [p] { p->exportarDbase(); });
    conectar("MnExportarCsv", [p] { p->exportarCsv(); });
    conectar("MnExportarCapaGis", [p] { p->exportarCapaGis(); });
    conectar("MnInformeCalidad", [p] { p->informeCalidad(); });
    conectar("MnMapaResultados", [p] { p->mapaResultados(); });
    conectar("BtReabrir", [p] { p->comandoReabrir(); });
    BotonesBusqueda *b = busqueda_;
    conectar("MnBuscarReemplazar", [b] { b->buscarYReemplazar(); });
    ComandosHistorial *h = historial_;
    conectar("MnDeshacer", [h] { h->deshacerUltimo(); });
    conectar("MnHistorial", [h] { h->mostrarHistorial(); });
    connect(historial_, &ComandosHistorial::cambioDeshecho, statusBar(),
            [this](const QString &descripcion) { statusBar()->showMessage(QStringLiteral("Deshecho: ") + descripcion); });

    connect(proyecto_, &ComandosProyecto::proyectoAbierto, this, &TFormPrincipal::alAbrirProyecto);
    // The New and Open entries are enabled only on the start page and disabled once a process
    // starts.
    connect(asistente_, &Asistente::inicioMostrado, this, [this] {
        accion(QStringLiteral("MnImportarTabla"))->setEnabled(true);
        accion(QStringLiteral("MnAbrirProyecto"))->setEnabled(true);
    });
    connect(asistente_, &Asistente::procesoEmpezado, this, [this] {
        accion(QStringLiteral("MnImportarTabla"))->setEnabled(false);
        accion(QStringLiteral("MnAbrirProyecto"))->setEnabled(false);
        if (const DescripcionProceso *d = asistente_->procesoElegido())
            btTornelo_->fijarProceso(*d);
    });
    connect(asistente_, &Asistente::resumenMostrado, this, &TFormPrincipal::activarComandosProyecto);
    connect(ejecucion_, &ControlEjecucion::mensajeEstado, statusBar(), [this](const QString &texto) {
        statusBar()->showMessage(texto);
    });
}

void TFormPrincipal::crearBotonSituacion()
{
    btTornelo_ = new BtTornelo(
        *rejilla_,
        [this] {
            const DescripcionProceso *d = asistente_->procesoElegido();
            // Without a chosen process the callback returns empty columns.
            return d ? d->columnasSituacion(*asistente_->param().de(d->codigo())) : ColumnasSituacion{};
        },
        panel_);
    panel_->anadirBoton(btTornelo_);
    // Hasta elegir un proceso no hay columnas de las que leer los códigos.
    btTornelo_->hide();
    for (PaginasProceso *paginas : asistente_->paginasProcesos())
        if (QWidget *boton = paginas->crearBotonPanel(*rejilla_, *asistente_, panel_)) {
            panel_->anadirBoton(boton);
            botonesProceso_.insert(paginas->codigo(), boton);
        }
    mostrarBotonesProceso(false);
}

void TFormPrincipal::mostrarBotonesProceso(bool resumen)
{
    const PaginasProceso *elegidas = asistente_->paginasElegidas();
    for (auto b = botonesProceso_.cbegin(); b != botonesProceso_.cend(); ++b) {
        // A button is shown and enabled only on the summary page, and only when its key equals the
        // code of the chosen pages.
        const bool disponible = resumen && elegidas && elegidas->codigo() == b.key();
        b.value()->setVisible(disponible);
        b.value()->setEnabled(disponible);
    }
}

void TFormPrincipal::activarComandosProyecto(bool resumen)
{
    busqueda_->fijarEnPaginaResumen(resumen);
    mostrarBotonesProceso(resumen);
    // The filter lists load only on the summary page and only when a process is chosen.
    if (const DescripcionProceso *d = asistente_->procesoElegido(); resumen && d)
        listas_->cargar(*d, *asistente_->param().de(d->codigo()));
    // Compacting and find-and-replace are available everywhere except the summary page.
    accion(QStringLiteral("MnCompactar"))->setEnabled(!resumen);
    accion(QStringLiteral("MnBuscarReemplazar"))->setEnabled(!resumen);
}

void TFormPrincipal::alAbrirProyecto()
{
    pageControlGrid_->setVisible(true);
    pageControlGrid_->setEnabled(true);
    asistente_->pgSolapas()->setVisible(true);
    asistente_->pgSolapas()->setEnabled(true);
    actualizarTitulo();
}

void TFormPrincipal::fijarSistemaCoordenadas(bool etrs89)
{
    sistemaETRS89_ = etrs89;
    palabraSistema_ = etrs89 ? QStringLiteral("ETRS89") : QStringLiteral("ED50");
    palabraProducto_ = etrs89 ? QStringLiteral("Quelon2") : QStringLiteral("Quelon");
}

void TFormPrincipal::actualizarTitulo()
{
    QString titulo = palabraProducto_ + QStringLiteral(" (") + palabraSistema_ + QStringLiteral(") ");
    // With a project open, the title adds its path and the short date of the program's executable,
    // not of the project.
    if (!rutaProyecto.isEmpty())
        titulo += QStringLiteral(" - ") + rutaProyecto + QLatin1Char(' ') +
                  fechaCorta(QCoreApplication::applicationFilePath());
    setWindowTitle(titulo);
}

void TFormPrincipal::restaurarDisposicion()
{
    QSettings ajustes = ajustesVentana();
    // restoreGeometry fails when nothing has been saved yet, and that case is the first run.
    if (!restoreGeometry(ajustes.value(QStringLiteral("ventana/geometria")).toByteArray())) {
        // La primera vez, maximizada; al dejar de estarlo, con el tamaño de siempre y centrada.
        resize(891, 627);
        if (const QScreen *pantalla = QGuiApplication::primaryScreen()) {
            QRect zona(QPoint(), size());
            zona.moveCenter(pantalla->availableGeometry().center());
            move(zona.topLeft());
        }
        // The size and centre are set before maximizing, so leaving the maximized state gives an
        // 891x627 window centred on the screen.
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    if (!divisor_->restoreState(ajustes.value(QStringLiteral("ventana/divisor")).toByteArray()))
        divisor_->setSizes({1000, altoAsistente});
}

void TFormPrincipal::guardarDisposicion() const
{
    QSettings ajustes = ajustesVentana();
    ajustes.setValue(QStringLiteral("ventana/geometria"), saveGeometry());
    ajustes.setValue(QStringLiteral("ventana/divisor"), divisor_->saveState());
}

void TFormPrincipal::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (mostrada_)
        return;
    mostrada_ = true;
    // mostrada_ limits this to the first show. The queued call runs after the show event returns,
    // so the start-up dialog opens over a window that is already visible.
    QMetaObject::invokeMethod(this, &TFormPrincipal::alMostrarPorPrimeraVez, Qt::QueuedConnection);
}

void TFormPrincipal::closeEvent(QCloseEvent *e)
{
    if (bloqueo_.ocupado()) {
        // Cerrar bajo la llamada destruiría lo que la espera aún usa: se pide
        // que pare y la ventana se cierra cuando la orden termina.
        e->ignore();
        if (CuadroMensaje::preguntar(this, QStringLiteral("Hay una llamada al servicio en curso. ¿Desea detenerla y "
                                                          "cerrar Quelon?"))) {
            bloqueo_.pedirCancelacion();
            // Once the running command finishes, close() runs again; bloqueo_ is then free and the
            // normal path saves the layout.
            bloqueo_.alQuedarLibre([this] { close(); });
        }
        return;
    }
    guardarDisposicion();
    // The grid is closed before the base class handles the event.
    rejilla_->cerrar();
    QMainWindow::closeEvent(e);
}

ClientesPrincipales &TFormPrincipal::clientes()
{
    // Si el diálogo de inicio no llegó a crearlos (pruebas), se crean ahora.
    if (!clientes_.munic)
        crearClientesServicio();
    return clientes_;
}

void TFormPrincipal::crearClientesServicio()
{
    clientes_ = crearClientesPrincipales([this](const QString &aviso) { CuadroMensaje::informar(this, aviso); });
}

bool TFormPrincipal::abrirProyectoInicial()
{
    if (proyectoInicial_.isEmpty())
        return false;
    // The start-up path is cleared as it is taken, so it is only tried once.
    const QString ruta = std::exchange(proyectoInicial_, QString());
    // Sin diálogo de inicio, el INI se prepara igual que lo haría él.
    if (!TdialogoNuevoAbrir::prepararIni(this))
        return true;
    bool abierto = false;
    // abierto stays false unless abrirProyecto returns true, and in that case the start-up dialog
    // is shown instead.
    ordenProtegida(this, [&] { abierto = proyecto_->abrirProyecto(ruta); });
    return abierto;
}

void TFormPrincipal::alMostrarPorPrimeraVez()
{
    if (!abrirProyectoInicial() && !sinDialogoInicio) {
        TdialogoNuevoAbrir dialogo(this);
        connect(&dialogo, &TdialogoNuevoAbrir::probarServiciosPedido, &dialogo,
                [&dialogo] { abrirPruebaServicios(&dialogo); });
        if (dialogo.exec() != QDialog::Accepted) {
            // Sin proyecto también: las búsquedas de candidatos los necesitan.
            crearClientesServicio();
            Q_EMIT primeraVezMostrada();
            return;
        }
        ordenProtegida(this, [&] {
            if (dialogo.nuevoProyecto())
                proyecto_->nuevoProyecto();
            else
                proyecto_->comandoAbrirProyecto();
        });
    }
    actualizarTitulo();
    bool ok = false;
    const int lote = config::ini().leer(QStringLiteral("procesoporlotes"), QStringLiteral("lote")).toInt(&ok);
    // Only a value from the INI that parses as a positive integer replaces the batch size.
    if (ok && lote > 0)
        asistente_->resumen()->spinEdLotes()->setValue(lote);
    // The clients are created here, after the project has been opened or created.
    crearClientesServicio();
    // Index 1 is the "Codificar posibles" tab added in crearRejilla.
    pageControlGrid_->setTabVisible(1, false);
    asistente_->mostrarPagina(asistente_->pagina(QStringLiteral("PagInicio")));
    Q_EMIT primeraVezMostrada();
}

} // namespace quelon
