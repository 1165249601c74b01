#pragma once

// Los seis servicios sobre HTTP: lee cada petición SOAP con las declaraciones
// compartidas de los contratos (por el nombre local de la operación, sea cual
// sea su espacio de nombres), la resuelve con MotorVeloria y contesta como un
// servidor Axis 1.x. Aplica los fallos pedidos en la línea de órdenes.

#include "servidor/motorVeloria.h"
#include "servidor/servidorHttp.h"
#include "services/valorSoap.h"

namespace quelon::servidor {

struct OpcionesFallos {
    int latenciaMs = 0;      // retraso añadido a cada respuesta
    int variacionMs = 0;     // más un azar de 0 a este valor
    double fallos = 0;       // % de respuestas HTTP 500 con un Fault
    double cortes = 0;       // % de conexiones cerradas sin respuesta
    double cortas = 0;       // % de matrices devueltas con menos elementos
    double tipoE = 0;        // % de vías contestadas con tipo "E"
    double lentas = 0;       // % de respuestas más lentas que el tiempo de espera
    int lentitudMs = 65000;  // retraso de esas respuestas
    quint64 semilla = 1;
};

class ServiciosSoap {
public:
    ServiciosSoap(MotorVeloria &motor, const OpcionesFallos &fallos);
    RespuestaHttp atender(const PeticionHttp &peticion);

private:
    struct Llamada;
    soap::Valor resolver(const Llamada &llamada);
    soap::Valor recortar(soap::Valor resultado);
    bool toca(double porcentaje);

    MotorVeloria &motor_;
    OpcionesFallos fallos_;
    Azar azar_;
};

} // namespace quelon::servidor
