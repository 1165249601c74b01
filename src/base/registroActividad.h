#pragma once

// Registro de actividad: líneas con la hora en un fichero de texto, solo si
// el INI lo activa. Nunca lanza.

#include <QString>

namespace quelon {

void escribirLog(const QString &texto);
// Si el INI activa el registro (para no preparar líneas que nadie lee).
bool logActivo();
// Vuelve al estado sin leer (al arrancar el programa y en las pruebas).
void reiniciarLog();
// La hora de ahora como la llevan dentro algunas líneas ("HH:mm:ss").
QString horaActual();
// Texto de la línea tal como se escribe, sin el salto final.
QString lineaLog(const QString &texto, int h, int m, int s, int ms);

} // namespace quelon
