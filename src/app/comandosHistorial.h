#pragma once

// Órdenes del menú "Edición": "Deshacer" (Ctrl+Z), que deshace el último
// cambio manual, y "Historial de cambios", la ventana que los lista y
// deshace cualquiera. La rejilla se suelta mientras se devuelven los valores
// y vuelve a la misma fila; si muestra una tabla de trabajo que se rehízo
// después del cambio, se rehace otra vez desde temporal1.

#include <QObject>

class QWidget;

namespace quelon {

class Asistente;
class RejillaResultados;

class ComandosHistorial : public QObject {
    Q_OBJECT
public:
    ComandosHistorial(QWidget *ventana, RejillaResultados &rejilla, Asistente &asistente);

    void deshacerUltimo();
    void mostrarHistorial();

Q_SIGNALS:
    // Tras deshacer un cambio, con su descripción.
    void cambioDeshecho(const QString &descripcion);

private:
    // Lanza ErrorQuelon con el motivo si no se puede.
    void deshacer(qint64 id);

    QWidget *ventana_;
    RejillaResultados &rejilla_;
    Asistente &asistente_;
};

} // namespace quelon
