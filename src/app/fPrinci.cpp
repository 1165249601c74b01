/*
 * Builds the main window: menus, a toolbar, a tabbed results grid on top that starts hidden, and
 * the wizard's tab widget below. The wizard pages come from the paginas table, each built by a
 * function that receives the window as its ContextoAsistente. The wizard shows one page at a time:
 * mostrarPagina hides every other tab and can move keyboard focus into the new page. The first
 * showEvent queues alMostrarPorPrimeraVez, which opens the initial project or runs the start
 * dialog, applies the batch size from the INI, creates the service clients and emits
 * primeraVezMostrada. The title joins the product and coordinate-system words with the project
 * path.
 */
#include "app/fPrinci.h"

#include "base/configQuelon.h"
#include "app/cuadroMensaje.h"
#include "app/dlgNuevoAbrir.h"
#include "app/pagInicio.h"
#include "app/pagResumen.h"
#include "location/pagCoordenadas.h"
#include "location/pagUnEst.h"
#include "municipality/pagCodLitMun.h"
#include "municipality/pagNorDirPos.h"
#include "services/DlgProbarWebservices.h"
#include "streets/pagCodLitCall.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace quelon {

namespace {

// File-level flag shared by every window. omitirDialogoInicio sets it, and only
// alMostrarPorPrimeraVez reads it.
bool sinDialogoInicio = false;

// nombre becomes the page's objectName, which pagina() searches by. titulo is UTF-8 tab text.
// crear builds the page widget using the window as context.
struct DefPagina {
    const char *nombre;
    const char *titulo;
    QWidget *(*crear)(ContextoAsistente &);
};

// Páginas del asistente, en su orden.
const DefPagina paginas[] = {
    {"PagInicio", "Seleccionar Proceso", &crearPagInicio},
    {"PagCodLitMun", "Codificar literal de municipio", &crearPagCodLitMun},
    {"pagNorDirPos1", "Normalizar una dirección postal", &crearPagNorDirPos1},
    {"pagNorDirPos2", "Normalizar una dirección postal", &crearPagNorDirPos2},
    {"pagNorDirPos3", "Normalizar una dirección postal", &crearPagNorDirPos3},
    {"pagNorDirPos4", "Normalizar una dirección postal", &crearPagNorDirPos4},
    {"pagResumen", "Resumen de acciones a realizar", &crearPagResumen},
    {"PagCodLitCall", "Codificar literal de calle", &crearPagCodLitCall},
    {"PagCoordenadas", "Asignar Coordenadas", &crearPagCoordenadas},
    {"pagRelacionados", "Registros Relacionados", &crearPagRelacionados},
    {"PagCodLitCall_2", "Codificar literal de calle", &crearPagCodLitCall_2},
    {"PagUnEst", "Asignar unidades estadísticas", &crearPagUnEst},
    {"PagUnEst_2", "Asignar unidades estadísticas", &crearPagUnEst_2},
};

} // namespace

QString fechaCorta(const QString &ruta)
{
    return QLocale().toString(QFileInfo(ruta).lastModified().date(), QLocale::ShortFormat);
}

void TFormPrincipal::omitirDialogoInicio(bool omitir)
{
    sinDialogoInicio = omitir;
}

