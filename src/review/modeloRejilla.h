#pragma once

// Modelo de la rejilla de resultados: las filas de una tabla con su filtro y
// su orden, leídas a medida que se ven (TablaPaginada), y el color de fondo
// de las columnas asignadas del proceso.

#include "procesos/descripcionProceso.h"
#include "review/tablaPaginada.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QSqlRecord>
#include <memory>

namespace quelon {

class ModeloRejilla : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    ~ModeloRejilla() override;

    // Abre la tabla (filtro sin "where", orden sin "order by"). Lanza
    // ErrorQuelon; el modelo queda entonces vacío.
    void abrir(const QString &tabla, const QString &condicion, const QVariantList &parametros, const QString &orden);
    void clear();

    // Colores de las columnas por su nombre (sin distinguir mayúsculas); si
    // una columna sale dos veces, vale la última.
    void fijarColores(const QList<ColorColumna> &colores);
    // Fondo de las celdas de esa columna; inválido si no tiene color.
    QColor colorColumna(int columna) const;

    // Nombres y valores de una fila, como los daría una consulta.
    QSqlRecord record(int fila) const;
    QSqlRecord record() const;

    int rowCount(const QModelIndex &padre = {}) const override;
    int columnCount(const QModelIndex &padre = {}) const override;
    QVariant data(const QModelIndex &indice, int rol = Qt::DisplayRole) const override;
    QVariant headerData(int seccion, Qt::Orientation orientacion, int rol = Qt::DisplayRole) const override;

private:
    QVariantList fila(int n) const;
    void recalcularColores();

    std::unique_ptr<TablaPaginada> tabla_;
    QList<ColorColumna> colores_;
    QList<QColor> colorPorColumna_;
};

} // namespace quelon
