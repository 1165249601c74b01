#pragma once

// Columnas de salida de los procesos: se añaden a la tabla de trabajo con un
// ancho dado (texto) o como números dobles (coordenadas).

#include <QString>
#include <QStringList>

namespace quelon {

// Columnas que el selector ofrece: todas menos las internas (esColumnaInterna).
QStringList columnasVisibles(const QStringList &columnas);

// Añade la columna de texto de ese ancho si la tabla no tiene ya una de ese
// nombre exacto. true si la añadió; ErrorQuelon si el motor la rechaza (por
// ejemplo, porque existe con otras mayúsculas).
bool anadirColumnaTexto(const QString &tabla, const QString &nombre, int ancho);
bool anadirColumnaDoble(const QString &tabla, const QString &nombre);

} // namespace quelon
