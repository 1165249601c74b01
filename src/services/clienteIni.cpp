/*
 * Reads a service's address from the WSDL section of the INI and reports a missing key through the
 * optional callback.
 */
#include "services/clienteIni.h"

#include "base/configQuelon.h"

namespace quelon::soap {

QString direccionIni(const DefServicio &servicio, const AvisoFalta &avisar, TextoFalta texto)
{
    const QString seccion = QLatin1String(config::seccionWsdl);
    const QString direccion = config::ini().leer(seccion, servicio.claveIni);
    // An empty address is both the missing-key signal and the return value. The Arranque wording
    // is used only when clients are created at startup.
    if (direccion.isEmpty() && avisar)
        avisar(texto == TextoFalta::Arranque
                   ? QStringLiteral("Falta la variable \"%1\" en la sección \"%2\" del fichero ini")
                         .arg(servicio.claveIni, seccion)
                   : QStringLiteral("Falta la variable \"%1\" de la sección \"%2\" en el fichero INI")
                         .arg(servicio.claveIni, seccion));
    return direccion;
}

} // namespace quelon::soap
