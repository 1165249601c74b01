/*
 * Records in the sistemasCoordenadas table which coordinate system each column was written in,
 * reads it back, and checks before an assignment whether a column would end up mixing systems. A
 * missing table or row means "not recorded", so readers fall back to a default, while the first
 * write creates the table.
 */
#include "store/sistemaCoordenadas.h"

#include "store/dialectoSQL.h"
#include "store/motorBD.h"
#include "store/utilQuelon.h"

namespace quelon {

namespace {

const QString tabla = QStringLiteral("sistemasCoordenadas");

} // namespace

QString nombreSistemaCoordenadas(bool etrs89)
{
    return etrs89 ? QStringLiteral("ETRS89") : QStringLiteral("ED50");
}

void anotarSistemaCoordenadas(MotorBD &motor, const QStringList &columnas, bool etrs89)
{
    // Table creation and all inserts share one transaction; "insert or replace" overwrites an
    // earlier note, and the NOCASE key makes "X" and "x" the same column.
    motor.enUnaTransaccion([&] {
        motor.ejecutar(QStringLiteral("create table if not exists %1 (columna TEXT PRIMARY KEY COLLATE NOCASE, "
                                      "sistema TEXT)")
                           .arg(tabla));
        for (const QString &c : columnas)
            motor.ejecutar(QStringLiteral("insert or replace into %1 (columna, sistema) values (?, ?)").arg(tabla),
                           {c, nombreSistemaCoordenadas(etrs89)});
    });
}

std::optional<bool> sistemaCoordenadasAnotado(MotorBD &motor, const QString &columna)
{
    // Checking first avoids a query error in projects that were never annotated.
    if (!existeTabla(tabla, motor))
        return std::nullopt;
    const QVariant v = motor.valor(QStringLiteral("select sistema from %1 where columna = ?").arg(tabla), {columna});
    if (v.isNull())
        return std::nullopt;
    // Any stored value other than "ED50" reads as ETRS89.
    return v.toString() != nombreSistemaCoordenadas(false);
}

bool sistemaCoordenadasDe(MotorBD &motor, const QString &columnaX, const QString &columnaY, bool porDefecto)
{
    // The X note wins even when Y has a different one.
    if (const std::optional<bool> x = sistemaCoordenadasAnotado(motor, columnaX))
        return *x;
    return sistemaCoordenadasAnotado(motor, columnaY).value_or(porDefecto);
}

QString mezclaSistemasCoordenadas(MotorBD &motor, const QStringList &columnas, bool etrs89)
{
    const QStringList existentes = motor.nombresColumnas(QStringLiteral("temporal1"));
    for (const QString &c : columnas) {
        const std::optional<bool> anotado = sistemaCoordenadasAnotado(motor, c);
        // Skips columns with no note, with the requested system, or absent from temporal1.
        if (!anotado || *anotado == etrs89 || !existentes.contains(c, Qt::CaseInsensitive))
            continue;
        // Una columna vacía (o a cero, lo que el motor escribe sin coordenada) no mezcla nada.
        const QString conValor = QStringLiteral("select count(*) from temporal1 where %1 is not null and %1 <> 0")
                                     .arg(sql::id(c));
        if (motor.valor(conValor).toLongLong() == 0)
            continue;
        // Only the first conflicting column is reported.
        return QStringLiteral("La columna %1 tiene coordenadas en %2 y el INI pide %3: una columna no mezcla dos "
                              "sistemas. Asigne las coordenadas en otras columnas, o vacíe estas antes.")
            .arg(c, nombreSistemaCoordenadas(*anotado), nombreSistemaCoordenadas(etrs89));
    }
    return {};
}

} // namespace quelon
