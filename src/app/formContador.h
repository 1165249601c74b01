#pragma once

// Ventana de progreso: una sola para todo el programa, siempre encima. Los
// motores la llevan registro a registro; sus clics (cancelar) y repintados
// entran porque avanzar() bombea la cola de mensajes.

#include "base/calculoContador.h"
#include "base/interfazUsuario.h"

#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quelon {

class TFormContador : public QWidget, public Contador {
    Q_OBJECT
public:
    TFormContador();
    ~TFormContador() override;

    void iniciarContador(qint64 n) override;
    void permitirCancelar(bool visible) override;
    void ponerMensaje(const QString &texto) override;
    void mostrarContador() override;
    void avanzar(qint64 n) override;
    bool cancelado() override;
    void ocultarContador() override;
    void fijarIntervalo(qint64 n) override;

    const CalculoContador &calculo() const { return calculo_; }
    // Cancelación pedida desde fuera de la ventana (al cerrar el programa
    // durante una llamada), y su olvido antes de una orden nueva.
    void pedirCancelacion() { cancelar_ = true; }
    void olvidarCancelacion() { cancelar_ = false; }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void alPulsarCancelar();
    void refrescar();

    CalculoContador calculo_;
    QElapsedTimer reloj_;
    bool cancelar_ = false;
    bool programaTerminando_ = false;
    QLabel *lbMensaje_;
    QLabel *lbRegistros_;
    QProgressBar *progressBar1_;
    QLabel *lbTiempoEstimado_;
    QLabel *lbTiempoProceso_;
    QLabel *lbRegistrosMinuto_;
    QPushButton *btCancela_;
};

} // namespace quelon