TFormPrincipal::TFormPrincipal(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormPrincipal"));
    resize(891, 627);
    // Centres the window on the available area. For example, 891x627 on a 1920x1040 area at the
    // origin gives a top-left of about (515, 207).
    if (const QScreen *pantalla = QGuiApplication::primaryScreen()) {
        QRect zona(QPoint(), size());
        zona.moveCenter(pantalla->availableGeometry().center());
        move(zona.topLeft());
    }
    crearMenus();
    // Must come after crearMenus. The toolbar's save button connects to accion("MnGuardar"), which
    // only exists once the menu has been built.
    crearBarra();

    auto *central = new QWidget(this);
    auto *caja = new QVBoxLayout(central);
    caja->setContentsMargins(4, 4, 4, 4);
    pageControlGrid_ = new QTabWidget(central);
    pageControlGrid_->setObjectName(QStringLiteral("PageControlGrid"));
    auto *general = new QWidget;
    general->setObjectName(QStringLiteral("TabGeneral"));
    auto *posibles = new QWidget;
    posibles->setObjectName(QStringLiteral("TabCodificarPosibles"));
    pageControlGrid_->addTab(general, QStringLiteral("General"));
    pageControlGrid_->addTab(posibles, QStringLiteral("Codificar posibles"));
    pageControlGrid_->setCurrentIndex(0);
    // The grid stays hidden here. Until a project is open, the space above the wizard is filled by
    // the stretch added further down.
    pageControlGrid_->setVisible(false);
    crearRejilla();
    caja->addWidget(pageControlGrid_, 1);

    pgSolapas_ = new QTabWidget(central);
    pgSolapas_->setObjectName(QStringLiteral("pgSolapas"));
    pgSolapas_->setFixedHeight(318);
    // Pestañas con aspecto de botón: solo se ve la página en curso y se
    // cambia con los botones de las páginas, no con las pestañas.
    pgSolapas_->tabBar()->setStyleSheet(QStringLiteral(
        "QTabBar::tab { border: 1px solid #9a9a9a; border-radius: 3px; padding: 4px 14px; margin: 0 4px 4px 0;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfdfd, stop:1 #e4e4e4); }"
        "QTabBar::tab:selected { background: #d6d6d6; border-color: #7a7a7a; font-weight: bold; }"));
    crearPaginas();
    // Sin proyecto abierto no hay columnas que elegir: el asistente se
    // habilita al abrir o crear uno.
    pgSolapas_->setEnabled(false);
    crearPaginaPosibles();
    // Sin rejilla (ningún proyecto abierto) el hueco queda arriba; con ella,
    // la rejilla se lleva todo el alto que no usa el asistente.
    caja->addStretch(0);
    caja->addWidget(pgSolapas_);
    setCentralWidget(central);

    proyectoConNombre = false;
    conectarComandos();
    // Sets the product and system words before actualizarTitulo uses them. Without this, the title
    // would read " () ".
    fijarSistemaCoordenadas(config::sistemaETRS89());
    actualizarTitulo();
}

