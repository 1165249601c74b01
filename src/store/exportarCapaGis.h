#pragma once

// Capa de puntos para los programas GIS: los registros de temporal1 que
// tienen coordenadas, con todas las columnas del usuario, en GeoPackage,
// GeoJSON o shapefile, o como tabla de una base PostGIS, escrita con GDAL
// por el módulo libquelon_gis, que se carga al pedir la primera. El sistema
// de referencia es el de la asignación de las coordenadas
// (sistemaCoordenadas.h), que el que llama pone en las opciones.

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace quelon {

class MotorBD;
class TDataQuelon;

enum class FormatoCapaGis { GeoPackage, GeoJson, Shapefile, PostGis };

// Formato según la extensión (.gpkg, .geojson o .json, .shp) o PostGIS si la
// ruta es una conexión "PG:dbname=... host=... port=..."; nada si no es ninguno.
std::optional<FormatoCapaGis> formatoCapaGis(const QString &ruta);
QString extensionCapaGis(FormatoCapaGis formato);   // sin punto

struct OpcionesCapaGis {
    QString columnaX = QStringLiteral("Coord_X");
    QString columnaY = QStringLiteral("Coord_Y");
    bool etrs89 = true;   // ETRS89 / UTM 30N; si no, ED50 / UTM 30N
    QString tabla = QStringLiteral("temporal1");
    // PostGIS: la tabla que se crea; con sustituirCapa se borra antes una
    // que ya exista (si no, se rechaza).
    QString capa;
    bool sustituirCapa = false;
};

struct ResultadoCapaGis {
    qint64 puntos = 0;           // registros escritos
    qint64 sinCoordenadas = 0;   // X o Y vacía, cero o que no es un número
};

inline int epsgCapaGis(bool etrs89) { return etrs89 ? 25830 : 23030; }
// "ETRS89 / UTM 30N (EPSG:25830)" o "ED50 / UTM 30N (EPSG:23030)".
QString nombreSistemaCapaGis(bool etrs89);

// Columnas X e Y elegidas en la página de coordenadas y guardadas en el
// proyecto; Coord_X y Coord_Y si no hay ninguna guardada.
std::pair<QString, QString> columnasCoordenadasGuardadas(TDataQuelon &datos);

// Escribe la capa (un fichero existente se sustituye; si algo falla no queda
// nada a medias; en PostGIS todo va en una transacción) con las columnas que
// se exportan (seExportaColumna); en un shapefile, con los nombres de campo de
// dBase (nombresCamposDbase). Muestra "Exportación finalizada" con las cuentas y las
// devuelve. Lanza ErrorQuelon con el motivo en español.
ResultadoCapaGis exportarCapaGis(MotorBD &motor, const QString &archivo, const OpcionesCapaGis &opciones);

} // namespace quelon
