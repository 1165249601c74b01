/*
 * Stores one summary row per process in the ejecuciones table, keyed by its status column, and
 * reads them all back ordered by date. Saving replaces that process's previous row inside one
 * transaction and logs failures instead of propagating them. Errors are kept as newline-joined
 * text and split again on reading.
 */
#include "procesos/ultimaEjecucion.h"

#include "base/errorQuelon.h"
#include "base/registroActividad.h"
#include "procesos/motorValores.h"
#include "store/dataQuelon.h"
#include "store/motorBD.h"
#include "store/utilQuelon.h"

#include <QSqlQuery>

namespace quelon {

namespace {

const QString tabla = QStringLiteral("ejecuciones");
// Una lista de errores puede tener una línea por registro: el informe no
// necesita más que las primeras.
constexpr int erroresGuardados = 200;

} // namespace

void guardarUltimaEjecucion(TDataQuelon &datos, const QString &columnaEstado, const procesos::BalanceEjecucion &r)
{
    MotorBD &motor = datos.motor();
    try {
        motor.enUnaTransaccion([&] {
            motor.ejecutar(QStringLiteral("create table if not exists ejecuciones (proceso TEXT COLLATE NOCASE, "
                                          "fecha TEXT, procesados INTEGER, codificados INTEGER, erroneos INTEGER, "
                                          "sin_codificar INTEGER, milisegundos INTEGER, cancelado INTEGER, errores TEXT)"));
            // Deleting before inserting keeps at most one row per process; the NOCASE collation on
            // proceso makes the match ignore letter case.
            motor.ejecutar(QStringLiteral("delete from ejecuciones where proceso = ?"), {columnaEstado});
            // The date is stored as ISO text, so order by fecha sorts it in time order; only the
            // first 200 errors are kept, so a run with 5000 failed calls stores 200 lines.
            motor.ejecutar(QStringLiteral("insert into ejecuciones values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           {columnaEstado, QDateTime::currentDateTime().toString(Qt::ISODate), r.procesados,
                            r.codificados, r.erroneos, r.sinCodificar, r.milisegundos, r.cancelado ? 1 : 0,
                            r.errores.mid(0, erroresGuardados).join(QLatin1Char('\n'))});
        });
    } catch (const ErrorQuelon &e) {
        // Only ErrorQuelon is caught and logged; the caller sees no failure.
        escribirLog(QStringLiteral("No se ha guardado la ejecución en el proyecto: ") + e.mensaje());
    }
}

QList<UltimaEjecucion> leerUltimasEjecuciones(MotorBD &motor)
{
    QList<UltimaEjecucion> lista;
    if (!existeTabla(tabla, motor))
        return lista;
    QSqlQuery q = motor.consultar(QStringLiteral("select proceso, fecha, procesados, codificados, erroneos, "
                                                 "sin_codificar, milisegundos, cancelado, errores from ejecuciones order by fecha"));
    while (q.next()) {
        const QString errores = q.value(8).toString();
        lista << UltimaEjecucion{q.value(0).toString(), QDateTime::fromString(q.value(1).toString(), Qt::ISODate),
                                 q.value(2).toLongLong(), q.value(3).toLongLong(), q.value(4).toLongLong(),
                                 q.value(5).toLongLong(), q.value(6).toLongLong(), q.value(7).toBool(),
                                 errores.isEmpty() ? QStringList() : errores.split(QLatin1Char('\n'))};
    }
    return lista;
}

} // namespace quelon
