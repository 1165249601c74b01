/*
 * A single sig_atomic_t flag is set by pedirParada and never cleared here. paradaPedida and
 * comprobarParada only read it.
 */
#include "base/paradaOrdenada.h"

#include <csignal>

namespace quelon {

namespace {
volatile std::sig_atomic_t pedida = 0;
}

void pedirParada() noexcept
{
    pedida = 1;
}

bool paradaPedida() noexcept
{
    return pedida != 0;
}

void comprobarParada(const char *que)
{
    if (Q_UNLIKELY(pedida != 0))
        throw Interrupcion(QString::fromUtf8(que));
}

} // namespace quelon
