#pragma once

// El programa habla español aunque el sistema esté en otro idioma.

class QApplication;

namespace quelon {

// Fechas y números con el formato de España y los textos propios de Qt
// (botones estándar, diálogo de ficheros) traducidos. Se llama al crear la
// aplicación, antes de la primera ventana.
void ponerEspanol(QApplication &app);

} // namespace quelon
