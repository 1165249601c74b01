#include "app/graficoEstados.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QFontMetrics>
#include <QSet>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QValueAxis>

#include <algorithm>

namespace quelon {

namespace {

// Alto que deja sitio a cinco o seis barras sin quitárselo al texto del resumen.
constexpr int altoGrafico = 170;

QChartView *nuevaVista(QWidget *padre, const char *nombre)
{
    auto *vista = new QChartView(padre);
    vista->setObjectName(QLatin1String(nombre));
    vista->setRenderHint(QPainter::Antialiasing);
    vista->setMinimumHeight(altoGrafico);
    vista->setMaximumHeight(altoGrafico);
    return vista;
}

// Barras horizontales, una por grupo en el orden dado (la primera arriba),
// con su número de registros al final.
QChart *grafico(const QString &titulo, const QList<CuentaGrupo> &grupos, const QColor &color)
{
    auto *barras = new QBarSet(QStringLiteral("Registros"));
    barras->setColor(color);
    barras->setLabelColor(Qt::black);
    QStringList categorias;
    qint64 mayor = 0;
    // El eje de categorías pinta la primera abajo: se dan al revés.
    for (auto g = grupos.crbegin(); g != grupos.crend(); ++g) {
        *barras << double(g->registros);
        categorias << g->etiqueta;
        mayor = std::max(mayor, g->registros);
    }
    auto *serie = new QHorizontalBarSeries;
    serie->append(barras);
    serie->setLabelsVisible(true);
    serie->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    serie->setLabelsFormat(QStringLiteral("@value"));
    serie->setLabelsPrecision(15);
    auto *chart = new QChart;
    chart->setTitle(titulo);
    chart->addSeries(serie);
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 0, 12, 0));
    auto *ejeCategorias = new QBarCategoryAxis;
    ejeCategorias->append(categorias);
    // El eje recorta por su cuenta y con cinco o seis barras deja todas las
    // etiquetas en "...": se recortan en ajustarEtiquetas, según el ancho.
    ejeCategorias->setTruncateLabels(false);
    chart->addAxis(ejeCategorias, Qt::AlignLeft);
    serie->attachAxis(ejeCategorias);
    auto *ejeValores = new QValueAxis;
    // Hueco a la derecha de la barra mayor para su número.
    ejeValores->setRange(0, std::max<double>(1, double(mayor) * 1.25));
    ejeValores->setLabelFormat(QStringLiteral("%d"));
    ejeValores->setVisible(false);
    chart->addAxis(ejeValores, Qt::AlignBottom);
    serie->attachAxis(ejeValores);
    return chart;
}

// Las etiquetas de los grupos recortadas a lo que el gráfico deja al eje
// (un 40 % de su ancho), o enteras si al recortarlas dos quedaran iguales:
// el eje no admite etiquetas repetidas.
void ajustarEtiquetas(QChartView *vista, const QList<CuentaGrupo> &grupos)
{
    const QList<QAbstractAxis *> ejes = vista->chart() ? vista->chart()->axes(Qt::Vertical) : QList<QAbstractAxis *>{};
    auto *eje = ejes.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis *>(ejes.first());
    // Sin grupos la vista está oculta y aún guarda el gráfico anterior.
    if (!eje || grupos.isEmpty())
        return;
    const QMargins margen = vista->chart()->margins();
    const int ancho = std::max(0, int(0.4 * (vista->width() - margen.left() - margen.right())) - 12);
    const QFontMetrics medida(eje->labelsFont());
    QStringList enteras, recortadas;
    for (auto g = grupos.crbegin(); g != grupos.crend(); ++g) {
        enteras << g->etiqueta;
        recortadas << medida.elidedText(g->etiqueta, Qt::ElideRight, ancho);
    }
    const QSet<QString> distintas(recortadas.cbegin(), recortadas.cend());
    eje->setCategories(distintas.size() == recortadas.size() ? recortadas : enteras);
}

} // namespace

GraficoEstados::GraficoEstados(QWidget *padre) : QWidget(padre)
{
    setObjectName(QStringLiteral("GraficoEstados"));
    auto *caja = new QHBoxLayout(this);
    caja->setContentsMargins(0, 0, 0, 0);
    estados_ = nuevaVista(this, "GraficoPorEstado");
    metodos_ = nuevaVista(this, "GraficoPorMetodo");
    caja->addWidget(estados_, 1);
    caja->addWidget(metodos_, 1);
    estados_->installEventFilter(this);
    metodos_->installEventFilter(this);
    hide();
}

void GraficoEstados::mostrar(const RecuentoEstados &resumen)
{
    resumen_ = resumen;
    setVisible(!resumen.vacio());
    if (resumen.vacio())
        return;
    // La vista se queda con el gráfico nuevo y suelta el anterior.
    QChart *anterior = estados_->chart();
    estados_->setChart(grafico(QStringLiteral("Registros por estado"), resumen.porEstado, QColor(70, 130, 180)));
    delete anterior;
    metodos_->setVisible(!resumen.porMetodo.isEmpty());
    if (!resumen.porMetodo.isEmpty()) {
        anterior = metodos_->chart();
        metodos_->setChart(grafico(QStringLiteral("Registros por método"), resumen.porMetodo, QColor(60, 160, 90)));
        delete anterior;
    }
    ajustarEtiquetas(estados_, resumen.porEstado);
    ajustarEtiquetas(metodos_, resumen.porMetodo);
}

bool GraficoEstados::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::Resize && !resumen_.vacio()) {
        if (objeto == estados_)
            ajustarEtiquetas(estados_, resumen_.porEstado);
        else if (objeto == metodos_)
            ajustarEtiquetas(metodos_, resumen_.porMetodo);
    }
    return QWidget::eventFilter(objeto, evento);
}

} // namespace quelon
