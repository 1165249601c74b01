/*
 * Client proxy for the CodificadorVia interface, which codes roads one at a time or in lists, with
 * and without a codVariantero, and looks up candidate roads. Each method names its operation and
 * hands over the arguments in the contract's order. Bean arguments go through aValor, and results
 * come back through desdeValor or listaDesdeValor. The two V2 operations have two-step forms;
 * their synchronous methods are only empezar followed by recoger on the returned call.
 */
#include "services/codificadorVia.h"

#include "services/contratos.h"

namespace quelon {

Lista<ResCodificarVia> CodificadorVia::codificarListaViasV2(const ListaViasBean &vias, const QString &codVariantero)
{
    // The unique_ptr returned by empezar is a temporary, so the call object lives until this full
    // expression ends, which is long enough for recoger to read it.
    return recogerCodificarListaViasV2(*empezarCodificarListaViasV2(vias, codVariantero));
}

std::unique_ptr<soap::LlamadaEnCurso> CodificadorVia::empezarCodificarListaViasV2(const ListaViasBean &vias,
                                                                                  const QString &codVariantero)
{
    // The contract lists vias before codVariantero, so the converted bean must be the first
    // element of the argument list.
    return empezar(QStringLiteral("codificarListaViasV2"), {aValor(vias), codVariantero});
}

Lista<ResCodificarVia> CodificadorVia::recogerCodificarListaViasV2(soap::LlamadaEnCurso &llamada)
{
    return listaDesdeValor<ResCodificarVia>(resultadoNoNulo(llamada, QStringLiteral("codificarListaViasV2")));
}

Lista<ResCodificarVia> CodificadorVia::codificarListaVias(const ListaViasBean &vias)
{
    // Takes the same input and gives the same result type as codificarListaViasV2, but without
    // codVariantero and sent in a single step through llamarConResultado.
    return listaDesdeValor<ResCodificarVia>(llamarConResultado(QStringLiteral("codificarListaVias"), {aValor(vias)}));
}

ResCodificarVia CodificadorVia::codificarViaV2(const QString &cmun, const QString &tipoVia, const QString &literalVia,
                                               const QString &tipoCodif, const QString &diccionario,
                                               const QString &codVariantero)
{
    return recogerCodificarViaV2(
        *empezarCodificarViaV2(cmun, tipoVia, literalVia, tipoCodif, diccionario, codVariantero));
}

std::unique_ptr<soap::LlamadaEnCurso> CodificadorVia::empezarCodificarViaV2(const QString &cmun, const QString &tipoVia,
                                                                            const QString &literalVia,
                                                                            const QString &tipoCodif,
                                                                            const QString &diccionario,
                                                                            const QString &codVariantero)
{
    // Six text arguments in contract order; codVariantero is the sixth, the only parameter
    // codificarVia does not have.
    return empezar(QStringLiteral("codificarViaV2"), {cmun, tipoVia, literalVia, tipoCodif, diccionario, codVariantero});
}

ResCodificarVia CodificadorVia::recogerCodificarViaV2(soap::LlamadaEnCurso &llamada)
{
    return desdeValor<ResCodificarVia>(resultadoNoNulo(llamada, QStringLiteral("codificarViaV2")));
}

ResCodificarVia CodificadorVia::codificarVia(const QString &cmun, const QString &tipoVia, const QString &literalVia,
                                             const QString &tipoCodif, const QString &diccionario)
{
    return desdeValor<ResCodificarVia>(
        llamarConResultado(QStringLiteral("codificarVia"), {cmun, tipoVia, literalVia, tipoCodif, diccionario}));
}

ResViasPosibles CodificadorVia::viasPosibles(const QString &cmun, const QString &tipoVia, const QString &literalVia,
                                             qint32 numDevueltos)
{
    // numDevueltos goes as qint32 because the contract types it as entero for viasPosibles.
    return desdeValor<ResViasPosibles>(
        llamarConResultado(QStringLiteral("viasPosibles"), {cmun, tipoVia, literalVia, numDevueltos}));
}

ResViasPosibles CodificadorVia::viasPosiblesMasVariantero(const QString &cmun, const QString &tipoVia,
                                                          const QString &literalVia, const QString &numDevueltos,
                                                          const QString &codVariantero)
{
    // Here numDevueltos is a QString, because the contract declares it as texto for
    // viasPosiblesMasVariantero, so a count such as 10 is passed as "10".
    return desdeValor<ResViasPosibles>(llamarConResultado(QStringLiteral("viasPosiblesMasVariantero"),
                                                          {cmun, tipoVia, literalVia, numDevueltos, codVariantero}));
}

ResViasPosiblesMunicipio CodificadorVia::viasPosiblesMunicipios(const ResListaMunicipios &listaMunicipios,
                                                                const ResNormalizacion &normalizacion,
                                                                qint32 numDevueltos)
{
    // Two beans converted with aValor, then the integer count, matching the contract's
    // listaMunicipios, normalizacion, numDevueltos order.
    return desdeValor<ResViasPosiblesMunicipio>(llamarConResultado(
        QStringLiteral("viasPosiblesMunicipios"), {aValor(listaMunicipios), aValor(normalizacion), numDevueltos}));
}

std::shared_ptr<CodificadorVia> crearProxyCodificadorVia(bool usarWsdl, const QString &direccion,
                                                         std::shared_ptr<soap::TransporteSoap> transporte)
{
    // The interfaz name must be registered in the contracts table, since the pointer
    // soap::servicio returns is dereferenced without a null test.
    return std::make_shared<CodificadorVia>(*soap::servicio(QLatin1String(CodificadorVia::interfaz)), usarWsdl, direccion,
                                            std::move(transporte));
}

} // namespace quelon
