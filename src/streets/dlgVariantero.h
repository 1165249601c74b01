#pragma once

// Diálogos de los varianteros: la elección del variantero con que se
// codifica (TDlgVariantero) y el alta de la calle actual como variante de la
// candidata elegida (TdlgAltaVariantero). Cada uno guarda su cliente del
// servicio Variantero desde su primera llamada.

#include "streets/viasPosibles.h"

#include <QDialog>
#include <memory>

class QLabel;
class QListWidget;

namespace quelon {

class BloqueoComandos;
class Variantero;

// Cliente de los diálogos: dirección del INI (avisa si falta) y tiempos de
// espera de 60 segundos antes de cada envío.
std::shared_ptr<Variantero> crearClienteVariantero(QWidget *padre);

class TDlgVariantero : public QDialog {
    Q_OBJECT
public:
    TDlgVariantero(BloqueoComandos &bloqueo, QWidget *padre);

    // El último variantero elegido (vacíos si ninguno).
    QString codigo() const { return codigo_; }
    QString descripcion() const { return descripcion_; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void listar();
    void aceptar();

    BloqueoComandos &bloqueo_;
    std::shared_ptr<Variantero> cliente_;
    QListWidget *lista_;
    QLabel *procesando_;
    QString codigo_, descripcion_;
};

class TdlgAltaVariantero : public QDialog {
    Q_OBJECT
public:
    TdlgAltaVariantero(BloqueoComandos &bloqueo, QWidget *padre);

    // La calle que se da de alta y la candidata de la que será variante.
    void preparar(const AltaVariante &alta, const CandidatoVia &candidata);

private:
    void aceptar();

    BloqueoComandos &bloqueo_;
    std::shared_ptr<Variantero> cliente_;
    AltaVariante alta_;
    QLabel *viaOriginal_;
    QLabel *litVia_;
};

} // namespace quelon
