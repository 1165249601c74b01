/*
 * Locates the ini, database and log files and builds default service addresses from one server.
 * rutaIni uses the path set by fijarRutaIni or else junto, and ini() opens a new FicheroIni on it
 * each call. crearIniPorDefecto writes a complete file; actualizarDirecciones rewrites only the
 * service addresses, once, guarded by the "Actualizado" marker.
 */
#include "base/configQuelon.h"


#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quelon::config {

namespace {

// Empty means no override; fijarRutaIni stores it as an absolute path.
QString rutaFijada;

// Instalado, bin/ tiene al lado la carpeta privada de la biblioteca. Ahí la
// carpeta del programa es del sistema aunque root pueda escribir en ella.
bool programaInstalado(const QDir &dirPrograma)
{
    return QFileInfo(dirPrograma.filePath(QStringLiteral("../" QUELON_BIBLIOTECA_PRIVADA))).isDir();
}

// Junto a los ejecutables si el fichero ya está o se puede escribir allí (y
// el programa no está instalado); si no, en la carpeta indicada del usuario.
QString junto(const QString &nombre, const QString &alternativa)
{
    const QDir dirPrograma(QCoreApplication::applicationDirPath());
    const QString local = dirPrograma.filePath(nombre);
    // An existing local file is used even if the folder is read-only; an installed program always
    // goes to the alternative folder.
    if (!programaInstalado(dirPrograma)
        && (QFileInfo::exists(local) || QFileInfo(dirPrograma.absolutePath()).isWritable()))
        return local;
    // The alternative folder is created before its path is returned.
    QDir().mkpath(alternativa);
    return QDir(alternativa).filePath(nombre);
}

QString carpetaConfiguracion()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/quelon");
}

} // namespace

const QList<DireccionServicio> &direccionesServicio()
{
    static const QList<DireccionServicio> d{
        {claveVia, "/quelon2/services/CodificadorVia"},
        {claveQlon, "/quelon2/services/QlonApp"},
        {claveMunic, "/quelon2/services/CodificadorMunicipio"},
        {claveNumero, "/quelon2/services/CodificadorNumero"},
        {claveUnest, "/quelon2/services/AsignarUnidadesTerritoriales"},
        {claveVarian, "/quelon2/services/Variantero"},
    };
    return d;
}

QString servidorPorDefecto()
{
    const QString entorno = qEnvironmentVariable("QUELON_SERVIDOR");
    // A non-empty QUELON_SERVIDOR replaces the whole default server, port included.
    if (!entorno.isEmpty())
        return entorno;
    return QStringLiteral("http://127.0.0.1:%1").arg(puertoPorDefecto);
}

QString direccionPorDefecto(const QString &clave)
{
    for (const auto &d : direccionesServicio())
        if (clave == QLatin1String(d.clave))
            return servidorPorDefecto() + QLatin1String(d.ruta);
    return {};
}

QString rutaIni()
{
    if (!rutaFijada.isEmpty())
        return rutaFijada;
    return junto(QStringLiteral("quelon.ini"), carpetaConfiguracion());
}

void fijarRutaIni(const QString &ruta)
{
    // Stored absolute so a later change of working folder does not move it; an empty path removes
    // the override.
    rutaFijada = ruta.isEmpty() ? QString() : QFileInfo(ruta).absoluteFilePath();
}

FicheroIni ini()
{
    return FicheroIni(rutaIni());
}

QString rutaBaseDatosPorDefecto()
{
    return junto(QLatin1String(nombreBaseDatosPorDefecto),
                 QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quelon"));
}

QString rutaLogPorDefecto()
{
    QString estado = qEnvironmentVariable("XDG_STATE_HOME");
    // Without XDG_STATE_HOME the usual default under the home folder is used.
    if (estado.isEmpty())
        estado = QDir::homePath() + QStringLiteral("/.local/state");
    return estado + QStringLiteral("/quelon/quelon.log");
}

bool crearIniPorDefecto()
{
    FicheroIni f = ini();
    QDir().mkpath(QFileInfo(f.ruta()).absolutePath());
    bool ok = true;
    // ok && stops at the first failed write: later keys are not written and false is returned.
    for (const auto &d : direccionesServicio())
        ok = ok && f.escribir(QLatin1String(seccionWsdl), QLatin1String(d.clave), direccionPorDefecto(QLatin1String(d.clave)));
    ok = ok && f.escribir(QStringLiteral("Actualizado"), QStringLiteral("Actualizado"), QStringLiteral("S"));
    ok = ok && f.escribir(QStringLiteral("procesoporlotes"), QStringLiteral("lote"), QStringLiteral("20"));
    // Peticiones en vuelo de cada ejecución; el motor de los procesos admite de 1 a 8.
    ok = ok && f.escribir(QStringLiteral("servicios"), QStringLiteral("peticiones"), QStringLiteral("2"));
    ok = ok && f.escribir(QStringLiteral("log"), QStringLiteral("hacer"), QStringLiteral("N"));
    ok = ok && f.escribir(QStringLiteral("log"), QStringLiteral("fichero"), rutaLogPorDefecto());
    return ok;
}

void actualizarDirecciones()
{
    FicheroIni f = ini();
    // With the marker already "S" nothing is touched; otherwise every service address is
    // overwritten with its default, and write failures are ignored.
    if (f.leer(QStringLiteral("Actualizado"), QStringLiteral("Actualizado")) == QLatin1String("S"))
        return;
    for (const auto &d : direccionesServicio())
        f.escribir(QLatin1String(seccionWsdl), QLatin1String(d.clave), direccionPorDefecto(QLatin1String(d.clave)));
    f.escribir(QStringLiteral("Actualizado"), QStringLiteral("Actualizado"), QStringLiteral("S"));
}

bool sistemaETRS89()
{
    // Any value but ED50, in any case, counts as ETRS89, and so does a missing key.
    return ini().leer(QLatin1String(seccionWsdl), QLatin1String(claveSistema), QStringLiteral("etrs89")).toUpper() !=
           QLatin1String("ED50");
}

} // namespace quelon::config
