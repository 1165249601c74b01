// quelon-lote importar: crea un proyecto desde una tabla, como el asistente.

#include "base/cifraConMiles.h"
#include "base/errorQuelon.h"
#include "import/nuevoProyecto.h"
#include "lote/comandosLote.h"

#include <QFileInfo>

namespace quelon::lote {

namespace {

// Turns ORIGEN and the options into a DescripcionOrigen, using the "odbc:" prefix or else the file
// extension. An unsupported or incomplete source raises ErrorQuelon, which main turns into status
// 1.
DescripcionOrigen describirOrigen(const QString &origen, const Opciones &op)
{
    DescripcionOrigen d;
    d.tabla = op.valor(QStringLiteral("--tabla"));
    // The prefix test ignores case, and mid(5) drops exactly the five characters of "odbc:". Every
    // ODBC source is given TipoOrigen::Oracle.
    if (origen.startsWith(QLatin1String("odbc:"), Qt::CaseInsensitive)) {
        d.tipo = TipoOrigen::Oracle;
        d.cadenaConexion = origen.mid(5);
        // La contraseña puede venir de una variable de entorno para que no
        // quede en la línea de órdenes (visible con ps) ni en el historial.
        const QString variable = op.valor(QStringLiteral("--password-entorno"));
        if (!variable.isEmpty()) {
            // The check is whether the variable exists, not whether it has a value: a set but
            // empty variable still adds a PWD entry.
            if (!qEnvironmentVariableIsSet(variable.toLocal8Bit().constData()))
                throw ErrorQuelon(QStringLiteral("La variable de entorno %1 no existe").arg(variable));
            // A ';' is added first when needed, so "DSN=x" becomes "DSN=x;PWD=...;".
            if (!d.cadenaConexion.isEmpty() && !d.cadenaConexion.endsWith(QLatin1Char(';')))
                d.cadenaConexion += QLatin1Char(';');
            d.cadenaConexion += QStringLiteral("PWD=") + valorOdbc(qEnvironmentVariable(variable.toLocal8Bit().constData())) +
                                QLatin1Char(';');
        }
        // Checked after the password has been added, so listing the source's tables in the error
        // message uses the full connection string.
        if (d.tabla.isEmpty())
            throw ErrorQuelon(QStringLiteral("Un origen ODBC necesita la opción --tabla. Tablas de la fuente: %1")
                                  .arg(listarTablasOdbc(d.cadenaConexion).join(QLatin1String(", "))));
        return d;
    }
    d.archivo = origen;
    // The extension is lowercased, so "DATOS.DBF" is read as dBase.
    const QString ext = QFileInfo(origen).suffix().toLower();
    if (ext == QLatin1String("dbf")) {
        d.tipo = TipoOrigen::DBase;
        d.codificacion = op.valor(QStringLiteral("--codificacion"));
    } else if (ext == QLatin1String("xls") || ext == QLatin1String("xlsx") || ext == QLatin1String("ods")) {
        d.tipo = TipoOrigen::Excel;
        d.hoja = op.valor(QStringLiteral("--hoja"));
        // Without --hoja, hojaPropuesta chooses among the workbook's sheets.
        if (d.hoja.isEmpty())
            d.hoja = hojaPropuesta(listarHojas(origen));
    } else if (ext == QLatin1String("csv") || ext == QLatin1String("tsv") || ext == QLatin1String("txt")) {
        d.tipo = TipoOrigen::Csv;
        // Lo que no se indica se deduce del fichero.
        d.csv = detectarFormatoCsv(origen);
        if (op.tiene(QStringLiteral("--separador")))
            d.csv.separador = separadorCsvDeTexto(op.valor(QStringLiteral("--separador")));
        // Without --codificacion, the detected encoding is kept.
        d.csv.codificacion = op.valor(QStringLiteral("--codificacion"), d.csv.codificacion);
        if (op.tiene(QStringLiteral("--sin-cabecera")))
            d.csv.cabecera = false;
    } else if (ext == QLatin1String("mdb") || ext == QLatin1String("accdb")) {
        d.tipo = TipoOrigen::Access;
        // Access needs a table name. The error lists the file's tables so the command can be
        // repeated with --tabla.
        if (d.tabla.isEmpty())
            throw ErrorQuelon(QStringLiteral("Un origen Access necesita la opción --tabla. Tablas de %1: %2")
                                  .arg(origen, listarTablasAccess(origen).join(QLatin1String(", "))));
    } else {
        // Any other extension is rejected before any source is opened.
        throw ErrorQuelon(QStringLiteral("No se reconoce el origen %1: debe ser .dbf, .xls, .xlsx, .ods, .csv, .tsv, "
                                         ".txt, .mdb, .accdb u odbc:CADENA")
                              .arg(origen));
    }
    return d;
}

// Describes and opens the source, builds the CREATE statement from its fields, then creates the
// project. Usage errors return 2; a false result from nuevoProyecto returns 1.
int importar(const QStringList &argumentos)
{
    const Opciones op(argumentos,
                      {QStringLiteral("--hoja"), QStringLiteral("--tabla"), QStringLiteral("--codificacion"),
                       QStringLiteral("--password-entorno"), QStringLiteral("--separador")},
                      {QStringLiteral("--mostrar-sentencia"), QStringLiteral("--sin-cabecera")});
    if (!op.valido() || op.posicionales().size() != 2) {
        escribirError(op.valido() ? QStringLiteral("Uso: quelon-lote importar ORIGEN PROYECTO.qln [--hoja H] [--tabla T] "
                                                   "[--codificacion CP] [--password-entorno VARIABLE] [--separador C] "
                                                   "[--sin-cabecera]")
                                  : op.error());
        return 2;
    }
    // The project path goes through rutaProyectoConExtension before it is used.
    const QString proyecto = rutaProyectoConExtension(op.posicionales().at(1));
    // The source is opened before the project is created, so a source that cannot be read raises
    // an error and no project is made.
    const auto origen = abrirOrigen(describirOrigen(op.posicionales().at(0), op));
    const QString sentencia = sentenciaCrearTemporal1(origen->campos());
    // Printed before the project is created, so it still shows when creation then fails.
    if (op.tiene(QStringLiteral("--mostrar-sentencia")))
        escribir(sentencia);
    // A false result gives status 1 and no message is printed here.
    if (!nuevoProyecto(proyecto, sentencia, *origen))
        return 1;
    // The count from filasImportadas is shown with thousands separators.
    escribir(QStringLiteral("%1 registros importados en %2").arg(cifraConMiles(filasImportadas()), proyecto));
    return 0;
}

const RegistroOrden registro({QStringLiteral("importar"),
                              QStringLiteral("importar ORIGEN PROYECTO.qln [--hoja H] [--tabla T] [--codificacion CP] "
                                             "[--password-entorno VARIABLE] [--separador C] [--sin-cabecera] "
                                             "[--mostrar-sentencia]"),
                              QStringLiteral("Crea un proyecto nuevo con la tabla de ORIGEN (.dbf, .xls, .xlsx, .ods, .csv, "
                                             ".tsv, .txt, .mdb, .accdb u odbc:CADENA con --tabla; la contraseña ODBC "
                                             "puede ir en una variable de entorno). Sin --hoja se importa la hoja Hoja1 "
                                             "si el libro la tiene, si no la primera. De un texto delimitado se deducen "
                                             "el separador (--separador ; , tab |), la codificación (--codificacion "
                                             "UTF-8, CP1252...) y si la primera fila da los nombres (--sin-cabecera si "
                                             "no)."),
                              importar});

} // namespace

} // namespace quelon::lote
