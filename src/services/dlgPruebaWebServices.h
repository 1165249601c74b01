#pragma once

// Diálogo "Comprobar WebServices": comprobaciones sencillas y pruebas de
// carga de los seis servicios con las direcciones del INI.

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace quelon {

class TdlgPruebaWebServices : public QDialog {
    Q_OBJECT
public:
    explicit TdlgPruebaWebServices(QWidget *parent = nullptr);

    QPlainTextEdit *memoSalida() const { return memoSalida_; }

protected:
    void showEvent(QShowEvent *e) override;
    void reject() override;

private:
    QCheckBox *casilla(const char *nombre, const QString &texto, bool marcada);
    void probarServicios();
    void probarLotes();
    // Prepara la salida y deja el diálogo quieto mientras corre la prueba.
    template <class F>
    void ejecutar(F prueba);
    void escribir(const QString &linea);

    QPlainTextEdit *memoSalida_ = nullptr;
    QCheckBox *cbMunicipio_, *cbNormalizar_, *cbVias_, *cbVarianteros_, *cbUnEst_, *cbListaUnest_, *cbCoord_;
    QCheckBox *cbCodviarecursiva_, *cbCoordrecursiva_, *cbCodviaVarios_, *cbAsigCoorVarias_;
    QCheckBox *chBorrarMemo_;
    bool ocupado_ = false;
    QPushButton *btProbarServicios_, *btProbarLotes_, *btAceptar_;
};

// Crea el diálogo, lo muestra modal y lo libera al cerrarse.
void abrirPruebaServicios(QWidget *padre);

} // namespace quelon
