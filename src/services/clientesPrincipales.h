#pragma once

// Los cuatro clientes que la ventana principal crea al mostrarse por primera
// vez y guarda mientras dura el programa (búsquedas de candidatos).

#include <QString>

#include <functional>
#include <memory>

namespace quelon {

class CodificadorVia;
class CodificadorMunicipio;
class CodificadorNumero;
class QlonApp;

struct ClientesPrincipales {
    std::shared_ptr<CodificadorVia> via;
    std::shared_ptr<CodificadorMunicipio> munic;
    std::shared_ptr<CodificadorNumero> numero;
    std::shared_ptr<QlonApp> qlon;
};

// Los crea por la convención (transporte nuevo en ISO-8859-1, dirección del
// INI) en el orden vía, municipio, número, normalización. Por cada clave que
// falte llama a avisar con su mensaje y el cliente usa la dirección por defecto.
ClientesPrincipales crearClientesPrincipales(const std::function<void(const QString &)> &avisar);

} // namespace quelon
