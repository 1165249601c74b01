#pragma once

// Todos los cuadros de mensaje y preguntas del programa pasan por aquí, para
// que las pruebas puedan dejar preparadas las respuestas y recoger los textos.

#include <QMessageBox>
#include <QStringList>

namespace quelon {

class CuadroMensaje {
public:
    static void informar(QWidget *padre, const QString &texto);
    static void error(QWidget *padre, const QString &texto);
    // Pregunta Sí/No; true es Sí.
    static bool preguntar(QWidget *padre, const QString &texto);
    // Aceptar/Cancelar con título propio; true es Aceptar (en el guion,
    // Ok o Yes).
    static bool aceptarCancelar(QWidget *padre, const QString &titulo, const QString &texto);
    // Aviso con el texto seleccionable y un botón "Copiar" que lleva copia
    // al portapapeles (en el guion solo se guarda el texto).
    static void avisarConCopia(QWidget *padre, const QString &texto, const QString &copia);

    // Pruebas: las próximas llamadas no abren ventana; contestan por orden con
    // estas respuestas (o No si se acaban) y guardan el texto mostrado.
    static void fijarSiguienteRespuesta(QMessageBox::StandardButton respuesta);
    static void modoGuion(bool activo);
    static QStringList textosMostrados();
    static void olvidarTextos();
};

} // namespace quelon
