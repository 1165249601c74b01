/*
 * Declares the territorial units client, which inherits soap::ClienteServicio's constructors and
 * adds one method per remote operation, each returning that operation's typed result. The
 * factory's defaulted arguments let a caller build a proxy with no arguments at all.
 */
#pragma once

// Cliente del servicio de unidades estadísticas (territoriales).

#include "services/beans.h"
#include "services/transporteSoap.h"

namespace quelon {

class AsignarUnidadesTerritoriales : public soap::ClienteServicio {
public:
    using ClienteServicio::ClienteServicio;
    ListaCapasBean listaCapas(const QString &anno);
    Lista<ResCodificarCapa> codificarListaCapas(const ListaFiltroCapasBean &capas);
    ResCodificarCapa codificarCapas(const QString &cmun, const QString &cvia, const QString &tipoNumero,
                                    const QString &numero, const QString &calif, const QString &capas);
    QString formatearNumero(const QString &cadena);
};

std::shared_ptr<AsignarUnidadesTerritoriales> crearProxyAsignarUnidadesTerritoriales(
    bool usarWsdl = false, const QString &direccion = {}, std::shared_ptr<soap::TransporteSoap> transporte = {});

} // namespace quelon
