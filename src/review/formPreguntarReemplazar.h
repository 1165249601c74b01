#pragma once

// Ventana "Reemplazar": pregunta antes de cada reemplazo de una pasada.

#include "review/buscarReemplazar.h"

#include <QDialog>

class QLabel;

namespace quelon {

class TFormPreguntarReemplazar : public QDialog {
    Q_OBJECT
public:
    TFormPreguntarReemplazar(const QString &actual, const QString &nuevo, QWidget *padre = nullptr);
    RespuestaReemplazo respuesta() const { return respuesta_; }

private:
    void responder(RespuestaReemplazo r);
    RespuestaReemplazo respuesta_ = RespuestaReemplazo::Cerrada;
};

// Crea la ventana, la muestra modal y devuelve lo elegido (Cerrada si se
// cierra sin elegir, que vale como No).
RespuestaReemplazo preguntarReemplazo(QWidget *padre, const QString &actual, const QString &nuevo);

} // namespace quelon
