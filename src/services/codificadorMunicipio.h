#pragma once

// Cliente del servicio de codificación de literales de municipio.

#include "services/beans.h"
#include "services/transporteSoap.h"

namespace quelon {

class CodificadorMunicipio : public soap::ClienteServicio {
public:
    // Nombre de su interfaz en los contratos (soap::servicio).
    static constexpr const char *interfaz = "CodificadorMunicipio";
    using ClienteServicio::ClienteServicio;
    ResCodificarMunicipio codificarMunicipio(const QString &literalMunicipio);
    // La misma llamada en dos tiempos: la petición sale ya y la respuesta se
    // recoge después (el motor escribe la anterior mientras tanto).
    std::unique_ptr<soap::LlamadaEnCurso> empezarCodificarMunicipio(const QString &literalMunicipio);
    ResCodificarMunicipio recogerCodificarMunicipio(soap::LlamadaEnCurso &llamada);
};

std::shared_ptr<CodificadorMunicipio> crearProxyCodificadorMunicipio(
    bool usarWsdl = false, const QString &direccion = {}, std::shared_ptr<soap::TransporteSoap> transporte = {});

} // namespace quelon
