// Ventana principal: tabla de trabajo del proceso en la rejilla, registros
// relacionados, ejecución desde el resumen (registro actual, varios, todos),
// candidatos de "Codificar posibles" y clientes de servicio de la ventana.

#include "app/cuadroMensaje.h"
#include "app/fPrinci.h"
#include "location/dlgGenTabla.h"
#include "municipality/dmCodMunicipio.h"
#include "services/munic_web_service.h"
#include "store/dialectoSQL.h"
#include "store/dmQuelon.h"
#include "base/errorQuelon.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace quelon {

namespace {

// Name of the municipality working table that construirTempMunis builds. The municipality-only
// actions in this file compare it with tablaRejilla_ and do nothing unless they match.
const QString tablaMunicipios = QStringLiteral("tempMunis");

// Las grandes cantidades se procesan mejor con "todos".
constexpr int registrosMuchos = 5000;

// The comparison ignores case, so "TEMPMUNIS" and "tempMunis" both count as the working table.
bool esTabla(const QString &tabla, const QString &nombre)
{
    return tabla.compare(nombre, Qt::CaseInsensitive) == 0;
}

} // namespace

// Builds the filter, order and literal row above the data grid and appends it to the layout of
// general. That layout must already exist, which is why crearRejilla creates its QVBoxLayout
// before calling this. The row stays hidden until prepararTablaMunicipios shows it.
void TFormPrincipal::crearPanelCodificar(QWidget *general)
{
    panelCodificar_ = new QWidget(general);
    panelCodificar_->setObjectName(QStringLiteral("PanelCodificar"));
    auto *fila = new QHBoxLayout(panelCodificar_);
    fila->setContentsMargins(4, 2, 4, 2);
    fila->addWidget(new QLabel(QStringLiteral("Filtros :"), panelCodificar_));
    auto *filtrar = new QComboBox(panelCodificar_);
    filtrar->setObjectName(QStringLiteral("CbFiltrar"));
    filtrar->setMinimumContentsLength(18);
    fila->addWidget(filtrar);
    fila->addWidget(new QLabel(QStringLiteral("Orden :"), panelCodificar_));
    auto *orden = new QComboBox(panelCodificar_);
    orden->setObjectName(QStringLiteral("cbOrden"));
    orden->setMinimumContentsLength(14);
    fila->addWidget(orden);
    fila->addSpacing(12);
    fila->addWidget(new QLabel(QStringLiteral("Modificar Literal : "), panelCodificar_));
    edModLit_ = new QLineEdit(panelCodificar_);
    edModLit_->setObjectName(QStringLiteral("edModLit"));
    // Stretch factor 1 lets the literal edit take all the width the two combos leave.
    fila->addWidget(edModLit_, 1);
    panelCodificar_->hide();
    general->layout()->addWidget(panelCodificar_);
}

