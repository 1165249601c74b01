#pragma once

// Botón "Mostrar situación a traves de Tornelo" del panel de la rejilla: abre
// en el navegador la vía (o el municipio) de la fila actual.

#include "location/situacionTornelo.h"

#include <QToolButton>
#include <functional>

namespace quelon {

class RejillaRevision;

class BtTornelo : public QToolButton {
    Q_OBJECT
public:
    // columnas: las del proceso en curso, leídas en el momento de pulsar.
    BtTornelo(RejillaRevision &rejilla, std::function<ColumnasSituacion()> columnas, QWidget *padre = nullptr);
    // Visible y activo si el proceso elegido lo ofrece.
    void fijarProceso(const DescripcionProceso &proceso);

private:
    RejillaRevision &rejilla_;
    std::function<ColumnasSituacion()> columnas_;
};

// Lee los códigos de la fila actual, pregunta si hace falta y abre la
// dirección en el navegador. Lanza
// ErrorQuelon si a la rejilla le falta una de las columnas.
void mostrarSituacion(QWidget *padre, RejillaRevision &rejilla, const ColumnasSituacion &columnas);
// Abre la dirección en el navegador del escritorio; si no arranca ninguno,
// lo dice y ofrece la dirección para copiarla.
void abrirEnNavegador(QWidget *padre, const QString &direccion);

} // namespace quelon
