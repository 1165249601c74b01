#pragma once

// Páginas del proceso de unidades estadísticas: columnas de entrada, y año y
// zonas a asignar.

#include <QWidget>

namespace quelon {

class ContextoAsistente;

QWidget *crearPagUnEst(ContextoAsistente &ctx);
QWidget *crearPagUnEst_2(ContextoAsistente &ctx);

} // namespace quelon
