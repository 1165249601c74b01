#include "app/interfazVentanas.h"

#include "app/cuadroMensaje.h"
#include "app/formMostrarErrores.h"
#include "app/formProcesando.h"

#include <QApplication>
#include <QMainWindow>

namespace quelon {

namespace {

// Los cuadros cuelgan de la ventana activa (que puede ser la de progreso,
// siempre encima) para no quedar tapados; si no hay, de la principal.
QWidget *ventanaPadre()
{
    if (QWidget *activa = QApplication::activeWindow())
        return activa;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

InterfazVentanas::InterfazVentanas()
{
    fijarInterfaz(this);
}

InterfazVentanas::~InterfazVentanas()
{
    if (&interfaz() == this)
        fijarInterfaz(nullptr);
}

void InterfazVentanas::mostrarProcesando(bool mostrar, const QString &texto)
{
    quelon::mostrarProcesando(mostrar, texto);
}

void InterfazVentanas::mostrarMensaje(const QString &texto)
{
    CuadroMensaje::informar(ventanaPadre(), texto);
}

bool InterfazVentanas::confirmar(const QString &pregunta)
{
    return CuadroMensaje::preguntar(ventanaPadre(), pregunta);
}

void InterfazVentanas::mostrarErrores(const QStringList &lista)
{
    TFormMostrarErrores::mostrar(ventanaPadre(), lista);
}

} // namespace quelon
