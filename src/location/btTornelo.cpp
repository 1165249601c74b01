#include "location/btTornelo.h"

#include "app/cuadroMensaje.h"
#include "base/errorQuelon.h"
#include "review/rejillaRevision.h"

#include <QDesktopServices>
#include <QStyle>
#include <QUrl>

namespace quelon {

BtTornelo::BtTornelo(RejillaRevision &rejilla, std::function<ColumnasSituacion()> columnas, QWidget *padre)
    : QToolButton(padre), rejilla_(rejilla), columnas_(std::move(columnas))
{
    setObjectName(QStringLiteral("BtTornelo"));
    setToolTip(QStringLiteral("Mostrar situación a traves de Tornelo"));
    setText(QStringLiteral("Tornelo"));
    setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(this, &QToolButton::clicked, this, [this] {
        try {
            mostrarSituacion(window(), rejilla_, columnas_());
        } catch (const ErrorQuelon &e) {
            CuadroMensaje::error(window(), e.mensaje());
        }
    });
}

void BtTornelo::fijarProceso(const QString &codigoProceso)
{
    const bool disponible = torneloDisponible(codigoProceso);
    setVisible(disponible);
    setEnabled(disponible);
}

void mostrarSituacion(QWidget *padre, RejillaRevision &rejilla, const ColumnasSituacion &columnas)
{
    const QStringList existentes = rejilla.columnas();
    const int fila = rejilla.filaActual();
    const CodigosSituacion codigos = codigosSituacion(columnas, [&](const QString &columna) {
        if (!existentes.contains(columna, Qt::CaseInsensitive))
            throw ErrorQuelon(QStringLiteral("No se encuentra la columna %1 en la tabla %2")
                                  .arg(columna, rejilla.consulta().tabla));
        return fila < 0 ? QString() : rejilla.valor(fila, columna).toString();
    });
    const QString direccion = direccionSituacion(servidorTornelo(), codigos, [padre] {
        return CuadroMensaje::preguntar(padre, QStringLiteral("La vía no existe. ¿Mostrar el municipio?"));
    });
    // Sin comprobar el resultado: sin navegador o sin visor no hay nada que decir.
    QDesktopServices::openUrl(QUrl(direccion));
}

} // namespace quelon
