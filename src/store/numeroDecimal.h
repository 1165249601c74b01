#pragma once

// Números tecleados o guardados como texto por personas: coma o punto
// decimal, blancos alrededor y, si vienen los dos signos, el último es el
// decimal y el otro separa los millares ("1.234,56", "1,234.56").

#include <QString>
#include <optional>

namespace quelon {

// El número, o nada si el texto no es un número finito (vacío incluido).
std::optional<double> leerNumeroDecimal(const QString &texto);

} // namespace quelon