void TFormPrincipal::crearMenus()
{
    // Each action gets an objectName because accion() later finds actions by name with findChild.
    auto nueva = [this](QMenu *menu, const char *nombre, const QString &texto) {
        QAction *a = menu->addAction(texto);
        a->setObjectName(QLatin1String(nombre));
        return a;
    };
    QMenu *archivo = menuBar()->addMenu(QStringLiteral("&Archivo"));
    // The "Nuevo Proyecto" item is named MnImportarTabla. mostrarPagina and empezarProceso enable
    // and disable it by that name.
    nueva(archivo, "MnImportarTabla", QStringLiteral("Nuevo Proyecto ..."));
    nueva(archivo, "MnAbrirProyecto", QStringLiteral("Abrir Proyecto ..."));
    nueva(archivo, "MnGuardar", QStringLiteral("Guardar"));
    nueva(archivo, "MnGuardarComo", QStringLiteral("Guardar Proyecto Como ..."));
    archivo->addSeparator();
    nueva(archivo, "MnExportarAccess", QStringLiteral("Exportación a Access ..."));
    nueva(archivo, "MnExportarExcel", QStringLiteral("Exportación a Excel ..."));
    nueva(archivo, "MnExportarDbase", QStringLiteral("Exportación a dBase ..."));
    archivo->addSeparator();
    QAction *salir = nueva(archivo, "MnSalir", QStringLiteral("Salir"));
    connect(salir, &QAction::triggered, qApp, &QApplication::quit);

    QMenu *util = menuBar()->addMenu(QStringLiteral("&Utilidades"));
    nueva(util, "MnCompactar", QStringLiteral("Compactar la base de datos"));
    nueva(util, "MnBuscarReemplazar", QStringLiteral("Buscar y reemplazar"));
    QAction *probar = nueva(util, "MnProbarServicios", QStringLiteral("Probar Servicios Web"));
    // The service test opens with the main window as its parent.
    connect(probar, &QAction::triggered, this, [this] { abrirPruebaServicios(this); });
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
    // The toolbar button only forwards a trigger to the menu action. Whatever is connected to
    // MnGuardar therefore handles both the button and the menu item.
    connect(guardar, &QAction::triggered, accion(QStringLiteral("MnGuardar")), &QAction::trigger);
    barra->addSeparator();
    barra->addWidget(new QLabel(QStringLiteral(" Registros: ")));
    labRegistros_ = new QLabel(QStringLiteral("0"));
    labRegistros_->setObjectName(QStringLiteral("LabRegistros"));
    // Ancho para millones de registros: la barra no recoloca sus controles
    // cada vez que cambia el número.
    labRegistros_->setMinimumWidth(labRegistros_->fontMetrics().horizontalAdvance(QStringLiteral("99999999")));
    barra->addWidget(labRegistros_);
    // An expanding spacer that pushes the Reabrir button to the right end of the bar.
    auto *hueco = new QWidget;
    hueco->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    barra->addWidget(hueco);
    QAction *reabrir = barra->addAction(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Reabrir"));
    reabrir->setObjectName(QStringLiteral("BtReabrir"));
}

void TFormPrincipal::crearPaginas()
{
    // Tabs are added in paginas order, so each tab index follows the position in that table.
    for (const DefPagina &d : paginas) {
        QWidget *w = d.crear(*this);
        w->setObjectName(QLatin1String(d.nombre));
        pgSolapas_->addTab(w, QString::fromUtf8(d.titulo));
    }
    // Lote por defecto de la página de resumen (se rellena desde el INI).
    spinEdLotes_ = pgSolapas_->findChild<QSpinBox *>(QStringLiteral("SpinEdLotes"));
    // Connected only after all tabs exist. Adding the first tab to an empty QTabWidget emits
    // currentChanged, and this avoids calling alCambiarPagina while pages are still being built.
    connect(pgSolapas_, &QTabWidget::currentChanged, this, &TFormPrincipal::alCambiarPagina);
    mostrarPagina(pagina(QStringLiteral("PagInicio")));
}

// Linear search by objectName over all tabs, returning nullptr when no page has that name.
QWidget *TFormPrincipal::pagina(const QString &nombre) const
{
    for (int i = 0; i < pgSolapas_->count(); ++i)
        if (pgSolapas_->widget(i)->objectName() == nombre)
            return pgSolapas_->widget(i);
    return nullptr;
}

QAction *TFormPrincipal::accion(const QString &nombre) const
{
    return findChild<QAction *>(nombre);
}

void TFormPrincipal::mostrarPagina(QWidget *destino)
{
    // Quien avanza con el teclado sigue en la página nueva: el botón que
    // tiene el foco va a ocultarse con su página.
    const QWidget *foco = QApplication::focusWidget();
    // Focus follows the wizard only when no widget has focus or the focus is already inside the
    // wizard. Focus elsewhere, for example in the grid, is left where it is.
    const bool focoEnAsistente = !foco || pgSolapas_->isAncestorOf(foco);
    QWidget *relacionados = pagina(QStringLiteral("pagRelacionados"));
    for (int i = 0; i < pgSolapas_->count(); ++i) {
        QWidget *w = pgSolapas_->widget(i);
        pgSolapas_->setTabVisible(i, w == destino);
    }
    pgSolapas_->setCurrentWidget(destino);
    // The summary page is the one case where a second tab, the related records page, stays
    // visible, so the user can switch to it with its tab.
    if (destino == pagina(QStringLiteral("pagResumen")))
        pgSolapas_->setTabVisible(pgSolapas_->indexOf(relacionados), true);
    // Returning to the start page re-enables New and Open, which empezarProceso disables.
    if (destino == pagina(QStringLiteral("PagInicio"))) {
        accion(QStringLiteral("MnImportarTabla"))->setEnabled(true);
        accion(QStringLiteral("MnAbrirProyecto"))->setEnabled(true);
    }
    // Called after the tab visibility has changed, so the destination's controls count as visible
    // to it.
    if (focoEnAsistente)
        enfocarPrimerControl(destino);
}

// Walks the window's focus chain once, starting after the window and stopping when the chain wraps
// back to it. It focuses the first widget inside contenedor that is enabled, visible relative to
// contenedor and accepts Tab focus. If there is none, focus does not change.
void enfocarPrimerControl(QWidget *contenedor)
{
    // En el orden del tabulador de la ventana, el primero del contenedor.
    QWidget *ventana = contenedor->window();
    for (QWidget *w = ventana->nextInFocusChain(); w && w != ventana; w = w->nextInFocusChain()) {
        // isVisibleTo(contenedor) checks visibility only up to the container, so hidden widgets
        // above it do not block the search.
        if (contenedor->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(contenedor) &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TFormPrincipal::fijarSistemaCoordenadas(bool etrs89)
{
    sistemaETRS89_ = etrs89;
    palabraSistema_ = etrs89 ? QStringLiteral("ETRS89") : QStringLiteral("ED50");
    palabraProducto_ = etrs89 ? QStringLiteral("Quelon2") : QStringLiteral("Quelon");
}

void TFormPrincipal::actualizarTitulo()
{
    // With ETRS89 and a project open, this gives "Quelon2 (ETRS89) " then " - ", the path, a space
    // and the executable's short date. Without a project, only the first part is used.
    QString titulo = palabraProducto_ + QStringLiteral(" (") + palabraSistema_ + QStringLiteral(") ");
    if (!rutaProyecto.isEmpty())
        titulo += QStringLiteral(" - ") + rutaProyecto + QLatin1Char(' ') +
                  fechaCorta(QCoreApplication::applicationFilePath());
    setWindowTitle(titulo);
}

void TFormPrincipal::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // Only the first show runs the startup sequence; later shows, for example after restoring from
    // minimized, skip it.
    if (mostrada_)
        return;
    mostrada_ = true;
    // Queued, so the window finishes appearing before the modal start dialog or any project
    // opening begins.
    QMetaObject::invokeMethod(this, &TFormPrincipal::alMostrarPorPrimeraVez, Qt::QueuedConnection);
}

void TFormPrincipal::crearClientesServicio()
{
    // Warnings raised by the clients are shown in a message box parented to this window.
    clientes = crearClientesPrincipales([this](const QString &aviso) { CuadroMensaje::informar(this, aviso); });
}

void TFormPrincipal::alMostrarPorPrimeraVez()
{
    // The command-line project is tried first. The start dialog appears only when that fails and
    // tests have not turned the dialog off.
    if (!abrirProyectoInicial() && !sinDialogoInicio) {
        // The lambda captures the stack dialog by reference. This holds because the dialog is the
        // connection's context object, so the connection is removed when the dialog is destroyed.
        TdialogoNuevoAbrir dialogo(this);
        connect(&dialogo, &TdialogoNuevoAbrir::probarServiciosPedido, &dialogo,
                [&dialogo] { abrirPruebaServicios(&dialogo); });
        // On cancel, the batch size, title refresh and start page are skipped. The clients are
        // still created and the signal still fires, so listeners always receive it.
        if (dialogo.exec() != QDialog::Accepted) {
            // Sin proyecto también: las búsquedas de candidatos los necesitan.
            crearClientesServicio();
            Q_EMIT primeraVezMostrada();
            return;
        }
        if (dialogo.nuevoProyecto())
            nuevoProyecto();
        else
            comandoAbrirProyecto();
    }
    actualizarTitulo();
    bool ok = false;
    // Reads [procesoporlotes] lote. "250" sets the spinner to 250; a non-number or "0" leaves the
    // spinner as it is.
    const int lote = config::ini().leer(QStringLiteral("procesoporlotes"), QStringLiteral("lote")).toInt(&ok);
    if (ok && lote > 0)
        spinEdLotes_->setValue(lote);
    crearClientesServicio();
    // Hides the "Codificar posibles" tab of the grid.
    pageControlGrid_->setTabVisible(1, false);
    mostrarPagina(pagina(QStringLiteral("PagInicio")));
    Q_EMIT primeraVezMostrada();
}

} // namespace quelon
