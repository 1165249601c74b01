#pragma once

// Columnas que los procesos añaden a una tabla del proyecto (salidas,
// columnas de trabajo): solo si aún no existen.

#include <QString>

namespace quelon {

class TDataQuelon;

// Añade la columna de texto de ese ancho si la tabla no tiene ya una de ese
// nombre exacto. true si la añadió; ErrorQuelon si el motor la rechaza (por
// ejemplo, porque existe con otras mayúsculas).
bool anadirColumnaTexto(TDataQuelon &datos, const QString &tabla, const QString &nombre, int ancho);
bool anadirColumnaDoble(TDataQuelon &datos, const QString &tabla, const QString &nombre);

} // namespace quelon
