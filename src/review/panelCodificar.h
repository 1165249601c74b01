#pragma once

// Panel de codificar (PanelCodificar), encima de la rejilla: las listas de
// filtro y orden y "Modificar Literal", el literal de la fila actual que el
// usuario puede corregir.

#include <QWidget>

class QComboBox;
class QLineEdit;

namespace quelon {

class PanelCodificar : public QWidget {
    Q_OBJECT
public:
    explicit PanelCodificar(QWidget *padre = nullptr);

    QString literal() const;
    void ponerLiteral(const QString &literal);

    // Botón del proceso al final de la fila (el del visor del callejero).
    void anadirBoton(QWidget *boton);

    QComboBox *filtros() const { return filtros_; }
    QComboBox *ordenes() const { return ordenes_; }

private:
    QComboBox *filtros_;
    QComboBox *ordenes_;
    QLineEdit *literal_;
};

} // namespace quelon
