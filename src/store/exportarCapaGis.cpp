// Capa de puntos con GDAL (API de C), en el módulo libquelon_gis: solo se
// carga cuando se pide una capa, así los programas no cargan GDAL y su
// centenar de bibliotecas al arrancar. Dos pasadas por la tabla: la primera
// mira qué guarda de verdad cada columna en los registros con coordenadas
// (SQLite admite cualquier valor en cualquier columna) para elegir el tipo y
// el ancho de cada campo sin perder ni recortar nada; la segunda escribe.

#include "store/exportarCapaGis.h"

#include "base/errorQuelon.h"
#include "base/interfazUsuario.h"
#include "store/columnasExportacion.h"
#include "store/dataQuelon.h"
#include "store/exportar.h"
#include "store/ficheroDestino.h"
#include "store/numeroDecimal.h"
#include "store/utilQuelon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <memory>
#include <mutex>

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>
#include <sqlite3.h>

namespace quelon {

namespace {

// A shapefile text field whose longest value is wider than this makes the export fail before
// anything is written, so no value is ever cut to fit.
constexpr int anchoMaximoShape = 254;          // bytes de un campo de carácter de dBase
// File formats commit after this many features and open a new transaction. For example, 250000
// points commit at 100000 and 200000, and terminar commits the last 50000. PostGIS keeps a single
// transaction (porPartes_ is false).
constexpr qint64 registrosPorTransaccion = 100000;
// Every 1000 written points the wait window shows the count after textoEspera, as in "Exportando
// capa GIS (3000)".
constexpr qint64 registrosPorAviso = 1000;

const QString textoEspera = QStringLiteral("Exportando capa GIS");

// Mientras vive, los mensajes de GDAL no salen por la salida de errores: el
// último fallo se guarda para contárselo al usuario.
class MensajesGdal {
public:
    // The handler is installed with this object as user data, so GDAL's messages reach it for as
    // long as it lives. CPLErrorReset clears any error GDAL was already holding for the current
    // thread.
    MensajesGdal()
    {
        CPLPushErrorHandlerEx(&MensajesGdal::recoger, this);
        CPLErrorReset();
    }
    // GDAL keeps handlers on a stack, so popping restores whatever was active before. Scoped
    // locals and members undo them in the reverse order they were pushed.
    ~MensajesGdal() { CPLPopErrorHandler(); }
    // Copying is deleted because GDAL holds a pointer to this exact object.
    MensajesGdal(const MensajesGdal &) = delete;
    MensajesGdal &operator=(const MensajesGdal &) = delete;

