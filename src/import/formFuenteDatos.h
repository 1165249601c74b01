#pragma once

// Asistente de importación: el fichero del proyecto nuevo, el origen de
// datos (dBase, Excel, Access, "Oracle", es decir, cualquier fuente ODBC, o
// un texto delimitado) y la sentencia, modificable, que crea temporal1.

#include "import/origenDatos.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLineEdit;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QStackedWidget;

namespace quelon {

class PanelCsv;

class TFormFuenteDatos : public QDialog {
    Q_OBJECT
public:
    explicit TFormFuenteDatos(QWidget *parent = nullptr);
    ~TFormFuenteDatos() override;

    QString sentencia() const;
    QString rutaProyecto() const;
    // El origen abierto al pasar a la página final (se entrega una vez).
    std::unique_ptr<OrigenDatos> tomarOrigen();

    QStackedWidget *paginas() const { return paginas_; }

private:
    QWidget *crearPaginaTipo();
    QWidget *crearPaginaDbase();
    QWidget *crearPaginaExcel();
    QWidget *crearPaginaAccess();
    QWidget *crearPaginaOdbc();
    QWidget *crearPaginaCsv();
    QWidget *crearPaginaFinal();

    void elegirProyecto();
    void siguienteTipo();
    void siguienteDbase();
    void siguienteExcel();
    // Llena la lista de hojas con las del libro escrito o elegido.
    void listarHojasDelLibro();
    void siguienteAccess();
    void siguienteOdbc();
    void siguienteCsv();
    void verCadenaConexion();
    // Abre el origen, escribe su CREATE TABLE y pasa a la página final.
    void prepararFinal(const DescripcionOrigen &descripcion);
    QString cadenaConexion() const;

    QStackedWidget *paginas_ = nullptr;
    QLineEdit *edAbrir_ = nullptr;
    QList<QRadioButton *> tipos_;
    QLineEdit *edArchivoDbase_ = nullptr;
    QComboBox *cbCodificacion_ = nullptr;
    QLineEdit *edArchivoExcel_ = nullptr;
    QComboBox *edHoja_ = nullptr;
    QString libroListado_;
    QLineEdit *edArchivoAccess_ = nullptr;
    QComboBox *edTablaAccess_ = nullptr;
    QLineEdit *edBDOdbc_ = nullptr;
    QLineEdit *edUsuOdbc_ = nullptr;
    QLineEdit *edPasOdbc_ = nullptr;
    QLineEdit *edTablaOdbc_ = nullptr;
    QLineEdit *edCadenaCon_ = nullptr;
    QLabel *lbResumenFinal_ = nullptr;
    PanelCsv *panelCsv_ = nullptr;
    QPlainTextEdit *memoSelect_ = nullptr;
    std::unique_ptr<OrigenDatos> origen_;
};

// Muestra el asistente. true solo si se terminó con "Terminar"; entonces
// deja la sentencia, la ruta del proyecto y el origen abierto.
bool pedirFuenteDatos(QWidget *padre, QString &sentencia, QString &rutaProyecto, std::unique_ptr<OrigenDatos> &origen);

// "PWD=****" en una cadena de conexión es la contraseña del campo
// Password, que nunca se muestra: se pone aquí, justo antes de conectar.
QString completarPassword(const QString &cadena, const QString &password);

} // namespace quelon
