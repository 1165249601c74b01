#pragma once

// Error de una llamada a un servicio web. La clase permite al llamador
// distinguir una cancelación pedida por el usuario del resto de fallos.

#include "base/errorQuelon.h"

namespace quelon::soap {

class ErrorServicio : public ErrorQuelon {
public:
    enum class Clase {
        Transporte,   // sin conexión, conexión cortada, error de TLS
        TiempoAgotado,
        Http,         // respuesta HTTP de error sin Fault legible
        Fallo,        // SOAP Fault del servicio
        Respuesta,    // respuesta que no se puede leer (XML roto, truncado...)
        NoValida,     // se lee pero no cumple su contrato (otra operación, un valor imposible...)
        Cancelado,    // el usuario canceló mientras se esperaba la respuesta
        NoAdmitido,   // lo que este cliente no hace (la ruta del WSDL)
    };

    ErrorServicio(Clase clase, QString mensaje) : ErrorQuelon(std::move(mensaje)), clase_(clase) {}
    Clase clase() const { return clase_; }
    bool cancelado() const { return clase_ == Clase::Cancelado; }

private:
    Clase clase_;
};

// Una respuesta que se lee pero no cumple el contrato de su operación: no
// sustituye a nada de lo que ya había.
inline ErrorServicio respuestaNoValida(const QString &detalle)
{
    return ErrorServicio(ErrorServicio::Clase::NoValida,
                         QStringLiteral("La respuesta del servicio no es válida: ") + detalle);
}

} // namespace quelon::soap
