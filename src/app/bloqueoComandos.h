#pragma once

// Mientras una orden llama a un servicio (o un proceso está en marcha) los
// menús, la barra y el contenido de la ventana principal están desactivados:
// la espera deja girar el bucle de eventos y nada debe entrar por ahí (otra
// ejecución, cerrar o exportar el proyecto). La ventana en sí no se
// desactiva: los avisos que cuelgan de ella deben poder cerrarse.

#include <functional>

class QMainWindow;

namespace quelon {

class BloqueoComandos {
public:
    explicit BloqueoComandos(QMainWindow &ventana) : ventana_(ventana) {}

    class Guardia {
    public:
        explicit Guardia(BloqueoComandos &b) : b_(&b) { b_->entrar(); }
        ~Guardia()
        {
            if (b_)
                b_->salir();
        }
        Guardia(Guardia &&o) noexcept : b_(o.b_) { o.b_ = nullptr; }
        Guardia(const Guardia &) = delete;
        Guardia &operator=(const Guardia &) = delete;
        Guardia &operator=(Guardia &&) = delete;

    private:
        BloqueoComandos *b_;
    };

    [[nodiscard]] Guardia ocupar() { return Guardia(*this); }
    bool ocupado() const { return cuenta_ > 0; }
    // Se hace una vez, cuando deje de estar ocupada (en seguida si no lo está).
    void alQuedarLibre(std::function<void()> accion);
    // Pide a la llamada en curso que pare en cuanto pueda.
    void pedirCancelacion();

private:
    void entrar();
    void salir();
    void habilitar(bool habilitar);

    QMainWindow &ventana_;
    int cuenta_ = 0;
    std::function<void()> pendiente_;
};

} // namespace quelon
