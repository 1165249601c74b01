#pragma once

// Ventana "Historial de cambios": los cambios manuales del proyecto, del más
// reciente al más antiguo, y el botón que deshace el elegido.

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace quelon {

class MotorBD;

class TFormHistorial : public QDialog {
    Q_OBJECT
public:
    // deshacer: deshace el cambio de ese id con la rejilla soltada; lanza
    // ErrorQuelon con el motivo si no se puede.
    TFormHistorial(MotorBD &motor, std::function<void(qint64)> deshacer, QWidget *padre);

    // Vuelve a leer el historial y elige la fila del cambio dado (o la primera).
    void cargar(qint64 elegido = 0);

private:
    void deshacerElegido();
    void actualizarBoton();

    MotorBD &motor_;
    std::function<void(qint64)> deshacer_;
    QTableWidget *tabla_;
    QLabel *vacio_;
    QPushButton *btDeshacer_;
};

} // namespace quelon
