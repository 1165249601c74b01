#include "store/ficheroProyecto.h"

#include "base/errorQuelon.h"
#include "store/motorBD.h"
#include "store/utilQuelon.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <optional>
#include <sqlite3.h>

namespace quelon {

namespace {

// Conexión nativa de corta vida, cerrada al salir del ámbito.
class Conexion {
public:
    Conexion(const QString &ruta, int modo)
    {
        rc_ = sqlite3_open_v2(QFile::encodeName(ruta).constData(), &db_, modo, nullptr);
        if (rc_ == SQLITE_OK)
            sqlite3_busy_timeout(db_, 0);
    }
    ~Conexion() { sqlite3_close(db_); }
    bool abierta() const { return rc_ == SQLITE_OK; }
    int codigo() const { return (db_ ? sqlite3_errcode(db_) : rc_) & 0xff; }
    QString error() const
    {
        return db_ ? textoErrorSqlite(db_) : textoErrorSqlite(rc_, QString::fromUtf8(sqlite3_errstr(rc_)));
    }

    // Primera columna de la primera fila como texto; nulo si falla.
    std::optional<QString> valor(const char *sentencia, const QString &parametro = {})
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db_, sentencia, -1, &st, nullptr) != SQLITE_OK)
            return std::nullopt;
        const QByteArray p = parametro.toUtf8();
        if (sqlite3_bind_parameter_count(st) > 0)
            sqlite3_bind_text(st, 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        std::optional<QString> r;
        if (rc == SQLITE_ROW)
            r = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        else if (rc == SQLITE_DONE)
            r = QString();
        sqlite3_finalize(st);
        return r;
    }

private:
    sqlite3 *db_ = nullptr;
    int rc_ = SQLITE_ERROR;
};

} // namespace

QString comprobarProyecto(const QString &ruta)
{
    if (!QFileInfo(ruta).isFile())
        return QStringLiteral("No existe el fichero %1").arg(ruta);
    Conexion c(ruta, SQLITE_OPEN_READONLY);
    if (!c.abierta())
        return QStringLiteral("No se puede abrir el fichero %1: %2").arg(ruta, c.error());
    const auto tabla = c.valor("SELECT name FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE",
                               QStringLiteral("temporal1"));
    // Solo un fichero ajeno o roto "no es un proyecto"; un disco lleno o un
    // fichero bloqueado no dicen nada del fichero.
    if (!tabla && (c.codigo() == SQLITE_NOTADB || c.codigo() == SQLITE_CORRUPT))
        return QStringLiteral("El fichero %1 no es un proyecto de Quelon o está dañado: %2").arg(ruta, c.error());
    if (!tabla)
        return QStringLiteral("No se puede abrir el fichero %1: %2").arg(ruta, c.error());
    if (tabla->isEmpty())
        return QStringLiteral("El fichero %1 no es un proyecto de Quelon: no tiene la tabla temporal1").arg(ruta);
    return {};
}

void copiarProyecto(MotorBD &motor, const QString &destino)
{
    comprobarCarpetaDestino(destino, QStringLiteral("No se ha podido copiar el proyecto en"));
    const QString temporal = destino + QStringLiteral(".copiando");
    MotorBD::borrarBaseDatos(temporal);
    try {
        motor.compactarEn(temporal);
    } catch (const ErrorQuelon &e) {
        MotorBD::borrarBaseDatos(temporal);
        throw ErrorQuelon(QStringLiteral("No se ha podido copiar el proyecto en %1: %2").arg(destino, e.mensaje()));
    }
    std::error_code error;
    QFile::remove(destino + QStringLiteral("-wal"));
    QFile::remove(destino + QStringLiteral("-shm"));
    std::filesystem::rename(QFile::encodeName(temporal).constData(), QFile::encodeName(destino).constData(), error);
    if (error) {
        MotorBD::borrarBaseDatos(temporal);
        throw ErrorQuelon(QStringLiteral("No se ha podido copiar el proyecto en %1: %2")
                              .arg(destino, QString::fromLocal8Bit(error.message().c_str())));
    }
}

QString compactarProyecto(const QString &ruta)
{
    if (!QFileInfo(ruta).isFile())
        return QStringLiteral("No existe el fichero %1").arg(ruta);
    const QString temporal = ruta + QStringLiteral(".compactando");
    MotorBD::borrarBaseDatos(temporal);
    {
        Conexion c(ruta, SQLITE_OPEN_READWRITE);
        if (!c.abierta())
            return c.error();
        // Salir del diario WAL exige que nadie más tenga el fichero abierto;
        // con el bloqueo exclusivo retenido nadie puede abrirlo mientras tanto.
        const auto modo = c.valor("PRAGMA journal_mode=DELETE");
        if (!modo || modo->compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0 ||
            !c.valor("PRAGMA locking_mode=EXCLUSIVE") || !c.valor("BEGIN EXCLUSIVE") || !c.valor("COMMIT"))
            return QStringLiteral("El proyecto está abierto en otro programa; ciérrelo para compactarlo");
        if (!c.valor("VACUUM INTO ?", temporal)) {
            const QString motivo = c.error();
            MotorBD::borrarBaseDatos(temporal);
            return motivo;
        }
    }
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(temporal).constData(), QFile::encodeName(ruta).constData(), error);
    if (error) {
        MotorBD::borrarBaseDatos(temporal);
        return QString::fromLocal8Bit(error.message().c_str());
    }
    return {};
}

} // namespace quelon
