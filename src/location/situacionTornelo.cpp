/*
 * Builds the viewer address for a row: codigosSituacion reads the street and municipality codes,
 * servidorTornelo gives the server base, and direccionSituacion picks between the street page and
 * the municipality page.
 */
#include "location/situacionTornelo.h"

#include "base/configQuelon.h"

namespace quelon {

CodigosSituacion codigosSituacion(const ColumnasSituacion &columnas,
                                  const std::function<QString(const QString &columna)> &valorColumna)
{
    CodigosSituacion c;
    // With no street column configured, both codes stay empty.
    if (columnas.via.isEmpty())
        return c;
    c.via = valorColumna(columnas.via);
    // With municipioDeLaVia set, the municipality is the first three characters of the street
    // code; for example, street "00100042" gives "001".
    c.municipio = columnas.municipioDeLaVia ? c.via.left(3) : valorColumna(columnas.municipio);
    return c;
}

QString servidorTornelo()
{
    QString servidor =
        config::ini().leer(QStringLiteral("tornelo"), QStringLiteral("servidor"), config::servidorPorDefecto()).trimmed();
    // "https://visor/" y "https://visor" llevan a la misma página.
    while (servidor.endsWith(QLatin1Char('/')))
        servidor.chop(1);
    return servidor;
}

QString direccionCalle(const QString &servidor, const QString &codigoVia)
{
    return servidor + QStringLiteral("/tornelo_web/#/inicio?layers=ref_trnl_municipio,ref_trnl_callejero_cache&search=") +
           codigoVia + QStringLiteral(",buscaCalle");
}

QString direccionMunicipio(const QString &servidor, const QString &codigoMunicipio)
{
    return servidor + QStringLiteral("/tornelo_web/#/inicio?layers=ref_trnl_municipio&search=") + codigoMunicipio +
           QStringLiteral(",buscaDelimitacion,MUNICIPIO");
}

QString direccionSituacion(const QString &servidor, const CodigosSituacion &codigos,
                           const std::function<bool()> &mostrarMunicipio)
{
    // mostrarMunicipio is only called when the street code is empty; if it answers no, the street
    // page opens with an empty search.
    if (codigos.via.isEmpty() && mostrarMunicipio())
        return direccionMunicipio(servidor, codigos.municipio);
    return direccionCalle(servidor, codigos.via);
}

} // namespace quelon
