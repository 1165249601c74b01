/*
 * Client proxy for the territorial units service. Each method passes its operation name and
 * arguments, in the contract's positional order, to the inherited llamarConResultado or llamar. It
 * then turns the generic soap::Valor reply into the typed bean with desdeValor or listaDesdeValor.
 * The factory builds the client from the contract registered as "AsignarUnidadesTerritoriales" and
 * passes the WSDL flag, address and transport through.
 */
#include "services/uest_web_service.h"

#include "services/contratos.h"

namespace quelon {

ListaCapasBean AsignarUnidadesTerritoriales::listaCapas(const QString &anno)
{
    return desdeValor<ListaCapasBean>(llamarConResultado(QStringLiteral("listaCapas"), {anno}));
}

Lista<ResCodificarCapa> AsignarUnidadesTerritoriales::codificarListaCapas(const ListaFiltroCapasBean &capas)
{
    return listaDesdeValor<ResCodificarCapa>(
        llamarConResultado(QStringLiteral("codificarListaCapas"), {aValor(capas)}));
}

ResCodificarCapa AsignarUnidadesTerritoriales::codificarCapas(const QString &cmun, const QString &cvia,
                                                              const QString &tipoNumero, const QString &numero,
                                                              const QString &calif, const QString &capas)
{
    return desdeValor<ResCodificarCapa>(
        llamarConResultado(QStringLiteral("codificarCapas"), {cmun, cvia, tipoNumero, numero, calif, capas}));
}

QString AsignarUnidadesTerritoriales::formatearNumero(const QString &cadena)
{
    // The reply is read with Valor::texto, so a reply that is null, an object or a list yields a
    // null QString.
    return llamar(QStringLiteral("formatearNumero"), {cadena}).texto();
}

std::shared_ptr<AsignarUnidadesTerritoriales> crearProxyAsignarUnidadesTerritoriales(
    bool usarWsdl, const QString &direccion, std::shared_ptr<soap::TransporteSoap> transporte)
{
    return std::make_shared<AsignarUnidadesTerritoriales>(
        *soap::servicio(QStringLiteral("AsignarUnidadesTerritoriales")), usarWsdl, direccion, std::move(transporte));
}

} // namespace quelon
