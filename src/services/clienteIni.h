#pragma once

// Clientes de los servicios con la dirección de su clave del INI (sección
// caminowsdl, DefServicio::claveIni): la misma fábrica para las ventanas, los
// motores y quelon-lote.

#include "services/contratos.h"
#include "services/transporteSoap.h"

#include <QString>
#include <functional>
#include <memory>

namespace quelon::soap {

// Quien dice que falta la clave (nulo: nadie).
using AvisoFalta = std::function<void(const QString &)>;

// Cómo se dice que falta: en una ejecución o un diálogo, o al crear los
// clientes de la ventana principal.
enum class TextoFalta { Ejecucion, Arranque };

// La dirección de la clave del servicio; si falta, avisa y devuelve vacío: el
// cliente usa entonces la dirección por defecto.
QString direccionIni(const DefServicio &servicio, const AvisoFalta &avisar, TextoFalta texto = TextoFalta::Ejecucion);

// Un cliente C del servicio de su interfaz, con esa dirección y sobre ese transporte.
template <class C>
std::shared_ptr<C> clienteIni(const AvisoFalta &avisar, std::shared_ptr<TransporteSoap> transporte,
                              TextoFalta texto = TextoFalta::Ejecucion)
{
    const DefServicio &s = *servicio(QLatin1String(C::interfaz));
    return std::make_shared<C>(s, false, direccionIni(s, avisar, texto), std::move(transporte));
}

} // namespace quelon::soap
