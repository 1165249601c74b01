#pragma once

// Órdenes de proyecto de la ventana principal: nuevo, abrir, guardar,
// guardar como, compactar, reabrir la rejilla, las exportaciones, el
// informe de calidad y el mapa de resultados.

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace quelon {

class Asistente;
class RejillaResultados;
class TDlgExportaSqlite;
class TDlgExportaExcel;
class VentanaMapa;
struct EstadoProyecto;

class ComandosProyecto : public QObject {
    Q_OBJECT
public:
    struct Piezas {
        QWidget *ventana;
        EstadoProyecto *proyecto;
        RejillaResultados *rejilla;
        Asistente *asistente;
    };
    explicit ComandosProyecto(const Piezas &piezas);

    // Comprueba antes el fichero: si no es un proyecto, avisa y deja el
    // proyecto actual como estaba.
    bool abrirProyecto(const QString &ruta);
    void comandoAbrirProyecto();
    void comandoGuardar();
    void comandoGuardarComo();
    void comandoCompactar();
    void comandoReabrir();
    void nuevoProyecto();
    void exportarExcel();
    void exportarAccess();
    void exportarDbase();
    void exportarCsv();
    void exportarCapaGis();
    // PDF o HTML, según la extensión elegida.
    void informeCalidad();
    // Abre (o vuelve a leer y trae delante) el mapa de resultados.
    void mapaResultados();
    VentanaMapa *mapa() const;

Q_SIGNALS:
    // Un proyecto quedó abierto (la rejilla ya muestra temporal1).
    void proyectoAbierto();

private:
    Piezas p_;
    TDlgExportaExcel *dlgExportaExcel_ = nullptr;
    TDlgExportaSqlite *dlgExportaSqlite_ = nullptr;
    QPointer<VentanaMapa> mapa_;
};

} // namespace quelon
