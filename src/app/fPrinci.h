#pragma once

// Ventana principal: menús, barra de herramientas, rejilla de resultados
// (arriba) y asistente de páginas (abajo).

#include "procesos/PasaParam.h"
#include "app/contextoAsistente.h"
#include "app/cuadroMensaje.h"
#include "services/clientesPrincipales.h"
#include "base/errorQuelon.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QSqlQueryModel;
class QTableWidget;
class QTabWidget;
class QTableView;
class QSpinBox;
class QToolButton;

namespace quelon {

class TFCampos;
class TDlgExportaExcel;
class TDlgExportaAccess;
class CodificadorMunicipio;

class TFormPrincipal : public QMainWindow, public ContextoAsistente {
    Q_OBJECT
public:
    explicit TFormPrincipal(QWidget *parent = nullptr);

    void fijarSistemaCoordenadas(bool etrs89);
    void actualizarTitulo();
    bool sistemaETRS89() const { return sistemaETRS89_; }

    QString rutaProyecto;
    bool proyectoConNombre = false;
    // Clientes de vía, municipio, número y normalización, creados al
    // mostrarse la ventana por primera vez (búsquedas de candidatos).
    ClientesPrincipales clientes;

    // Páginas del asistente por su nombre (PagInicio, PagCodLitMun, ...).
    QWidget *pagina(const QString &nombre) const;
    void mostrarPagina(QWidget *pagina);
    QTabWidget *pgSolapas() const { return pgSolapas_; }
    QTabWidget *pageControlGrid() const { return pageControlGrid_; }
    QSpinBox *spinEdLotes() const { return spinEdLotes_; }

    // Acciones de menú por nombre de objeto (MnImportarTabla, MnAbrir, ...).
    QAction *accion(const QString &nombre) const;

    // Asistente (páginas, parámetros y resumen)
    TPasaParam &param() override { return pasaParam_; }
    QWidget *ventana() override { return this; }
    void irAPagina(const QString &nombre) override;
    void empezarProceso(const QString &codigo) override;
    void irAResumen() override;
    void volverAInicio() override;
    void guardarSiConNombre() override;
    QString elegirColumna(const QString &propuesta, int ancho) override;
    void repintarRejilla() override;
    bool anadirColumnaTexto(QLineEdit *cuadro, int ancho, const QString &nombre) override;
    bool anadirColumnaDoble(QLineEdit *cuadro, const QString &nombre) override;
    void procesoNoDisponible() override;
    void prepararTablaMunicipios() override;
    void procesarUnaFila() override;
    void procesarVariasFilas() override;
    void procesarTodasFilas() override;
    // Un registro (el actual) con el nivel de certeza dado, por proceso.
    void procesarFilaActual(const QString &nivel);
    // Pestaña "Codificar posibles" de municipios y su botón "Asignar literal".
    void mostrarMunicipiosPosibles();
    void asignarLiteralElegido();
    // Lo pone la búsqueda de candidatos cuando el servicio no contesta.
    bool conexionFallida = false;
    void construirResumen();
    void guardarParametros();
    void cargarParametros();
    QString nivelCodificacionMarcado() const;

    // Proyectos. abrirProyecto comprueba antes el fichero: si no es un
    // proyecto, avisa y deja el proyecto actual como estaba.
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
    QTableView *rejillaDatos() const { return dbGridDatos_; }
    QSqlQueryModel *modeloDatos() const { return modeloDatos_; }
    QSqlQueryModel *modeloRelacionados() const { return modeloRelacionados_; }
    QString tablaRejilla() const { return tablaRejilla_; }
    QTableWidget *rejillaPosibles() const { return sgPosibles_; }
    // Clientes de las búsquedas de candidatos (se crean al mostrarse la ventana).
    std::shared_ptr<CodificadorMunicipio> clienteMunicipio();

    // Proyecto que se abre al mostrarse la ventana en lugar del diálogo de
    // inicio (el de la línea de órdenes). Si no se puede abrir, sale el diálogo.
    void abrirAlMostrar(const QString &ruta) { proyectoInicial_ = ruta; }

