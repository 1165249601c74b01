/*
 * Checks a process's chosen input and output columns against temporal1's columns and returns the
 * first problem as a message for the user, or an empty string. Name lookups ignore case, as SQLite
 * does for column names. problemaAntesDePreparar reads temporal1's columns from the open project
 * and asks the process for its own execution check only when the column check finds nothing.
 */
#include "procesos/validarColumnas.h"
#include "store/utilQuelon.h"

#include "store/dataQuelon.h"

#include <algorithm>

namespace quelon {

namespace {

const DefinicionColumna *buscarColumna(const QList<DefinicionColumna> &columnas, const QString &nombre)
{
    // SQLite no distingue mayúsculas en los nombres de columna.
    const auto i = std::find_if(columnas.begin(), columnas.end(), [&](const DefinicionColumna &c) {
        return c.nombre.compare(nombre, Qt::CaseInsensitive) == 0;
    });
    return i == columnas.end() ? nullptr : &*i;
}

bool esDefecto(const QList<ColumnaDefecto> &defecto, const QString &columna)
{
    return std::any_of(defecto.begin(), defecto.end(),
                       [&](const ColumnaDefecto &c) { return c.nombre.compare(columna, Qt::CaseInsensitive) == 0; });
}

// Salidas que llevan códigos o textos: las de por defecto con ancho.
QStringList salidasDeTexto(const DescripcionProceso &d, const ParametrosProceso &p)
{
    QStringList r;
    // Only default columns with a positive width whose form box has a value count; the box's value
    // is the chosen column name.
    for (const ColumnaDefecto &c : d.columnasDefecto())
        if (c.ancho > 0 && !valorFila(p, c.filaCuadro).isEmpty())
            r << valorFila(p, c.filaCuadro);
    return r;
}

} // namespace

bool columnaInterna(const QString &nombre)
{
    // _dirCompleta is rejected in addition to what esColumnaInterna rejects, compared ignoring
    // case.
    return esColumnaInterna(nombre) || nombre.compare(QLatin1String("_dirCompleta"), Qt::CaseInsensitive) == 0;
}

bool tipoGuardaTexto(const QString &tipoDeclarado)
{
    // Reglas de afinidad de SQLite, en su orden.
    const QString t = tipoDeclarado.toUpper();
    // INT is tested first, as in SQLite, so "INTEGER" or "POINT" count as numeric; "VARCHAR(10)"
    // then matches CHAR.
    if (t.contains(QLatin1String("INT")))
        return false;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return true;
    // An empty declared type or BLOB means no affinity, which keeps text as is; any other name,
    // such as "NUMERIC" or "REAL", gives false.
    return t.trimmed().isEmpty() || t.contains(QLatin1String("BLOB"));
}

QString problemaColumnas(const DescripcionProceso &d, TDataQuelon &datos, const ParametrosProceso &p,
                         const QList<DefinicionColumna> &temporal1, bool crearDefecto)
{
    const QStringList entradas = d.columnasEntrada(p);
    // Inputs are checked before any output, so a missing input is reported first.
    for (const QString &c : entradas)
        if (!buscarColumna(temporal1, c))
            return QStringLiteral("No existe la columna %1 en temporal1").arg(c);
    const QList<ColumnaDefecto> defecto = d.columnasDefecto();
    const QStringList salidas = d.columnasSalida(datos, p);
    const QStringList deTexto = salidasDeTexto(d, p);
    for (int i = 0; i < salidas.size(); ++i) {
        const QString &c = salidas.at(i);
        if (columnaInterna(c))
            return QStringLiteral("La columna %1 es de Quelon y no puede recibir resultados: elija otra").arg(c);
        if (entradas.contains(c, Qt::CaseInsensitive))
            return QStringLiteral("La columna %1 es de entrada del proceso y no puede recibir también sus resultados: "
                                  "elija otra")
                .arg(c);
        // Comparing only with earlier outputs reports a duplicate at its second occurrence.
        if (salidas.mid(0, i).contains(c, Qt::CaseInsensitive))
            return QStringLiteral("La columna %1 está elegida para dos resultados: elija una para cada uno").arg(c);
        const DefinicionColumna *existente = buscarColumna(temporal1, c);
        // A missing output is accepted only when crearDefecto is set and it is one of the
        // process's default columns.
        if (!existente && !(crearDefecto && esDefecto(defecto, c)))
            return QStringLiteral("No existe la columna %1 en temporal1").arg(c);
        // The text-type check applies only to outputs that already exist, since a column still to
        // be created has no declared type here.
        if (existente && deTexto.contains(c, Qt::CaseInsensitive) && !tipoGuardaTexto(existente->tipo))
            return QStringLiteral("La columna %1 es numérica (%2) y los códigos perderían sus ceros a la izquierda "
                                  "(\"057\" quedaría 57): elija o cree una columna de texto")
                .arg(c, existente->tipo);
    }
    return {};
}

QString problemaAntesDePreparar(const DescripcionProceso &d, TDataQuelon &datos, const ParametrosProceso &p,
                                bool crearDefecto)
{
    const QString problema = problemaColumnas(d, datos, p, datos.motor().columnas(QStringLiteral("temporal1")), crearDefecto);
    return problema.isEmpty() ? d.problemaEjecucion(datos, p) : problema;
}

} // namespace quelon
