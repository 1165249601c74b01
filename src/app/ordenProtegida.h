#pragma once

// Una orden del usuario cuyos errores se muestran en vez de escapar.

#include "app/cuadroMensaje.h"
#include "base/errorQuelon.h"

namespace quelon {

template <class F>
void ordenProtegida(QWidget *padre, F orden)
{
    try {
        orden();
    } catch (const ErrorQuelon &e) {
        CuadroMensaje::error(padre, e.mensaje());
    }
}

} // namespace quelon
