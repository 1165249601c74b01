#include "app/bloqueoComandos.h"

#include "app/interfazVentanas.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

namespace quelon {

namespace {

TFormContador *contadorVentanas()
{
    auto *ventanas = dynamic_cast<InterfazVentanas *>(&interfaz());
    return ventanas ? &ventanas->formContador() : nullptr;
}

} // namespace

void BloqueoComandos::entrar()
{
    if (cuenta_++ > 0)
        return;
    // Una cancelación que quedó de una ejecución anterior no debe cortar esta llamada.
    if (TFormContador *contador = contadorVentanas())
        contador->olvidarCancelacion();
    habilitar(false);
}

void BloqueoComandos::salir()
{
    if (--cuenta_ > 0)
        return;
    habilitar(true);
    if (pendiente_)
        // Fuera de la pila de la llamada que termina: la acción puede cerrar la ventana.
        QTimer::singleShot(0, &ventana_, std::exchange(pendiente_, nullptr));
}

void BloqueoComandos::pedirCancelacion()
{
    if (TFormContador *contador = contadorVentanas())
        contador->pedirCancelacion();
}

void BloqueoComandos::alQuedarLibre(std::function<void()> accion)
{
    if (ocupado())
        pendiente_ = std::move(accion);
    else
        accion();
}

void BloqueoComandos::habilitar(bool habilitar)
{
    if (QWidget *central = ventana_.centralWidget())
        central->setEnabled(habilitar);
    ventana_.menuBar()->setEnabled(habilitar);
    for (QToolBar *barra : ventana_.findChildren<QToolBar *>())
        barra->setEnabled(habilitar);
}

} // namespace quelon
