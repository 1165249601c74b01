#pragma once

// Diálogo de inicio: nuevo proyecto o abrir uno, registro de actividad y las
// direcciones de los servicios en uso. Se asegura de que el INI exista.

#include <QDialog>

class QCheckBox;
class QLabel;
class QRadioButton;

namespace quelon {

class TdialogoNuevoAbrir : public QDialog {
    Q_OBJECT
public:
    explicit TdialogoNuevoAbrir(QWidget *parent = nullptr);
    bool nuevoProyecto() const;
    // Crea el INI si falta (si no se puede, avisa, pide el fin de la
    // aplicación y devuelve false) y pone al día las direcciones.
    static bool prepararIni(QWidget *padre);

Q_SIGNALS:
    void probarServiciosPedido();

protected:
    void showEvent(QShowEvent *e) override;
    void accept() override;

private:
    void alActivar();

    QRadioButton *rbNuevo_ = nullptr;
    QRadioButton *rbAbrir_ = nullptr;
    QCheckBox *chLog_ = nullptr;
    QList<QLabel *> lbWs_;
    QLabel *lbVersion_ = nullptr;
    QLabel *lbFechaEjecutable_ = nullptr;
};

} // namespace quelon
