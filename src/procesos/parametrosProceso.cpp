/*
 * Translates between typed parameter sets and the text rows of the parametros table: control
 * classes map to short codes, row lookups ignore case, and the project's rows are read or written
 * through TDataQuelon.
 */
#include "procesos/parametrosProceso.h"

#include "store/dataQuelon.h"
#include "store/utilQuelon.h"

namespace quelon {

QString textoClase(ClaseControl clase)
{
    switch (clase) {
    case ClaseControl::Cuadro: return QStringLiteral("ed");
    case ClaseControl::Casilla: return QStringLiteral("ch");
    case ClaseControl::Opcion: return QStringLiteral("rb");
    case ClaseControl::Etiqueta: return QStringLiteral("lb");
    }
    // Reached only for a value outside the four enumerators, giving an empty code.
    return {};
}

namespace detalle {

const FilaParametro *buscarFila(const QList<FilaParametro> &filas, const char *nombre, ClaseControl clase)
{
    const QString buscado = QLatin1String(nombre);
    // The first matching row is returned, so with duplicate names the earlier row in the list
    // wins.
    for (const FilaParametro &f : filas) {
        if (f.nombre.compare(buscado, Qt::CaseInsensitive) != 0)
            continue;
        const QString tipo = f.tipo.toLower();
        const bool boton = clase == ClaseControl::Casilla || clase == ClaseControl::Opcion;
        // Una casilla y un botón de opción se marcan igual: cualquiera de las dos clases les sirve.
        if (boton ? tipo == QLatin1String("ch") || tipo == QLatin1String("rb") : tipo == textoClase(clase))
            return &f;
    }
    return nullptr;
}

QString textoBool(bool valor)
{
    // Booleans are stored as "S" or "N"; leer treats any value other than "S" as false.
    return valor ? QStringLiteral("S") : QStringLiteral("N");
}

} // namespace detalle

QString valorFila(const ParametrosProceso &p, const QString &nombre)
{
    for (const FilaParametro &f : p.filas())
        if (f.nombre.compare(nombre, Qt::CaseInsensitive) == 0)
            return f.valor;
    return {};
}

QList<FilaParametro> leerFilasParametros(TDataQuelon &datos)
{
    QList<FilaParametro> filas;
    // Without the table the list is empty, which leer treats as nothing to change.
    if (!existeTabla(QStringLiteral("parametros"), datos.motor()))
        return filas;
    for (const TDataQuelon::Parametro &p : datos.leerParametros())
        filas.append({p.nombre, p.valor, p.tipo});
    return filas;
}

void guardarFilasParametros(TDataQuelon &datos, const QList<FilaParametro> &filas)
{
    // The table is created outside the transaction; then every row is written inside a single one.
    if (!existeTabla(QStringLiteral("parametros"), datos.motor()))
        datos.crearTablaParametros();
    datos.motor().enUnaTransaccion([&] {
        for (const FilaParametro &f : filas)
            datos.guardarParametro(f.nombre, f.valor, f.tipo);
    });
}

} // namespace quelon
