/*
 * Implements the municipality coding client: codificarMunicipio sends its single literal to the
 * codificarMunicipio operation and converts the returned value into ResCodificarMunicipio. The
 * factory builds the client from the CodificadorMunicipio contract entry.
 */
#include "services/munic_web_service.h"

#include "services/contratos.h"

namespace quelon {

ResCodificarMunicipio CodificadorMunicipio::codificarMunicipio(const QString &literalMunicipio)
{
    return desdeValor<ResCodificarMunicipio>(
        llamarConResultado(QStringLiteral("codificarMunicipio"), {literalMunicipio}));
}

std::shared_ptr<CodificadorMunicipio> crearProxyCodificadorMunicipio(bool usarWsdl, const QString &direccion,
                                                                     std::shared_ptr<soap::TransporteSoap> transporte)
{
    return std::make_shared<CodificadorMunicipio>(*soap::servicio(QStringLiteral("CodificadorMunicipio")), usarWsdl,
                                                  direccion, std::move(transporte));
}

} // namespace quelon
