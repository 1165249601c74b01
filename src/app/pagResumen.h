#pragma once

// Página de resumen (desde la que se ejecuta el proceso) y página de
// registros relacionados.

#include <QWidget>

namespace quelon {

class ContextoAsistente;

QWidget *crearPagResumen(ContextoAsistente &ctx);
QWidget *crearPagRelacionados(ContextoAsistente &ctx);

} // namespace quelon
