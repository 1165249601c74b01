#include "app/confirmarTabla.h"

#include "app/cuadroMensaje.h"

namespace quelon {

bool confirmarGeneracionTabla(QWidget *padre)
{
    return CuadroMensaje::aceptarCancelar(padre, QStringLiteral("Confirmar"),
                                          QStringLiteral("Se generarán los nuevos campos del proceso\n\n"
                                                         "Seleccionado\n\n"
                                                         "Esto puede tardar unos minutos\n\n"
                                                         "¿continuar?"));
}

} // namespace quelon
