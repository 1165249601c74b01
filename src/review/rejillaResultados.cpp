/*
 * Implements the results grid: a QTableView over a ModeloRejilla, with a DelegadoValores supplying
 * display text and a four-button navigator row beneath it. abrir() always starts with cerrar(). It
 * then opens the model, records the table, the filter and the real column names, emits the row
 * count and sizes the columns with internal ones hidden. aplicarFiltro, restaurar and refrescar
 * all reopen through abrir and then reapply the saved hidden-column flags by position, so the
 * snapshot must be taken before reopening. Row movement goes through irAFila, and the view's
 * current-row changes are re-emitted as filaCambiada.
 */
#include "review/rejillaResultados.h"

#include "base/errorQuelon.h"
#include "review/delegadoValores.h"
#include "review/modeloRejilla.h"
#include "review/tablaPaginada.h"
#include "store/utilQuelon.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSqlQueryModel>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quelon {

namespace {

// Filas que se miden para dar ancho a las columnas: las primeras bastan.
constexpr int filasMedidas = 200;
// Anchos en caracteres medios: ni columnas ilegibles ni una que lo llene todo.
constexpr int anchoMinimo = 6;
constexpr int anchoMaximo = 40;

} // namespace

bool RejillaResultados::esColumnaInterna(const QString &nombre)
{
    return quelon::esColumnaInterna(nombre);
}

// Leaves the headers untouched when the name count differs from the model's column count, so a
// mismatched list never relabels only some columns.
void ponerNombresReales(QSqlQueryModel *modelo, const QStringList &nombres)
{
    if (nombres.size() != modelo->columnCount())
        return;
    for (int i = 0; i < nombres.size(); ++i)
        modelo->setHeaderData(i, Qt::Horizontal, nombres.at(i));
}

RejillaResultados::RejillaResultados(QWidget *padre) : QWidget(padre)
{
    auto *caja = new QVBoxLayout(this);
    caja->setContentsMargins(0, 0, 0, 0);
    vista_ = new QTableView(this);
    vista_->setObjectName(QStringLiteral("dbGridDatos"));
    vista_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row height is the font height plus 4 pixels of padding.
    vista_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    delegado_ = new DelegadoValores(vista_);
    vista_->setItemDelegate(delegado_);
    modelo_ = new ModeloRejilla(this);
    vista_->setModel(modelo_);
    caja->addWidget(vista_);
    caja->addWidget(crearNavegador());
    // Only current-row changes are relayed; an invalid current index reaches listeners as row -1.
    connect(vista_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &actual) { Q_EMIT filaCambiada(actual.row()); });
}

QWidget *RejillaResultados::crearNavegador()
{
    auto *navegador = new QWidget(this);
    navegador->setObjectName(QStringLiteral("DBNavDatos"));
    auto *fila = new QHBoxLayout(navegador);
    fila->setContentsMargins(0, 2, 0, 0);
    fila->setSpacing(2);
    // Each button gets a function destino(current, total) that gives its target row. Clicks on an
    // empty model do nothing, and any target still passes through irAFila's clamp.
    auto boton = [&](const char *nombre, const QString &texto, const QString &ayuda, auto destino) {
        auto *b = new QToolButton(navegador);
        b->setObjectName(QLatin1String(nombre));
        b->setText(texto);
        b->setToolTip(ayuda);
        b->setAutoRaise(true);
        fila->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, destino] {
            if (modelo_->rowCount() > 0)
                irAFila(destino(filaActual(), modelo_->rowCount()));
        });
    };
    boton("BtPrimero", QStringLiteral("|◀"), QStringLiteral("Primer registro"), [](int, int) { return 0; });
    boton("BtAnterior", QStringLiteral("◀"), QStringLiteral("Registro anterior"),
          [](int actual, int) { return std::max(actual - 1, 0); });
    boton("BtSiguiente", QStringLiteral("▶"), QStringLiteral("Registro siguiente"),
          [](int actual, int total) { return std::min(actual + 1, total - 1); });
    boton("BtUltimo", QStringLiteral("▶|"), QStringLiteral("Último registro"),
          [](int, int total) { return total - 1; });
    fila->addStretch(1);
    return navegador;
}

ConsultaRejilla RejillaResultados::consulta() const
{
    // With no table open the query is empty, including its table name.
    if (tabla_.isEmpty())
        return {};
    // Uses the same condition, order and bound values the model was opened with, so row n of this
    // query is row n of the grid.
    return {tabla_, sentenciaRejilla(tabla_, filtro_.condicion, filtro_.orden), filtro_.parametros};
}

int RejillaResultados::filaActual() const
{
    if (modelo_->rowCount() == 0)
        return -1;
    // With rows but no current index (row -1) this reports 0, so callers see the first row rather
    // than none.
    return std::max(vista_->currentIndex().row(), 0);
}

QVariant RejillaResultados::valor(int fila, const QString &columna) const
{
    // Linear, case-insensitive match against columnas_, the real names captured in abrir. The
    // first match wins, and an unknown column gives a null QVariant.
    for (int i = 0; i < columnas_.size(); ++i)
        if (columnas_.at(i).compare(columna, Qt::CaseInsensitive) == 0)
            return modelo_->index(fila, i).data();
    return {};
}

