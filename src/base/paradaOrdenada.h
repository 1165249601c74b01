#pragma once

// Parada pedida desde fuera del proceso (SIGINT o SIGTERM en quelon-lote).
// Los trabajos largos que no tienen ventana de progreso (importar, exportar)
// la miran fila a fila y terminan en orden: deshacen lo empezado y borran sus
// ficheros temporales.

#include "base/errorQuelon.h"

namespace quelon {

// Se puede llamar desde un manejador de señales.
void pedirParada() noexcept;
bool paradaPedida() noexcept;

// El error con que termina un trabajo detenido a petición.
class Interrupcion : public ErrorQuelon {
public:
    using ErrorQuelon::ErrorQuelon;
};

// Lanza Interrupcion con `que` ("Importación interrumpida...") si se ha pedido la parada.
void comprobarParada(const char *que);

} // namespace quelon
