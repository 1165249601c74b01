#pragma once

// Servicio SOAP guionizado sobre HTTP local, para las pruebas: cada petición
// llega decodificada al guion (el servicio sale del final de la ruta) y lo
// que este conteste vuelve codificado como respuesta.

#include "services/codecSoap.h"
#include "servidor/servidorHttp.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace quelon::prueba {

struct RespuestaGuion {
    RespuestaGuion(soap::Valor r = {}) : resultado(std::move(r)) {}
    // Ese estado HTTP con ese cuerpo, en lugar de una respuesta SOAP.
    static RespuestaGuion error(int estado, QByteArray cuerpo)
    {
        RespuestaGuion r;
        r.estado = estado;
        r.cuerpoError = std::move(cuerpo);
        return r;
    }

    soap::Valor resultado;
    int estado = 200;
    QByteArray cuerpoError;
};

class ServicioGuion {
public:
    using Guion = std::function<RespuestaGuion(const soap::Peticion &)>;
    explicit ServicioGuion(Guion guion);

    // Escucha en un puerto libre y apunta a él, en el INI, la clave de cada
    // servicio: {{"caminowsdl_numero", "CodificadorNumero"}}.
    bool escuchar(const QList<std::pair<QString, QString>> &claveYServicio);

private:
    servidor::ServidorHttp servidor_;
};

} // namespace quelon::prueba
