#pragma once

// Cliente del servicio de diccionarios de variantes de nombres de vía.

#include "services/beans.h"
#include "services/transporteSoap.h"

namespace quelon {

class Variantero : public soap::ClienteServicio {
public:
    // Nombre de su interfaz en los contratos (soap::servicio).
    static constexpr const char *interfaz = "Variantero";
    using ClienteServicio::ClienteServicio;
    CallesVarianteroBean variantero(const QString &codUsuario, const QString &variantero);
    ResInsercionVariantero altaCallesVariantero(const QString &codVariantero, const QString &muni3,
                                                const QString &viaTvia, const QString &viaLite, const QString &codVia,
                                                const QString &usuario, const QString &clave);
    ResListaVarianteros listarVarianteros();
};

std::shared_ptr<Variantero> crearProxyVariantero(bool usarWsdl = false, const QString &direccion = {},
                                                 std::shared_ptr<soap::TransporteSoap> transporte = {});

} // namespace quelon
