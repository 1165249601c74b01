#pragma once

// Estado del proyecto que varias partes de la ventana principal leen.

#include <QString>

namespace quelon {

struct EstadoProyecto {
    // Ruta completa del proyecto abierto; vacía hasta crear o abrir uno.
    QString rutaProyecto;
    // Creado, abierto o guardado con nombre.
    bool proyectoConNombre = false;
};

} // namespace quelon
