/*
 * Declares a SOAP client with a batch operation over a bean list and a single-string one, plus a
 * factory whose arguments all have defaults.
 */
#pragma once

// Cliente del servicio de normalización de direcciones postales.

#include "services/beans.h"
#include "services/transporteSoap.h"

namespace quelon {

class QlonApp : public soap::ClienteServicio {
public:
    using ClienteServicio::ClienteServicio;
    Lista<ResNormalizacion> quelonceListaApp(const ListaNormalizacionBean &apps);
    ResNormalizacion quelonceApp(const QString &cadena);
};

std::shared_ptr<QlonApp> crearProxyQlonApp(bool usarWsdl = false, const QString &direccion = {},
                                           std::shared_ptr<soap::TransporteSoap> transporte = {});

} // namespace quelon
