/*
 * Declares the client proxy for the CodificadorVia interface, whose methods mirror that
 * interface's contract operations one to one, with the same parameter names and order. Only
 * codificarViaV2 and codificarListaViasV2 have two-step forms. In those, empezar sends the request
 * and returns a LlamadaEnCurso owned by the caller, and recoger turns that same call into the
 * typed result. crearProxyCodificadorVia builds an instance from the registered contract for this
 * interface.
 */
#pragma once

// Cliente del servicio de codificación de vías y vías candidatas.

#include "services/beans.h"
#include "services/transporteSoap.h"

namespace quelon {

class CodificadorVia : public soap::ClienteServicio {
public:
    // Nombre de su interfaz en los contratos (soap::servicio).
    static constexpr const char *interfaz = "CodificadorVia";
    using ClienteServicio::ClienteServicio;
    // The V2 list form adds codVariantero after the list of roads and returns one ResCodificarVia
    // per element of the result array.
    Lista<ResCodificarVia> codificarListaViasV2(const ListaViasBean &vias, const QString &codVariantero);
    Lista<ResCodificarVia> codificarListaVias(const ListaViasBean &vias);
    ResCodificarVia codificarViaV2(const QString &cmun, const QString &tipoVia, const QString &literalVia,
                                   const QString &tipoCodif, const QString &diccionario, const QString &codVariantero);
    // Las mismas llamadas en dos tiempos: la petición sale ya y la respuesta
    // se recoge después (el motor escribe la anterior mientras tanto).
    std::unique_ptr<soap::LlamadaEnCurso> empezarCodificarViaV2(const QString &cmun, const QString &tipoVia,
                                                                const QString &literalVia, const QString &tipoCodif,
                                                                const QString &diccionario,
                                                                const QString &codVariantero);
    // Takes the LlamadaEnCurso that empezarCodificarViaV2 returned; ownership stays with the
    // caller's unique_ptr, and codificarViaV2 pairs the two this way.
    ResCodificarVia recogerCodificarViaV2(soap::LlamadaEnCurso &llamada);
    std::unique_ptr<soap::LlamadaEnCurso> empezarCodificarListaViasV2(const ListaViasBean &vias,
                                                                      const QString &codVariantero);
    Lista<ResCodificarVia> recogerCodificarListaViasV2(soap::LlamadaEnCurso &llamada);
    ResCodificarVia codificarVia(const QString &cmun, const QString &tipoVia, const QString &literalVia,
                                 const QString &tipoCodif, const QString &diccionario);
    // numDevueltos is an integer here, as the contract's entero parameter for viasPosibles.
    ResViasPosibles viasPosibles(const QString &cmun, const QString &tipoVia, const QString &literalVia,
                                 qint32 numDevueltos);
    // numDevueltos is text here, unlike viasPosibles, following the texto type the contract gives
    // this operation.
    ResViasPosibles viasPosiblesMasVariantero(const QString &cmun, const QString &tipoVia, const QString &literalVia,
                                              const QString &numDevueltos, const QString &codVariantero);
    ResViasPosiblesMunicipio viasPosiblesMunicipios(const ResListaMunicipios &listaMunicipios,
                                                    const ResNormalizacion &normalizacion, qint32 numDevueltos);
};

// Every parameter has a default, so crearProxyCodificadorVia() with no arguments gives a proxy
// with usarWsdl false, an empty direccion and no transporte.
std::shared_ptr<CodificadorVia> crearProxyCodificadorVia(bool usarWsdl = false, const QString &direccion = {},
                                                         std::shared_ptr<soap::TransporteSoap> transporte = {});

} // namespace quelon
