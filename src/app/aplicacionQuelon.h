#pragma once

// La aplicación de escritorio: un error que ningún llamador atiende se
// muestra en el cuadro de error general y el bucle de mensajes sigue.

#include <QApplication>

namespace quelon {

class AplicacionQuelon : public QApplication {
    Q_OBJECT
public:
    AplicacionQuelon(int &argc, char **argv);
    bool notify(QObject *receptor, QEvent *evento) override;
};

} // namespace quelon
