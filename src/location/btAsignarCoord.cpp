/*
 * A tool button that sets X and Y by hand for the street and number of the grid's current row.
 * Clicks go through ordenProtegida, and asignar checks the street code and asks for coordinates in
 * a dialog kept for the whole session. Before writing it closes the grid. Then
 * asignarCoordenadasManuales updates the rows, and the saved view is restored whether the write
 * succeeds or throws.
 */
#include "location/btAsignarCoord.h"

#include "app/cuadroMensaje.h"
#include "app/ordenProtegida.h"
#include "location/dlgAsigCoord.h"
#include "location/coordenadasManuales.h"
#include "location/procesoCoordenadas.h"
#include "procesos/parametrosAsistente.h"
#include "review/rejillaResultados.h"
#include "store/dataQuelon.h"

#include <QStyle>

namespace quelon {

BtAsignarCoord::BtAsignarCoord(RejillaResultados &rejilla, std::function<ParametrosAsistente &()> parametros,
                               QString tablaTrabajo, QWidget *padre)
    : QToolButton(padre), rejilla_(rejilla), parametros_(std::move(parametros)), tablaTrabajo_(std::move(tablaTrabajo))
{
    setObjectName(QStringLiteral("btAsignarCoord"));
    setToolTip(QStringLiteral("Asignar coordenada"));
    setText(QStringLiteral("Asignar coordenada"));
    setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(this, &QToolButton::clicked, this, [this] { ordenProtegida(window(), [this] { asignar(); }); });
}

void BtAsignarCoord::asignar()
{
    // Parameters are read on each click, so the column names are those of the process in use at
    // that moment.
    const ParametrosCoordenadas &p = parametros_().de<ParametrosCoordenadas>();
    const int fila = rejilla_.filaActual();
    // With no current row, the value stays invalid and is reported like an empty street code.
    const QVariant via = fila < 0 ? QVariant() : rejilla_.valor(fila, p.coColCodVia);
    if (via.toString().isEmpty()) {
        CuadroMensaje::informar(window(), QStringLiteral("El código de vía no existe"));
        return;
    }
    if (!dialogo_)
        dialogo_ = new TDlgAsigCoord(window());
    if (dialogo_->exec() != QDialog::Accepted)
        return;
    const QVariant numero = rejilla_.valor(fila, p.coColNumero);
    // The process table is passed only when the grid shows it, compared without case. Otherwise an
    // empty name makes the write touch only temporal1.
    const QString trabajo =
        rejilla_.tabla().compare(tablaTrabajo_, Qt::CaseInsensitive) == 0 ? rejilla_.tabla() : QString();
    // La rejilla suelta la tabla mientras se escribe y vuelve a la misma fila.
    const RejillaResultados::Vista vista = rejilla_.vista();
    // The grid releases its table before the update writes to it.
    rejilla_.cerrar();
    try {
        asignarCoordenadasManuales(TDataQuelon::instancia().motor(), trabajo, {p.coColCodVia, via},
                                   {p.coColNumero, numero}, p.coColX, p.coColY, dialogo_->coordenadaX(),
                                   dialogo_->coordenadaY());
    } catch (...) {
        rejilla_.restaurar(vista);
        // The view is restored before the exception goes on to ordenProtegida, so a failed write
        // still leaves the grid open on the same row.
        throw;
    }
    rejilla_.restaurar(vista);
}

} // namespace quelon
