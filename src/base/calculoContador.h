#pragma once

// Aritmética de la ventana de progreso: cuenta, intervalo de refresco que se
// adapta al ritmo, estimación del tiempo restante y textos. Sin ventanas, para
// que la use igual la ventana del programa que la consola de quelon-lote.

#include <QString>

namespace quelon {

class CalculoContador {
public:
    void iniciar(qint64 n);
    // Cuenta n registros más en el instante ahoraMs (milisegundos de reloj).
    // Devuelve true si toca refrescar lo que se muestra.
    bool avanzar(qint64 n, qint64 ahoraMs);

    qint64 total() const { return total_; }
    qint64 cuenta() const { return cuenta_; }
    qint64 intervalo() const { return intervalo_; }
    void fijarIntervalo(qint64 n) { intervalo_ = n; }
    qint64 posicionBarra() const { return posicion_; }
    // Segundos enteros de trabajo en el último refresco: con pocos, el ritmo
    // y el tiempo restante aún no dicen nada.
    qint64 segundosTranscurridos() const { return transcurrido_; }

    // Textos del último refresco
    const QString &registros() const { return txtRegistros_; }
    const QString &tiempoEstimado() const { return txtEstimado_; }
    const QString &tiempoProceso() const { return txtProceso_; }
    const QString &registrosMinuto() const { return txtPorMinuto_; }

private:
    void refrescar(qint64 ahoraMs);

    qint64 total_ = 1;
    qint64 cuenta_ = 0;
    qint64 intervalo_ = 100;
    qint64 inicioMs_ = 0;
    qint64 posicion_ = 0;
    qint64 transcurrido_ = 0;
    QString txtRegistros_, txtEstimado_, txtProceso_, txtPorMinuto_;
};

} // namespace quelon
