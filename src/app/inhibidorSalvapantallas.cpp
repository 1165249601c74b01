#include "app/inhibidorSalvapantallas.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace quelon {

namespace {

const QString servicio = QStringLiteral("org.freedesktop.ScreenSaver");
const QString ruta = QStringLiteral("/org/freedesktop/ScreenSaver");

QDBusMessage llamada(const QString &metodo)
{
    return QDBusMessage::createMethodCall(servicio, ruta, servicio, metodo);
}

} // namespace

InhibidorSalvapantallas::InhibidorSalvapantallas(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage pedir = llamada(QStringLiteral("Inhibit"));
    pedir << QStringLiteral("Quelon") << QStringLiteral("Codificación de direcciones en curso");
    // Asíncrona: el arranque no espera a un escritorio que tarde en contestar.
    auto *espera = new QDBusPendingCallWatcher(bus.asyncCall(pedir), this);
    connect(espera, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<quint32> respuesta = *w;
        concedido_ = !respuesta.isError();
        if (concedido_)
            cookie_ = respuesta.value();
        w->deleteLater();
        Q_EMIT respuestaRecibida();
    });
}

InhibidorSalvapantallas::~InhibidorSalvapantallas()
{
    if (!concedido_)
        return;
    QDBusMessage soltar = llamada(QStringLiteral("UnInhibit"));
    soltar << cookie_;
    // Sin esperar respuesta; si no llegara, el escritorio la suelta igual al
    // cerrarse la conexión con el bus.
    QDBusConnection::sessionBus().send(soltar);
}

} // namespace quelon
