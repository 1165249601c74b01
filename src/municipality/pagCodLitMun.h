#pragma once

// Página del proceso de codificación de literales de municipio.

#include <QWidget>

namespace quelon {

class ContextoAsistente;

QWidget *crearPagCodLitMun(ContextoAsistente &ctx);

} // namespace quelon