// Fills the second tab of pageControlGrid_, so that page must already exist. It also creates
// modeloRelacionados_, whose null value until now tells alCambiarPaginaRelacionados that the pages
// are still being built.
void TFormPrincipal::crearPaginaPosibles()
{
    QWidget *posibles = pageControlGrid_->widget(1);
    auto *caja = new QVBoxLayout(posibles);
    auto *cabecera = new QHBoxLayout;
    cabecera->addWidget(new QLabel(QStringLiteral("Literal a codificar :"), posibles));
    lbLitCod_ = new QLabel(posibles);
    lbLitCod_->setObjectName(QStringLiteral("LbLitCod"));
    QFont negrita = lbLitCod_->font();
    negrita.setBold(true);
    lbLitCod_->setFont(negrita);
    lbLitCod_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cabecera->addWidget(lbLitCod_, 1);
    auto *asignar = new QPushButton(QStringLiteral("Asignar literal"), posibles);
    asignar->setObjectName(QStringLiteral("BtAsignarLiteral"));
    cabecera->addWidget(asignar);
    caja->addLayout(cabecera);

    // Starts with zero rows. mostrarMunicipiosPosibles sets the row count and fills column 0 with
    // the code and column 1 with the literal.
    sgPosibles_ = new QTableWidget(0, 2, posibles);
    sgPosibles_->setObjectName(QStringLiteral("sgPosibles"));
    sgPosibles_->setHorizontalHeaderLabels({QStringLiteral("Código de Municipio"), QStringLiteral("Literal de Municipio")});
    sgPosibles_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgPosibles_->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgPosibles_->setSelectionMode(QAbstractItemView::SingleSelection);
    sgPosibles_->setColumnWidth(0, 140);
    sgPosibles_->horizontalHeader()->setStretchLastSection(true);
    sgPosibles_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    caja->addWidget(sgPosibles_, 1);
    lbAvisoPosibles_ = new QLabel(posibles);
    lbAvisoPosibles_->setObjectName(QStringLiteral("LbAvisoPosibles"));
    lbAvisoPosibles_->setStyleSheet(QStringLiteral("color: #b00000;"));
    lbAvisoPosibles_->setWordWrap(true);
    lbAvisoPosibles_->hide();
    caja->addWidget(lbAvisoPosibles_);

    // Clicking the button and double-clicking a candidate lead to the same assignment, and both
    // run under protegido.
    connect(asignar, &QPushButton::clicked, this, [this] { protegido([this] { asignarLiteralElegido(); }); });
    connect(sgPosibles_, &QTableWidget::cellDoubleClicked, this,
            [this] { protegido([this] { asignarLiteralElegido(); }); });
    // Selecting the second tab loads the candidates for the current literal through
    // alCambiarPestanaRejilla.
    connect(pageControlGrid_, &QTabWidget::currentChanged, this, &TFormPrincipal::alCambiarPestanaRejilla);

    // Created last, so a non-null model means every page widget exists.
    modeloRelacionados_ = new QSqlQueryModel(this);
    if (auto *relacionados = pgSolapas_->findChild<QTableView *>(QStringLiteral("dbGridRelacionados")))
        relacionados->setModel(modeloRelacionados_);
}

// Creates the service clients lazily on first use and then returns the shared municipality client
// held in clientes.
std::shared_ptr<CodificadorMunicipio> TFormPrincipal::clienteMunicipio()
{
    // Si el diálogo de inicio no llegó a crearlos (pruebas), se crean ahora.
    if (!clientes.munic)
        crearClientesServicio();
    return clientes.munic;
}

// ---- Tabla de trabajo en la rejilla ----

int TFormPrincipal::filaActual() const
{
    // With no current index the view reports row -1, which is mapped to 0 so that callers always
    // start from the first row.
    const int fila = dbGridDatos_->currentIndex().row();
    return fila < 0 ? 0 : fila;
}

// QSqlQueryModel loads rows in batches, so rows are fetched until the target is loaded or none
// remain. The target is then clamped to the last row: asking for row 300 in a 120-row table lands
// on row 119. An empty model returns without moving.
void TFormPrincipal::irAFila(int fila)
{
    while (modeloDatos_->rowCount() <= fila && modeloDatos_->canFetchMore())
        modeloDatos_->fetchMore();
    fila = std::min(fila, modeloDatos_->rowCount() - 1);
    if (fila < 0)
        return;
    // Uses the first visible column so the cursor never sits on a hidden one. If every column is
    // hidden, the loop stops at the last column.
    int columna = 0;
    while (columna < modeloDatos_->columnCount() - 1 && dbGridDatos_->isColumnHidden(columna))
        ++columna;
    const QModelIndex indice = modeloDatos_->index(fila, columna);
    dbGridDatos_->setCurrentIndex(indice);
    dbGridDatos_->scrollTo(indice);
}

// Snapshot of each column's hidden flag, taken before the grid is closed. abrirRejilla itself
// re-hides only the "__" columns, so any other choice would be lost.
QList<bool> TFormPrincipal::columnasOcultas() const
{
    QList<bool> ocultas;
    for (int i = 0; i < modeloDatos_->columnCount(); ++i)
        ocultas << dbGridDatos_->isColumnHidden(i);
    return ocultas;
}

