#pragma once

// Páginas del proceso de codificación de calles: nivel de certeza, y
// columnas con el variantero.

#include <QStringList>
#include <QWidget>

namespace quelon {

class ContextoAsistente;

QWidget *crearPagCodLitCall(ContextoAsistente &ctx);
QWidget *crearPagCodLitCall_2(ContextoAsistente &ctx);

// Líneas de ayuda de un nivel de certeza ("0".."3"). Cada línea lleva delante
// su estilo: 'T' título (negrita subrayada), 'B' negrita, 'A' azul, ' ' normal.
QStringList ayudaNivel(int nivel);

} // namespace quelon
