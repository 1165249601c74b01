#pragma once

// Lista de errores de un proceso: se muestra al final de la ejecución y
// permite guardarla en RTF o imprimirla.

#include <QDialog>

class QTextEdit;

namespace quelon {

class TFormMostrarErrores : public QDialog {
    Q_OBJECT
public:
    explicit TFormMostrarErrores(QWidget *parent = nullptr);
    void ponerLineas(const QStringList &lista);
    QStringList lineas() const;

    void guardar();
    void imprimir();

    // Muestra la lista en una ventana modal que se destruye al cerrarla.
    static void mostrar(QWidget *padre, const QStringList &lista);

private:
    QTextEdit *richEdit1_;
};

// Nombre con que se guarda la lista: se añade ".rtf" salvo que el nombre
// elegido acabe en "txt" (sin distinguir mayúsculas).
QString nombreFicheroErrores(const QString &elegido);

} // namespace quelon
