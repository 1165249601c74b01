#pragma once

// Páginas del proceso de normalización de direcciones postales: formato de
// entrada, columna única, varias columnas y columnas de salida.

#include <QWidget>

namespace quelon {

class ContextoAsistente;

QWidget *crearPagNorDirPos1(ContextoAsistente &ctx);
QWidget *crearPagNorDirPos2(ContextoAsistente &ctx);
QWidget *crearPagNorDirPos3(ContextoAsistente &ctx);
QWidget *crearPagNorDirPos4(ContextoAsistente &ctx);

} // namespace quelon
