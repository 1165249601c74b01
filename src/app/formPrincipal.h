#pragma once

// Ventana principal: menús, barra de herramientas y barra de estado, la
// rejilla de resultados (arriba) y el asistente (abajo). Cada trabajo está en
// su parte: el asistente, el control de ejecución, las órdenes de proyecto y
// la rejilla; la ventana las crea, las conecta y guarda su tamaño.

#include "app/bloqueoComandos.h"
#include "app/estadoProyecto.h"
#include "services/clientesPrincipales.h"

#include <QMainWindow>
#include <QMap>
#include <QString>

class QAction;
class QLabel;
class QSplitter;
class QTabWidget;

namespace quelon {

class Asistente;
class BotonesBusqueda;
class BtTornelo;
class ListasFiltro;
class ComandosHistorial;
class ComandosProyecto;
class ControlEjecucion;
class PaginaPosibles;
class PanelCodificar;
class RejillaResultados;

class TFormPrincipal : public QMainWindow, public EstadoProyecto {
    Q_OBJECT
public:
    explicit TFormPrincipal(QWidget *parent = nullptr);

    void fijarSistemaCoordenadas(bool etrs89);
    void actualizarTitulo();
    bool sistemaETRS89() const { return sistemaETRS89_; }

    // Clientes de vía, municipio, número y normalización, creados al
    // mostrarse la ventana por primera vez (búsquedas de candidatos).
    ClientesPrincipales &clientes();

    Asistente &asistente() const { return *asistente_; }
    RejillaResultados &rejilla() const { return *rejilla_; }
    ControlEjecucion &ejecucion() const { return *ejecucion_; }
    ComandosProyecto &proyecto() const { return *proyecto_; }
    PaginaPosibles &posibles() const { return *posibles_; }
    BotonesBusqueda &busqueda() const { return *busqueda_; }
    ListasFiltro &listasFiltro() const { return *listas_; }
    QTabWidget *pageControlGrid() const { return pageControlGrid_; }
    BloqueoComandos &bloqueo() { return bloqueo_; }

    // Acciones de menú y de la barra por nombre de objeto (MnImportarTabla, BtReabrir, ...).
    QAction *accion(const QString &nombre) const;

    // Proyecto que se abre al mostrarse la ventana en lugar del diálogo de
    // inicio (el de la línea de órdenes). Si no se puede abrir, sale el diálogo.
    void abrirAlMostrar(const QString &ruta) { proyectoInicial_ = ruta; }

    // Para pruebas: no mostrar el diálogo de inicio al mostrarse.
    static void omitirDialogoInicio(bool omitir);

Q_SIGNALS:
    void primeraVezMostrada();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void crearMenus();
    void crearBarra();
    QWidget *crearRejilla();
    void conectarComandos();
    void alMostrarPorPrimeraVez();
    void alAbrirProyecto();
    // El proyecto de la línea de órdenes; false si no había o no se pudo abrir.
    bool abrirProyectoInicial();
    void activarComandosProyecto(bool resumen);
    // Visor del callejero del proceso elegido: botón y columnas de las que lee.
    void crearBotonSituacion();
    // Solo el botón propio del proceso elegido, y solo en su resumen.
    void mostrarBotonesProceso(bool resumen);
    void crearClientesServicio();
    // Tamaño, posición y reparto entre rejilla y asistente de la última vez.
    void restaurarDisposicion();
    void guardarDisposicion() const;

    bool sistemaETRS89_ = true;
    QString palabraSistema_;
    QString palabraProducto_;
    bool mostrada_ = false;
    BloqueoComandos bloqueo_{*this};
    ClientesPrincipales clientes_;
    QSplitter *divisor_ = nullptr;
    QString proyectoInicial_;
    QTabWidget *pageControlGrid_ = nullptr;
    QLabel *labRegistros_ = nullptr;
    RejillaResultados *rejilla_ = nullptr;
    PanelCodificar *panel_ = nullptr;
    BotonesBusqueda *busqueda_ = nullptr;
    BtTornelo *btTornelo_ = nullptr;
    // Botones del panel propios de un proceso (crearBotonPanel), por su código.
    QMap<QString, QWidget *> botonesProceso_;
    ListasFiltro *listas_ = nullptr;
    PaginaPosibles *posibles_ = nullptr;
    Asistente *asistente_ = nullptr;
    ControlEjecucion *ejecucion_ = nullptr;
    ComandosProyecto *proyecto_ = nullptr;
    ComandosHistorial *historial_ = nullptr;
};

// Fecha de un fichero en formato de fecha corta del sistema.
QString fechaCorta(const QString &ruta);

} // namespace quelon