// Restores only as many flags as both the snapshot and the reopened table have columns, then moves
// the cursor with the same clamping as irAFila.
void TFormPrincipal::reabrirEnFila(const QString &tabla, int fila, const QList<bool> &ocultas)
{
    abrirRejilla(tabla);
    for (int i = 0; i < ocultas.size() && i < modeloDatos_->columnCount(); ++i)
        dbGridDatos_->setColumnHidden(i, ocultas.at(i));
    irAFila(fila);
}

// Runs only for tempMunis once the input column is known. It copies that column's value of the new
// row into edModLit_, and reloads the related records only if their page is the one on screen.
void TFormPrincipal::alCambiarFilaRejilla()
{
    if (columnaRelacionados_.isEmpty() || !esTabla(tablaRejilla_, tablaMunicipios))
        return;
    edModLit_->setText(valorEnRejilla(filaActual(), columnaRelacionados_).toString());
    if (pgSolapas_->currentWidget() == pagina(QStringLiteral("pagRelacionados")))
        abrirRelacionados();
}

// Entering the page loads the records for the current row. Leaving it, or entering with no input
// column or no table, clears the model so that stale rows are not shown.
void TFormPrincipal::alCambiarPaginaRelacionados(bool entrando)
{
    if (!modeloRelacionados_)
        return;   // aún construyendo las páginas
    if (entrando && !columnaRelacionados_.isEmpty() && !tablaRejilla_.isEmpty())
        protegido([this] { abrirRelacionados(); });
    else
        modeloRelacionados_->clear();
}

// Registros de temporal1 con el valor de entrada de la fila actual.
void TFormPrincipal::abrirRelacionados()
{
    // With no rows there is no value to look up, and filaActual would still point at row 0.
    if (modeloDatos_->rowCount() == 0) {
        modeloRelacionados_->clear();
        return;
    }
    // The column name goes through sql::id and the value is bound as a parameter, so any literal
    // text is passed as data.
    QSqlQuery q(TDataQuelon::instancia().motor().bd());
    q.prepare(QStringLiteral("select * from temporal1 where %1=?").arg(sql::id(columnaRelacionados_)));
    q.addBindValue(valorEnRejilla(filaActual(), columnaRelacionados_));
    if (!q.exec())
        throw ErrorQuelon(q.lastError().text());
    // A query that has already run is handed to the model; the model does not execute it again.
    modeloRelacionados_->setQuery(std::move(q));
    ponerNombresReales(modeloRelacionados_, TDataQuelon::instancia().motor().nombresColumnas(QStringLiteral("temporal1")));
    auto *rejilla = pgSolapas_->findChild<QTableView *>(QStringLiteral("dbGridRelacionados"));
    const QSqlRecord registro = modeloRelacionados_->record();
    // Hides the internal "__" columns in the related grid, the same rule ajustarColumnas applies
    // to the data grid.
    for (int i = 0; i < registro.count(); ++i)
        rejilla->setColumnHidden(i, registro.fieldName(i).startsWith(QLatin1String("__")));
}

// Asks for confirmation, shows the candidates tab and the literal panel, and rebuilds tempMunis
// with the grid closed. On success the grid shows tempMunis at row 0 and the window returns to the
// summary.
void TFormPrincipal::prepararTablaMunicipios()
{
    if (!confirmarGeneracionTabla(this))
        return;
    pageControlGrid_->setTabVisible(1, true);
    panelCodificar_->show();
    const ColumnasMunicipio columnas = columnasMunicipio(pasaParam_);
    protegido([&] {
        // La rejilla suelta la tabla mientras se rehace.
        cerrarRejilla();
        modeloRelacionados_->clear();
        // If the build fails, temporal1 is shown again and the error is rethrown for protegido to
        // report.
        try {
            construirTempMunis(TDataQuelon::instancia(), columnas);
        } catch (...) {
            abrirRejilla(QStringLiteral("temporal1"));
            throw;
        }
        // Set only after the build succeeds, so the row-change handlers never look up a column in
        // a table that is not there.
        columnaRelacionados_ = columnas.entrada;
        abrirRejilla(tablaMunicipios);
        irAFila(0);
        irAResumen();
    });
}

