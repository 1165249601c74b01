#pragma once

// Diálogo "Asignar coordenadas": X e Y tecleadas a mano para la dirección de
// la fila elegida. Vive tanto como su ventana: los cuadros guardan lo
// tecleado la vez anterior.

#include <QDialog>

class QLineEdit;

namespace quelon {

class TDlgAsigCoord : public QDialog {
    Q_OBJECT
public:
    explicit TDlgAsigCoord(QWidget *parent = nullptr);
    QString coordenadaX() const;
    QString coordenadaY() const;

    // Solo acepta dos números (coma o punto decimal); si no, lo dice y sigue abierto.
    void accept() override;

private:
    QLineEdit *edX_ = nullptr;
    QLineEdit *edY_ = nullptr;
};

} // namespace quelon
