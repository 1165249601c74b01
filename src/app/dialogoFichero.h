#pragma once

// Los diálogos de elegir fichero pasan por aquí, para que las pruebas puedan
// dejar preparado el nombre elegido sin abrir ninguna ventana.

#include <QString>

class QWidget;

namespace quelon {

class DialogoFichero {
public:
    // Nombre elegido para guardar; vacío si el usuario cancela. El filtro va
    // en la forma de Qt: "Archivo de texto enriquecido (*.rtf)".
    static QString guardar(QWidget *padre, const QString &titulo, const QString &filtro);

    // Pruebas: las próximas llamadas no abren ventana y devuelven por orden
    // estos nombres (vacío es cancelar; sin ninguno preparado, cancelar).
    static void fijarSiguienteRespuesta(const QString &ruta);
    static void modoGuion(bool activo);
};

} // namespace quelon
