#pragma once

// Visor de callejero de la región de prueba en /tornelo_web/: una página sin
// recursos de fuera que dibuja en SVG los términos municipales y las vías y
// resalta la vía o el municipio que pide la dirección (tras "#", con la misma
// forma que las del visor Tornelo). El enlace del programa funciona así sin red.

#include "servidor/regionVeloria.h"
#include "servidor/servidorHttp.h"

namespace quelon::servidor {

class VisorTornelo {
public:
    explicit VisorTornelo(const Region &region);
    static bool esRutaVisor(const QByteArray &ruta);
    RespuestaHttp atender(const PeticionHttp &peticion) const;
    const QByteArray &pagina() const { return pagina_; }

private:
    QByteArray pagina_;
};

} // namespace quelon::servidor
