#pragma once

// Cliente del servicio de normalización de direcciones postales.

#include "services/beans.h"
#include "services/transporteSoap.h"

namespace quelon {

class QlonApp : public soap::ClienteServicio {
public:
    // Nombre de su interfaz en los contratos (soap::servicio).
    static constexpr const char *interfaz = "QlonApp";
    using ClienteServicio::ClienteServicio;
    Lista<ResNormalizacion> quelonceListaApp(const ListaNormalizacionBean &apps);
    ResNormalizacion quelonceApp(const QString &cadena);
    // La misma llamada en dos tiempos: la petición sale ya y la respuesta se
    // recoge después (el motor escribe la anterior mientras tanto).
    std::unique_ptr<soap::LlamadaEnCurso> empezarQuelonceApp(const QString &cadena);
    ResNormalizacion recogerQuelonceApp(soap::LlamadaEnCurso &llamada);
};

std::shared_ptr<QlonApp> crearProxyQlonApp(bool usarWsdl = false, const QString &direccion = {},
                                           std::shared_ptr<soap::TransporteSoap> transporte = {});

} // namespace quelon
