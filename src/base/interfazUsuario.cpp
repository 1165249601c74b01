/*
 * Holds the interface used by the engines as a plain pointer. When none has been set, interfaz()
 * hands out a silent one: its counter never reports cancellation and confirmar answers no.
 * fijarInterfaz takes no ownership, so the object passed must outlive its use or be replaced with
 * null.
 */
#include "base/interfazUsuario.h"

namespace quelon {

namespace {

class ContadorMudo : public Contador {
public:
    void iniciarContador(qint64) override {}
    void permitirCancelar(bool) override {}
    void ponerMensaje(const QString &) override {}
    void mostrarContador() override {}
    void avanzar(qint64) override {}
    bool cancelado() override { return false; }
    void ocultarContador() override {}
    void fijarIntervalo(qint64) override {}
};

class InterfazMuda : public InterfazUsuario {
public:
    Contador &contador() override { return contador_; }
    void mostrarProcesando(bool, const QString &) override {}
    void mostrarMensaje(const QString &) override {}
    bool confirmar(const QString &) override { return false; }
    void mostrarErrores(const QStringList &) override {}

private:
    ContadorMudo contador_;
};

InterfazMuda muda;
InterfazUsuario *actual = nullptr;

} // namespace

InterfazUsuario &interfaz()
{
    return actual ? *actual : muda;
}

void fijarInterfaz(InterfazUsuario *i)
{
    actual = i;
}

} // namespace quelon
