#pragma once

// Ficheros de proyecto: comprobar uno antes de abrirlo, copiarlo con otro
// nombre y compactarlo.

#include <QString>

namespace quelon {

class MotorBD;

// Vacío si el fichero es un proyecto que se puede abrir (una base de datos
// legible con la tabla temporal1); si no, el motivo para el usuario. No
// modifica el fichero.
QString comprobarProyecto(const QString &ruta);

// Copia coherente de la base abierta en `destino` (que se sustituye si
// existe). Se escribe primero en un fichero aparte: un fallo deja `destino`
// como estaba. Lanza ErrorQuelon.
void copiarProyecto(MotorBD &motor, const QString &destino);

// Compacta el fichero, que nadie debe tener abierto: lo comprueba tomando
// acceso exclusivo. Vacío si fue bien; si no, el motivo (el fichero queda
// intacto).
QString compactarProyecto(const QString &ruta);

} // namespace quelon