    // Para pruebas: no mostrar el diálogo de inicio al mostrarse.
    static void omitirDialogoInicio(bool omitir);

Q_SIGNALS:
    void primeraVezMostrada();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void crearMenus();
    void crearBarra();
    void crearPaginas();
    void crearRejilla();
    void conectarComandos();
    void alMostrarPorPrimeraVez();
    bool abrirProyectoInicial();
    void alCambiarPagina(int indice);
    // Rejilla principal sobre una tabla del proyecto (o cerrada, con vacío).
    void abrirRejilla(const QString &tabla);
    void cerrarRejilla();
    // Valor de una columna (por su nombre en la tabla) en una fila de la rejilla.
    QVariant valorEnRejilla(int fila, const QString &columna) const;
    void ajustarColumnas(bool ocultar);
    void activarComandosProyecto(bool resumen);
    // Tabla de trabajo y candidatos (fPrinciProceso.cpp)
    void crearPanelCodificar(QWidget *general);
    void crearPaginaPosibles();
    void crearClientesServicio();
    void alCambiarFilaRejilla();
    void alCambiarPestanaRejilla(int indice);
    void alCambiarPaginaRelacionados(bool entrando);
    void abrirRelacionados();
    int filaActual() const;
    void irAFila(int fila);
    // Reabre una tabla en la rejilla en esa fila, con las columnas ocultas como estaban.
    QList<bool> columnasOcultas() const;
    void reabrirEnFila(const QString &tabla, int fila, const QList<bool> &ocultas);
    QStringList literalesDesdeFilaActual(const QString &columna, qint64 n);
    // Reparte por proceso los registros desde el actual.
    void procesarFilas(qint64 n);
    void procesarTodasMunicipios();
    void habilitarDuranteProceso(bool habilitar);
    // "Conexión fallida, ..." si la búsqueda o la ejecución no llegó al servicio.
    void avisarConexionFallida();
    // Ejecuta una orden del usuario mostrando sus errores en vez de dejarlos escapar.
    template <class F>
    void protegido(F orden);

    bool sistemaETRS89_ = true;
    QString palabraSistema_;
    QString palabraProducto_;
    bool mostrada_ = false;
    QString proyectoInicial_;
    QTabWidget *pgSolapas_ = nullptr;
    QTabWidget *pageControlGrid_ = nullptr;
    QSpinBox *spinEdLotes_ = nullptr;
    QLabel *labRegistros_ = nullptr;
    TPasaParam pasaParam_;
    TFCampos *fCampos_ = nullptr;
    TDlgExportaExcel *dlgExportaExcel_ = nullptr;
    TDlgExportaAccess *dlgExportaAccess_ = nullptr;
    QTableView *dbGridDatos_ = nullptr;
    QSqlQueryModel *modeloDatos_ = nullptr;
    QString tablaRejilla_;
    // Nombres reales de las columnas de la rejilla: el controlador SQLite de
    // Qt quita las comillas dobles de los que da el modelo.
    QStringList columnasRejilla_;
    QWidget *panelCodificar_ = nullptr;
    QLineEdit *edModLit_ = nullptr;
    QLabel *lbLitCod_ = nullptr;
    QLabel *lbAvisoPosibles_ = nullptr;
    QTableWidget *sgPosibles_ = nullptr;
    QSqlQueryModel *modeloRelacionados_ = nullptr;
    // Consulta de registros relacionados: temporal1 por la columna de entrada.
    QString columnaRelacionados_;
};

template <class F>
void TFormPrincipal::protegido(F orden)
{
    try {
        orden();
    } catch (const ErrorQuelon &e) {
        CuadroMensaje::error(this, e.mensaje());
    }
}

// Pone el foco en el primer control de `contenedor` que lo admite con el tabulador.
void enfocarPrimerControl(QWidget *contenedor);

// Cabeceras de la rejilla con los nombres reales de las columnas.
void ponerNombresReales(QSqlQueryModel *modelo, const QStringList &nombres);

// Fecha de un fichero en formato de fecha corta del sistema.
QString fechaCorta(const QString &ruta);

} // namespace quelon
