#pragma once

// Mientras el programa está abierto el salvapantallas no arranca: se pide al
// escritorio por D-Bus (org.freedesktop.ScreenSaver). Sin bus de sesión o sin
// ese servicio no se hace nada.

#include <QObject>

namespace quelon {

class InhibidorSalvapantallas : public QObject {
    Q_OBJECT
public:
    explicit InhibidorSalvapantallas(QObject *parent = nullptr);
    ~InhibidorSalvapantallas() override;

    // true cuando el escritorio ha aceptado la petición.
    bool activo() const { return concedido_; }

Q_SIGNALS:
    void respuestaRecibida();

private:
    bool concedido_ = false;
    quint32 cookie_ = 0;
};

} // namespace quelon
