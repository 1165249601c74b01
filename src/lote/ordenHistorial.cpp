// quelon-lote historial: los cambios manuales del proyecto, del primero al
// último, y el deshacer de uno de ellos.

#include "lote/abrirProyectoLote.h"
#include "lote/comandosLote.h"
#include "store/dataQuelon.h"
#include "store/historial.h"

#include <algorithm>

namespace quelon::lote {

namespace {

// Shared by the usage error message and the registration, so both always show the same syntax.
const QString uso = QStringLiteral("historial PROYECTO.qln [--deshacer N]");

QString lineaCambio(const CambioManual &c)
{
    // One tab-separated line per change, for example "7\tFECHA\tUSUARIO\tTIPO\t12
    // registros\tDESCRIPCION". The first arg() takes a number and the second three strings in one
    // call.
    QString linea = QStringLiteral("%1\t%2\t%3\t%4\t%5 registros\t%6")
                        .arg(c.id)
                        .arg(c.fecha, c.usuario, c.tipo)
                        .arg(c.registros)
                        .arg(c.descripcion);
    // Changes that have been undone get an extra field saying when and by whom.
    if (!c.deshecho.isEmpty())
        linea += QStringLiteral("\t(deshecho el %1 por %2)").arg(c.deshecho, c.deshechoPor);
    return linea;
}

int listar(MotorBD &motor)
{
    QList<CambioManual> cambios = leerHistorial(motor);
    // An empty history is not an error: the message goes to standard output and the status is 0.
    if (cambios.isEmpty()) {
        escribir(QStringLiteral("El proyecto no tiene cambios manuales"));
        return 0;
    }
    // The order from leerHistorial is reversed before printing, so the first change comes first.
    std::reverse(cambios.begin(), cambios.end());
    for (const CambioManual &c : std::as_const(cambios))
        escribir(lineaCambio(c));
    return 0;
}

int ejecutar(const QStringList &argumentos)
{
    const Opciones op(argumentos, {QStringLiteral("--deshacer")});
    bool numero = true;
    const bool deshacer = op.tiene(QStringLiteral("--deshacer"));
    // toLongLong clears numero for text that is not a number, so "--deshacer x" becomes a usage
    // error. Without --deshacer, id stays 0 and numero stays true.
    const qint64 id = deshacer ? op.valor(QStringLiteral("--deshacer")).toLongLong(&numero) : 0;
    if (!op.valido() || op.posicionales().size() != 1 || !numero) {
        escribirError(op.valido() ? QStringLiteral("Uso: quelon-lote ") + uso : op.error());
        return 2;
    }
    // Write access is needed only to undo a change; listing opens the project read-only.
    abrirProyectoExistente(op.posicionales().first(),
                           deshacer ? TDataQuelon::Acceso::Escritura : TDataQuelon::Acceso::Lectura);
    MotorBD &motor = TDataQuelon::instancia().motor();
    if (!deshacer)
        return listar(motor);
    deshacerCambio(motor, id);
    // Printed only if deshacerCambio returned without throwing.
    escribir(QStringLiteral("Deshecho el cambio %1").arg(id));
    return 0;
}

const RegistroOrden registro({QStringLiteral("historial"), uso,
                              QStringLiteral("Lista los cambios manuales del proyecto (cuándo, quién, qué y cuántos "
                                             "registros) o deshace uno con --deshacer N."),
                              ejecutar});

} // namespace

} // namespace quelon::lote
