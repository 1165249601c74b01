/*
 * Collects what the core would show instead of displaying it: processing texts, messages (kept
 * apart while the wait is visible), errors and questions, answered from a queue. It registers
 * itself as the interface in use for its lifetime.
 */
#include "comun/interfazPrueba.h"

#include <QDateTime>

namespace quelon::prueba {

void ContadorPrueba::avanzar(qint64 n)
{
    calculo.avanzar(n, QDateTime::currentMSecsSinceEpoch());
}

InterfazPrueba::InterfazPrueba()
{
    fijarInterfaz(this);
}

InterfazPrueba::~InterfazPrueba()
{
    fijarInterfaz(nullptr);
}

void InterfazPrueba::mostrarProcesando(bool mostrar, const QString &texto)
{
    esperaVisible = mostrar;
    if (mostrar)
        textosProcesando << texto;
}

void InterfazPrueba::mostrarMensaje(const QString &texto)
{
    mensajes << texto;
    if (esperaVisible)
        mensajesConEspera << texto;
}

bool InterfazPrueba::confirmar(const QString &pregunta)
{
    preguntas << pregunta;
    return respuestas.isEmpty() ? false : respuestas.dequeue();
}

} // namespace quelon::prueba
