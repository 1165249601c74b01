/*
 * Reads typed X and Y text as numbers and writes them into the X and Y columns of every row whose
 * street code and number match. The rows are matched with "is ?", so a null number still selects
 * its rows. The update runs inside hacerCambioManual, which gets a description and the watched
 * rows for both tables. The process table is written only when it is named; temporal1 is always
 * written. The returned counts say how many rows each table got.
 */
#include "location/coordenadasManuales.h"

#include "base/errorQuelon.h"
#include "store/dialectoSQL.h"
#include "store/historial.h"
#include "store/motorBD.h"
#include "store/numeroDecimal.h"

namespace quelon {

namespace {

// leerNumeroDecimal gives an empty optional for text it cannot read. Blank text and unreadable
// text get different messages, and the axis name goes in both.
double leerCoordenada(const QString &texto, const QString &eje)
{
    const std::optional<double> v = leerNumeroDecimal(texto);
    if (!v)
        throw ErrorQuelon(texto.trimmed().isEmpty()
                              ? QStringLiteral("Escriba la coordenada %1").arg(eje)
                              : QStringLiteral("La coordenada %1 no es un número: %2").arg(eje, texto.trimmed()));
    return *v;
}

} // namespace

CoordenadasTecleadas leerCoordenadasTecleadas(const QString &x, const QString &y)
{
    // X is read before Y, so when both are wrong the error is about X.
    return {leerCoordenada(x, QStringLiteral("X")), leerCoordenada(y, QStringLiteral("Y"))};
}

namespace {

// "is" y no "=": un número nulo también identifica sus filas.
QString condicionDireccion(const ValorColumna &via, const ValorColumna &numero)
{
    // sql::id quotes each column name. The two placeholders are bound in order: first the street
    // value, then the number.
    return QStringLiteral("%1 is ? and %2 is ?").arg(sql::id(via.columna), sql::id(numero.columna));
}

} // namespace

int escribirCoordenadas(MotorBD &motor, const QString &tabla, const ValorColumna &via, const ValorColumna &numero,
                        const QString &columnaX, const QString &columnaY, const CoordenadasTecleadas &c)
{
    // The bound values follow the placeholder order: X and Y for the set clause, then street and
    // number for the condition. The result of ejecutar is returned as this table's row figure.
    return motor.ejecutar(QStringLiteral("update %1 set %2=?, %3=? where %4")
                              .arg(sql::id(tabla), sql::id(columnaX), sql::id(columnaY), condicionDireccion(via, numero)),
                          {c.x, c.y, via.valor, numero.valor});
}

FilasConCoordenadas asignarCoordenadasManuales(MotorBD &motor, const QString &tablaTrabajo, const ValorColumna &via,
                                               const ValorColumna &numero, const QString &columnaX,
                                               const QString &columnaY, const QString &textoX, const QString &textoY)
{
    // A null or empty street code is rejected before the coordinates are read. Without it, the
    // condition would select every row with no street.
    if (via.valor.isNull() || via.valor.toString().isEmpty())
        throw ErrorQuelon(QStringLiteral("El código de vía no existe"));
    const CoordenadasTecleadas c = leerCoordenadasTecleadas(textoX, textoY);
    // temporal1 is written on every call, and the process table only when one is given.
    const QString temporal1 = QStringLiteral("temporal1");
    QList<FilasVigiladas> vigiladas;
    // Each table written gets a watch entry with its X/Y columns, the same condition and the same
    // values. An empty table name is skipped.
    for (const QString &tabla : {tablaTrabajo, temporal1})
        if (!tabla.isEmpty())
            vigiladas.append({tabla, {columnaX, columnaY}, condicionDireccion(via, numero), {via.valor, numero.valor}});
    FilasConCoordenadas filas;
    hacerCambioManual(motor, cambio::coordenadas,
                      QStringLiteral("Coordenadas X=%1 Y=%2 a la vía %3 número %4")
                          .arg(QString::number(c.x, 'g', 12), QString::number(c.y, 'g', 12),
                               via.valor.toString(), numero.valor.toString()),
                      vigiladas, [&] {
                          // An empty tablaTrabajo means the grid shows another table. Then only
                          // temporal1 is updated and filas.trabajo keeps its default.
                          if (!tablaTrabajo.isEmpty())
                              filas.trabajo = escribirCoordenadas(motor, tablaTrabajo, via, numero, columnaX, columnaY, c);
                          filas.temporal1 = escribirCoordenadas(motor, temporal1, via, numero, columnaX, columnaY, c);
                      });
    return filas;
}

} // namespace quelon
