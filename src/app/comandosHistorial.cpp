/*
 * Implements the undo commands: it finds the last manual change, or opens the history window, and
 * sends every undo through one private step. That step releases the results grid, undoes the
 * change in the project database, and rebuilds the work table if the change left it out of date.
 * It then puts the grid back at the same view, refreshes the related records and emits
 * cambioDeshecho with the change's description.
 */
#include "app/comandosHistorial.h"

#include "app/asistente.h"
#include "app/cuadroMensaje.h"
#include "app/pagResumen.h"
#include "procesos/descripcionProceso.h"
#include "review/formHistorial.h"
#include "review/rejillaResultados.h"
#include "store/dataQuelon.h"
#include "store/historial.h"

namespace quelon {

ComandosHistorial::ComandosHistorial(QWidget *ventana, RejillaResultados &rejilla, Asistente &asistente)
    : QObject(ventana), ventana_(ventana), rejilla_(rejilla), asistente_(asistente)
{
}

void ComandosHistorial::deshacerUltimo()
{
    MotorBD &motor = TDataQuelon::instancia().motor();
    // When no database is open a value-initialized CambioManual is used, so the id check below
    // also covers a closed project.
    const CambioManual ultimo = motor.abierta() ? ultimoCambio(motor) : CambioManual{};
    if (ultimo.id == 0) {
        CuadroMensaje::informar(ventana_, QStringLiteral("No hay cambios manuales que deshacer"));
        return;
    }
    // Una variante no se deshace: se dice por qué sin preguntar antes.
    if (ultimo.tipo == cambio::variante ||
        CuadroMensaje::preguntar(ventana_, QStringLiteral("¿Deshacer el último cambio manual, \"%1\"?")
                                               .arg(ultimo.descripcion)))
        deshacer(ultimo.id);
}

void ComandosHistorial::mostrarHistorial()
{
    MotorBD &motor = TDataQuelon::instancia().motor();
    if (!motor.abierta())
        return;
    // The window receives a callback into deshacer, so undoing from the list takes the same path
    // as Ctrl+Z: the same grid handling, the same rebuild and the same signal.
    TFormHistorial ventana(motor, [this](qint64 id) { deshacer(id); }, ventana_);
    ventana.exec();
}

void ComandosHistorial::deshacer(qint64 id)
{
    const RejillaResultados::Vista vista = rejilla_.vista();
    const QString trabajo = asistente_.tablaTrabajoEnRejilla();
    // The view is read before the grid is closed, and the grid is restored to that view on both
    // outcomes. An exception is rethrown to the caller after the grid comes back.
    rejilla_.cerrar();
    ResultadoDeshacer r;
    try {
        TDataQuelon &datos = TDataQuelon::instancia();
        r = deshacerCambio(datos.motor(), id);
        // The work table is prepared again only when the grid shows one and the undo reports that
        // table among the stale ones. The name comparison ignores case.
        if (!trabajo.isEmpty() && r.tablasDesfasadas.contains(trabajo, Qt::CaseInsensitive)) {
            const DescripcionProceso *d = asistente_.procesoElegido();
            d->prepararTablaTrabajo(datos, *asistente_.param().de(d->codigo()));
        }
    } catch (...) {
        rejilla_.restaurar(vista);
        throw;
    }
    rejilla_.restaurar(vista);
    asistente_.relacionados()->refrescar();
    Q_EMIT cambioDeshecho(r.cambio.descripcion);
}

} // namespace quelon
