// Lo de las capas GIS que no necesita GDAL, y la carga del módulo que las
// escribe (libquelon_gis, junto a la biblioteca del núcleo) la primera vez
// que se pide una.

#include "store/exportarCapaGis.h"

#include "base/errorQuelon.h"
#include "store/dataQuelon.h"
#include "store/utilQuelon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <mutex>

#include <dlfcn.h>

namespace quelon {

namespace {

using EscribirCapaGis = ResultadoCapaGis (*)(MotorBD &, const QString &, const OpcionesCapaGis &);

// El módulo va en la carpeta de esta biblioteca, compilada o instalada. No
// se descarga nunca: GDAL no está hecho para irse a media ejecución.
EscribirCapaGis moduloCapaGis()
{
    // The entry point and the load error live for the whole process; call_once loads the module
    // once even across threads, and a failed load is not retried, so every later call throws the
    // same message.
    static EscribirCapaGis entrada = nullptr;
    static QString fallo;
    static std::once_flag carga;
    std::call_once(carga, [] {
        Dl_info info{};
        // dladdr on this function's own address gives the shared object that contains it, so the
        // module is looked for next to this library wherever it lies; with no name the folder
        // stays empty.
        dladdr(reinterpret_cast<void *>(&moduloCapaGis), &info);
        const QString carpeta = info.dli_fname ? QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() : QString();
        // QLibrary's destructor does not unload, so the module stays mapped after `modulo` goes
        // out of scope.
        QLibrary modulo(QDir(carpeta).filePath(QStringLiteral("libquelon_gis.so")));
        entrada = reinterpret_cast<EscribirCapaGis>(modulo.resolve("quelon_escribirCapaGis"));
        if (!entrada)
            fallo = modulo.errorString();
    });
    // Reached on every call while loading failed, carrying the error QLibrary gave the first time.
    if (!entrada)
        throw ErrorQuelon(QStringLiteral("No se puede cargar la exportación a capas GIS (falta GDAL o el módulo de "
                                         "Quelon que la usa): %1")
                              .arg(fallo));
    return entrada;
}

} // namespace

std::optional<FormatoCapaGis> formatoCapaGis(const QString &ruta)
{
    // A "PG:" prefix, in any case and after trimming, is a PostgreSQL connection string rather
    // than a path, so it is checked before any extension.
    if (ruta.trimmed().startsWith(QLatin1String("PG:"), Qt::CaseInsensitive))
        return FormatoCapaGis::PostGis;
    // Lowercased, so "capa.JSON" gives GeoJson; an unknown suffix such as "csv", or none, gives
    // nullopt.
    const QString ext = QFileInfo(ruta.trimmed()).suffix().toLower();
    if (ext == QLatin1String("gpkg"))
        return FormatoCapaGis::GeoPackage;
    if (ext == QLatin1String("geojson") || ext == QLatin1String("json"))
        return FormatoCapaGis::GeoJson;
    if (ext == QLatin1String("shp"))
        return FormatoCapaGis::Shapefile;
    return std::nullopt;
}

QString extensionCapaGis(FormatoCapaGis formato)
{
    switch (formato) {
    case FormatoCapaGis::GeoPackage: return QStringLiteral("gpkg");
    case FormatoCapaGis::GeoJson: return QStringLiteral("geojson");
    // PostGis writes to a database, not a file, so it has no extension.
    case FormatoCapaGis::PostGis: return {};
    // Shapefile leaves the switch and reaches the final return, so every path returns a value.
    case FormatoCapaGis::Shapefile: break;
    }
    return QStringLiteral("shp");
}

QString nombreSistemaCapaGis(bool etrs89)
{
    return etrs89 ? QStringLiteral("ETRS89 / UTM 30N (EPSG:25830)") : QStringLiteral("ED50 / UTM 30N (EPSG:23030)");
}

std::pair<QString, QString> columnasCoordenadasGuardadas(TDataQuelon &datos)
{
    // Defaults Coord_X and Coord_Y stay when the project has no parametros table or no non-blank
    // edACx/edACy value; names match in any case, and a later row overrides an earlier one.
    std::pair<QString, QString> r{QStringLiteral("Coord_X"), QStringLiteral("Coord_Y")};
    if (!existeTabla(QStringLiteral("parametros"), datos.motor()))
        return r;
    for (const auto &p : datos.leerParametros()) {
        if (p.valor.trimmed().isEmpty())
            continue;
        if (p.nombre.compare(QLatin1String("edACx"), Qt::CaseInsensitive) == 0)
            r.first = p.valor.trimmed();
        else if (p.nombre.compare(QLatin1String("edACy"), Qt::CaseInsensitive) == 0)
            r.second = p.valor.trimmed();
    }
    return r;
}

ResultadoCapaGis exportarCapaGis(MotorBD &motor, const QString &archivo, const OpcionesCapaGis &opciones)
{
    // Every export goes through moduloCapaGis, so ErrorQuelon is thrown here when the GDAL module
    // cannot be loaded.
    return moduloCapaGis()(motor, archivo, opciones);
}

} // namespace quelon
