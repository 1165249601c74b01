#pragma once

#include <QString>

namespace quelon {

// Nombre del usuario del sistema que ejecuta el programa; vacío si no se sabe.
QString nombreUsuarioSistema();

} // namespace quelon
