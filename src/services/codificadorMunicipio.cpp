/*
 * Client proxy for the CodificadorMunicipio interface. The synchronous codificarMunicipio runs
 * empezarCodificarMunicipio and then, straight away, recogerCodificarMunicipio on the call it
 * returns. Both paths therefore use one operation name and one conversion of the result into
 * ResCodificarMunicipio.
 */
#include "services/codificadorMunicipio.h"

#include "services/contratos.h"

namespace quelon {

ResCodificarMunicipio CodificadorMunicipio::codificarMunicipio(const QString &literalMunicipio)
{
    return recogerCodificarMunicipio(*empezarCodificarMunicipio(literalMunicipio));
}

std::unique_ptr<soap::LlamadaEnCurso> CodificadorMunicipio::empezarCodificarMunicipio(const QString &literalMunicipio)
{
    return empezar(QStringLiteral("codificarMunicipio"), {literalMunicipio});
}

ResCodificarMunicipio CodificadorMunicipio::recogerCodificarMunicipio(soap::LlamadaEnCurso &llamada)
{
    return desdeValor<ResCodificarMunicipio>(resultadoNoNulo(llamada, QStringLiteral("codificarMunicipio")));
}

std::shared_ptr<CodificadorMunicipio> crearProxyCodificadorMunicipio(bool usarWsdl, const QString &direccion,
                                                                     std::shared_ptr<soap::TransporteSoap> transporte)
{
    // The contracts table must list this interfaz name, because the pointer from soap::servicio is
    // dereferenced here and is null for any name it does not know.
    return std::make_shared<CodificadorMunicipio>(*soap::servicio(QLatin1String(CodificadorMunicipio::interfaz)), usarWsdl,
                                                  direccion, std::move(transporte));
}

} // namespace quelon
