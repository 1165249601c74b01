#pragma once

// Gráfico de barras de la página de resumen tras una ejecución: registros
// por estado y, si el proceso lo anota, por método.

#include "procesos/recuentoEstados.h"

#include <QWidget>

class QChart;
class QChartView;

namespace quelon {

class GraficoEstados : public QWidget {
    Q_OBJECT
public:
    explicit GraficoEstados(QWidget *padre = nullptr);

    // Se oculta con un resumen vacío.
    void mostrar(const RecuentoEstados &resumen);
    const RecuentoEstados &resumen() const { return resumen_; }

protected:
    // Al cambiar de ancho un gráfico, sus etiquetas se recortan de nuevo.
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    RecuentoEstados resumen_;
    QChartView *estados_;
    QChartView *metodos_;
};

} // namespace quelon
