#pragma once

// Selector de columna de la tabla de trabajo, con un panel para crear una
// columna nueva de texto.

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quelon {

class SelectorColumnas : public QDialog {
    Q_OBJECT
public:
    explicit SelectorColumnas(QWidget *parent = nullptr);

    // Muestra el selector sobre las columnas de la tabla. Devuelve la columna
    // elegida o vacío. Con propuesta, "Nombre" la lleva; con ancho (> 0),
    // "Longitud" también y no se puede cambiar.
    QString elegirColumna(const QString &tabla, const QString &propuesta, int ancho);

    QListWidget *lista() const { return lista_; }
    // Quien muestra la tabla la suelta mientras se le añade una columna:
    // la función recibe el cambio y lo hace con la tabla libre.
    void fijarCambioTabla(std::function<void(const std::function<void()> &)> conTablaSuelta)
    {
        conTablaSuelta_ = std::move(conTablaSuelta);
    }

protected:
    void accept() override;

private:
    void rellenarLista();
    void crearColumna();

    QString tabla_;
    QListWidget *lista_ = nullptr;
    QLabel *lbColumna_ = nullptr;
    QLineEdit *edNombre_ = nullptr;
    QLineEdit *edLongitud_ = nullptr;
    QString elegida_;
    std::function<void(const std::function<void()> &)> conTablaSuelta_;
};

} // namespace quelon
