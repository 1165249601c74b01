/*
 * Builds and drives the main window's wizard: a tab widget whose tabs act as pages, with only the
 * current one visible. The constructor keeps the process page sets that have a process
 * description, sorts them by code and creates the start page, each process's pages, the summary
 * and the related-records page. It then connects page changes and grid row changes. The chosen
 * code in param_ selects the process description, its parameters and its work table. param()
 * copies every page's controls into the parameters before returning them, so callers always read
 * current values. Steps that alter temporal1 or the work table close the grid first and reopen or
 * restore it afterwards, inside ordenProtegida.
 */
#include "app/asistente.h"

#include "app/controlesAsistente.h"
#include "app/cuadroMensaje.h"
#include "app/estadoProyecto.h"
#include "app/graficoEstados.h"
#include "app/ordenProtegida.h"
#include "app/pagInicio.h"
#include "app/pagResumen.h"
#include "app/confirmarTabla.h"
#include "store/columnasNuevas.h"
#include "app/selectorColumnas.h"
#include "procesos/descripcionProceso.h"
#include "procesos/validarColumnas.h"
#include "review/panelCodificar.h"
#include "review/rejillaResultados.h"
#include "store/dataQuelon.h"
#include "store/utilQuelon.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQueryModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>

namespace quelon {

namespace {

// Object names looked up by pagina(); they must match the names given to the pages in
// crearPaginas.
const QString paginaInicio = QStringLiteral("PagInicio");
const QString paginaResumen = QStringLiteral("pagResumen");
const QString paginaRelacionados = QStringLiteral("pagRelacionados");

} // namespace

// The main window is the QObject parent, so the wizard lives as long as the window does.
Asistente::Asistente(const Piezas &piezas) : QObject(piezas.ventana), p_(piezas)
{
    pgSolapas_ = new QTabWidget(p_.ventana);
    pgSolapas_->setObjectName(QStringLiteral("pgSolapas"));
    // Pestañas con aspecto de botón: solo se ve la página en curso y se
    // cambia con los botones de las páginas, no con las pestañas.
    pgSolapas_->tabBar()->setStyleSheet(QStringLiteral(
        "QTabBar::tab { border: 1px solid #9a9a9a; border-radius: 3px; padding: 4px 14px; margin: 0 4px 4px 0;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfdfd, stop:1 #e4e4e4); }"
        "QTabBar::tab:selected { background: #d6d6d6; border-color: #7a7a7a; font-weight: bold; }"));
    for (const FabricaPaginas &fabrica : fabricasPaginas()) {
        std::unique_ptr<PaginasProceso> paginas = fabrica();
        // Una mitad de ventanas sin descripción del proceso no se ofrece.
        if (proceso(paginas->codigo()))
            procesos_.push_back(std::move(paginas));
    }
    // Sorting by code, compared with operator<, fixes the order of the start-page options and of
    // the process tabs added in crearPaginas.
    std::sort(procesos_.begin(), procesos_.end(),
              [](const auto &a, const auto &b) { return a->codigo() < b->codigo(); });
    // Pages are added before currentChanged is connected, so building them does not run
    // alCambiarPagina.
    crearPaginas();
    connect(pgSolapas_, &QTabWidget::currentChanged, this, &Asistente::alCambiarPagina);
    connect(p_.rejilla, &RejillaResultados::filaCambiada, this, &Asistente::alCambiarFilaRejilla);
    // The wizard opens on the process selection page, which also emits inicioMostrado.
    mostrarPagina(pagina(paginaInicio));
}

void Asistente::crearPaginas()
{
    // The object name set here is what pagina() searches for.
    auto anadir = [this](const char *nombre, const QString &titulo, QWidget *w) {
        w->setObjectName(QLatin1String(nombre));
        pgSolapas_->addTab(w, titulo);
    };
    QList<OpcionProceso> opciones;
    for (const auto &paginas : procesos_)
        opciones.append({paginas->codigo(), paginas->nombreOpcion()});
    // The start page receives the options as (code, option name) pairs, in the sorted order of
    // procesos_.
    anadir("PagInicio", QStringLiteral("Seleccionar Proceso"), crearPagInicio(*this, opciones));
    for (const auto &paginas : procesos_)
        for (const PaginaAsistente &p : paginas->crearPaginas(*this)) {
            anadir(p.nombre, p.titulo, p.widget);
            // Los colores de la rejilla siguen a los cuadros de columna, se
            // llenen con el selector, a mano o al cargar los parámetros.
            for (QLineEdit *cuadro : p.widget->findChildren<QLineEdit *>())
                connect(cuadro, &QLineEdit::textChanged, this, &Asistente::repintarRejilla);
        }
    resumen_ = new PaginaResumen;
    anadir("pagResumen", QStringLiteral("Resumen de acciones a realizar"), resumen_);
    relacionados_ = new PaginaRelacionados;
    anadir("pagRelacionados", QStringLiteral("Registros Relacionados"), relacionados_);
    // "Previous" on the summary goes back to the start page, not to the last page of the process.
    connect(resumen_, &PaginaResumen::anterior, this, &Asistente::volverAInicio);
}

// Linear search by object name; the first match wins, and null is returned when no page has that
// name.
QWidget *Asistente::pagina(const QString &nombre) const
{
    for (int i = 0; i < pgSolapas_->count(); ++i)
        if (pgSolapas_->widget(i)->objectName() == nombre)
            return pgSolapas_->widget(i);
    return nullptr;
}

void Asistente::mostrarPagina(QWidget *destino)
{
    // Quien avanza con el teclado sigue en la página nueva: el botón que
    // tiene el foco va a ocultarse con su página.
    const QWidget *foco = QApplication::focusWidget();
    // With no focused widget at all, the focus is treated as being inside the wizard.
    const bool focoEnAsistente = !foco || pgSolapas_->isAncestorOf(foco);
    for (int i = 0; i < pgSolapas_->count(); ++i)
        pgSolapas_->setTabVisible(i, pgSolapas_->widget(i) == destino);
    pgSolapas_->setCurrentWidget(destino);
    // The related-records tab is reached from the summary, so it stays visible beside it.
    if (destino == resumen_)
        pgSolapas_->setTabVisible(pgSolapas_->indexOf(relacionados_), true);
    if (destino == pagina(paginaInicio))
        Q_EMIT inicioMostrado();
    if (focoEnAsistente)
        enfocarPrimerControl(destino);
}

// Walks the window's focus chain from the window itself; if no widget of the container qualifies,
// the focus is left unchanged.
void enfocarPrimerControl(QWidget *contenedor)
{
    // En el orden del tabulador de la ventana, el primero del contenedor.
    QWidget *ventana = contenedor->window();
    for (QWidget *w = ventana->nextInFocusChain(); w && w != ventana; w = w->nextInFocusChain()) {
        if (contenedor->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(contenedor) &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// Null while no process code has been chosen or when the code has no description.
const DescripcionProceso *Asistente::procesoElegido() const
{
    return proceso(param_.codigoProceso);
}

PaginasProceso *Asistente::paginasElegidas() const
{
    for (const auto &paginas : procesos_)
        if (paginas->codigo() == param_.codigoProceso)
            return paginas.get();
    return nullptr;
}

QList<PaginasProceso *> Asistente::paginasProcesos() const
{
    QList<PaginasProceso *> lista;
    for (const auto &paginas : procesos_)
        lista << paginas.get();
    return lista;
}

// The table name is compared case-insensitively, and the grid's own spelling is returned.
QString Asistente::tablaTrabajoEnRejilla() const
{
    const DescripcionProceso *d = procesoElegido();
    if (!d || p_.rejilla->tabla().compare(d->tablaTrabajo(), Qt::CaseInsensitive) != 0)
        return {};
    return p_.rejilla->tabla();
}

// Every page set writes its controls into its own process's parameters, so each call rereads all
// pages, not only the chosen one.
ParametrosAsistente &Asistente::param()
{
    for (const auto &paginas : procesos_)
        paginas->leerControles(*param_.de(paginas->codigo()));
    return param_;
}

void Asistente::irAPagina(const QString &nombre)
{
    mostrarPagina(pagina(nombre));
}

// An unknown code means no option is selected; procesoEmpezado is still emitted before the
// message.
void Asistente::empezarProceso(const QString &codigo)
{
    const auto paginas = std::find_if(procesos_.begin(), procesos_.end(),
                                      [&](const auto &p) { return p->codigo() == codigo; });
    if (paginas == procesos_.end()) {
        Q_EMIT procesoEmpezado();
        CuadroMensaje::informar(p_.ventana, QStringLiteral("Seleccione una opción"));
        return;
    }
    // Se rechaza aquí, antes de que ninguna página pida columnas o las cree.
    if (!proceso(codigo)->disponible()) {
        procesoNoDisponible();
        return;
    }
    // El gráfico se rehace al llegar al resumen, con las columnas de este proceso.
    resumen_->grafico()->mostrar({});
    // Primero el código: quien atiende la señal lee el proceso elegido.
    param_.codigoProceso = codigo;
    // Proposals are made after the code is set and before the signal, so the first page opens
    // already filled.
    proponerEntradasDe(**paginas);
    Q_EMIT procesoEmpezado();
    irAPagina((*paginas)->primeraPagina());
}

// Does nothing while no database is open, because the proposals need temporal1's column names.
void Asistente::proponerEntradasDe(PaginasProceso &paginas)
{
    MotorBD &motor = TDataQuelon::instancia().motor();
    if (!motor.abierta())
        return;
    // param() refreshes all processes first, so proposals are based on what the other processes'
    // controls hold now.
    ParametrosAsistente &todos = param();
    ParametrosProceso &p = *todos.de(paginas.codigo());
    ordenProtegida(p_.ventana, [&] {
        proponerEntradas(*proceso(paginas.codigo()), p, todos.filas(),
                         motor.nombresColumnas(QStringLiteral("temporal1")));
    });
    // The proposed values are written back into this process's controls.
    paginas.aplicar(p);
}

void Asistente::alCambiarPagina(int indice)
{
    QWidget *actual = pgSolapas_->widget(indice);
    // currentChanged can fire while pages are still being added, before relacionados_ exists.
    if (!actual || !relacionados_)
        return;   // aún construyendo las páginas
    // The related page is filled only while it is current; any other page closes it.
    actualizarRelacionados(actual == relacionados_);
    const int relacionados = pgSolapas_->indexOf(relacionados_);
    // The related tab is visible on the summary and on itself, and hidden on every other page.
    if (actual == resumen_) {
        construirResumen();
        pgSolapas_->setTabVisible(relacionados, true);
    } else if (actual != relacionados_) {
        pgSolapas_->setTabVisible(relacionados, false);
    }
}

// Runs only when the grid shows the chosen process's work table; it copies the current row's
// literal column into the panel.
void Asistente::alCambiarFilaRejilla()
{
    const QString tabla = tablaTrabajoEnRejilla();
    if (tabla.isEmpty())
        return;
    const DescripcionProceso *d = procesoElegido();
    p_.panel->ponerLiteral(
        p_.rejilla->valor(p_.rejilla->filaActual(), d->columnaLiteral(*param().de(d->codigo()))).toString());
    if (pgSolapas_->currentWidget() == relacionados_)
        actualizarRelacionados(true);
}

void Asistente::actualizarRelacionados(bool entrando)
{
    const QString tabla = tablaTrabajoEnRejilla();
    // The page is closed when leaving it, when the grid is not on the work table or when the grid
    // has no rows.
    if (!entrando || tabla.isEmpty() || p_.rejilla->modelo()->rowCount() == 0) {
        relacionados_->cerrar();
        return;
    }
    const DescripcionProceso *d = procesoElegido();
    // The current row's values in the key columns select the records shown on the related page.
    const QStringList claves = d->columnasClave(*param().de(d->codigo()));
    QVariantList valores;
    for (const QString &c : claves)
        valores << p_.rejilla->valor(p_.rejilla->filaActual(), c);
    ordenProtegida(p_.ventana, [&] { relacionados_->mostrar(claves, valores); });
}

void Asistente::construirResumen()
{
    const DescripcionProceso *d = procesoElegido();
    // With no chosen process, the summary is empty and the blank checkbox and clear button take
    // default-constructed values.
    resumen_->ponerResumen(d ? d->resumen(*param().de(d->codigo())) : QStringList());
    const CasillaEnBlanco casilla = d ? d->casillaEnBlanco() : CasillaEnBlanco{};
    resumen_->ponerCasillaEnBlanco(casilla.nombre, casilla.texto);
    const BotonLimpiar limpiar = d ? d->botonLimpiar() : BotonLimpiar{};
    resumen_->ponerBotonLimpiar(limpiar.nombre, limpiar.texto, limpiar.ayuda);
    actualizarGrafico();
}

void Asistente::actualizarGrafico()
{
    const DescripcionProceso *d = procesoElegido();
    RecuentoEstados resumen;
    if (d) {
        try {
            resumen = contarEstados(TDataQuelon::instancia().motor(), *d, *param().de(d->codigo()));
        } catch (const ErrorQuelon &) {
            // Sin las columnas del proceso en la tabla no hay nada que contar.
            resumen = {};
        }
        const QString sinProcesar = etiquetaEstado(*d, QVariant());
        // If every group carries the unprocessed label, e.g. three groups all "unprocessed", the
        // chart is cleared; std::all_of is also true when there are no groups.
        if (std::all_of(resumen.porEstado.cbegin(), resumen.porEstado.cend(),
                        [&](const CuentaGrupo &g) { return g.etiqueta == sinProcesar; }))
            resumen = {};
    }
    resumen_->grafico()->mostrar(resumen);
}

void Asistente::irAResumen()
{
    // The summary is filled before it becomes visible.
    construirResumen();
    mostrarPagina(resumen_);
    Q_EMIT resumenMostrado(true);
}

void Asistente::volverAInicio()
{
    mostrarPagina(pagina(paginaInicio));
    // Leaving the summary also hides the possibles tab and the coding panel.
    ocultarPosibles();
    relacionados_->cerrar();
    MotorBD &motor = TDataQuelon::instancia().motor();
    // temporal1 goes back into the grid only if a database is open and the table exists.
    if (motor.abierta() && existeTabla(QStringLiteral("temporal1"), motor))
        ordenProtegida(p_.ventana, [this] { p_.rejilla->abrir(QStringLiteral("temporal1")); });
    Q_EMIT resumenMostrado(false);
}

void Asistente::guardarSiConNombre()
{
    // Parameters are saved only for a project that already has a name.
    if (p_.proyecto->proyectoConNombre)
        ordenProtegida(p_.ventana, [this] { guardarParametros(); });
}

void Asistente::guardarParametros()
{
    guardarFilasParametros(TDataQuelon::instancia(), param().filas());
}

void Asistente::cargarParametros()
{
    // Los parámetros son de su proyecto: lo que este no guarda empieza vacío,
    // nunca con lo del proyecto abierto antes.
    for (int i = 0; i < pgSolapas_->count(); ++i)
        desmarcarColumnasDefecto(pgSolapas_->widget(i));
    // The reset comes before the read, so processes with no saved rows start empty.
    param_.reiniciar();
    param_.leer(leerFilasParametros(TDataQuelon::instancia()));
    for (const auto &paginas : procesos_)
        paginas->aplicar(*param_.de(paginas->codigo()));
    repintarRejilla();
}

QString Asistente::elegirColumna(const QString &propuesta, int ancho)
{
    // The selector is created once and then reused.
    if (!fCampos_) {
        fCampos_ = new SelectorColumnas(p_.ventana);
        // La rejilla sigue a la vista mientras se elige; solo suelta la tabla
        // el momento en que el selector le añade una columna.
        fCampos_->fijarCambioTabla([this](const std::function<void()> &cambio) {
            // The grid's view is saved and the grid is closed while the selector changes the
            // table; the view is restored afterwards, also when the change throws, and the error
            // is rethrown.
            const RejillaResultados::Vista vista = p_.rejilla->vista();
            p_.rejilla->cerrar();
            try {
                cambio();
            } catch (...) {
                p_.rejilla->restaurar(vista);
                throw;
            }
            p_.rejilla->restaurar(vista);
        });
    }
    QString tabla = p_.rejilla->vista().tabla;
    // With no table in the grid, columns are chosen from temporal1.
    if (tabla.isEmpty())
        tabla = QStringLiteral("temporal1");
    QString elegida;
    // elegida stays empty unless the selector call returns.
    ordenProtegida(p_.ventana, [&] { elegida = fCampos_->elegirColumna(tabla, propuesta, ancho); });
    return elegida;
}

void Asistente::repintarRejilla()
{
    // Colores del proceso marcado con las columnas que tienen ahora sus cuadros.
    const DescripcionProceso *d = procesoElegido();
    p_.rejilla->fijarColores(d ? d->coloresColumnas(*param().de(d->codigo())) : QList<ColorColumna>{});
}

template <class F>
bool Asistente::anadirColumna(QLineEdit *cuadro, const QString &nombre, F anadir)
{
    // The box shows the new name before the column is added; only an ErrorQuelon clears it again.
    cuadro->setText(nombre);
    const RejillaResultados::Vista vista = p_.rejilla->vista();
    p_.rejilla->cerrar();
    bool anadida = false;
    try {
        anadida = anadir();
    } catch (const ErrorQuelon &) {
        cuadro->clear();
        CuadroMensaje::informar(p_.ventana, QStringLiteral("No se ha podido añadir la columna ") + nombre);
    }
    // The saved grid view is restored whether the addition succeeded or not.
    ordenProtegida(p_.ventana, [&] { p_.rejilla->restaurar(vista); });
    return anadida;
}

bool Asistente::anadirColumnaTexto(QLineEdit *cuadro, int ancho, const QString &nombre)
{
    // Text columns are always added to temporal1.
    return anadirColumna(cuadro, nombre,
                         [&] { return quelon::anadirColumnaTexto(TDataQuelon::instancia(), QStringLiteral("temporal1"), nombre, ancho); });
}

bool Asistente::anadirColumnaDoble(QLineEdit *cuadro, const QString &nombre)
{
    return anadirColumna(cuadro, nombre, [&] { return quelon::anadirColumnaDoble(TDataQuelon::instancia(), QStringLiteral("temporal1"), nombre); });
}

void Asistente::procesoNoDisponible()
{
    CuadroMensaje::informar(p_.ventana, QStringLiteral("Esta parte del proceso todavía no está disponible en esta "
                                                       "versión de Quelon."));
}

bool Asistente::obligatoriasAsignadas(const QString &codigo)
{
    // An empty text means every required column is assigned; otherwise the text is shown to the
    // user.
    const QString falta = proceso(codigo)->faltaObligatoria(*param().de(codigo));
    if (!falta.isEmpty())
        CuadroMensaje::informar(p_.ventana, falta);
    return falta.isEmpty();
}

bool Asistente::columnasValidas(bool crearDefecto)
{
    const DescripcionProceso *d = procesoElegido();
    QString problema;
    // If the check throws, problema stays empty but comprobado stays false, so false is returned
    // without showing a message.
    bool comprobado = false;
    ordenProtegida(p_.ventana, [&] {
        problema = problemaAntesDePreparar(*d, TDataQuelon::instancia(), *param().de(d->codigo()), crearDefecto);
        comprobado = true;
    });
    if (!problema.isEmpty())
        CuadroMensaje::informar(p_.ventana, problema);
    return comprobado && problema.isEmpty();
}

void Asistente::prepararTablaTrabajo()
{
    const DescripcionProceso *d = procesoElegido();
    // Columns are checked without creating the defaults, and the user must confirm before the
    // table is rebuilt.
    if (!d || !columnasValidas(false) || !confirmarGeneracionTabla(p_.ventana))
        return;
    // Tab 1 of the grid tabs is "Codificar posibles"; it appears only for processes that have
    // possibles.
    p_.pestanasRejilla->setTabVisible(1, d->conPosibles());
    p_.panel->show();
    const ParametrosProceso &p = *param().de(d->codigo());
    ordenProtegida(p_.ventana, [&] {
        // La rejilla suelta la tabla mientras se rehace.
        p_.rejilla->cerrar();
        relacionados_->cerrar();
        try {
            d->prepararTablaTrabajo(TDataQuelon::instancia(), p);
        } catch (...) {
            // On failure the grid falls back to temporal1 before the error propagates.
            p_.rejilla->abrir(QStringLiteral("temporal1"));
            throw;
        }
        p_.rejilla->abrir(d->tablaTrabajo());
        // On success the grid shows the new work table at its first row, and the wizard moves to
        // the summary.
        p_.rejilla->irAFila(0);
        irAResumen();
    });
}

void Asistente::ocultarPanelCodificar()
{
    p_.panel->hide();
}

void Asistente::ocultarPosibles()
{
    // Hides the "Codificar posibles" grid tab together with the coding panel.
    p_.pestanasRejilla->setTabVisible(1, false);
    ocultarPanelCodificar();
}

void Asistente::limpiarLiteralModificado()
{
    // Clears the literal shown in the coding panel.
    p_.panel->ponerLiteral({});
}

void Asistente::limpiarResumen()
{
    // Only the summary's contents are cleared; the page that is showing does not change.
    resumen_->limpiarResumen();
}

} // namespace quelon
