#pragma once

// La interfaz de usuario de quelon-lote: mensajes y errores por la salida de
// errores, preguntas respondidas según la opción --responder, y el progreso
// como mucho una línea por segundo (una importación o una codificación larga
// no debe llenar la terminal de líneas), más la última al terminar.

#include "base/calculoContador.h"
#include "base/interfazUsuario.h"

#include <QElapsedTimer>

namespace quelon::lote {

// Líneas de avance por la salida de errores: una al empezar y después como
// mucho una por segundo; la última que se calló se escribe al terminar.
class AvanceConsola {
public:
    void escribir(const QString &linea);
    void terminar();

private:
    QElapsedTimer ultima_;
    QString pendiente_;
};

class ContadorConsola : public Contador {
public:
    void iniciarContador(qint64 n) override;
    void permitirCancelar(bool) override {}
    void ponerMensaje(const QString &texto) override { mensaje_ = texto; }
    void mostrarContador() override {}
    void avanzar(qint64 n) override;
    bool cancelado() override;
    void ocultarContador() override { avance_.terminar(); }
    void fijarIntervalo(qint64 n) override { calculo_.fijarIntervalo(n); }

private:
    CalculoContador calculo_;
    QElapsedTimer reloj_, eventos_;
    QString mensaje_;
    AvanceConsola avance_;
};

class InterfazConsola : public InterfazUsuario {
public:
    // respuesta: la de las preguntas Sí/No; seguirSinServicio: la de "El
    // servicio no responde. ¿Continuar?", No salvo que se pida con --responder.
    InterfazConsola(bool respuesta, bool seguirSinServicio)
        : respuesta_(respuesta), seguirSinServicio_(seguirSinServicio)
    {
    }
    Contador &contador() override { return contador_; }
    void mostrarProcesando(bool mostrar, const QString &texto) override;
    void mostrarMensaje(const QString &texto) override;
    bool confirmar(const QString &pregunta) override;
    bool confirmarSinServicio(const QString &pregunta) override;
    void mostrarErrores(const QStringList &lista) override;

private:
    bool responder(const QString &pregunta, bool respuesta);

    ContadorConsola contador_;
    AvanceConsola procesando_;
    bool respuesta_;
    bool seguirSinServicio_;
};

// SIGINT/SIGTERM piden que el proceso en marcha pare en orden; SIGXFSZ se
// ignora (pasar el límite de tamaño de fichero es un fallo al escribir).
void instalarParadaOrdenada();

} // namespace quelon::lote
