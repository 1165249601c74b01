#pragma once

// Escribe el informe de calidad en PDF (con las clases de impresión de Qt)
// o en HTML autocontenido (gráficos en SVG dentro del fichero, sin red).
// Necesita Qt Gui: vive fuera del núcleo, y quelon-lote lo usa con la
// plataforma offscreen.

#include <QString>

namespace quelon {

struct CifrasInforme;

// El formato sale de la extensión (.pdf, .html o .htm). Lanza ErrorQuelon si
// la extensión no es ninguna de ellas o el fichero no se puede escribir; si
// falla, el fichero que hubiera antes queda intacto.
void escribirInforme(const CifrasInforme &cifras, const QString &ruta);

// Texto de las extensiones admitidas, para mensajes y diálogos.
inline constexpr const char *extensionesInforme = "Informe (*.pdf *.html)";

} // namespace quelon
