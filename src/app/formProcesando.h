#pragma once

// Ventana de espera: una nota "Espere por favor" con una línea de texto
// alrededor de operaciones largas. Como mucho una a la vez; se crea al
// mostrarla y se destruye al ocultarla.

#include <QWidget>

class QLabel;

namespace quelon {

class TFormProcesando : public QWidget {
    Q_OBJECT
public:
    TFormProcesando();
    void ponerDescripcion(const QString &texto);
    QString descripcion() const;

    // La ventana que se muestra ahora, o nullptr.
    static TFormProcesando *actual();

private:
    QLabel *lbDescripcion_;
};

// Con mostrar, crea la ventana si no la hay, pone el texto y la muestra;
// llamarla otra vez solo cambia el texto. Sin mostrar, la destruye si existe.
void mostrarProcesando(bool mostrar, const QString &texto);

} // namespace quelon
