#pragma once

// Interfaz de usuario para pruebas del núcleo: recoge lo que se muestra y
// responde las preguntas con respuestas preparadas.

#include "base/calculoContador.h"
#include "base/interfazUsuario.h"

#include <QQueue>

namespace quelon::prueba {

class ContadorPrueba : public Contador {
public:
    void iniciarContador(qint64 n) override { calculo.iniciar(n); }
    void permitirCancelar(bool) override {}
    void ponerMensaje(const QString &t) override { mensaje = t; }
    void mostrarContador() override { visible = true; }
    void avanzar(qint64 n) override;
    bool cancelado() override { return cancelarTras >= 0 && calculo.cuenta() >= cancelarTras; }
    void ocultarContador() override { visible = false; }
    void fijarIntervalo(qint64 n) override { calculo.fijarIntervalo(n); }

    CalculoContador calculo;
    QString mensaje;
    bool visible = false;
    qint64 cancelarTras = -1;  // cancela cuando la cuenta llega aquí
};

class InterfazPrueba : public InterfazUsuario {
public:
    InterfazPrueba();   // se fija como interfaz en uso
    ~InterfazPrueba() override;
    Contador &contador() override { return contador_; }
    void mostrarProcesando(bool mostrar, const QString &texto) override;
    void mostrarMensaje(const QString &texto) override;
    bool confirmar(const QString &pregunta) override;
    void mostrarErrores(const QStringList &lista) override { errores << lista; }

    ContadorPrueba contador_;
    QStringList mensajes;
    QStringList preguntas;
    QStringList errores;
    QStringList textosProcesando;
    bool esperaVisible = false;
    // Mensajes mostrados con la ventana de espera todavía abierta.
    QStringList mensajesConEspera;
    QQueue<bool> respuestas;   // vacías: No
};

} // namespace quelon::prueba
