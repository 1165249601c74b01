#pragma once

// Cliente del servicio de números de vía y coordenadas.

#include "services/beans.h"
#include "services/transporteSoap.h"

namespace quelon {

class CodificadorNumero : public soap::ClienteServicio {
public:
    // Nombre de su interfaz en los contratos (soap::servicio).
    static constexpr const char *interfaz = "CodificadorNumero";
    using ClienteServicio::ClienteServicio;
    // Las dos formas envían el mismo elemento de operación, con cuatro o
    // cinco parámetros.
    ResCodificarNumero codificarNumero(const QString &codigoVia, const QString &numero, const QString &calificador,
                                       const QString &tipoNumero);
    ResCodificarNumero codificarNumero(const QString &codigoVia, const QString &numero, const QString &calificador,
                                       const QString &tipoNumero, const QString &proyeccion);
    ResNumerosPosibles numerosPosibles(const QString &codigoVia, const QString &numero, const QString &calificador,
                                       const QString &tipoNumero);
    ResNumerosPosibles numerosPosibles(const QString &codigoVia, const QString &numero, const QString &calificador,
                                       const QString &tipoNumero, const QString &proyeccion);
    Lista<ResCodificarNumero> codificarListaNumeros(const ListaNumerosBean &numeros);
    // Las mismas llamadas en dos tiempos: la petición sale ya y la respuesta
    // se recoge después (el motor escribe la anterior mientras tanto).
    std::unique_ptr<soap::LlamadaEnCurso> empezarCodificarNumero(const QString &codigoVia, const QString &numero,
                                                                 const QString &calificador,
                                                                 const QString &tipoNumero, const QString &proyeccion);
    ResCodificarNumero recogerCodificarNumero(soap::LlamadaEnCurso &llamada);
    std::unique_ptr<soap::LlamadaEnCurso> empezarCodificarListaNumeros(const ListaNumerosBean &numeros);
    Lista<ResCodificarNumero> recogerCodificarListaNumeros(soap::LlamadaEnCurso &llamada);
    QString formatearNumero(const QString &cadena);
    void destroy();
};

std::shared_ptr<CodificadorNumero> crearProxyCodificadorNumero(bool usarWsdl = false, const QString &direccion = {},
                                                               std::shared_ptr<soap::TransporteSoap> transporte = {});

} // namespace quelon
