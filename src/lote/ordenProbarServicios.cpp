// probar-servicios: las comprobaciones sencillas de los seis servicios con
// las direcciones del INI, con las mismas líneas que el diálogo.

#include "lote/comandosLote.h"
#include "services/pruebaServicios.h"

namespace quelon::lote {

namespace {

int probarServicios(const QStringList &argumentos)
{
    const Opciones op(argumentos, {});
    if (!op.valido() || !op.posicionales().isEmpty()) {
        escribirError(op.valido() ? QStringLiteral("probar-servicios no admite argumentos") : op.error());
        return 2;
    }
    PruebaServicios prueba(&escribir);
    const int fallidas = prueba.comprobar({PruebaServicios::Municipio, PruebaServicios::Normalizar,
                                           PruebaServicios::Vias, PruebaServicios::Varianteros,
                                           PruebaServicios::UnEst, PruebaServicios::ListaUnest,
                                           PruebaServicios::Coord});
    return fallidas == 0 ? 0 : 1;
}

const RegistroOrden registro({QStringLiteral("probar-servicios"), QStringLiteral("probar-servicios"),
                              QStringLiteral("Comprueba que los seis servicios web del INI responden correctamente"),
                              probarServicios});

} // namespace

} // namespace quelon::lote
