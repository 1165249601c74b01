#include "location/btTornelo.h"

#include "app/cuadroMensaje.h"
#include "base/errorQuelon.h"
#include "review/rejillaRevision.h"

#include <QDesktopServices>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace quelon {

namespace {

// Chincheta de mapa: ningún icono estándar del escritorio representa un lugar.
QIcon iconoSituacion()
{
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    QPainterPath gota;
    gota.moveTo(16, 30);
    gota.cubicTo(9, 20, 5, 16, 5, 11);
    gota.arcTo(5, 0, 22, 22, 180, -180);
    gota.cubicTo(27, 16, 23, 20, 16, 30);
    pintor.setPen(QPen(QColor(120, 0, 0), 1.5));
    pintor.setBrush(QColor(213, 0, 0));
    pintor.drawPath(gota);
    pintor.setBrush(Qt::white);
    pintor.drawEllipse(QPointF(16, 11), 4, 4);
    return QIcon(p);
}

} // namespace

BtTornelo::BtTornelo(RejillaRevision &rejilla, std::function<ColumnasSituacion()> columnas, QWidget *padre)
    : QToolButton(padre), rejilla_(rejilla), columnas_(std::move(columnas))
{
    setObjectName(QStringLiteral("BtTornelo"));
    setToolTip(QStringLiteral("Mostrar situación a traves de Tornelo"));
    setText(QStringLiteral("Tornelo"));
    setIcon(iconoSituacion());
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(this, &QToolButton::clicked, this, [this] {
        try {
            mostrarSituacion(window(), rejilla_, columnas_());
        } catch (const ErrorQuelon &e) {
            CuadroMensaje::error(window(), e.mensaje());
        }
    });
}

void BtTornelo::fijarProceso(const DescripcionProceso &proceso)
{
    const bool disponible = proceso.conSituacion();
    setVisible(disponible);
    setEnabled(disponible);
}

void mostrarSituacion(QWidget *padre, RejillaRevision &rejilla, const ColumnasSituacion &columnas)
{
    const QStringList existentes = rejilla.columnas();
    const int fila = rejilla.filaActual();
    const CodigosSituacion codigos = codigosSituacion(columnas, [&](const QString &columna) {
        if (!existentes.contains(columna, Qt::CaseInsensitive))
            throw ErrorQuelon(QStringLiteral("No se encuentra la columna %1 en la tabla %2")
                                  .arg(columna, rejilla.consulta().tabla));
        return fila < 0 ? QString() : rejilla.valor(fila, columna).toString();
    });
    const QString direccion = direccionSituacion(servidorTornelo(), codigos, [padre] {
        return CuadroMensaje::preguntar(padre, QStringLiteral("La vía no existe. ¿Mostrar el municipio?"));
    });
    // Sin comprobar el resultado: sin navegador o sin visor no hay nada que decir.
    QDesktopServices::openUrl(QUrl(direccion));
}

} // namespace quelon
