/*
 * Handles project files, which are SQLite databases. comprobarProyecto returns the reason a path
 * cannot be opened as a project. copiarProyecto writes a compacted copy of the open database to a
 * side file and renames it onto the target. compactarProyecto vacuums a closed project into a side
 * file and renames it over the original. The check and the compaction return their reason as text;
 * the copy throws ErrorQuelon.
 */
#include "store/ficheroProyecto.h"

#include "base/errorQuelon.h"
#include "store/bloqueoProyecto.h"
#include "store/conexionSqlite.h"
#include "store/motorBD.h"
#include "store/utilQuelon.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <sqlite3.h>

namespace quelon {

QString comprobarProyecto(const QString &ruta)
{
    // This is checked first so that a missing path gets its own message, not whatever the
    // read-only open would report.
    if (!QFileInfo(ruta).isFile())
        return QStringLiteral("No existe el fichero %1").arg(ruta);
    ConexionSqlite c(ruta, SQLITE_OPEN_READONLY);
    if (!c.abierta())
        return QStringLiteral("No se puede abrir el fichero %1: %2").arg(ruta, c.error());
    // The name is bound as a parameter and matched with NOCASE, so TEMPORAL1 also counts. An empty
    // value, as opposed to a failed query, means the table is not there.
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
    if (BloqueoProyecto::enUsoPorOtroPrograma(destino))
        throw ErrorQuelon(QStringLiteral("No se ha podido copiar el proyecto en %1: %2").arg(destino, textoAbiertoEnOtroPrograma()));
    const QString temporal = destino + QStringLiteral(".copiando");
    // This clears anything an interrupted earlier copy left under the same side name before
    // writing to it.
    MotorBD::borrarBaseDatos(temporal);
    try {
        motor.compactarEn(temporal);
    } catch (const ErrorQuelon &e) {
        MotorBD::borrarBaseDatos(temporal);
        throw ErrorQuelon(QStringLiteral("No se ha podido copiar el proyecto en %1: %2").arg(destino, e.mensaje()));
    }
    std::error_code error;
    // Journal files left by the database that was at destino are removed, so they do not end up
    // beside the new file that the rename puts there.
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
    // VACUUM INTO refuses a target that exists and is not empty, so any leftover side file is
    // deleted first.
    MotorBD::borrarBaseDatos(temporal);
    {
        // The braces close this connection, which releases its lock, before the compacted file is
        // renamed over the original.
        ConexionSqlite c(ruta, SQLITE_OPEN_READWRITE);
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
