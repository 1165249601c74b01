#pragma once

// Todos los diálogos de elegir fichero pasan por aquí: el diálogo de Qt (no
// el del escritorio, que sigue el idioma del sistema), abierto en la última
// carpeta usada, y rutas preparadas de antemano en las pruebas.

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

    // Donde se abre el diálogo: la carpeta del último fichero elegido (se
    // recuerda en el INI entre sesiones); si no, la de los datos de
    // demostración (QUELON_DEMO o ~/quelon-demo) si existe; si no, la del
    // usuario.
    static QString carpetaInicial();

    // Pruebas: las próximas llamadas no abren ventana y devuelven estas rutas
    // por orden (vacío, como cancelar, cuando se acaban).
    static void fijarSiguienteRespuesta(const QString &ruta);
    static void modoGuion(bool activo);
    static QStringList filtrosPedidos();
};

} // namespace quelon
