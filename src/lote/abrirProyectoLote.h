#pragma once

#include "store/dataQuelon.h"

#include <QString>

namespace quelon::lote {

// Abre un proyecto existente como base de trabajo. Lanza ErrorQuelon si el
// fichero no existe o no es un proyecto (nunca crea uno vacío ni toca un
// fichero ajeno), o si hay que escribir y otro programa lo tiene abierto.
void abrirProyectoExistente(const QString &ruta, TDataQuelon::Acceso acceso);

} // namespace quelon::lote
