#include "review/listasFiltro.h"

#include "app/cuadroMensaje.h"
#include "app/ordenProtegida.h"
#include "review/panelCodificar.h"
#include "review/modeloRejilla.h"
#include "review/rejillaResultados.h"
#include "store/dialectoSQL.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace quelon {

ListasFiltro::ListasFiltro(PanelCodificar &panel, RejillaResultados &rejilla, QWidget *ventana)
    : QObject(ventana), panel_(panel), rejilla_(rejilla), ventana_(ventana)
{
    connect(panel_.filtros(), &QComboBox::activated, this, &ListasFiltro::aplicar);
    connect(panel_.ordenes(), &QComboBox::activated, this, &ListasFiltro::aplicar);
}

void ListasFiltro::cargar(const DescripcionProceso &proceso, const ParametrosProceso &parametros)
{
    filtros_ = proceso.filtros(parametros);
    ordenes_ = proceso.ordenes(parametros);
    const QSignalBlocker bloqueoFiltros(panel_.filtros());
    const QSignalBlocker bloqueoOrdenes(panel_.ordenes());
    panel_.filtros()->clear();
    for (const EleccionRejilla &e : std::as_const(filtros_))
        panel_.filtros()->addItem(e.texto);
    panel_.ordenes()->clear();
    for (const EleccionRejilla &e : std::as_const(ordenes_))
        panel_.ordenes()->addItem(e.texto);
    panel_.ordenes()->setCurrentIndex(-1);
}

void ListasFiltro::aplicar()
{
    const int elegido = panel_.filtros()->currentIndex();
    if (elegido < 0 || elegido >= filtros_.size())
        return;
    const EleccionRejilla &filtro = filtros_.at(elegido);
    if (!filtro.aviso.isEmpty()) {
        CuadroMensaje::informar(ventana_, filtro.aviso);
        return;
    }
    RejillaResultados::Filtro f{filtro.clausula, {}, ordenes_.value(panel_.ordenes()->currentIndex()).clausula};
    // El valor de la fila actual se lee antes de volver a abrir la rejilla y
    // se queda en el filtro aunque luego se cambie de fila. Uno en blanco no
    // casa con "= ?": se buscan las filas que también lo tienen en blanco.
    if (!filtro.columnaFila.isEmpty()) {
        const QVariant valor = rejilla_.valor(rejilla_.filaActual(), filtro.columnaFila);
        if (valor.toString().trimmed().isEmpty())
            f.condicion = QStringLiteral("coalesce(trim(%1), '') = ''").arg(sql::id(filtro.columnaFila));
        else
            f.parametros << valor;
    }
    ordenProtegida(ventana_, [&] { rejilla_.aplicarFiltro(f); });
    if (rejilla_.modelo()->rowCount() == 0)
        CuadroMensaje::informar(ventana_, QStringLiteral("Ningún registro cumple «%1».").arg(filtro.texto));
}

} // namespace quelon