// ---- Ejecución desde el resumen ----

void TFormPrincipal::procesarUnaFila()
{
    // The button is disabled while its single row is processed and enabled again afterwards.
    auto *boton = pgSolapas_->findChild<QPushButton *>(QStringLiteral("btProcesarUnaFila"));
    boton->setEnabled(false);
    try {
        // Only ErrorQuelon is caught here. The answer to the question is ignored because there are
        // no further records to skip or continue with.
        procesarFilaActual(nivelCodificacionMarcado());
    } catch (const ErrorQuelon &e) {
        // Termina igual con cualquier respuesta: solo había un registro.
        CuadroMensaje::preguntar(this, QStringLiteral("Se ha producido un error al procesar el registro\r\rError: ") +
                                           e.mensaje() + QStringLiteral("\r\r") +
                                           QStringLiteral("¿Quiere continuar procesando el resto de registros?"));
    }
    boton->setEnabled(true);
    // Reported after the button is enabled again.
    avisarConexionFallida();
}

// Shows the connection warning at most once per run. Clearing the flag makes the next run start
// clean.
void TFormPrincipal::avisarConexionFallida()
{
    if (conexionFallida) {
        CuadroMensaje::informar(this, QStringLiteral("Conexión fallida, no se ha completado el proceso"));
        conexionFallida = false;
    }
}

// One row is processed as a block of one, so it follows the same path as several rows, including
// moving the cursor to the next row.
void TFormPrincipal::procesarFilaActual(const QString &nivel)
{
    Q_UNUSED(nivel)   // el nivel de certeza es de la codificación de calles
    procesarFilas(1);
}

// Collects up to n input literals starting at the current row, fetching more rows first if needed.
// For example, at row 10 with n = 5 and only 12 rows, it returns the values of rows 10 and 11.
QStringList TFormPrincipal::literalesDesdeFilaActual(const QString &columna, qint64 n)
{
    const int desde = filaActual();
    while (modeloDatos_->rowCount() < desde + n && modeloDatos_->canFetchMore())
        modeloDatos_->fetchMore();
    QStringList literales;
    const qint64 hasta = std::min<qint64>(modeloDatos_->rowCount(), desde + n);
    for (qint64 fila = desde; fila < hasta; ++fila)
        literales << valorEnRejilla(int(fila), columna).toString();
    return literales;
}

// Only process "1", municipalities, is run here. Other non-empty codes report that they are not
// available and an empty code does nothing. The grid must also be showing tempMunis.
void TFormPrincipal::procesarFilas(qint64 n)
{
    if (pasaParam_.codigoProceso != QLatin1String("1")) {
        // Normalización, calles, coordenadas y unidades llegan con sus motores.
        if (!pasaParam_.codigoProceso.isEmpty())
            procesoNoDisponible();
        return;
    }
    if (!esTabla(tablaRejilla_, tablaMunicipios))
        return;
    const ColumnasMunicipio columnas = columnasMunicipio(pasaParam_);
    const int desde = filaActual();
    const QStringList literales = literalesDesdeFilaActual(columnas.entrada, n);
    // The literals and hidden flags come from the open model, so they are read before
    // cerrarRejilla empties it.
    const QList<bool> ocultas = columnasOcultas();
    // El motor escribe en tempMunis: la rejilla no la tiene abierta mientras.
    cerrarRejilla();
    modeloRelacionados_->clear();
    qint64 procesados = 0;
    try {
        const ResumenMunicipios r = codificarMunicipiosFilas(TDataQuelon::instancia(), columnas, literales, n);
        procesados = r.procesados;
        // Sin servicio los registros quedan con 999: que el usuario sepa por qué.
        conexionFallida = conexionFallida || r.fallosConexion > 0;
    } catch (...) {
        // On failure the grid reopens at the starting row and the error continues to the caller.
        reabrirEnFila(tablaMunicipios, desde, ocultas);
        throw;
    }
    // Como un cursor que avanza tras cada registro: queda en el siguiente.
    reabrirEnFila(tablaMunicipios, desde + int(procesados), ocultas);
}

