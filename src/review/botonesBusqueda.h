#pragma once

// Botones de búsqueda de la barra de herramientas de la ventana principal:
// "Buscar y reemplazar" (BtBuscar), que abre el diálogo que vive todo el
// programa, y "Buscar" (BtBuscarSolo), que ocupa su sitio en la página de
// resumen y abre el de solo búsqueda.

#include <QObject>

class QAction;
class QToolBar;
class QWidget;

namespace quelon {

class RejillaRevision;
class TDlgBuscar;

class BotonesBusqueda : public QObject {
    Q_OBJECT
public:
    BotonesBusqueda(QToolBar *barra, RejillaRevision &rejilla, QWidget *ventana);

    // Órdenes de los botones (también la del menú "Buscar y reemplazar").
    void buscarYReemplazar();
    void buscarSolo();
    // En la página de resumen solo se busca: se ve BtBuscarSolo en vez de BtBuscar.
    void fijarEnPaginaResumen(bool resumen);

    TDlgBuscar *dialogo() const { return dialogo_; }

private:
    bool hayTabla();

    RejillaRevision &rejilla_;
    QWidget *ventana_;
    TDlgBuscar *dialogo_;
    QAction *btBuscar_;
    QAction *btBuscarSolo_;
};

} // namespace quelon