    // Only messages of class CE_Failure or worse count. Debug and warning messages leave this
    // false.
    bool huboFallo() const { return !fallo_.isEmpty(); }
    // The last GDAL failure text is appended when there is one, as in "No se puede crear la capa
    // x: <GDAL text>". Otherwise only the given text is thrown.
    [[noreturn]] void lanzar(const QString &que) const
    {
        throw ErrorQuelon(fallo_.isEmpty() ? que : que + QStringLiteral(": ") + fallo_);
    }

private:
    // The C callback receives no context argument, so the object is recovered through the
    // handler's user data. Each later failure overwrites fallo_, so only the last one is kept.
    static void CPL_STDCALL recoger(CPLErr clase, CPLErrorNum, const char *texto)
    {
        if (clase >= CE_Failure)
            static_cast<MensajesGdal *>(CPLGetErrorHandlerUserData())->fallo_ = QString::fromUtf8(texto);
    }
    QString fallo_;
};

// These deleters release datasets, spatial references and features on every exit path, including
// throws. Closing a dataset also flushes it.
struct CerrarDataset {
    void operator()(void *d) const { GDALClose(d); }
};
struct SoltarSistema {
    void operator()(void *s) const { OSRRelease(s); }
};
struct DestruirEntidad {
    void operator()(void *f) const { OGR_F_Destroy(f); }
};
using Dataset = std::unique_ptr<void, CerrarDataset>;
using Sistema = std::unique_ptr<void, SoltarSistema>;
using Entidad = std::unique_ptr<void, DestruirEntidad>;

// Lo que guarda una columna en los registros que se exportan.
struct Observado {
    // Holds one bit per SQLite storage class seen. For example, a column holding integers and
    // NULLs gives (1<<1)|(1<<5).
    int clases = 0;             // bits 1 << SQLITE_INTEGER, SQLITE_FLOAT...
    // Counted only for shapefiles, where it sets the field width. For numbers, SQLite reports the
    // length of their text form.
    int bytes = 0;              // texto más largo, en UTF-8
    // Set when a Fecha text does not parse, or when it is longer than a bare day yet parses
    // without a time.
    bool fechaInvalida = false;
    bool conHora = false;
};

// Describes one output field. It starts as a string, and decidirTipo may replace tipo and set
// ancho and bytes.
struct Campo {
    // The same number as the field's index in campos, because user columns come first in the
    // reading.
    int columna = 0;            // posición en la lectura
    QString nombre;             // nombre en la capa
    ClaseColumna clase = ClaseColumna::Texto;
    OGRFieldType tipo = OFTString;
    OGRFieldSubType subtipo = OFSTNone;
    // Stays 0 except for shapefile strings. The other formats leave the width to the driver.
    int ancho = 0;
    // Kept only so the error about a too-wide column can report the size.
    int bytes = 0;
};

// Integers and reals are read as doubles, and text goes through leerNumeroDecimal. NULL, blob,
// unparseable, zero, infinite and NaN values give nullopt, so the record counts as having no
// coordinates.
std::optional<double> coordenada(const LecturaTabla &fila, int i)
{
    std::optional<double> v;
    switch (sqlite3_column_type(fila.sentencia(), i)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: v = fila.doble(i); break;
    case SQLITE_TEXT: v = leerNumeroDecimal(fila.texto(i)); break;
    default: break;
    }
    if (!v || *v == 0.0 || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

// The match ignores case and surrounding spaces. The search runs over all columns, so X and Y are
// found even when seExportaColumna excludes them. The eje argument only labels the error.
int posicionColumna(const QList<ColumnaExportada> &columnas, const QString &nombre, const QString &eje)
{
    for (int i = 0; i < columnas.size(); ++i)
        if (columnas.at(i).nombre.compare(nombre.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    throw ErrorQuelon(QStringLiteral("El proyecto no tiene la columna de coordenada %1 \"%2\"").arg(eje, nombre));
}

// NULLs are recorded in the class bits but add no length and no date check. Every other value
// widens o.bytes and, for a date text, updates the date flags.
void observar(const LecturaTabla &fila, const Campo &c, Observado &o, bool contarBytes)
{
    sqlite3_stmt *st = fila.sentencia();
    const int clase = sqlite3_column_type(st, c.columna);
    o.clases |= 1 << clase;
    if (clase == SQLITE_NULL)
        return;
    if (contarBytes)
        o.bytes = std::max(o.bytes, sqlite3_column_bytes(st, c.columna));
    if (c.clase == ClaseColumna::Fecha && clase == SQLITE_TEXT) {
        const QString t = fila.texto(c.columna);
        const FechaHoraTexto f = leerFechaHora(t);
        o.fechaInvalida = o.fechaInvalida || !f.valida() || (t.size() > 10 && !f.conHora);
        o.conHora = o.conHora || f.conHora;
    }
}

// El tipo del campo: el de la columna si todos sus valores lo son; si no, texto.
void decidirTipo(Campo &c, const Observado &o, FormatoCapaGis formato)
{
    // The NULL bit is dropped, so solo(x) means every non-null value falls within x. An all-NULL
    // column gives 0 and keeps its column's type. An Entero column that also holds one text value
    // stays OFTString.
    const int valores = o.clases & ~(1 << SQLITE_NULL);
    const auto solo = [valores](int admitidas) { return (valores & ~admitidas) == 0; };
    const int enteros = 1 << SQLITE_INTEGER, reales = 1 << SQLITE_FLOAT, textos = 1 << SQLITE_TEXT;
    switch (c.clase) {
    case ClaseColumna::Entero:
        if (solo(enteros))
            c.tipo = OFTInteger64;
        break;
    case ClaseColumna::Logico:
        if (solo(enteros)) {
            c.tipo = OFTInteger;
            c.subtipo = OFSTBoolean;
        }
        break;
    case ClaseColumna::Doble:
        if (solo(enteros | reales))
            c.tipo = OFTReal;
        break;
    // A date becomes a typed field only if every value is text that parses. In a shapefile, any
    // time of day forces the whole field to text.
    case ClaseColumna::Fecha:
        // dBase solo guarda días: una fecha con hora va como texto.
        if (solo(textos) && !o.fechaInvalida && !(o.conHora && formato == FormatoCapaGis::Shapefile))
            c.tipo = o.conHora ? OFTDateTime : OFTDate;
        break;
    default: break;
    }
    c.bytes = o.bytes;
    // The width is at least 1, so a column that is all NULL or empty text still gets a valid
    // string field.
    if (c.tipo == OFTString && formato == FormatoCapaGis::Shapefile)
        c.ancho = std::max(1, o.bytes);
}

// Appends _1, _2 and so on until the name differs, ignoring case, from every column. For example,
// with columns fid and fid_1 the result is fid_2.
QString nombreLibre(const QString &base, const QStringList &ocupados)
{
    QString nombre = base;
    for (int n = 1; ocupados.contains(nombre, Qt::CaseInsensitive); ++n)
        nombre = base + QLatin1Char('_') + QString::number(n);
    return nombre;
}

// The constructor opens or creates the dataset, the layer and the fields, then starts a
// transaction. escribir is called once per point. terminar must run for the data to be kept,
// because the destructor rolls back anything uncommitted.
class EscritorCapa {
public:
    EscritorCapa(const QString &ruta, FormatoCapaGis formato, bool etrs89, const QList<Campo> &campos,
                 const QStringList &columnas, const QString &capa, bool sustituir = false)
        : campos_(campos), porPartes_(formato != FormatoCapaGis::PostGis)
    {
        // Drivers are registered once per process, however many exports run.
        static std::once_flag registro;
        std::call_once(registro, [] { GDALAllRegister(); });
        const char *controlador = formato == FormatoCapaGis::GeoPackage ? "GPKG"
                                  : formato == FormatoCapaGis::GeoJson  ? "GeoJSON"
                                  : formato == FormatoCapaGis::PostGis  ? "PostgreSQL"
                                                                        : "ESRI Shapefile";
        GDALDriverH driver = GDALGetDriverByName(controlador);
        if (!driver)
            throw ErrorQuelon(QStringLiteral("Esta instalación de GDAL no tiene el formato %1").arg(QLatin1String(controlador)));
        Sistema sistema(OSRNewSpatialReference(nullptr));
        if (OSRImportFromEPSG(sistema.get(), epsgCapaGis(etrs89)) != OGRERR_NONE)
            mensajes_.lanzar(QStringLiteral("No se encuentra el sistema de referencia %1").arg(nombreSistemaCapaGis(etrs89)));
        // Traditional GIS order makes the first coordinate x (easting) whatever axis order the
        // EPSG definition declares.
        OSRSetAxisMappingStrategy(sistema.get(), OAMS_TRADITIONAL_GIS_ORDER);

        const QByteArray rutaUtf8 = ruta.toUtf8();
        // For PostGIS, ruta is the connection string. The transaction starts before the layer is
        // created. If it cannot start, the code tries again after the fields exist.
        if (formato == FormatoCapaGis::PostGis) {
            // Una base existente: se abre para escribir y la tabla entera va
            // en una transacción, así un fallo no deja media tabla.
            const char *const controladores[] = {controlador, nullptr};
            dataset_.reset(GDALOpenEx(rutaUtf8.constData(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, controladores, nullptr, nullptr));
            if (!dataset_)
                mensajes_.lanzar(QStringLiteral("No se puede conectar con la base PostGIS"));
            transaccion_ = GDALDatasetStartTransaction(dataset_.get(), FALSE) == OGRERR_NONE;
        } else {
            // File formats are always created fresh at the given path, which the caller makes a
            // temporary file.
            dataset_.reset(GDALCreate(driver, rutaUtf8.constData(), 0, 0, 0, GDT_Unknown, nullptr));
        }
        if (!dataset_)
            mensajes_.lanzar(QStringLiteral("No se puede crear la capa %1").arg(ruta));

        // Los nombres del identificador y de la geometría no pueden coincidir con una columna.
        QList<QByteArray> opciones;
        if (formato == FormatoCapaGis::GeoPackage)
            opciones = {"FID=" + nombreLibre(QStringLiteral("fid"), columnas).toUtf8(),
                        "GEOMETRY_NAME=" + nombreLibre(QStringLiteral("geom"), columnas).toUtf8()};
        else if (formato == FormatoCapaGis::Shapefile)
            opciones = {"ENCODING=UTF-8"};
        else if (formato == FormatoCapaGis::PostGis)
            opciones = {"FID=" + nombreLibre(QStringLiteral("fid"), columnas).toUtf8(),
                        "GEOMETRY_NAME=" + nombreLibre(QStringLiteral("geom"), columnas).toUtf8(),
                        sustituir ? QByteArray("OVERWRITE=YES") : QByteArray("OVERWRITE=NO")};
        // GDAL expects a null-terminated array of char pointers. They point into opciones, which
        // must outlive the CreateLayer call.
        std::vector<char *> punteros;
        for (QByteArray &o : opciones)
            punteros.push_back(o.data());
        punteros.push_back(nullptr);
        const QByteArray nombreCapa = capa.toUtf8();
        // A refused table is detected before CreateLayer, so nothing at all is written.
        if (formato == FormatoCapaGis::PostGis && !sustituir && GDALDatasetGetLayerByName(dataset_.get(), nombreCapa.constData()))
            throw ErrorQuelon(QStringLiteral("La base PostGIS ya tiene una tabla %1: no se ha escrito nada.").arg(capa));
        capa_ = GDALDatasetCreateLayer(dataset_.get(), nombreCapa.constData(), sistema.get(), wkbPoint, punteros.data());
        if (!capa_)
            mensajes_.lanzar(QStringLiteral("No se puede crear la capa %1").arg(capa));
        // Fields are created in campos_ order, so field i in ponerValor is campos_[i].
        for (const Campo &c : campos_)
            crearCampo(c);
        // If the driver supports no transactions, transaccion_ stays false and features are
        // written directly.
        if (!transaccion_)
            transaccion_ = GDALDatasetStartTransaction(dataset_.get(), FALSE) == OGRERR_NONE;
    }

    // Lo que no se confirmó se deshace: una base no se queda con media tabla.
    ~EscritorCapa()
    {
        // This only acts when terminar did not run or threw before committing.
        if (transaccion_ && dataset_)
            GDALDatasetRollbackTransaction(dataset_.get());
    }
    EscritorCapa(const EscritorCapa &) = delete;
    EscritorCapa &operator=(const EscritorCapa &) = delete;

    // Builds one feature per record with the user fields plus a 2D point. SetGeometryDirectly
    // hands the point to the feature, which the Entidad deleter frees. The error message counts
    // records from 1.
    void escribir(const LecturaTabla &fila, double x, double y)
    {
        Entidad entidad(OGR_F_Create(OGR_L_GetLayerDefn(capa_)));
        for (int i = 0; i < campos_.size(); ++i)
            ponerValor(entidad.get(), i, campos_.at(i), fila);
        OGRGeometryH punto = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(punto, 0, x, y);
        OGR_F_SetGeometryDirectly(entidad.get(), punto);
        if (OGR_L_CreateFeature(capa_, entidad.get()) != OGRERR_NONE)
            mensajes_.lanzar(QStringLiteral("No se puede escribir el registro %1 en la capa").arg(escritos_ + 1));
        // Only file formats commit and reopen a transaction. PostGIS commits once, in terminar.
        if (++escritos_ % registrosPorTransaccion == 0 && transaccion_ && porPartes_) {
            confirmar();
            transaccion_ = GDALDatasetStartTransaction(dataset_.get(), FALSE) == OGRERR_NONE;
        }
    }

    // transaccion_ is cleared before closing so the destructor will not roll back. Failures raised
    // while GDALClose flushes still reach mensajes_ and are thrown here.
    void terminar()
    {
        if (transaccion_)
            confirmar();
        transaccion_ = false;
        dataset_.reset();   // GDALClose vuelca lo pendiente y avisa de sus fallos
        if (mensajes_.huboFallo())
            mensajes_.lanzar(QStringLiteral("No se pudo terminar de escribir la capa"));
    }

private:
    // FALSE asks the driver not to alter the definition. The definition is destroyed on both
    // outcomes before any throw.
    void crearCampo(const Campo &c)
    {
        const QByteArray nombre = c.nombre.toUtf8();
        OGRFieldDefnH definicion = OGR_Fld_Create(nombre.constData(), c.tipo);
        OGR_Fld_SetSubType(definicion, c.subtipo);
        OGR_Fld_SetWidth(definicion, c.ancho);
        const OGRErr r = OGR_L_CreateField(capa_, definicion, FALSE);
        OGR_Fld_Destroy(definicion);
        if (r != OGRERR_NONE)
            mensajes_.lanzar(QStringLiteral("No se puede crear el campo %1 de la capa").arg(c.nombre));
    }

    // NULL becomes a null field for every type. OFTInteger only occurs as a boolean, so any
    // non-zero value is written as 1.
    static void ponerValor(OGRFeatureH entidad, int i, const Campo &c, const LecturaTabla &fila)
    {
        sqlite3_stmt *st = fila.sentencia();
        if (sqlite3_column_type(st, c.columna) == SQLITE_NULL) {
            OGR_F_SetFieldNull(entidad, i);
            return;
        }
        switch (c.tipo) {
        case OFTInteger64: OGR_F_SetFieldInteger64(entidad, i, fila.entero(c.columna)); break;
        case OFTInteger: OGR_F_SetFieldInteger(entidad, i, fila.entero(c.columna) != 0); break;
        case OFTReal: OGR_F_SetFieldDouble(entidad, i, fila.doble(c.columna)); break;
        // The text is parsed again. A date without a time gets midnight, and the last argument
        // marks the time zone as unknown.
        case OFTDate:
        case OFTDateTime: {
            const FechaHoraTexto f = leerFechaHora(fila.texto(c.columna));
            const QTime hora = f.conHora ? f.hora : QTime(0, 0);
            OGR_F_SetFieldDateTimeEx(entidad, i, f.fecha.year(), f.fecha.month(), f.fecha.day(), hora.hour(),
                                     hora.minute(), float(hora.second()), 0);
            break;
        }
        // A string field also receives numbers from a column whose classes were mixed, taken as
        // their text.
        default:
            // Por UTF-16: un valor con bytes que no son UTF-8 sale como texto válido.
            OGR_F_SetFieldString(entidad, i, fila.texto(c.columna).toUtf8().constData());
        }
    }

    void confirmar()
    {
        if (GDALDatasetCommitTransaction(dataset_.get()) != OGRERR_NONE)
            mensajes_.lanzar(QStringLiteral("No se pudo escribir la capa"));
    }

    // Declared first, so it is destroyed after dataset_. GDAL messages raised while closing or
    // rolling back still have a handler.
    MensajesGdal mensajes_;
    QList<Campo> campos_;
    // True for every format except PostGIS, which the constructor sets from the format.
    bool porPartes_;   // confirmar cada tanto; en una base, todo de una vez
    Dataset dataset_;
    OGRLayerH capa_ = nullptr;
    bool transaccion_ = false;
    qint64 escritos_ = 0;
};

// Lo escrito se vuelve a leer entero antes de sustituir nada: algún
// controlador de GDAL (el de GeoJSON) no avisa de un disco lleno y dejaría
// un fichero cortado.
void comprobarCapaEscrita(const QString &ruta, qint64 esperados)
{
    // The temporary file is reopened read-only, and features with a geometry on its first layer
    // are counted. The result is compared with the first pass's resultado.puntos.
    MensajesGdal mensajes;
    const QByteArray rutaUtf8 = ruta.toUtf8();
    const Dataset dataset(GDALOpenEx(rutaUtf8.constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    OGRLayerH capa = dataset ? GDALDatasetGetLayer(dataset.get(), 0) : nullptr;
    qint64 leidos = 0;
    if (capa)
        while (const Entidad entidad{OGR_L_GetNextFeature(capa)})
            leidos += OGR_F_GetGeometryRef(entidad.get()) != nullptr;
    if (!capa || leidos != esperados || mensajes.huboFallo())
        mensajes.lanzar(QStringLiteral("La capa no se ha podido escribir entera (el disco puede estar lleno): "
                                       "no se ha sustituido ningún fichero"));
}

// La contraseña nunca va en la conexión (quedaría en la línea de órdenes,
// en el historial y en los mensajes): libpq la toma de PGPASSWORD o de ~/.pgpass.
void comprobarConexionPostGis(const QString &conexion, const QString &tabla)
{
    // Matches "password" followed by "=", ignoring case and allowing spaces before the sign. The
    // word must come at the start, after whitespace, or after a colon as in "PG:".
    static const QRegularExpression password(QStringLiteral("(^|[\\s:])password\\s*="), QRegularExpression::CaseInsensitiveOption);
    if (password.match(conexion).hasMatch())
        throw ErrorQuelon(QStringLiteral("La contraseña de PostgreSQL no va en la conexión: póngala en la variable de "
                                         "entorno PGPASSWORD o en el fichero ~/.pgpass."));
    if (tabla.trimmed().isEmpty())
        throw ErrorQuelon(QStringLiteral("Falta el nombre de la tabla de PostGIS que se va a crear"));
}

} // namespace

// The checks run first. A first pass then picks each field's type, the limits are checked, and a
// second pass writes. The result carries the counts from the first pass.
ResultadoCapaGis escribirCapaGis(MotorBD &motor, const QString &archivoPedido, const OpcionesCapaGis &opciones)
{
    const std::optional<FormatoCapaGis> formato = formatoCapaGis(archivoPedido);
    if (!formato)
        throw ErrorQuelon(QStringLiteral("El formato de la capa sale de la extensión del fichero: .gpkg, .geojson o .shp"));
    const bool enBase = *formato == FormatoCapaGis::PostGis;
    // File paths are made absolute. A PostGIS connection string is only trimmed.
    const QString archivo = enBase ? archivoPedido.trimmed() : QFileInfo(archivoPedido.trimmed()).absoluteFilePath();
    if (enBase)
        comprobarConexionPostGis(archivo, opciones.capa);
    else
        comprobarDestinoExportacion(motor, archivo);
    comprobarTablaExportable(motor, opciones.tabla);
    EsperaVisible espera(textoEspera);

    // Lectura: las columnas del usuario y, detrás, X e Y.
    const QList<ColumnaExportada> todas = columnasDeTabla(motor, opciones.tabla);
    QList<ColumnaExportada> lectura;
    QStringList avisos;
    for (const ColumnaExportada &c : todas) {
        if (!seExportaColumna(c.nombre))
            continue;
        if (c.clase == ClaseColumna::Binario)
            avisos << QStringLiteral("La columna %1 es binaria y una capa GIS no la lleva: no se exporta.").arg(c.nombre);
        else
            lectura << c;
    }
    // X and Y are appended after the user columns. With 5 exported columns, ix is 5 and iy is 6.
    // They may also appear among the user fields.
    const int ix = int(lectura.size()), iy = ix + 1;
    lectura << todas.at(posicionColumna(todas, opciones.columnaX, QStringLiteral("X")))
            << todas.at(posicionColumna(todas, opciones.columnaY, QStringLiteral("Y")));

    QList<Campo> campos;
    QStringList columnas;
    for (int i = 0; i < ix; ++i) {
        campos << Campo{i, lectura.at(i).nombre, lectura.at(i).clase};
        columnas << lectura.at(i).nombre;
    }
    // The dBase rules limit the field count and rename the fields. columnas keeps the original
    // names for messages and for nombreLibre.
    if (*formato == FormatoCapaGis::Shapefile) {
        comprobarNumeroCamposDbase(campos.size(), QStringLiteral("la tabla de un shapefile"));
        const QStringList nombres = nombresCamposDbase(columnas);
        for (int i = 0; i < campos.size(); ++i)
            campos[i].nombre = nombres.at(i);
        if (const QString cambios = avisoNombresCambiados(columnas, nombres, QStringLiteral("el shapefile")); !cambios.isEmpty())
            avisos << cambios;
    }

    ResultadoCapaGis resultado;
    {
        // The inner scope releases the first reader before writing starts.
        QList<Observado> observados(campos.size());
        LecturaTabla fila(motor, opciones.tabla, lectura);
        while (fila.siguiente()) {
            // Both passes use coordenada, so the same records are skipped and counted.
            if (!coordenada(fila, ix) || !coordenada(fila, iy)) {
                ++resultado.sinCoordenadas;
                continue;
            }
            ++resultado.puntos;
            for (int i = 0; i < campos.size(); ++i)
                observar(fila, campos.at(i), observados[i], *formato == FormatoCapaGis::Shapefile);
        }
        for (int i = 0; i < campos.size(); ++i)
            decidirTipo(campos[i], observados.at(i), *formato);
    }
    if (resultado.puntos == 0)
        throw ErrorQuelon(QStringLiteral("Ningún registro tiene coordenadas en las columnas %1 y %2: no se ha escrito la capa")
                              .arg(lectura.at(ix).nombre, lectura.at(iy).nombre));
    // Only shapefile strings have a non-zero ancho. columnas.at(c.columna) gives the original
    // column name for the message.
    for (const Campo &c : std::as_const(campos))
        if (c.ancho > anchoMaximoShape)
            throw ErrorQuelon(QStringLiteral("La columna %1 tiene textos de %2 bytes y un campo de shapefile admite %3 "
                                             "sin recortarlos: exporte a .gpkg o .geojson.")
                                  .arg(columnas.at(c.columna))
                                  .arg(c.bytes)
                                  .arg(anchoMaximoShape));

    // The table is read again. A record lacking either coordinate is skipped just as in the first
    // pass.
    const auto escribirPuntos = [&](EscritorCapa &capa) {
        LecturaTabla fila(motor, opciones.tabla, lectura);
        qint64 escritos = 0;
        while (fila.siguiente()) {
            const std::optional<double> x = coordenada(fila, ix), y = coordenada(fila, iy);
            if (!x || !y)
                continue;
            capa.escribir(fila, *x, *y);
            if (++escritos % registrosPorAviso == 0)
                interfaz().mostrarProcesando(true, QStringLiteral("%1 (%2)").arg(textoEspera).arg(escritos));
        }
        capa.terminar();
    };
    if (enBase) {
        // PostGIS writes straight into the base inside the writer's transaction, with the table
        // name taken from the options.
        EscritorCapa capa(archivo, *formato, opciones.etrs89, campos, columnas, opciones.capa, opciones.sustituirCapa);
        escribirPuntos(capa);
    } else {
        // Se escribe aparte y solo sustituye al destino si todo va bien.
        FicheroDestino destino(archivo);
        {
            // The layer takes the file's base name, so pozos.gpkg gets a layer called pozos. The
            // inner scope closes the dataset before it is checked and moved.
            EscritorCapa capa(destino.temporal(), *formato, opciones.etrs89, campos, columnas,
                              QFileInfo(archivo).completeBaseName());
            escribirPuntos(capa);
        }
        comprobarCapaEscrita(destino.temporal(), resultado.puntos);
        // Los índices espaciales de un shapefile anterior ya no valdrían.
        if (*formato == FormatoCapaGis::Shapefile)
            destino.colocar({QStringLiteral("cpg"), QStringLiteral("qix"), QStringLiteral("sbn"), QStringLiteral("sbx")});
        else
            destino.colocar();
    }
    // The wait window closes before the warnings and the summary are shown.
    espera.cerrar();
    for (const QString &a : std::as_const(avisos))
        interfaz().mostrarMensaje(a);
    interfaz().mostrarMensaje(textoExportacionFinalizada() +
                              QStringLiteral("\n\nPuntos escritos: %1\nRegistros sin coordenadas: %2\nSistema de referencia: %3")
                                  .arg(resultado.puntos)
                                  .arg(resultado.sinCoordenadas)
                                  .arg(nombreSistemaCapaGis(opciones.etrs89)));
    return resultado;
}

} // namespace quelon

// Entrada del módulo: la busca por su nombre exportarCapaGis (capaGis.cpp).
extern "C" Q_DECL_EXPORT quelon::ResultadoCapaGis quelon_escribirCapaGis(quelon::MotorBD &motor, const QString &archivo,
                                                                          const quelon::OpcionesCapaGis &opciones)
{
    // C linkage keeps the symbol name unmangled, so it can be looked up by name once the module is
    // loaded.
    return quelon::escribirCapaGis(motor, archivo, opciones);
}