void RejillaResultados::irAFila(int fila)
{
    // Rows past the end go to the last one: 50 with 10 rows becomes 9. Negative requests, or an
    // empty model where the clamp yields -1, return without moving.
    fila = std::min(fila, modelo_->rowCount() - 1);
    if (fila < 0)
        return;
    int columna = 0;
    // Picks the first visible column so the current cell is not in a hidden column; if all are
    // hidden it falls back to the last column.
    while (columna < modelo_->columnCount() - 1 && vista_->isColumnHidden(columna))
        ++columna;
    const QModelIndex indice = modelo_->index(fila, columna);
    vista_->setCurrentIndex(indice);
    vista_->scrollTo(indice);
}

void RejillaResultados::cerrar()
{
    modelo_->clear();
    tabla_.clear();
    filtro_ = {};
    columnas_.clear();
    // Emits 0 so listeners know no table is open.
    Q_EMIT registrosCambiados(0);
}

void RejillaResultados::aplicarFiltro(const Filtro &filtro)
{
    // Copia: abrir() empieza soltando la tabla.
    const QString tabla = tabla_;
    // Hidden flags are captured before abrir() re-hides the internal columns, then restored by
    // position, which assumes the reopened table keeps the same column order.
    const QList<bool> ocultas = vista().ocultas;
    // If abrir throws ErrorQuelon, the grid stays closed and the old hidden flags are not
    // reapplied.
    abrir(tabla, filtro);
    for (int i = 0; i < ocultas.size() && i < modelo_->columnCount(); ++i)
        vista_->setColumnHidden(i, ocultas.at(i));
}

void RejillaResultados::abrir(const QString &tabla, const Filtro &filtro)
{
    // Copias: quien llama puede pasar tabla_ o filtro_, que cerrar() vacía.
    const QString nueva = tabla;
    const Filtro f = filtro;
    cerrar();
    // An empty name only closes the grid.
    if (nueva.isEmpty())
        return;
    // tabla_ and filtro_ are set only after the model opens, so a throw here leaves the grid in
    // the state cerrar() produced.
    modelo_->abrir(nueva, f.condicion, f.parametros, f.orden);
    tabla_ = nueva;
    filtro_ = f;
    for (int i = 0; i < modelo_->columnCount(); ++i)
        columnas_ << modelo_->headerData(i, Qt::Horizontal).toString();
    Q_EMIT registrosCambiados(modelo_->rowCount());
    ajustarColumnas(Internas::Ocultas);
}

void RejillaResultados::fijarColores(const QList<ColorColumna> &colores)
{
    modelo_->fijarColores(colores);
}

void RejillaResultados::ajustarColumnas(Internas internas)
{
    const QFontMetrics medida = vista_->fontMetrics();
    // The margin is twice the style's focus-frame horizontal margin plus 8 pixels; header text
    // gets it twice over.
    const int margen = 2 * vista_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, vista_) + 8;
    const int minimo = medida.averageCharWidth() * anchoMinimo + margen;
    const int maximo = medida.averageCharWidth() * anchoMaximo + margen;
    const QFontMetrics medidaCabecera = vista_->horizontalHeader()->fontMetrics();
    // Measuring at most the first 200 rows bounds the work on large tables.
    const int filas = std::min(modelo_->rowCount(), filasMedidas);
    // Se mide el texto tal como se ve, no el valor guardado.
    for (int i = 0; i < modelo_->columnCount(); ++i) {
        int ancho = medidaCabecera.horizontalAdvance(modelo_->headerData(i, Qt::Horizontal).toString()) + 2 * margen;
        for (int fila = 0; fila < filas; ++fila)
            ancho = std::max(ancho, medida.horizontalAdvance(delegado_->displayText(modelo_->index(fila, i).data(),
                                                                                   vista_->locale())) +
                                        margen);
        // With an average character width of 7 and a margin of 12, widths are clamped between 54
        // and 292 pixels.
        vista_->setColumnWidth(i, std::clamp(ancho, minimo, maximo));
        // ComoEstan leaves visibility alone, Visibles shows every column, and Ocultas hides only
        // the internal ones.
        if (internas != Internas::ComoEstan)
            vista_->setColumnHidden(i, internas == Internas::Ocultas && esColumnaInterna(columnas_.value(i)));
    }
}

RejillaResultados::Vista RejillaResultados::vista() const
{
    // The row is stored as at least 0, so an empty grid saves row 0.
    Vista v{tabla_, std::max(filaActual(), 0), {}, filtro_};
    for (int i = 0; i < modelo_->columnCount(); ++i)
        v.ocultas << vista_->isColumnHidden(i);
    return v;
}

void RejillaResultados::restaurar(const Vista &v)
{
    // Reopening re-hides the internal columns first. The saved flags then override them position
    // by position, and irAFila clamps the saved row if the table now has fewer rows.
    abrir(v.tabla, v.filtro);
    for (int i = 0; i < v.ocultas.size() && i < modelo_->columnCount(); ++i)
        vista_->setColumnHidden(i, v.ocultas.at(i));
    irAFila(v.fila);
}

void RejillaResultados::refrescar()
{
    // Without an open table there is nothing to reread. Otherwise the current view is snapshotted
    // and reopened, keeping row, filter and hidden columns.
    if (!tabla_.isEmpty())
        restaurar(vista());
}

} // namespace quelon
