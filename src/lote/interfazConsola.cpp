#include "lote/interfazConsola.h"

#include "base/paradaOrdenada.h"
#include "lote/comandosLote.h"

#include <QCoreApplication>
#include <csignal>

namespace quelon::lote {

namespace {
constexpr qint64 segundosParaEstimar = 5;

// La primera señal pide la parada ordenada; una segunda (otro Ctrl+C) ya
// termina el proceso en el acto, como espera quien la repite.
void alRecibirSenal(int senal)
{
    pedirParada();
    std::signal(senal, SIG_DFL);
}
} // namespace

void instalarParadaOrdenada()
{
    std::signal(SIGINT, alRecibirSenal);
    std::signal(SIGTERM, alRecibirSenal);
#ifdef SIGXFSZ
    // Con un límite de tamaño de fichero (ulimit -f) la escritura que lo pasa
    // falla como un disco lleno y se dice, en vez de matar el proceso.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void AvanceConsola::escribir(const QString &linea)
{
    if (ultima_.isValid() && ultima_.elapsed() < 1000) {
        pendiente_ = linea;
        return;
    }
    escribirError(linea);
    pendiente_.clear();
    ultima_.start();
}

void AvanceConsola::terminar()
{
    if (!pendiente_.isEmpty())
        escribirError(pendiente_);
    pendiente_.clear();
    ultima_.invalidate();
}

void ContadorConsola::iniciarContador(qint64 n)
{
    calculo_.iniciar(n);
    reloj_.start();
}

void ContadorConsola::avanzar(qint64 n)
{
    // La parada llega por señal a una bandera y la red gira mientras se
    // espera al servicio: basta con atender los eventos de vez en cuando, no
    // en cada clave.
    if (!eventos_.isValid() || eventos_.elapsed() >= 100) {
        QCoreApplication::processEvents();
        eventos_.start();
    }
    if (!calculo_.avanzar(n, reloj_.elapsed()) || calculo_.cuenta() > calculo_.total())
        return;
    // Tras el primer registro el tiempo restante saldría de un solo segundo
    // (horas para un proceso de minutos): se da cuando ya hay ritmo.
    if (calculo_.segundosTranscurridos() < segundosParaEstimar)
        avance_.escribir(QStringLiteral("%1: %2").arg(mensaje_, calculo_.registros()));
    else
        avance_.escribir(QStringLiteral("%1: %2  restante %3  %4 registros/minuto")
                             .arg(mensaje_, calculo_.registros(), calculo_.tiempoEstimado(), calculo_.registrosMinuto()));
}

bool ContadorConsola::cancelado()
{
    return paradaPedida();
}

void InterfazConsola::mostrarProcesando(bool mostrar, const QString &texto)
{
    if (mostrar)
        procesando_.escribir(texto);
    else
        procesando_.terminar();
}

void InterfazConsola::mostrarMensaje(const QString &texto)
{
    escribir(texto);
}

bool InterfazConsola::responder(const QString &pregunta, bool respuesta)
{
    escribirError(pregunta + (respuesta ? QStringLiteral(" Sí") : QStringLiteral(" No")));
    return respuesta;
}

bool InterfazConsola::confirmar(const QString &pregunta)
{
    return responder(pregunta, respuesta_);
}

bool InterfazConsola::confirmarSinServicio(const QString &pregunta)
{
    return responder(pregunta, seguirSinServicio_);
}

void InterfazConsola::mostrarErrores(const QStringList &lista)
{
    for (const QString &l : lista)
        escribirError(l);
}

} // namespace quelon::lote
