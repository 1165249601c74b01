/*
 * Adds an output column to a project table only when no column of that exact name exists, so a
 * process can run again on the same table. The return value tells whether the column was created.
 */
#include "store/columnasNuevas.h"

#include "base/errorQuelon.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "store/utilQuelon.h"

namespace quelon {

namespace {

bool anadir(TDataQuelon &datos, const QString &tabla, const QString &nombre, const QString &tipo)
{
    if (nombre.trimmed().isEmpty())
        throw ErrorQuelon(QStringLiteral("El nombre de la columna está vacío"));
    // existeCampo decides on the existing names; false means nothing was changed.
    if (existeCampo(datos.motor().nombresColumnas(tabla), nombre))
        return false;
    datos.ejecutarSQL(sql::anadirColumna(tabla, nombre, tipo));
    return true;
}

} // namespace

bool anadirColumnaTexto(TDataQuelon &datos, const QString &tabla, const QString &nombre, int ancho)
{
    // Zero or a negative width is rejected before any SQL runs.
    if (ancho <= 0)
        throw ErrorQuelon(QStringLiteral("La longitud de la columna %1 no es válida").arg(nombre));
    return anadir(datos, tabla, nombre, sql::tipoTexto(ancho));
}

bool anadirColumnaDoble(TDataQuelon &datos, const QString &tabla, const QString &nombre)
{
    return anadir(datos, tabla, nombre, QLatin1String(sql::tipoDoble));
}

} // namespace quelon
