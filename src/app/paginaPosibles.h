#pragma once

// Pestaña "Codificar posibles" de la rejilla: los candidatos del literal de
// la fila actual y el botón "Asignar literal".

#include "procesos/descripcionProceso.h"

#include <QWidget>

class QLabel;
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

Q_SIGNALS:
    void asignar();

private:
    void vaciar(const QString &literal);

    QLabel *literal_;
    QTableWidget *posibles_;
    QLabel *aviso_;
};

} // namespace quelon
