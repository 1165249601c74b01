#include "location/btTornelo.h"

#include "app/cuadroMensaje.h"
#include "base/errorQuelon.h"
#include "review/rejillaRevision.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace quelon {

namespace {

// Tiempo en que xdg-open avisa de que no hay con qué abrir la dirección.
constexpr qint64 plazoNavegadorMs = 30000;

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
    abrirEnNavegador(padre, direccion);
}

void abrirEnNavegador(QWidget *padre, const QString &texto)
{
    // Codificada como la pasaría el escritorio (un blanco, %20): así se abre y se copia.
    const QString direccion = QUrl(texto).toString(QUrl::FullyEncoded);
    QPointer<QWidget> ventana(padre);
    const auto ofrecerDireccion = [ventana, direccion] {
        CuadroMensaje::avisarConCopia(ventana, QStringLiteral("No se ha podido abrir el navegador. Copie esta "
                                                              "dirección y ábrala en un navegador:\n\n") + direccion,
                                      direccion);
    };
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl(direccion)))
            ofrecerDireccion();
        return;
    }
    // xdg-open acaba con un estado distinto de 0 si no encuentra con qué
    // abrir la dirección; si el navegador arranca, puede seguir vivo con él.
    // Lo que termine mucho después ya no es un fallo al abrir. El proceso no
    // es hijo de la ventana: cerrarla no lo mata (matarlo daría un falso
    // fallo), y si ya no está, no hay a quién ofrecer la dirección.
    auto *proceso = new QProcess;
    const bool conVentana = padre != nullptr;
    const auto ofrecerSiSigue = [=] {
        if (!conVentana || ventana)
            ofrecerDireccion();
    };
    proceso->setStandardOutputFile(QProcess::nullDevice());
    proceso->setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer reloj;
    reloj.start();
    QObject::connect(proceso, &QProcess::finished, proceso, [=](int codigo, QProcess::ExitStatus salida) {
        if ((salida != QProcess::NormalExit || codigo != 0) && reloj.elapsed() < plazoNavegadorMs)
            ofrecerSiSigue();
        proceso->deleteLater();
    });
    QObject::connect(proceso, &QProcess::errorOccurred, proceso, [=](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        ofrecerSiSigue();
        proceso->deleteLater();
    });
    proceso->start(xdgOpen, {direccion});
}

} // namespace quelon
