#include "services/clientesPrincipales.h"

#include "base/configQuelon.h"
#include "services/munic_web_service.h"
#include "services/num_web_service.h"
#include "services/qlon_web_service.h"
#include "services/via_web_service.h"

namespace quelon {

ClientesPrincipales crearClientesPrincipales(const std::function<void(const QString &)> &avisar)
{
    const auto direccion = [&](const char *clave) {
        const QString d = config::ini().leer(QLatin1String(config::seccionWsdl), QLatin1String(clave));
        if (d.isEmpty())
            avisar(QStringLiteral("Falta la variable \"%1\" en la sección \"caminowsdl\" del fichero ini")
                       .arg(QLatin1String(clave)));
        return d;
    };
    ClientesPrincipales c;
    c.via = crearProxyCodificadorVia(false, direccion(config::claveVia), soap::transporteConvenio());
    c.munic = crearProxyCodificadorMunicipio(false, direccion(config::claveMunic), soap::transporteConvenio());
    c.numero = crearProxyCodificadorNumero(false, direccion(config::claveNumero), soap::transporteConvenio());
    c.qlon = crearProxyQlonApp(false, direccion(config::claveQlon), soap::transporteConvenio());
    return c;
}

} // namespace quelon
