#pragma once

// Diálogos de exportación: un archivo y una hoja (Excel) o una base de datos
// y una tabla (la exportación "Access").

#include <QDialog>

class QFormLayout;
class QLabel;
class QLineEdit;

namespace quelon {

// Piezas comunes de los diálogos de exportación: la cabecera en negrita y la
// fila del fichero (EdArchivo) con su botón de buscar (BtAbrir), que al
// elegir un fichero lo escribe en la fila y avisa con editingFinished.
QLabel *cabeceraExportacion(QWidget *dialogo, const QString &texto);
QLineEdit *filaArchivoExportacion(QWidget *dialogo, QFormLayout *form, const QString &etiqueta, const QString &filtro,
                                  bool confirmarSobrescribir);

// Diálogo común: archivo con su botón de buscar, nombre de hoja o tabla y una nota.
class DialogoExportacion : public QDialog {
    Q_OBJECT
public:
    QString archivo() const;
    QString hoja() const;
    void fijar(const QString &archivo, const QString &hoja);

protected:
    struct Textos {
        QString titulo, cabecera, etiquetaArchivo, etiquetaHoja, nota, filtro;
        bool confirmarSobrescribir;   // el fichero elegido se sustituye entero
    };
    DialogoExportacion(const Textos &textos, QWidget *parent);

private:
    QLineEdit *edArchivo_ = nullptr;
    QLineEdit *edHoja_ = nullptr;
};

class TDlgExportaExcel : public DialogoExportacion {
    Q_OBJECT
public:
    explicit TDlgExportaExcel(QWidget *parent = nullptr);
};

} // namespace quelon
