#pragma once

// Todos los diálogos de elegir fichero pasan por aquí, para que las pruebas
// puedan dejar preparadas las rutas elegidas.

#include <QString>
#include <QStringList>

class QWidget;

namespace quelon {

class DialogoFichero {
public:
    // Ruta elegida o vacío si el usuario cancela. El filtro en la forma de Qt
    // ("Quelon (*.qln)").
    static QString abrir(QWidget *padre, const QString &titulo, const QString &filtro);
    // Con confirmarSobrescribir el diálogo pregunta antes de elegir un
    // fichero existente; sin él, pregunta quien llama con sus textos.
    static QString guardar(QWidget *padre, const QString &titulo, const QString &filtro,
                           bool confirmarSobrescribir = true);

    // Pruebas: las próximas llamadas no abren ventana y devuelven estas rutas
    // por orden (vacío, como cancelar, cuando se acaban).
    static void fijarSiguienteRespuesta(const QString &ruta);
    static void modoGuion(bool activo);
    static QStringList filtrosPedidos();
};

} // namespace quelon
