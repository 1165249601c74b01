#pragma once

// Asistente de la ventana principal (pgSolapas): la página de procesos, las
// páginas de cada proceso registrado, el resumen y los registros
// relacionados; el paso entre páginas, los parámetros del asistente y su
// guardado en el proyecto. Es lo que las páginas ven de la ventana.

#include "app/contextoAsistente.h"
#include "app/paginasProceso.h"
#include "procesos/parametrosAsistente.h"

#include <QList>
#include <QObject>
#include <memory>
#include <vector>

class QTabWidget;

namespace quelon {

class DescripcionProceso;
class PaginaRelacionados;
class PaginaResumen;
class PanelCodificar;
class RejillaResultados;
class SelectorColumnas;
struct EstadoProyecto;

class Asistente : public QObject, public ContextoAsistente {
    Q_OBJECT
public:
    // Lo que el asistente usa de la ventana principal.
    struct Piezas {
        QWidget *ventana;
        RejillaResultados *rejilla;
        PanelCodificar *panel;
        // "General" y "Codificar posibles".
        QTabWidget *pestanasRejilla;
        const EstadoProyecto *proyecto;
        BloqueoComandos *bloqueo;
    };
    explicit Asistente(const Piezas &piezas);

    QTabWidget *pgSolapas() const { return pgSolapas_; }
    // Páginas por su nombre (PagInicio, PagCodLitMun, ...).
    QWidget *pagina(const QString &nombre) const;
    void mostrarPagina(QWidget *pagina);
    PaginaResumen *resumen() const { return resumen_; }
    PaginaRelacionados *relacionados() const { return relacionados_; }
    // Descripción del proceso elegido (nula si ninguno).
    const DescripcionProceso *procesoElegido() const;
    // Mitad de ventanas del proceso elegido (nula si ninguno).
    PaginasProceso *paginasElegidas() const;
    // Las mitades de ventanas de los procesos, por código.
    QList<PaginasProceso *> paginasProcesos() const;
    // Tabla de trabajo del proceso elegido si la rejilla la muestra; vacía si no.
    QString tablaTrabajoEnRejilla() const;

    void irAResumen();
    void construirResumen();
    // Gráfico del resumen con lo que guarda ahora temporal1 para el proceso
    // elegido; oculto si aún no se ha procesado ningún registro.
    void actualizarGrafico();
    void guardarParametros();
    void cargarParametros();

    // ContextoAsistente
    ParametrosAsistente &param() override;
    QWidget *ventana() override { return p_.ventana; }
    void irAPagina(const QString &nombre) override;
    void empezarProceso(const QString &codigo) override;
    void volverAInicio() override;
    void guardarSiConNombre() override;
    QString elegirColumna(const QString &propuesta, int ancho) override;
    void repintarRejilla() override;
    bool anadirColumnaTexto(QLineEdit *cuadro, int ancho, const QString &nombre) override;
    bool anadirColumnaDoble(QLineEdit *cuadro, const QString &nombre) override;
    void procesoNoDisponible() override;
    bool columnasValidas(bool crearDefecto) override;
    bool obligatoriasAsignadas(const QString &codigo) override;
    void prepararTablaTrabajo() override;
    void ocultarPanelCodificar() override;
    void ocultarPosibles() override;
    void limpiarLiteralModificado() override;
    void limpiarResumen() override;
    BloqueoComandos &bloqueo() override { return *p_.bloqueo; }

Q_SIGNALS:
    // Para los menús de la ventana: en la página de procesos se puede crear
    // o abrir otro proyecto; elegido un proceso, no.
    void inicioMostrado();
    void procesoEmpezado();
    // En el resumen no se compacta ni se busca y reemplaza.
    void resumenMostrado(bool enResumen);

private:
    void crearPaginas();
    void alCambiarPagina(int indice);
    void alCambiarFilaRejilla();
    void actualizarRelacionados(bool entrando);
    // Las entradas vacías del proceso toman las salidas de otros que les corresponden.
    void proponerEntradasDe(PaginasProceso &paginas);
    // Añade la columna con la rejilla soltada; si falla avisa y vacía el cuadro.
    template <class F>
    bool anadirColumna(QLineEdit *cuadro, const QString &nombre, F anadir);

    Piezas p_;
    QTabWidget *pgSolapas_;
    PaginaResumen *resumen_ = nullptr;
    PaginaRelacionados *relacionados_ = nullptr;
    SelectorColumnas *fCampos_ = nullptr;
    std::vector<std::unique_ptr<PaginasProceso>> procesos_;
    ParametrosAsistente param_;
};

// Pone el foco en el primer control de `contenedor` que lo admite con el tabulador.
void enfocarPrimerControl(QWidget *contenedor);

} // namespace quelon
