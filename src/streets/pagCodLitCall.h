#pragma once

// Páginas del proceso de codificación de calles (nivel de certeza, y
// columnas con el variantero), dadas de alta en el asistente.

#include <QStringList>

namespace quelon {

// Líneas de ayuda de un nivel de certeza ("0".."3"). Cada línea lleva delante
// su estilo: 'T' título (negrita subrayada), 'B' negrita, 'A' azul, ' ' normal.
QStringList ayudaNivel(int nivel);

} // namespace quelon
