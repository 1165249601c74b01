/*
 * A short-lived native SQLite connection, closed in the destructor. A read-only open in a folder
 * without write permission becomes an immutable URI open. valor and ejecutar run a single
 * statement each, and error messages come from the handle when there is one, or else from the open
 * result code.
 */
#include "store/conexionSqlite.h"

#include "base/errorQuelon.h"
#include "store/motorBD.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <sqlite3.h>

namespace quelon {

ConexionSqlite::ConexionSqlite(const QString &ruta, int modo, int esperaMs)
{
    QByteArray nombre = QFile::encodeName(ruta);
    // Only read-only opens are switched, because SQLite cannot create its shared-memory file for
    // the journal in that folder.
    if ((modo & SQLITE_OPEN_READONLY) && soloComoInmutable(ruta)) {
        nombre = uriInmutable(ruta).toUtf8();
        modo |= SQLITE_OPEN_URI;
    }
    rc_ = sqlite3_open_v2(nombre.constData(), &db_, modo, nullptr);
    // The wait applies only to an opened handle; with 0, a locked database fails at once.
    if (rc_ == SQLITE_OK)
        sqlite3_busy_timeout(db_, esperaMs);
}

ConexionSqlite::~ConexionSqlite()
{
    sqlite3_close(db_);
}

bool ConexionSqlite::abierta() const
{
    return rc_ == SQLITE_OK;
}

int ConexionSqlite::codigo() const
{
    // The mask keeps the primary result code and drops extended codes.
    return (db_ ? sqlite3_errcode(db_) : rc_) & 0xff;
}

QString ConexionSqlite::error() const
{
    return db_ ? textoErrorSqlite(db_) : textoErrorSqlite(rc_, QString::fromUtf8(sqlite3_errstr(rc_)));
}

std::optional<QString> ConexionSqlite::valor(const char *sentencia, const QString &parametro)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db_, sentencia, -1, &st, nullptr) != SQLITE_OK)
        return std::nullopt;
    const QByteArray p = parametro.toUtf8();
    std::optional<QString> r;
    // A statement without parameters runs without binding. Empty optional: prepare, bind or step
    // failed. Empty string: no rows. A NULL first column also gives an empty string.
    if (sqlite3_bind_parameter_count(st) == 0 ||
        sqlite3_bind_text(st, 1, p.constData(), int(p.size()), SQLITE_TRANSIENT) == SQLITE_OK) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            r = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        else if (rc == SQLITE_DONE)
            r = QString();
    }
    sqlite3_finalize(st);
    return r;
}

void ConexionSqlite::ejecutar(const QString &sentencia)
{
    if (sqlite3_exec(db_, sentencia.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw ErrorQuelon(QStringLiteral("Error en el proceso\r\n\r\n") + sentencia + QStringLiteral("\r\n\r\n") + error());
}

bool soloComoInmutable(const QString &ruta)
{
    const QFileInfo fichero(ruta);
    // A "-wal" file next to the database means a journal may still hold changes, which an
    // immutable read would not see.
    return !QFileInfo(fichero.absolutePath()).isWritable() && !QFileInfo::exists(ruta + QStringLiteral("-wal"));
}

QString uriInmutable(const QString &ruta)
{
    return QUrl::fromLocalFile(QFileInfo(ruta).absoluteFilePath()).toString(QUrl::FullyEncoded) +
           QStringLiteral("?immutable=1");
}

} // namespace quelon
