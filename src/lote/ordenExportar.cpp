// quelon-lote exportar: escribe temporal1 en .xlsx, .dbf, .csv o .sqlite, o
// sus registros con coordenadas como capa de puntos (.gpkg, .geojson, .shp o
// una tabla de PostGIS).

#include "lote/abrirProyectoLote.h"
#include "lote/comandosLote.h"
#include "store/dataQuelon.h"
#include "base/configQuelon.h"
#include "base/errorQuelon.h"
#include "store/exportar.h"
#include "store/exportarCapaGis.h"
#include "store/exportarCsv.h"
#include "import/origenCsv.h"
#include "store/sistemaCoordenadas.h"

#include <QFileInfo>

namespace quelon::lote {

namespace {

// Sin --sustituir-tabla no se toca una tabla que ya existe en la base destino.
void exportarSQLiteLote(MotorBD &motor, const QString &destino, const QString &tabla, bool sustituir)
{
    // Runs before anything is written. An existing table blocks the export unless
    // --sustituir-tabla is given, and a destination file that does not exist skips the table
    // check.
    if (!sustituir && QFileInfo::exists(destino) && existeTablaEnBase(destino, tabla))
        throw ErrorQuelon(QStringLiteral("La base de datos %1 ya tiene una tabla %2: no se ha escrito nada. "
                                         "Para sustituirla, añada --sustituir-tabla.")
                              .arg(destino, tabla));
    // Sustituir is passed even without the flag because the check above has already left only two
    // cases: the table is new, or replacing it was asked for.
    exportarSQLite(motor, destino, tabla, QStringLiteral("temporal1"), TablaExistente::Sustituir);
}

// Opens the project read-only and picks the writer from DESTINO. A destination formatoCapaGis
// accepts is handled first; otherwise the lowercased extension decides. Returns 2 for wrong
// arguments or an unknown extension. Writer failures raise ErrorQuelon, which main turns into
// status 1.
int exportar(const QStringList &argumentos)
{
    const Opciones op(argumentos, {QStringLiteral("--hoja"), QStringLiteral("--tabla"), QStringLiteral("--x"),
                                   QStringLiteral("--y"), QStringLiteral("--separador"), QStringLiteral("--codificacion")},
                      {QStringLiteral("--sustituir-tabla")});
    // Exactly two positional arguments, PROYECTO and DESTINO, are required. An option error is
    // reported in place of the usage text.
    if (!op.valido() || op.posicionales().size() != 2) {
        escribirError(op.valido() ? QStringLiteral("Uso: quelon-lote exportar PROYECTO.qln DESTINO [--hoja H] [--tabla T] "
                                                   "[--sustituir-tabla] [--x COL --y COL] [--separador C] "
                                                   "[--codificacion CP]")
                                  : op.error());
        return 2;
    }
    // Read access is enough because exporting only reads temporal1.
    abrirProyectoExistente(op.posicionales().at(0), TDataQuelon::Acceso::Lectura);
    MotorBD &motor = TDataQuelon::instancia().motor();
    const QString destino = op.posicionales().at(1);
    // Lowercased so that "datos.XLSX" and "datos.xlsx" choose the same writer.
    const QString ext = QFileInfo(destino).suffix().toLower();
    // Tested before the extension chain, so a destination it accepts never reaches the file
    // formats below.
    if (formatoCapaGis(destino)) {
        OpcionesCapaGis opciones;
        // The saved coordinate columns are only defaults: --x and --y override each one
        // separately.
        const auto [x, y] = columnasCoordenadasGuardadas(TDataQuelon::instancia());
        opciones.columnaX = op.valor(QStringLiteral("--x"), x);
        opciones.columnaY = op.valor(QStringLiteral("--y"), y);
        // El sistema en que se asignaron; el del INI si no consta.
        opciones.etrs89 = sistemaCoordenadasDe(motor, opciones.columnaX, opciones.columnaY, config::sistemaETRS89());
        // Empty when --tabla is not given; the layer name is then left to exportarCapaGis.
        opciones.capa = op.valor(QStringLiteral("--tabla"));
        // Layer replacement uses the same --sustituir-tabla flag as the SQLite export.
        opciones.sustituirCapa = op.tiene(QStringLiteral("--sustituir-tabla"));
        exportarCapaGis(motor, destino, opciones);
    } else if (ext == QLatin1String("xlsx") || ext == QLatin1String("xls"))
        exportarExcel(motor, destino, op.valor(QStringLiteral("--hoja")));
    else if (ext == QLatin1String("dbf"))
        exportarDbase(motor, destino);
    else if (ext == QLatin1String("csv") || ext == QLatin1String("tsv") || ext == QLatin1String("txt")) {
        OpcionesCsv csv;
        // A --separador text is converted by separadorCsvDeTexto. Without it the default separator
        // is used, as the registered description explains.
        csv.separador = op.tiene(QStringLiteral("--separador")) ? separadorCsvDeTexto(op.valor(QStringLiteral("--separador")))
                                                               : separadorCsvPorDefecto();
        // Without --codificacion, the encoding already in OpcionesCsv is kept.
        csv.codificacion = op.valor(QStringLiteral("--codificacion"), csv.codificacion);
        exportarCsv(motor, destino, csv);
    }
    else if (ext == QLatin1String("sqlite") || ext == QLatin1String("sqlite3") || ext == QLatin1String("db"))
        exportarSQLiteLote(motor, destino, op.valor(QStringLiteral("--tabla"), QStringLiteral("temporal1")),
                           op.tiene(QStringLiteral("--sustituir-tabla")));
    else if (ext == QLatin1String("mdb") || ext == QLatin1String("accdb"))
        throw ErrorQuelon(QStringLiteral("Ningún componente libre escribe bases de Access: use la extensión .sqlite "
                                         "(una base de datos de un solo fichero)."));
    else {
        // Una extensión desconocida es un argumento incorrecto, como dice la ayuda.
        escribirError(QStringLiteral("El formato de exportación sale de la extensión de DESTINO: .xlsx, .dbf, .csv, "
                                     ".sqlite, o .gpkg, .geojson y .shp para una capa GIS (o PG:... con --tabla "
                                     "para una tabla de PostGIS)"));
        // Nothing has been written at this point, because no writer ran.
        return 2;
    }
    // Reached only after one writer has returned without throwing.
    return 0;
}

// Built during static initialisation, which appends the command to ordenes() before main runs.
const RegistroOrden registro({QStringLiteral("exportar"),
                              QStringLiteral("exportar PROYECTO.qln DESTINO [--hoja H] [--tabla T] [--sustituir-tabla] "
                                             "[--x COL --y COL] [--separador C] [--codificacion CP]"),
                              QStringLiteral("Exporta temporal1 a DESTINO: .xlsx (hoja H), .dbf (dBase IV), .sqlite "
                                             "(tabla T; una base existente conserva sus otras tablas, y la tabla T solo "
                                             "se sustituye con --sustituir-tabla), o sus registros con coordenadas X e Y "
                                             "(por defecto las de la página de coordenadas, o Coord_X y Coord_Y) a una "
                                             "capa de puntos .gpkg, .geojson o .shp en el sistema de referencia en que "
                                             "se asignaron (el del INI si no consta), "
                                             "o a la tabla T de una base PostGIS con DESTINO \"PG:dbname=... host=... "
                                             "port=...\" (la contraseña, en PGPASSWORD o ~/.pgpass). Un .csv lleva "
                                             "UTF-8 con BOM y ; (o , fuera de un sistema en español) salvo "
                                             "--codificacion y --separador."),
                              exportar});

} // namespace

} // namespace quelon::lote