// Disables the central widget, the menu bar and every toolbar together, and enables them again
// with the same call.
void TFormPrincipal::habilitarDuranteProceso(bool habilitar)
{
    // Se desactiva el contenido de la ventana, no la ventana: los avisos y la
    // lista de errores que cuelgan de ella deben poder cerrarse.
    centralWidget()->setEnabled(habilitar);
    menuBar()->setEnabled(habilitar);
    for (QToolBar *barra : findChildren<QToolBar *>())
        barra->setEnabled(habilitar);
}

void TFormPrincipal::procesarVariasFilas()
{
    // A block size of 0 asks for a number instead of running an empty block.
    const int n = pgSolapas_->findChild<QSpinBox *>(QStringLiteral("SpinBloque"))->value();
    if (n == 0) {
        CuadroMensaje::informar(this, QStringLiteral("Indique el número de registros a procesar"));
        return;
    }
    // A block of 5000 or more asks for confirmation first, while 4999 runs directly.
    if (n >= registrosMuchos &&
        !CuadroMensaje::preguntar(this, QStringLiteral("Para procesar una gran cantidad de registros es conveniente "
                                                       "usar el botón de procesar todos. ¿Desea continuar?")))
        return;
    habilitarDuranteProceso(false);
    // Lets the disabled state paint before the run, which blocks the event loop.
    QApplication::processEvents();
    try {
        procesarFilas(n);
    } catch (const ErrorQuelon &e) {
        // The window is enabled again before the error box, so the box can be dismissed normally.
        habilitarDuranteProceso(true);
        CuadroMensaje::error(this, e.mensaje());
        return;
    }
    // ajustarColumnas(false) shows every column, including the "__" status columns, so the results
    // of the block are visible.
    ajustarColumnas(false);
    habilitarDuranteProceso(true);
    CuadroMensaje::informar(this, QStringLiteral("Proceso finalizado"));
    avisarConexionFallida();
}

// The guard object enables the window again when its block ends, including when an exception
// leaves that block. The connection warning therefore appears with the window already usable.
void TFormPrincipal::procesarTodasFilas()
{
    // Mientras dura no se puede lanzar otra ejecución, cambiar de página ni
    // abrir otro proyecto: el motor escribe en el abierto. Cerrar la ventana
    // sigue siendo posible y cancela la ejecución.
    struct Rehabilitar {
        TFormPrincipal *ventana;
        ~Rehabilitar() { ventana->habilitarDuranteProceso(true); }
    };
    {
        Rehabilitar rehabilitar{this};
        habilitarDuranteProceso(false);
        protegido([this] {
            if (pasaParam_.codigoProceso == QLatin1String("1"))
                procesarTodasMunicipios();
            else if (!pasaParam_.codigoProceso.isEmpty())
                procesoNoDisponible();
        });
    }
    avisarConexionFallida();
}

// Closes the grid and related model while the whole table is coded, and reopens tempMunis if it
// throws. Any connection failure raises conexionFallida, which this method never clears.
// Afterwards every column is shown and the cursor goes to row 0.
void TFormPrincipal::procesarTodasMunicipios()
{
    modeloRelacionados_->clear();
    cerrarRejilla();
    try {
        if (codificarMunicipiosTodos(TDataQuelon::instancia(), columnasMunicipio(pasaParam_)).fallosConexion > 0)
            conexionFallida = true;
    } catch (...) {
        abrirRejilla(tablaMunicipios);
        throw;
    }
    // Tras todos, tempMunis vuelve con sus columnas de estado a la vista.
    abrirRejilla(tablaMunicipios);
    ajustarColumnas(false);
    irAFila(0);
}

