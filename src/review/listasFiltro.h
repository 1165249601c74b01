#pragma once

// Listas "Filtros :" y "Orden :" del panel de codificar: las llena con las
// elecciones del proceso y, a cada cambio, vuelve a abrir la rejilla con el
// filtro y el orden elegidos.

#include "procesos/descripcionProceso.h"

#include <QObject>

class QWidget;

namespace quelon {

class PanelCodificar;
class RejillaResultados;

class ListasFiltro : public QObject {
    Q_OBJECT
public:
    ListasFiltro(PanelCodificar &panel, RejillaResultados &rejilla, QWidget *ventana);

    // Listas del proceso, con "No filtrar registros" y ningún orden elegidos.
    void cargar(const DescripcionProceso &proceso, const ParametrosProceso &parametros);

private:
    void aplicar();

    PanelCodificar &panel_;
    RejillaResultados &rejilla_;
    QWidget *ventana_;
    QList<EleccionRejilla> filtros_;
    QList<EleccionRejilla> ordenes_;
};

} // namespace quelon
