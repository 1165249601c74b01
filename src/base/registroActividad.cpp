#include "base/registroActividad.h"

#include "base/configQuelon.h"

#include <QFile>
#include <QTime>

#include <mutex>

namespace quelon {

namespace {

struct Ajustes {
    bool leido = false;
    bool activo = false;
    QString ruta;
} ajustes;
// El motor escribe desde su hilo de escritura: las líneas no se mezclan.
std::recursive_mutex cerrojo;

} // namespace

QString horaActual()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

QString lineaLog(const QString &texto, int h, int m, int s, int ms)
{
    return QString::asprintf("%2.2d:%2.2d:%2.2d:%3.3d ", h, m, s, ms) + texto;
}

void reiniciarLog()
{
    const std::lock_guard l(cerrojo);
    ajustes = Ajustes{};
}

bool logActivo()
{
    const std::lock_guard l(cerrojo);
    if (!ajustes.leido) {
        const FicheroIni f = config::ini();
        ajustes.activo = f.leer(QStringLiteral("log"), QStringLiteral("hacer")) == QLatin1String("S");
        ajustes.ruta = ajustes.activo ? f.leer(QStringLiteral("log"), QStringLiteral("fichero")) : QString();
        ajustes.leido = true;
    }
    return ajustes.activo && !ajustes.ruta.isEmpty();
}

void escribirLog(const QString &texto)
{
    const std::lock_guard l(cerrojo);
    if (!logActivo())
        return;
    const QTime t = QTime::currentTime();
    QFile f(ajustes.ruta);
    // Abrir, añadir y cerrar en cada línea: queda en disco al volver y otro
    // programa puede seguirlo mientras tanto. Los fallos se ignoran.
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write((lineaLog(texto, t.hour(), t.minute(), t.second(), t.msec()) + QStringLiteral("\r\n")).toUtf8());
}

} // namespace quelon
