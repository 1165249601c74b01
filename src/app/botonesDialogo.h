#pragma once

// Botones comunes de los diálogos del programa.

#include <QDialogButtonBox>

class QDialog;

namespace quelon {

// "Aceptar" (BtAceptar) y "Cancelar" (BtCancelar), conectados a accept y reject.
QDialogButtonBox *botonesAceptarCancelar(QDialog *dialogo);

} // namespace quelon
