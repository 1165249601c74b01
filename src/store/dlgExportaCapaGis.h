#pragma once

// Diálogo de la exportación a capa GIS: fichero y formato (GeoPackage,
// GeoJSON o shapefile) o conexión y tabla de PostGIS, y las columnas con las
// coordenadas X e Y.

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace quelon {

class TDlgExportaCapaGis : public QDialog {
    Q_OBJECT
public:
    // sistemaDe: si las columnas X e Y elegidas están en ETRS89 (si no, en
    // ED50); la nota dice el sistema de las que estén elegidas.
    using SistemaDe = std::function<bool(const QString &x, const QString &y)>;
    explicit TDlgExportaCapaGis(SistemaDe sistemaDe, QWidget *parent = nullptr);

    // Columnas que se ofrecen para X e Y, con las propuestas ya elegidas si están.
    void fijarColumnas(const QStringList &columnas, const QString &x, const QString &y);
    void fijarArchivo(const QString &archivo);
    void fijarTabla(const QString &tabla);
    // El fichero con la extensión del formato elegido si no lleva ninguna.
    QString archivo() const;
    QString columnaX() const;
    QString columnaY() const;
    // PostGIS: la tabla que se crea y si se sustituye una que ya exista.
    QString tabla() const;
    bool sustituirTabla() const;

    void accept() override;

private:
    void alCambiarFormato();
    void alCambiarArchivo();
    void mostrarSistema();

    SistemaDe sistemaDe_;
    QLabel *nota_ = nullptr;

    QLineEdit *edArchivo_ = nullptr;
    QComboBox *cbFormato_ = nullptr;
    QComboBox *cbX_ = nullptr;
    QComboBox *cbY_ = nullptr;
    QLineEdit *edTabla_ = nullptr;
    QCheckBox *chSustituir_ = nullptr;
};

// La orden "Exportación a capa GIS ..." sobre el proyecto abierto: pide el
// fichero y las columnas (recuerda los de la vez anterior) y exporta.
void exportarCapaGisConDialogo(QWidget *padre);

} // namespace quelon
