#pragma once

// Proceso 5, asignar unidades estadísticas: sus parámetros.

#include "procesos/parametrosProceso.h"

namespace quelon {

struct ParametrosUnidades : ParametrosCon<ParametrosUnidades> {
    QString ueColCodMun, ueColCodVia, ueColNumero, ueColTipoNum, ueColCalificador;

    static const QList<CampoGuardado<ParametrosUnidades>> &campos();
};

} // namespace quelon
