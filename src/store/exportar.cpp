// Rutas de exportación y exportación "Access" a una base SQLite nueva.

#include "store/exportar.h"

#include "base/interfazUsuario.h"
#include "store/columnasExportacion.h"
#include "store/dialectoSQL.h"
#include "base/errorQuelon.h"
#include "store/utilQuelon.h"

#include <QFile>
#include <QFileInfo>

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

void exportarSQLite(MotorBD &motor, const QString &archivoPedido, const QString &tablaDestino, const QString &tabla)
{
    const QString archivo = rutaExportacionAccess(archivoPedido);
    comprobarCarpetaDestino(archivo, QStringLiteral("No se puede exportar a"));
    if (tablaDestino.trimmed().isEmpty())
        throw ErrorQuelon(QStringLiteral("Debe seleccionar una tabla"));
    if (QFileInfo(archivo).absoluteFilePath() == QFileInfo(motor.ruta()).absoluteFilePath())
        throw ErrorQuelon(QStringLiteral("No se puede exportar sobre el propio proyecto"));
    comprobarTablaExportable(motor, tabla);
    QStringList definiciones;
    QStringList nombres;
    for (const DefinicionColumna &c : definicionesExportadas(motor, tabla)) {
        definiciones << QString(sql::id(c.nombre) + QLatin1Char(' ') + c.tipo).trimmed();
        nombres << c.nombre;
    }
    EsperaVisible espera(QStringLiteral("Exportando registros a %1").arg(archivo));

    const QString temporal = archivo + QStringLiteral(".exportando");
    MotorBD::borrarBaseDatos(temporal);
    const QString error = MotorBD::crearBaseDatos(temporal);
    if (!error.isEmpty())
        throw ErrorQuelon(QStringLiteral("No se puede crear la base de datos %1: %2").arg(archivo, error));

    const QString destino = QStringLiteral("destino.") + sql::id(tablaDestino.trimmed());
    bool unida = false;
    try {
        motor.ejecutar(QStringLiteral("ATTACH DATABASE ? AS destino"), {temporal});
        unida = true;
        motor.ejecutar(QStringLiteral("CREATE TABLE %1 (%2)").arg(destino, definiciones.join(QLatin1String(", "))));
        motor.ejecutar(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM main.%3").arg(destino, sql::ids(nombres), sql::id(tabla)));
        motor.ejecutar(QStringLiteral("DETACH DATABASE destino"));
    } catch (const ErrorQuelon &) {
        if (unida)
            motor.bd().exec(QStringLiteral("DETACH DATABASE destino"));
        MotorBD::borrarBaseDatos(temporal);
        throw;
    }
    // El fichero se hizo en modo WAL como los proyectos: una copia suelta
    // debe llevarlo todo dentro.
    {
        MotorBD copia(QStringLiteral("quelon-exportacion"));
        copia.abrir(temporal);
        copia.consultar(QStringLiteral("PRAGMA journal_mode=DELETE"));
        copia.cerrar();
    }
    QFile::remove(archivo);
    if (!QFile::rename(temporal, archivo)) {
        MotorBD::borrarBaseDatos(temporal);
        throw ErrorQuelon(QStringLiteral("No se puede escribir el fichero %1").arg(archivo));
    }
    espera.cerrar();
    interfaz().mostrarMensaje(textoExportacionFinalizada());
}

} // namespace quelon
