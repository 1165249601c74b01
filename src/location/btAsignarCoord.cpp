#include "location/btAsignarCoord.h"

#include "app/cuadroMensaje.h"
#include "app/ordenProtegida.h"
#include "location/DlgAsigCoordenadas.h"
#include "location/coordenadasManuales.h"
#include "location/procesoCoordenadas.h"
#include "procesos/PasaParam.h"
#include "procesos/descripcionProceso.h"
#include "review/rejillaResultados.h"
#include "store/dmQuelon.h"

#include <QStyle>

namespace quelon {

namespace {

const QString codigoCoordenadas = QStringLiteral("4");
const QString tablaCoordenadas = QStringLiteral("tempCoord");

} // namespace

BtAsignarCoord::BtAsignarCoord(RejillaResultados &rejilla, std::function<ParametrosAsistente &()> parametros,
                               QWidget *padre)
    : QToolButton(padre), rejilla_(rejilla), parametros_(std::move(parametros))
{
    setObjectName(QStringLiteral("btAsignarCoord"));
    setToolTip(QStringLiteral("Asignar coordenada"));
    setText(QStringLiteral("Asignar coordenada"));
    setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(this, &QToolButton::clicked, this, [this] { ordenProtegida(window(), [this] { asignar(); }); });
}

void BtAsignarCoord::fijarProceso(const DescripcionProceso *proceso, bool enResumen)
{
    const bool disponible = enResumen && proceso && proceso->codigo() == codigoCoordenadas;
    setVisible(disponible);
    setEnabled(disponible);
}

void BtAsignarCoord::asignar()
{
    const ParametrosCoordenadas &p = parametros_().de<ParametrosCoordenadas>();
    const int fila = rejilla_.filaActual();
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
    const QString trabajo =
        rejilla_.tabla().compare(tablaCoordenadas, Qt::CaseInsensitive) == 0 ? rejilla_.tabla() : QString();
    // La rejilla suelta la tabla mientras se escribe y vuelve a la misma fila.
    const RejillaResultados::Vista vista = rejilla_.vista();
    rejilla_.cerrar();
    try {
        asignarCoordenadasManuales(TDataQuelon::instancia().motor(), trabajo, {p.coColCodVia, via},
                                   {p.coColNumero, numero}, p.coColX, p.coColY, dialogo_->coordenadaX(),
                                   dialogo_->coordenadaY());
    } catch (...) {
        rejilla_.restaurar(vista);
        throw;
    }
    rejilla_.restaurar(vista);
}

} // namespace quelon
