#pragma once

// Página del proceso de asignación de coordenadas.

#include <QWidget>

namespace quelon {

class ContextoAsistente;

QWidget *crearPagCoordenadas(ContextoAsistente &ctx);

} // namespace quelon
