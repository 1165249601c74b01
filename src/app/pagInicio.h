#pragma once

// Página de elección del proceso: un botón por proceso registrado.

#include <QList>
#include <QString>

class QWidget;

namespace quelon {

class ContextoAsistente;

struct OpcionProceso {
    QString codigo;
    const char *nombreBoton;
};

QWidget *crearPagInicio(ContextoAsistente &ctx, const QList<OpcionProceso> &opciones);

} // namespace quelon
