#pragma once

// "Buscar": el diálogo de solo búsqueda de la página de resumen. Se crea
// para cada apertura y se libera después.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QStatusBar;

namespace quelon {

class RejillaRevision;

class TDlgBuscarSolo : public QDialog {
    Q_OBJECT
public:
    TDlgBuscarSolo(RejillaRevision &rejilla, QWidget *padre = nullptr);

private:
    void buscar(bool siguiente);

    RejillaRevision &rejilla_;
    QComboBox *cbCampos_ = nullptr;
    QLineEdit *edBuscar_ = nullptr;
    QCheckBox *chCase_ = nullptr;
    QStatusBar *estado_ = nullptr;
};

void abrirBuscarSolo(QWidget *padre, RejillaRevision &rejilla);

} // namespace quelon
