/*
 * Adds two search actions to the toolbar and shows exactly one at a time, depending on whether the
 * summary page is showing; each action first checks that the grid has a table and otherwise tells
 * the user no project is open.
 */
#include "review/botonesBusqueda.h"

#include "app/cuadroMensaje.h"
#include "review/dlgBusc.h"
#include "review/dlgBuscarSolo.h"
#include "review/rejillaRevision.h"

#include <QAction>
#include <QIcon>
#include <QToolBar>

namespace quelon {

BotonesBusqueda::BotonesBusqueda(QToolBar *barra, RejillaRevision &rejilla, QWidget *ventana)
    : QObject(ventana), rejilla_(rejilla), ventana_(ventana), dialogo_(new TDlgBuscar(ventana))
{
    btBuscar_ = barra->addAction(QIcon::fromTheme(QStringLiteral("edit-find-replace")), QStringLiteral("Buscar y reemplazar"));
    btBuscar_->setObjectName(QStringLiteral("BtBuscar"));
    btBuscar_->setToolTip(QStringLiteral("Buscar y reemplazar"));
    btBuscarSolo_ = barra->addAction(QIcon::fromTheme(QStringLiteral("edit-find")), QStringLiteral("Buscar"));
    btBuscarSolo_->setObjectName(QStringLiteral("BtBuscarSolo"));
    btBuscarSolo_->setToolTip(QStringLiteral("Buscar  "));
    connect(btBuscar_, &QAction::triggered, this, &BotonesBusqueda::buscarYReemplazar);
    connect(btBuscarSolo_, &QAction::triggered, this, &BotonesBusqueda::buscarSolo);
    // Starts outside the summary page: BtBuscar visible, BtBuscarSolo hidden.
    fijarEnPaginaResumen(false);
}

bool BotonesBusqueda::hayTabla()
{
    // An empty table name in the grid's query is taken as no open project.
    if (!rejilla_.consulta().tabla.isEmpty())
        return true;
    CuadroMensaje::informar(ventana_, QStringLiteral("No hay ningún proyecto abierto"));
    return false;
}

void BotonesBusqueda::buscarYReemplazar()
{
    if (hayTabla())
        dialogo_->abrir(rejilla_);
}

void BotonesBusqueda::buscarSolo()
{
    if (hayTabla())
        abrirBuscarSolo(ventana_, rejilla_);
}

void BotonesBusqueda::fijarEnPaginaResumen(bool resumen)
{
    btBuscar_->setVisible(!resumen);
    btBuscarSolo_->setVisible(resumen);
}

} // namespace quelon