// ---- Codificar posibles ----

void TFormPrincipal::alCambiarPestanaRejilla(int indice)
{
    // Only the candidates tab of the tempMunis grid triggers a lookup. Switching back to tab 0 is
    // ignored.
    if (indice != 1 || !esTabla(tablaRejilla_, tablaMunicipios))
        return;
    protegido([this] { mostrarMunicipiosPosibles(); });
}

void TFormPrincipal::mostrarMunicipiosPosibles()
{
    // Uses the current text of edModLit_, so a literal the user has edited is what gets looked up.
    const QString literal = edModLit_->text();
    lbLitCod_->setText(literal);
    // Clears the previous candidates and warning before the new lookup.
    sgPosibles_->setRowCount(0);
    lbAvisoPosibles_->hide();
    QList<CandidatoMunicipio> candidatos;
    try {
        candidatos = candidatosMunicipio(clienteMunicipio()->codificarMunicipio(literal));
    } catch (const ErrorQuelon &e) {
        // A service error is shown in the red label on the tab instead of a dialog, and it marks
        // the connection as failed for the next warning.
        conexionFallida = true;
        lbAvisoPosibles_->setText(QStringLiteral("No se ha podido consultar el servicio de municipios: ") + e.mensaje());
        lbAvisoPosibles_->show();
        return;
    }
    if (candidatos.isEmpty()) {
        // With no candidates the grid tab is restored. The resulting tab change to index 0 is
        // ignored by alCambiarPestanaRejilla.
        pageControlGrid_->setCurrentIndex(0);
        CuadroMensaje::informar(this, QStringLiteral("No hay municipios posibles"));
        return;
    }
    sgPosibles_->setRowCount(int(candidatos.size()));
    for (int i = 0; i < candidatos.size(); ++i) {
        sgPosibles_->setItem(i, 0, new QTableWidgetItem(candidatos.at(i).codigo));
        sgPosibles_->setItem(i, 1, new QTableWidgetItem(candidatos.at(i).literal));
    }
    // The first candidate is preselected so that "Asignar literal" works without a click.
    sgPosibles_->setCurrentCell(0, 0);
    pageControlGrid_->setTabVisible(1, true);
    pageControlGrid_->setCurrentIndex(1);
}

// Assigns the selected candidate to the current row's input literal. The row's value is read and
// the hidden flags are saved before the grid closes. Afterwards the window returns to tab 0 and
// the grid reopens one row further down.
void TFormPrincipal::asignarLiteralElegido()
{
    if (!esTabla(tablaRejilla_, tablaMunicipios) || modeloDatos_->rowCount() == 0)
        return;
    const int candidato = sgPosibles_->currentRow();
    // Also rejects a selected row that has no code cell.
    if (candidato < 0 || !sgPosibles_->item(candidato, 0)) {
        CuadroMensaje::informar(this, QStringLiteral("Seleccione un municipio de la lista"));
        return;
    }
    const ColumnasMunicipio columnas = columnasMunicipio(pasaParam_);
    const int fila = filaActual();
    const QString entrada = valorEnRejilla(fila, columnas.entrada).toString();
    // A missing literal cell gives an empty literal, but the code is always present.
    const CandidatoMunicipio elegido{sgPosibles_->item(candidato, 0)->text(),
                                     sgPosibles_->item(candidato, 1) ? sgPosibles_->item(candidato, 1)->text()
                                                                     : QString()};
    const QList<bool> ocultas = columnasOcultas();
    cerrarRejilla();
    try {
        asignarMunicipioElegido(TDataQuelon::instancia(), columnas, entrada, elegido);
    } catch (...) {
        reabrirEnFila(tablaMunicipios, fila, ocultas);
        throw;
    }
    pageControlGrid_->setCurrentIndex(0);
    // Moves on like a cursor: row 7 reopens at row 8, and on the last row irAFila clamps it back
    // to that row.
    reabrirEnFila(tablaMunicipios, fila + 1, ocultas);
}

} // namespace quelon
