#pragma once

// Pestaña "Codificar posibles" de la rejilla: los candidatos del literal de
// la fila actual, el botón "Asignar literal" y, si el proceso la tiene, el
// alta del candidato (en calles, en un variantero).

#include "procesos/descripcionProceso.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

namespace quelon {

class PaginaPosibles : public QWidget {
    Q_OBJECT
public:
    explicit PaginaPosibles(QWidget *padre = nullptr);

    void mostrar(const QString &literal, const ListaPosibles &posibles);
    // Sin candidatos por un fallo: el motivo a la vista.
    void avisar(const QString &literal, const QString &aviso);
    // La fila elegida de candidatos; vacía si no hay ninguna.
    QStringList elegido() const;
    QTableWidget *rejilla() const { return posibles_; }
    void mostrarAlta(bool mostrar);

Q_SIGNALS:
    void asignar();
    void alta();

private:
    void vaciar(const QString &literal);

    QLabel *literal_;
    QTableWidget *posibles_;
    QLabel *aviso_;
    QPushButton *alta_;
};

} // namespace quelon
