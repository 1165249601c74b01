#pragma once

// Contenido de la página CSV del asistente de importación: el fichero, su
// formato (deducido al elegirlo y modificable) y sus primeras filas tal como
// se van a leer, que cambian con cada opción.

#include "import/origenCsv.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace quelon {

class PanelCsv : public QWidget {
    Q_OBJECT
public:
    explicit PanelCsv(QWidget *parent = nullptr);

    QString archivo() const;
    // Lanza ErrorQuelon si el separador o las comillas no valen.
    FormatoCsv formato() const;

    static constexpr int filasVista = 20;

private:
    void elegirArchivo();
    // Propone el formato del fichero escrito o elegido.
    void detectar();
    void mostrarVista();

    QLineEdit *edArchivo_ = nullptr;
    QComboBox *cbSeparador_ = nullptr;
    QComboBox *cbCodificacion_ = nullptr;
    QComboBox *cbComillas_ = nullptr;
    QCheckBox *chCabecera_ = nullptr;
    QTableWidget *tbVista_ = nullptr;
    QLabel *lbVista_ = nullptr;
    QString detectado_;   // fichero del que se dedujo el formato
};

} // namespace quelon
