#pragma once

// Lo único que los motores ven del usuario: la ventana de progreso, la de
// espera, los mensajes, las preguntas Sí/No y la lista de errores. Las
// ventanas, quelon-lote y las pruebas dan cada uno su implementación.

#include <QString>
#include <QStringList>

namespace quelon {

class Contador {
public:
    virtual ~Contador() = default;
    virtual void iniciarContador(qint64 n) = 0;
    virtual void permitirCancelar(bool visible) = 0;
    virtual void ponerMensaje(const QString &texto) = 0;
    virtual void mostrarContador() = 0;
    virtual void avanzar(qint64 n) = 0;
    virtual bool cancelado() = 0;
    virtual void ocultarContador() = 0;
    virtual void fijarIntervalo(qint64 n) = 0;
};

class InterfazUsuario {
public:
    virtual ~InterfazUsuario() = default;
    virtual Contador &contador() = 0;
    virtual void mostrarProcesando(bool mostrar, const QString &texto) = 0;
    virtual void mostrarMensaje(const QString &texto) = 0;
    // Pregunta Sí/No; true es Sí.
    virtual bool confirmar(const QString &pregunta) = 0;
    // La pregunta de seguir tras varias llamadas fallidas seguidas. Aparte
    // porque quelon-lote la responde No salvo que se pida lo contrario: un
    // servicio caído no debe tenerlo horas esperando.
    virtual bool confirmarSinServicio(const QString &pregunta) { return confirmar(pregunta); }
    virtual void mostrarErrores(const QStringList &lista) = 0;
};

// La interfaz en uso. Sin ninguna fijada, una silenciosa que responde No.
InterfazUsuario &interfaz();
void fijarInterfaz(InterfazUsuario *i);

// Ventana de espera mientras vive el objeto. cerrar() la quita antes, para
// que no quede detrás del mensaje con que acaba la operación.
class EsperaVisible {
public:
    explicit EsperaVisible(const QString &texto) { interfaz().mostrarProcesando(true, texto); }
    ~EsperaVisible() { cerrar(); }
    EsperaVisible(const EsperaVisible &) = delete;
    EsperaVisible &operator=(const EsperaVisible &) = delete;
    void cerrar()
    {
        if (abierta_)
            interfaz().mostrarProcesando(false, {});
        abierta_ = false;
    }

private:
    bool abierta_ = true;
};

} // namespace quelon
