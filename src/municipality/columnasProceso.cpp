/*
 * Filters internal names out of a column list and adds text or double columns to a table of the
 * TDataQuelon singleton, with both adders going through one shared helper.
 */
#include "municipality/columnasProceso.h"

#include "store/dialectoSQL.h"
#include "store/dmQuelon.h"
#include "base/errorQuelon.h"
#include "store/utilQuelon.h"

namespace quelon {

QStringList columnasVisibles(const QStringList &columnas)
{
    QStringList visibles;
    for (const QString &c : columnas)
        if (!esColumnaInterna(c))
            visibles << c;
    return visibles;
}

namespace {

bool anadir(const QString &tabla, const QString &nombre, const QString &tipo)
{
    TDataQuelon &datos = TDataQuelon::instancia();
    if (nombre.trimmed().isEmpty())
        throw ErrorQuelon(QStringLiteral("El nombre de la columna está vacío"));
    // When existeCampo finds the name among the table's columns, the table is left unchanged and
    // the result is false.
    if (existeCampo(datos.motor().nombresColumnas(tabla), nombre))
        return false;
    datos.ejecutarSQL(sql::anadirColumna(tabla, nombre, tipo));
    return true;
}

} // namespace

bool anadirColumnaTexto(const QString &tabla, const QString &nombre, int ancho)
{
    // A width of zero or less throws before the table is looked at.
    if (ancho <= 0)
        throw ErrorQuelon(QStringLiteral("La longitud de la columna %1 no es válida").arg(nombre));
    return anadir(tabla, nombre, sql::tipoTexto(ancho));
}

bool anadirColumnaDoble(const QString &tabla, const QString &nombre)
{
    return anadir(tabla, nombre, QLatin1String(sql::tipoDoble));
}

} // namespace quelon
