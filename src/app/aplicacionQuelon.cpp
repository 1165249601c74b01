/*
 * Passes every event to QApplication::notify; an ErrorQuelon or std::exception that escapes a
 * handler is logged and shown in an error box, and the event loop carries on.
 */
#include "app/aplicacionQuelon.h"

#include "app/cuadroMensaje.h"
#include "base/registroActividad.h"
#include "base/errorQuelon.h"

namespace quelon {

namespace {

void mostrarErrorGeneral(const QString &mensaje)
{
    escribirLog(QStringLiteral("ERROR: ") + mensaje);
    CuadroMensaje::error(QApplication::activeWindow(), mensaje);
}

} // namespace

AplicacionQuelon::AplicacionQuelon(int &argc, char **argv) : QApplication(argc, argv) {}

bool AplicacionQuelon::notify(QObject *receptor, QEvent *evento)
{
    try {
        return QApplication::notify(receptor, evento);
    } catch (const ErrorQuelon &e) {
        mostrarErrorGeneral(e.mensaje());
    } catch (const std::exception &e) {
        mostrarErrorGeneral(QString::fromLocal8Bit(e.what()));
    }
    // Reached only after a caught exception, so the event counts as not handled.
    return false;
}

} // namespace quelon
