#pragma once

// Proceso 4, asignar coordenadas: sus parámetros.

#include "procesos/parametrosProceso.h"

namespace quelon {

struct ParametrosCoordenadas : ParametrosCon<ParametrosCoordenadas> {
    QString coColCodVia, coColTipoNum, coColNumero, coColCalificador, coColX, coColY;

    static const QList<CampoGuardado<ParametrosCoordenadas>> &campos();
};

} // namespace quelon
