#pragma once

// Utilidades comunes a todos los procesos.

#include <QString>
#include <QStringList>

namespace quelon {

class MotorBD;

// Crea un fichero de base de datos vacío. Devuelve vacío o el mensaje de error.
QString crearBaseDatos(const QString &ruta);
// El nombre coincide exactamente (distingue mayúsculas).
bool existeCampo(const QStringList &campos, const QString &nombre);
// Tabla de usuario con ese nombre, sin distinguir mayúsculas.
bool existeTabla(const QString &nombre, const MotorBD &conexion);
// Columnas que el usuario no ve en rejillas ni selectores: las que empiezan
// por "__" (estados) y la clave _clavepri.
bool esColumnaInterna(const QString &nombre);

// "%dh %2.2dm %2.2ds" y, si hay registros y al menos un minuto, el ritmo.
QString formatearDuracion(qint64 registros, qint64 milisegundos);
QString limpiarTexto(const QString &texto);
QString mayusculasAcentuadas(const QString &texto);
QString normalizarLiteral(const QString &texto);
QString rellenarMunicipio(const QString &texto);
QString numeroSeisCifras(const QString &texto);
QString duplicarComillas(const QString &texto);
QString quitarComillas(const QString &texto);
QString escaparComillas(const QString &texto);

// Quita blancos y caracteres de control de los extremos, como Trim.
QString recortar(const QString &texto);

// Vacío si en la carpeta de `ruta` se pueden crear ficheros; si no, el motivo
// ("No existe la carpeta ...", "No se puede escribir en la carpeta ...").
QString problemaCarpetaDestino(const QString &ruta);
// Lanza ErrorQuelon con "`que` `ruta`: " y el motivo (en minúscula) si lo hay.
void comprobarCarpetaDestino(const QString &ruta, const QString &que);
// Por dispositivo e inodo: las dos rutas nombran el mismo fichero, también a
// través de enlaces simbólicos o duros. Falso si alguna no existe.
bool mismoFichero(const QString &a, const QString &b);

} // namespace quelon
