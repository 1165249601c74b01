#pragma once

// Botón "Asignar coordenada" del panel de la rejilla (solo en el resumen de
// la asignación de coordenadas): X e Y tecleadas a mano para la dirección de
// la fila actual, en todas sus filas, sin cambiar el estado.

#include <QToolButton>
#include <functional>

namespace quelon {

class DescripcionProceso;
class ParametrosAsistente;
class RejillaResultados;
class TDlgAsigCoord;

class BtAsignarCoord : public QToolButton {
    Q_OBJECT
public:
    BtAsignarCoord(RejillaResultados &rejilla, std::function<ParametrosAsistente &()> parametros,
                   QWidget *padre = nullptr);
    // Visible y activo en el resumen del proceso de coordenadas.
    void fijarProceso(const DescripcionProceso *proceso, bool enResumen);

private:
    void asignar();

    RejillaResultados &rejilla_;
    std::function<ParametrosAsistente &()> parametros_;
    // Uno para toda la sesión: sus cuadros guardan lo tecleado la vez anterior.
    TDlgAsigCoord *dialogo_ = nullptr;
};

} // namespace quelon
