#include "location/coordenadasManuales.h"

#include "base/errorQuelon.h"
#include "store/dialectoSQL.h"
#include "store/motorBD.h"
#include "store/numeroDecimal.h"

namespace quelon {

namespace {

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
    return {leerCoordenada(x, QStringLiteral("X")), leerCoordenada(y, QStringLiteral("Y"))};
}

int escribirCoordenadas(MotorBD &motor, const QString &tabla, const ValorColumna &via, const ValorColumna &numero,
                        const QString &columnaX, const QString &columnaY, const CoordenadasTecleadas &c)
{
    // "is" y no "=": un número nulo también identifica sus filas.
    return motor.ejecutar(QStringLiteral("update %1 set %2=?, %3=? where %4 is ? and %5 is ?")
                              .arg(sql::id(tabla), sql::id(columnaX), sql::id(columnaY), sql::id(via.columna),
                                   sql::id(numero.columna)),
                          {c.x, c.y, via.valor, numero.valor});
}

FilasConCoordenadas asignarCoordenadasManuales(MotorBD &motor, const QString &tablaTrabajo, const ValorColumna &via,
                                               const ValorColumna &numero, const QString &columnaX,
                                               const QString &columnaY, const QString &textoX, const QString &textoY)
{
    if (via.valor.isNull() || via.valor.toString().isEmpty())
        throw ErrorQuelon(QStringLiteral("El código de vía no existe"));
    const CoordenadasTecleadas c = leerCoordenadasTecleadas(textoX, textoY);
    FilasConCoordenadas filas;
    motor.enUnaTransaccion([&] {
        if (!tablaTrabajo.isEmpty())
            filas.trabajo = escribirCoordenadas(motor, tablaTrabajo, via, numero, columnaX, columnaY, c);
        filas.temporal1 = escribirCoordenadas(motor, QStringLiteral("temporal1"), via, numero, columnaX, columnaY, c);
    });
    return filas;
}

} // namespace quelon
