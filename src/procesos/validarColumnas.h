#pragma once

// Comprobación de las columnas de un proceso antes de cambiar nada en el
// proyecto: la hacen igual las páginas del asistente y quelon-lote.

#include "procesos/descripcionProceso.h"
#include "store/motorBD.h"

#include <QList>
#include <QString>

namespace quelon {

// Primer problema de las columnas asignadas frente a las de temporal1, o
// vacío si no hay ninguno: cada entrada existe; cada salida existe o es de
// las que se crean (con crearDefecto); ninguna salida es entrada del mismo
// proceso, columna interna (de estado, _clavepri...) ni otra salida; una
// salida de códigos ya creada guarda texto (en una numérica "057" quedaría 57).
QString problemaColumnas(const DescripcionProceso &d, TDataQuelon &datos, const ParametrosProceso &p,
                         const QList<DefinicionColumna> &temporal1, bool crearDefecto);

// Lo mismo con las columnas de temporal1 del proyecto abierto y, si no hay
// problema, DescripcionProceso::problemaEjecucion.
QString problemaAntesDePreparar(const DescripcionProceso &d, TDataQuelon &datos, const ParametrosProceso &p,
                                bool crearDefecto);

// Columnas de Quelon en temporal1 que el usuario no asigna como salida: las
// de estado ("__..."), _clavepri y _dirCompleta.
bool columnaInterna(const QString &nombre);

// El tipo declarado guarda los textos tal cual (afinidad TEXT o ninguna de SQLite).
bool tipoGuardaTexto(const QString &tipoDeclarado);

} // namespace quelon
