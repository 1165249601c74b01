#pragma once

// Proceso 2, normalizar una dirección postal: sus parámetros.

#include "procesos/parametrosProceso.h"

namespace quelon {

struct ParametrosNormalizacion : ParametrosCon<ParametrosNormalizacion> {
    // Forma de la entrada: la dirección en una columna o en varias.
    bool dirUnaColumna = false, dirVariasColumnas = false;
    QString colDireccion;
    QString colTipoViaEnt, colLitViaEnt, colTipoNumEnt, colNumeroEnt, colCalificadorEnt, colOtrosEnt;
    QString colTipoViaSal, colLitCalleSal, colTipoNumSal, colNumeroSal, colLitCompletoSal, colOtrosSal,
        colCalificadorSal;
    // Casillas de las salidas, en el orden de sus cuadros; la del literal de
    // calle, obligatorio, empieza marcada como en la página.
    bool conTipoViaSal = false, conLitCalleSal = true, conTipoNumSal = false, conNumeroSal = false,
         conLitCompletoSal = false, conOtrosSal = false, conCalificadorSal = false;

    static const QList<CampoGuardado<ParametrosNormalizacion>> &campos();
};

} // namespace quelon
