#pragma once

// Página de elección del proceso.

#include <QWidget>

namespace quelon {

class ContextoAsistente;

QWidget *crearPagInicio(ContextoAsistente &ctx);

// Instrucciones que se muestran al elegir cada proceso ("1".."5").
QStringList instruccionesProceso(const QString &codigo);

} // namespace quelon
