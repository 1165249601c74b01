#pragma once

// Confirmación común antes de generar los campos y la tabla de trabajo de un
// proceso ("Confirmar", Aceptar/Cancelar).

class QWidget;

namespace quelon {

// true si el usuario acepta.
bool confirmarGeneracionTabla(QWidget *padre);

} // namespace quelon
