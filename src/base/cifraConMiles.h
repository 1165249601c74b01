#pragma once

#include <QString>

namespace quelon {

// Entero con punto de millar, como se escribe en español: "4.899",
// "1.048.576". QLocale en español no agrupa los de cuatro cifras y con
// LANG=C no agrupa ninguno; los textos del programa han de salir iguales.
QString cifraConMiles(qint64 n);

} // namespace quelon
