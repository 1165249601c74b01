#pragma once

// La interfaz de usuario del programa de escritorio: la ventana de progreso
// compartida, la de espera, los cuadros de mensaje y la lista de errores.

#include "app/formContador.h"
#include "base/interfazUsuario.h"

namespace quelon {

class InterfazVentanas : public InterfazUsuario {
public:
    // Crea la ventana de progreso y se fija como la interfaz en uso.
    InterfazVentanas();
    ~InterfazVentanas() override;

    Contador &contador() override { return contador_; }
    void mostrarProcesando(bool mostrar, const QString &texto) override;
    void mostrarMensaje(const QString &texto) override;
    bool confirmar(const QString &pregunta) override;
    void mostrarErrores(const QStringList &lista) override;

    TFormContador &formContador() { return contador_; }

private:
    TFormContador contador_;
};

} // namespace quelon
