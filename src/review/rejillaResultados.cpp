#include "review/rejillaResultados.h"

#include "base/errorQuelon.h"
#include "store/dialectoSQL.h"
#include "store/dmQuelon.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace quelon {

namespace {

// Filas que se miden para dar ancho a las columnas: las primeras bastan.
constexpr int filasMedidas = 200;
// Anchos en caracteres medios: ni columnas ilegibles ni una que lo llene todo.
constexpr int anchoMinimo = 6;
constexpr int anchoMaximo = 40;

// " from tabla where condición" y " order by orden", vacíos sin filtro u orden.
QString desdeFiltrada(const QString &tabla, const RejillaResultados::Filtro &f)
{
    return QStringLiteral(" from ") + sql::id(tabla) +
           (f.condicion.isEmpty() ? QString() : QStringLiteral(" where ") + f.condicion);
}

QString ordenPor(const RejillaResultados::Filtro &f)
{
    return f.orden.isEmpty() ? QString() : QStringLiteral(" order by ") + f.orden;
}

} // namespace

bool RejillaResultados::esColumnaInterna(const QString &nombre)
{
    return nombre.startsWith(QLatin1String("__")) || nombre.compare(QLatin1String("_clavepri"), Qt::CaseInsensitive) == 0;
}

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
    vista_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    modelo_ = new QSqlQueryModel(this);
    vista_->setModel(modelo_);
    caja->addWidget(vista_);
    connect(vista_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &actual) { Q_EMIT filaCambiada(actual.row()); });
}

ConsultaRejilla RejillaResultados::consulta() const
{
    if (tabla_.isEmpty())
        return {};
    return {tabla_, QStringLiteral("select *") + desdeFiltrada(tabla_, filtro_) + ordenPor(filtro_), filtro_.parametros};
}

int RejillaResultados::filaActual() const
{
    if (modelo_->rowCount() == 0)
        return -1;
    return std::max(vista_->currentIndex().row(), 0);
}

QVariant RejillaResultados::valor(int fila, const QString &columna) const
{
    for (int i = 0; i < columnas_.size(); ++i)
        if (columnas_.at(i).compare(columna, Qt::CaseInsensitive) == 0)
            return modelo_->record(fila).value(i);
    return {};
}

void RejillaResultados::irAFila(int fila)
{
    while (modelo_->rowCount() <= fila && modelo_->canFetchMore())
        modelo_->fetchMore();
    fila = std::min(fila, modelo_->rowCount() - 1);
    if (fila < 0)
        return;
    int columna = 0;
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
    Q_EMIT registrosCambiados(0);
}

void RejillaResultados::aplicarFiltro(const Filtro &filtro)
{
    // Copia: abrir() empieza soltando la tabla.
    const QString tabla = tabla_;
    const QList<bool> ocultas = vista().ocultas;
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
    if (nueva.isEmpty())
        return;
    TDataQuelon &datos = TDataQuelon::instancia();
    const QString desde = desdeFiltrada(nueva, f);
    QSqlQuery consulta(datos.motor().bd());
    consulta.prepare(QStringLiteral("select *") + desde + ordenPor(f));
    for (const QVariant &v : f.parametros)
        consulta.addBindValue(v);
    if (!consulta.exec())
        throw ErrorQuelon(consulta.lastError().text());
    modelo_->setQuery(std::move(consulta));
    if (modelo_->lastError().isValid())
        throw ErrorQuelon(modelo_->lastError().text());
    tabla_ = nueva;
    filtro_ = f;
    columnas_ = datos.motor().nombresColumnas(nueva);
    ponerNombresReales(modelo_, columnas_);
    Q_EMIT registrosCambiados(datos.consultarEntero(QStringLiteral("select count(*)") + desde, f.parametros));
    ajustarColumnas(Internas::Ocultas);
}

void RejillaResultados::ajustarColumnas(Internas internas)
{
    const QFontMetrics medida = vista_->fontMetrics();
    const int margen = 2 * vista_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, vista_) + 8;
    const int minimo = medida.averageCharWidth() * anchoMinimo + margen;
    const int maximo = medida.averageCharWidth() * anchoMaximo + margen;
    const QFontMetrics medidaCabecera = vista_->horizontalHeader()->fontMetrics();
    const int filas = std::min(modelo_->rowCount(), filasMedidas);
    for (int i = 0; i < modelo_->columnCount(); ++i) {
        int ancho = medidaCabecera.horizontalAdvance(modelo_->headerData(i, Qt::Horizontal).toString()) + 2 * margen;
        for (int fila = 0; fila < filas; ++fila)
            ancho = std::max(ancho, medida.horizontalAdvance(modelo_->index(fila, i).data().toString()) + margen);
        vista_->setColumnWidth(i, std::clamp(ancho, minimo, maximo));
        if (internas != Internas::ComoEstan)
            vista_->setColumnHidden(i, internas == Internas::Ocultas && esColumnaInterna(columnas_.value(i)));
    }
}

RejillaResultados::Vista RejillaResultados::vista() const
{
    Vista v{tabla_, std::max(filaActual(), 0), {}, filtro_};
    for (int i = 0; i < modelo_->columnCount(); ++i)
        v.ocultas << vista_->isColumnHidden(i);
    return v;
}

void RejillaResultados::restaurar(const Vista &v)
{
    abrir(v.tabla, v.filtro);
    for (int i = 0; i < v.ocultas.size() && i < modelo_->columnCount(); ++i)
        vista_->setColumnHidden(i, v.ocultas.at(i));
    irAFila(v.fila);
}

void RejillaResultados::refrescar()
{
    if (!tabla_.isEmpty())
        restaurar(vista());
}

} // namespace quelon
