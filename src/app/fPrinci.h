#pragma once

// Ventana principal: menús, barra de herramientas, rejilla de resultados
// (arriba) y asistente de páginas (abajo).

#include "services/clientesPrincipales.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QLabel;
class QTabWidget;
class QSpinBox;
class QToolButton;

namespace quelon {

class TFormPrincipal : public QMainWindow {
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
    void alMostrarPorPrimeraVez();
    void crearClientesServicio();

    bool sistemaETRS89_ = true;
    QString palabraSistema_;
    QString palabraProducto_;
    bool mostrada_ = false;
    QTabWidget *pgSolapas_ = nullptr;
    QTabWidget *pageControlGrid_ = nullptr;
    QSpinBox *spinEdLotes_ = nullptr;
    QLabel *labRegistros_ = nullptr;
};

// Fecha de un fichero en formato de fecha corta del sistema.
QString fechaCorta(const QString &ruta);

} // namespace quelon
