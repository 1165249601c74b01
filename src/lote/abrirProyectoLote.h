#pragma once

#include <QString>

namespace quelon::lote {

// Abre un proyecto existente como base de trabajo. Lanza ErrorQuelon si el
// fichero no existe o no es un proyecto (nunca crea uno vacío).
void abrirProyectoExistente(const QString &ruta);

} // namespace quelon::lote
