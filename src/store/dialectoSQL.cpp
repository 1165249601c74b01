/*
 * Builds the pieces of SQLite text that the statements share: quoted identifiers, the text column
 * type, index names prefixed with their table, and the create-from-select, add-column and
 * drop-table statements. It also renders a statement with its bound values inlined, for messages.
 * Every statement builder passes its names through id(), so all quoting follows that one rule.
 */
#include "store/dialectoSQL.h"

namespace quelon::sql {

QString id(const QString &nombre)
{
    // A name without "]" is wrapped in brackets unchanged ("munic" becomes "[munic]"). Otherwise
    // it goes in double quotes with each inner quote doubled, so a]"b becomes "a]""b".
    if (!nombre.contains(QLatin1Char(']')))
        return QLatin1Char('[') + nombre + QLatin1Char(']');
    QString doble = nombre;
    doble.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + doble + QLatin1Char('"');
}

QString ids(const QStringList &nombres)
{
    QStringList partes;
    partes.reserve(nombres.size());
    for (const QString &n : nombres)
        partes << id(n);
    return partes.join(QLatin1String(", "));
}

QString tipoTexto(int longitud)
{
    return QStringLiteral("TEXT(%1) COLLATE NOCASE").arg(longitud);
}

QString nombreIndice(const QString &tabla, const QString &indice)
{
    return tabla + QLatin1Char('_') + indice;
}

QString crearTablaDesdeSelect(const QString &nueva, const QString &select)
{
    return QStringLiteral("CREATE TABLE %1 AS %2").arg(id(nueva), select);
}

QString anadirColumna(const QString &tabla, const QString &columna, const QString &tipo)
{
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(id(tabla), id(columna), tipo);
}

QString borrarTablaSiExiste(const QString &tabla)
{
    return QStringLiteral("DROP TABLE IF EXISTS %1").arg(id(tabla));
}

QString textoConParametros(const QString &sentencia, const QVariantList &parametros)
{
    QString texto;
    qsizetype siguiente = 0;
    for (const QChar c : sentencia) {
        // Each "?" takes the next value in order. Once the values run out, any further "?" is
        // copied as it is.
        if (c == QLatin1Char('?') && siguiente < parametros.size()) {
            const QVariant &v = parametros.at(siguiente++);
            // NULL is written bare, strings are quoted with their quotes doubled, and everything
            // else uses toString(). For example, "a = ? and b = ?" with {"x", 5} gives a = "x" and
            // b = 5.
            if (v.isNull())
                texto += QLatin1String("NULL");
            else if (v.typeId() == QMetaType::QString)
                texto += QLatin1Char('"') + v.toString().replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
            else
                texto += v.toString();
        } else {
            texto += c;
        }
    }
    return texto;
}

} // namespace quelon::sql
