// Rutas de exportación y exportación "Access" a una base SQLite.

#include "store/exportar.h"

#include "base/interfazUsuario.h"
#include "store/columnasExportacion.h"
#include "store/dialectoSQL.h"
#include "base/errorQuelon.h"
#include "store/bloqueoProyecto.h"
#include "store/conexionSqlite.h"
#include "store/ficheroDestino.h"
#include "store/utilQuelon.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <sqlite3.h>

namespace quelon {

QString rutaConExtension(const QString &ruta, const QString &extension)
{
    const QString r = ruta.trimmed();
    if (r.isEmpty() || !QFileInfo(r).suffix().isEmpty())
        return r;
    return r + QLatin1Char('.') + extension;
}

QString rutaExportacionAccess(const QString &ruta)
{
    const QString r = rutaConExtension(ruta, QStringLiteral("sqlite"));
    const QFileInfo fi(r);
    const QString sufijo = fi.suffix().toLower();
    if (sufijo == QLatin1String("mdb") || sufijo == QLatin1String("accdb"))
        return r.left(r.size() - sufijo.size()) + QStringLiteral("sqlite");
    return r;
}

bool existeTablaEnBase(const QString &archivo, const QString &tabla)
{
    ConexionSqlite c(archivo, SQLITE_OPEN_READONLY);
    const auto n = c.valor("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE", tabla);
    return n && n->toInt() > 0;
}

namespace {

// Una base de SQLite (o un fichero vacío, que SQLite toma por una base sin
// tablas): de ella solo cambia la tabla nombrada. Cualquier otro fichero se
// sustituye entero, como el de una exportación a dBase.
bool esBaseSqlite(const QString &archivo)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray cabecera = f.read(16);
    return cabecera.isEmpty() || cabecera == QByteArray("SQLite format 3\0", 16);
}

// Copia `tabla` del proyecto en `destino` (la base de la conexión), dentro de
// una transacción: un fallo o una parada no deja nada a medias.
void copiarTabla(MotorBD &motor, const QString &tabla, ConexionSqlite &destino, const QString &nueva, const QString &espera)
{
    QStringList definiciones;
    for (const DefinicionColumna &c : definicionesExportadas(motor, tabla))
        definiciones << QString(sql::id(c.nombre) + QLatin1Char(' ') + c.tipo).trimmed();
    const QList<ColumnaExportada> columnas = columnasExportadas(motor, tabla);
    destino.ejecutar(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        destino.ejecutar(sql::borrarTablaSiExiste(nueva));
        destino.ejecutar(QStringLiteral("CREATE TABLE %1 (%2)").arg(sql::id(nueva), definiciones.join(QLatin1String(", "))));
        const QString insercion = QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                      .arg(sql::id(nueva), QStringList(columnas.size(), QStringLiteral("?")).join(QLatin1Char(',')));
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(destino.manejador(), insercion.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            throw ErrorQuelon(QStringLiteral("Error en el proceso\r\n\r\n") + insercion + QStringLiteral("\r\n\r\n") +
                              destino.error());
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> liberar(st, sqlite3_finalize);
        LecturaTabla fila(motor, tabla, columnas);
        for (qint64 n = 1; fila.siguiente(); ++n) {
            if (n % 100 == 0)
                interfaz().mostrarProcesando(true, QStringLiteral("%1 (%2)").arg(espera).arg(n));
            // Cada valor pasa tal cual, con su tipo.
            for (int i = 0; i < columnas.size(); ++i)
                if (sqlite3_bind_value(st, i + 1, sqlite3_column_value(fila.sentencia(), i)) != SQLITE_OK)
                    throw ErrorQuelon(QStringLiteral("Error al exportar el registro %1: %2").arg(n).arg(destino.error()));
            if (sqlite3_step(st) != SQLITE_DONE)
                throw ErrorQuelon(QStringLiteral("Error al exportar el registro %1: %2").arg(n).arg(destino.error()));
            sqlite3_reset(st);
        }
        destino.ejecutar(QStringLiteral("COMMIT"));
    } catch (const ErrorQuelon &) {
        sqlite3_exec(destino.manejador(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace

void exportarSQLite(MotorBD &motor, const QString &archivoPedido, const QString &tablaDestino, const QString &tabla,
                    TablaExistente siExiste)
{
    const QString archivo = rutaExportacionAccess(archivoPedido);
    comprobarDestinoExportacion(motor, archivo);
    const QString nueva = tablaDestino.trimmed();
    if (nueva.isEmpty())
        throw ErrorQuelon(QStringLiteral("Debe seleccionar una tabla"));
    comprobarTablaExportable(motor, tabla);

    // Una base que ya existe conserva todo lo demás: solo cambia la tabla
    // nombrada, en una transacción de SQLite (un fallo la deja como estaba).
    const bool existe = QFileInfo::exists(archivo) && esBaseSqlite(archivo);
    if (existe) {
        if (BloqueoProyecto::enUsoPorOtroPrograma(archivo))
            throw ErrorQuelon(QStringLiteral("No se puede exportar a %1: %2").arg(archivo, textoAbiertoEnOtroPrograma()));
        if (siExiste == TablaExistente::Preguntar && existeTablaEnBase(archivo, nueva) &&
            !interfaz().confirmar(QStringLiteral("La tabla %1 ya existe en %2, ¿sustituirla?").arg(nueva, archivo)))
            return;
    }
    const QString texto = QStringLiteral("Exportando registros a %1").arg(archivo);
    EsperaVisible espera(texto);
    if (existe) {
        ConexionSqlite destino(archivo, SQLITE_OPEN_READWRITE, 5000);
        if (!destino.abierta())
            throw ErrorQuelon(QStringLiteral("No se puede abrir la base de datos %1: %2").arg(archivo, destino.error()));
        copiarTabla(motor, tabla, destino, nueva, texto);
    } else {
        // Una base nueva se escribe aparte y solo aparece entera.
        FicheroDestino fichero(archivo);
        const QString error = MotorBD::crearBaseDatos(fichero.temporal());
        if (!error.isEmpty())
            throw ErrorQuelon(QStringLiteral("No se puede crear la base de datos %1: %2").arg(archivo, error));
        {
            ConexionSqlite destino(fichero.temporal(), SQLITE_OPEN_READWRITE, 5000);
            if (!destino.abierta())
                throw ErrorQuelon(QStringLiteral("No se puede abrir la base de datos %1: %2").arg(archivo, destino.error()));
            copiarTabla(motor, tabla, destino, nueva, texto);
            // Se hizo en modo WAL como los proyectos: una copia suelta debe llevarlo todo dentro.
            destino.ejecutar(QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
        fichero.colocar();
    }
    espera.cerrar();
    interfaz().mostrarMensaje(textoExportacionFinalizada());
}

} // namespace quelon
