/*
 * Builds the main window's four service clients through clienteIni, using the startup wording for
 * any missing INI key.
 */
#include "services/clientesPrincipales.h"

#include "services/clienteIni.h"
#include "services/codificadorMunicipio.h"
#include "services/codificadorNumero.h"
#include "services/qlonApp.h"
#include "services/codificadorVia.h"

namespace quelon {

ClientesPrincipales crearClientesPrincipales(const std::function<void(const QString &)> &avisar)
{
    using soap::clienteIni, soap::transporteConvenio, soap::TextoFalta;
    ClientesPrincipales c;
    // transporteConvenio() is called once per client rather than shared, and avisar may fire up to
    // four times, once per missing key.
    c.via = clienteIni<CodificadorVia>(avisar, transporteConvenio(), TextoFalta::Arranque);
    c.munic = clienteIni<CodificadorMunicipio>(avisar, transporteConvenio(), TextoFalta::Arranque);
    c.numero = clienteIni<CodificadorNumero>(avisar, transporteConvenio(), TextoFalta::Arranque);
    c.qlon = clienteIni<QlonApp>(avisar, transporteConvenio(), TextoFalta::Arranque);
    return c;
}

} // namespace quelon
