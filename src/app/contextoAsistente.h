#pragma once

// Lo que las páginas del asistente necesitan de la ventana principal.

#include "procesos/PasaParam.h"

#include <QWidget>

class QLineEdit;

namespace quelon {

class ContextoAsistente {
public:
    virtual ~ContextoAsistente() = default;

    virtual TPasaParam &param() = 0;
    virtual QWidget *ventana() = 0;
    virtual void irAPagina(const QString &nombre) = 0;
    // "Siguiente" de la página de inicio con el código del proceso marcado
    // (vacío si no hay ninguno).
    virtual void empezarProceso(const QString &codigo) = 0;
    virtual void irAResumen() = 0;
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
    // Los procesos cuyo motor aún no existe se paran aquí.
    virtual void procesoNoDisponible() = 0;
    // Municipios: tras guardar los parámetros y crear las columnas, genera
    // tempMunis y pasa al resumen.
    virtual void prepararTablaMunicipios() = 0;
    // Órdenes de la página de resumen: registro actual, los registros de
    // SpinBloque desde el actual y todos.
    virtual void procesarUnaFila() = 0;
    virtual void procesarVariasFilas() = 0;
    virtual void procesarTodasFilas() = 0;

    template <class T>
    T *control(const QString &nombre)
    {
        return ventana()->findChild<T *>(nombre);
    }
};

} // namespace quelon
