/*
 * Table model over a TablaPaginada: rowCount, columnCount, data and headerData read from the open
 * table, and a model with no table reports zero rows and columns. Background colours are matched
 * by column name into colorPorColumna_, one entry per column in position order, which is rebuilt
 * whenever the table or the colour list changes. A row read that fails is swallowed and shows as
 * empty cells.
 */
#include "review/modeloRejilla.h"

#include "base/errorQuelon.h"
#include "store/dataQuelon.h"

#include <QSqlField>

namespace quelon {

ModeloRejilla::~ModeloRejilla() = default;

void ModeloRejilla::abrir(const QString &tabla, const QString &condicion, const QVariantList &parametros,
                          const QString &orden)
{
    beginResetModel();
    // The old table is released before the new one is built, so after a failed open no table is
    // left and the model is empty.
    tabla_.reset();
    try {
        tabla_ = std::make_unique<TablaPaginada>(TDataQuelon::instancia().motor(), tabla, condicion, parametros, orden);
    } catch (...) {
        colorPorColumna_.clear();
        endResetModel();
        throw;
    }
    recalcularColores();
    endResetModel();
}

void ModeloRejilla::clear()
{
    beginResetModel();
    tabla_.reset();
    colorPorColumna_.clear();
    endResetModel();
}

void ModeloRejilla::fijarColores(const QList<ColorColumna> &colores)
{
    colores_ = colores;
    recalcularColores();
    // Skipped when the model is empty because index(-1, -1) is not a valid index.
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

void ModeloRejilla::recalcularColores()
{
    // Example: columns A, B, C and a single colour for "b" give [invalid, that colour, invalid];
    // the inner loop does not stop at the first match, so the last entry for a name wins.
    colorPorColumna_.clear();
    if (!tabla_)
        return;
    for (const QString &nombre : tabla_->columnas()) {
        QColor color;
        for (const ColorColumna &c : std::as_const(colores_))
            if (c.columna.compare(nombre, Qt::CaseInsensitive) == 0)
                color = QColor(c.rojo, c.verde, c.azul);
        colorPorColumna_ << color;
    }
}

QColor ModeloRejilla::colorColumna(int columna) const
{
    // value() gives an invalid colour for a position past the list, as when no table is open.
    return colorPorColumna_.value(columna);
}

QVariantList ModeloRejilla::fila(int n) const
{
    if (!tabla_)
        return {};
    try {
        return tabla_->fila(n);
    } catch (const ErrorQuelon &) {
        // Al pintar no se puede avisar: la fila sale vacía y el error saldrá
        // en la próxima orden que use la base.
        return {};
    }
}

QSqlRecord ModeloRejilla::record() const
{
    QSqlRecord r;
    if (tabla_)
        for (const QString &nombre : tabla_->columnas())
            r.append(QSqlField(nombre));
    return r;
}

QSqlRecord ModeloRejilla::record(int n) const
{
    QSqlRecord r = record();
    const QVariantList valores = fila(n);
    // Stops at the shorter of the two lists, so a failed read yields a record with names and no
    // values.
    for (int i = 0; i < valores.size() && i < r.count(); ++i)
        r.setValue(i, valores.at(i));
    return r;
}

int ModeloRejilla::rowCount(const QModelIndex &padre) const
{
    // A flat table: a valid parent has no children.
    return padre.isValid() || !tabla_ ? 0 : int(tabla_->filas());
}

int ModeloRejilla::columnCount(const QModelIndex &padre) const
{
    return padre.isValid() || !tabla_ ? 0 : int(tabla_->columnas().size());
}

QVariant ModeloRejilla::data(const QModelIndex &indice, int rol) const
{
    if (!indice.isValid())
        return {};
    switch (rol) {
    case Qt::DisplayRole:
    case Qt::EditRole: return fila(indice.row()).value(indice.column());
    case Qt::BackgroundRole: {
        const QColor c = colorColumna(indice.column());
        return c.isValid() ? QVariant(c) : QVariant();
    }
    default: return {};
    }
}

QVariant ModeloRejilla::headerData(int seccion, Qt::Orientation orientacion, int rol) const
{
    if (rol != Qt::DisplayRole || !tabla_)
        return {};
    if (orientacion == Qt::Horizontal)
        return tabla_->columnas().value(seccion);
    // Vertical headers number rows from 1, so section 0 shows 1.
    return seccion + 1;
}

} // namespace quelon
