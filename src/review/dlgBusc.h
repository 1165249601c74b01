#pragma once

// "Buscar y reemplazar": busca un literal en una columna de la rejilla y, si
// la rejilla muestra temporal1, lo reemplaza registro a registro, como
// literal o carácter a carácter. Vive mientras dura el programa: la columna
// (para la misma tabla), los textos y "Preguntar antes de reemplazar" se
// conservan de una vez a la siguiente.

#include "review/buscarReemplazar.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStatusBar;

namespace quelon {

class TDlgBuscar : public QDialog {
    Q_OBJECT
public:
    explicit TDlgBuscar(QWidget *padre = nullptr);

    // Abre el diálogo sobre la rejilla (modal) y, al cerrarlo, la deja en la
    // fila encontrada o, tras un reemplazo, la vuelve a leer desde el principio.
    void abrir(RejillaRevision &rejilla);
    bool ultimaFueBusqueda() const { return ultimaFueBusqueda_; }

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void crearControles();
    void prepararAlMostrar();
    void elegirModo(bool literal);
    void actualizarCaracter();
    void buscar(bool siguiente);
    void reemplazar();
    void reemplazarSiguientes(bool porCaracter);
    void reemplazarCaracter();
    void reemplazarEnActual(const Sustitucion &sustitucion);
    // Comprobaciones de las órdenes de reemplazo; false tras avisar.
    bool falta(const QString &texto, const QString &aviso);
    bool columnaElegida();
    bool literalesDeReemplazo();
    bool caracterDeReemplazo();
    Sustitucion sustitucionLiteral() const;
    Sustitucion sustitucionCaracter() const;
    // Tras escribir: la rejilla muestra lo nuevo y sigue en esa fila.
    void releerEn(int fila);
    void bloquearDurantePasada(bool bloquear);

    RejillaRevision *rejilla_ = nullptr;
    QWidget *contenido_ = nullptr;   // todo menos Cancelar, Cerrar y la barra de estado
    QComboBox *cbCampos_ = nullptr;
    QRadioButton *rbLiteral_ = nullptr, *rbCaracter_ = nullptr;
    QLineEdit *edBuscar_ = nullptr, *edReemplazar_ = nullptr, *edReemplazarCaracter_ = nullptr;
    QCheckBox *chCase_ = nullptr, *cbPreguntar_ = nullptr;
    QPushButton *btBuscar_ = nullptr, *btBuscarSiguiente_ = nullptr, *btReemplazar_ = nullptr,
                *btReemplazarTodos_ = nullptr, *btReemplazarCaracter_ = nullptr, *btSiguienteCaracter_ = nullptr,
                *btCancelar_ = nullptr, *btCerrar_ = nullptr;
    QSpinBox *spinCaracter_ = nullptr;
    QLabel *lbCaracter_ = nullptr, *lbAscii_ = nullptr;
    QStatusBar *estado_ = nullptr;

    bool soloBuscar_ = false;
    bool cancelar_ = false;
    bool enPasada_ = false;
    bool ultimaFueBusqueda_ = false;
    char32_t codigoCaracter_ = 0;   // el que muestra LbAscii; 0 sin ninguno
    QString tablaRecordada_;
    int columnaRecordada_ = 0;

    friend class SeguimientoDialogo;
};

} // namespace quelon
