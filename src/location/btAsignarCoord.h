#pragma once

// Botón "Asignar coordenada" del panel de la rejilla (lo da la asignación de
// coordenadas para su resumen): X e Y tecleadas a mano para la dirección de
// la fila actual, en todas sus filas, sin cambiar el estado.

#include <QString>
#include <QToolButton>
#include <functional>

namespace quelon {

class ParametrosAsistente;
class RejillaResultados;
class TDlgAsigCoord;

class BtAsignarCoord : public QToolButton {
    Q_OBJECT
public:
    // tablaTrabajo: la del proceso, que también se escribe si está en la rejilla.
    BtAsignarCoord(RejillaResultados &rejilla, std::function<ParametrosAsistente &()> parametros,
                   QString tablaTrabajo, QWidget *padre = nullptr);

private:
    void asignar();

    RejillaResultados &rejilla_;
    std::function<ParametrosAsistente &()> parametros_;
    QString tablaTrabajo_;
    // Uno para toda la sesión: sus cuadros guardan lo tecleado la vez anterior.
    TDlgAsigCoord *dialogo_ = nullptr;
};

} // namespace quelon
