#pragma once

// Lo que las páginas del asistente piden a la ventana principal. Las páginas
// no conocen los controles de la ventana: solo estas llamadas.

#include "procesos/parametrosAsistente.h"

class QLineEdit;
class QWidget;

namespace quelon {

class BloqueoComandos;

class ContextoAsistente {
public:
    virtual ~ContextoAsistente() = default;

    // Parámetros al día con lo que muestran los controles de las páginas.
    virtual ParametrosAsistente &param() = 0;
    // Ventana de la que cuelgan los diálogos de las páginas.
    virtual QWidget *ventana() = 0;
    virtual void irAPagina(const QString &nombre) = 0;
    // "Siguiente" de la página de procesos con el código del proceso marcado
    // (vacío si no hay ninguno).
    virtual void empezarProceso(const QString &codigo) = 0;
    virtual void volverAInicio() = 0;
    // guardarParametros cuando el proyecto tiene nombre.
    virtual void guardarSiConNombre() = 0;
    // Selector de columnas de temporal1; vacío si no se eligió ninguna.
    virtual QString elegirColumna(const QString &propuesta, int ancho) = 0;
    virtual void repintarRejilla() = 0;
    // Añade una columna de texto (o doble) a temporal1 y pone su nombre en el
    // cuadro; si falla avisa y vacía el cuadro. true si la columna se añadió.
    virtual bool anadirColumnaTexto(QLineEdit *cuadro, int ancho, const QString &nombre) = 0;
    virtual bool anadirColumnaDoble(QLineEdit *cuadro, const QString &nombre) = 0;
    // Lo que aún no está hecho en esta versión lo dice y no hace nada.
    virtual void procesoNoDisponible() = 0;
    // Comprueba las columnas del proceso elegido contra las de temporal1 antes
    // de cambiar nada (crearDefecto: las de por defecto que falten se van a
    // crear); si hay un problema lo dice y devuelve false.
    virtual bool columnasValidas(bool crearDefecto) = 0;
    // Dice la primera columna obligatoria sin asignar del proceso de ese
    // código (DescripcionProceso::faltaObligatoria) y devuelve false; true si
    // están todas.
    virtual bool obligatoriasAsignadas(const QString &codigo) = 0;
    // Tras confirmarlo el usuario, genera la tabla de trabajo del proceso
    // elegido, la muestra en la rejilla y pasa al resumen.
    virtual void prepararTablaTrabajo() = 0;
    // Oculta el panel de codificar y, además, la pestaña "Codificar posibles".
    virtual void ocultarPanelCodificar() = 0;
    virtual void ocultarPosibles() = 0;
    // Vacía "Modificar Literal" y el resumen de acciones.
    virtual void limpiarLiteralModificado() = 0;
    virtual void limpiarResumen() = 0;
    // Para las páginas que llaman a un servicio: mientras esperan, los
    // comandos de la ventana quedan desactivados.
    virtual BloqueoComandos &bloqueo() = 0;
};

} // namespace quelon
