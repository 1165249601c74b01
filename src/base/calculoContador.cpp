/*
 * Progress arithmetic: avanzar adds counts and decides when to refresh, refrescar builds the texts
 * and adapts the refresh interval to the rate.
 */
#include "base/calculoContador.h"

#include "base/cifraConMiles.h"

#include <algorithm>

namespace quelon {

void CalculoContador::iniciar(qint64 n)
{
    // At least 1, so refresh can happen even when iniciar gets 0.
    total_ = std::max<qint64>(n, 1);
    cuenta_ = 0;
    intervalo_ = 100;
    posicion_ = 0;
    transcurrido_ = 0;
}

bool CalculoContador::avanzar(qint64 n, qint64 ahoraMs)
{
    if (cuenta_ == 0) {
        inicioMs_ = ahoraMs;
        posicion_ = 1;
    }
    cuenta_ += n;
    // Refreshes on every call up to the interval, then on its multiples, and always for batches of
    // two or more.
    const bool toca = cuenta_ <= intervalo_ || (intervalo_ > 0 && cuenta_ % intervalo_ == 0) || n >= 2;
    // Sin nada contado no hay ritmo que calcular (avanzar(0) al empezar).
    if (toca && cuenta_ > 0 && cuenta_ <= total_)
        refrescar(ahoraMs);
    return toca;
}

void CalculoContador::refrescar(qint64 ahoraMs)
{
    const qint64 transcurrido = std::max<qint64>(ahoraMs - inicioMs_, 0) / 1000;
    transcurrido_ = transcurrido;
    const qint64 segundos = transcurrido + 1;
    // Example: total 1000, count 100, 9 s elapsed: segundos 10, estimado 100, resto 91, shown
    // "0:01:31".
    const qint64 estimado = total_ * segundos / cuenta_;
    const qint64 resto = estimado - (segundos - 1);
    txtEstimado_ = QString::asprintf("%lld:%2.2lld:%2.2lld", resto / 3600, (resto % 3600) / 60, resto % 60);

    const qint64 ritmo = cuenta_ * 60 / segundos;
    txtPorMinuto_ = QString::number(ritmo);
    const qint64 horasDelDia = (transcurrido / 3600) % 24;
    txtProceso_ = QString::asprintf("%2.2lld:%2.2lld:%2.2lld", horasDelDia, (transcurrido % 3600) / 60, transcurrido % 60);
    txtRegistros_ = cifraConMiles(cuenta_) + QStringLiteral(" / ") + cifraConMiles(total_);

    if (intervalo_ > cuenta_) {
        ++posicion_;
    } else {
        if (intervalo_ == cuenta_)
            ++posicion_;
        else
            posicion_ = cuenta_;
        // About two seconds' worth of records: 600 per minute gives an interval of 20.
        intervalo_ = std::max<qint64>(ritmo / 30, 1);
    }
}

} // namespace quelon
