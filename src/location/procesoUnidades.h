#pragma once

// Proceso 5, asignar unidades estadísticas: sus parámetros.

#include "procesos/parametrosProceso.h"

namespace quelon {

struct ParametrosUnidades : ParametrosCon<ParametrosUnidades> {
    QString ueColCodMun, ueColCodVia, ueColNumero, ueColTipoNum, ueColCalificador;

    // No se guarda en parametros: el año de la lista de zonas ("todos" o un
    // año), que decide qué capas elegidas cuentan.
    QString ano;

    static const QList<CampoGuardado<ParametrosUnidades>> &campos();
};

} // namespace quelon
