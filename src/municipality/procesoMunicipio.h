#pragma once

// Proceso 1, codificar literal de municipio: sus parámetros y su descripción.

#include "municipality/motorMunicipios.h"
#include "procesos/parametrosProceso.h"

namespace quelon {

struct ParametrosMunicipio : ParametrosCon<ParametrosMunicipio> {
    QString colLitMunicipio;
    bool crearCodMun4 = false;
    bool crearLitMunNorm = false;
    QString colCodMun3, colCodMun4, colLitMunNorm;

    static const QList<CampoGuardado<ParametrosMunicipio>> &campos();
};

// Entrada y salidas asignadas (las opcionales solo con su casilla marcada).
ColumnasMunicipio columnasMunicipio(const ParametrosMunicipio &p);

} // namespace quelon
