#pragma once

// Cliente del servicio de unidades estadísticas (territoriales).

#include "services/beans.h"
#include "services/transporteSoap.h"

namespace quelon {

class AsignarUnidadesTerritoriales : public soap::ClienteServicio {
public:
    // Nombre de su interfaz en los contratos (soap::servicio).
    static constexpr const char *interfaz = "AsignarUnidadesTerritoriales";
    using ClienteServicio::ClienteServicio;
    ListaCapasBean listaCapas(const QString &anno);
    Lista<ResCodificarCapa> codificarListaCapas(const ListaFiltroCapasBean &capas);
    ResCodificarCapa codificarCapas(const QString &cmun, const QString &cvia, const QString &tipoNumero,
                                    const QString &numero, const QString &calif, const QString &capas);
    QString formatearNumero(const QString &cadena);
    // Las mismas llamadas en dos tiempos: la petición sale ya y la respuesta
    // se recoge después (el motor escribe la anterior mientras tanto).
    std::unique_ptr<soap::LlamadaEnCurso> empezarCodificarCapas(const QString &cmun, const QString &cvia,
                                                                const QString &tipoNumero, const QString &numero,
                                                                const QString &calif, const QString &capas);
    ResCodificarCapa recogerCodificarCapas(soap::LlamadaEnCurso &llamada);
    std::unique_ptr<soap::LlamadaEnCurso> empezarCodificarListaCapas(const ListaFiltroCapasBean &capas);
    Lista<ResCodificarCapa> recogerCodificarListaCapas(soap::LlamadaEnCurso &llamada);
};

std::shared_ptr<AsignarUnidadesTerritoriales> crearProxyAsignarUnidadesTerritoriales(
    bool usarWsdl = false, const QString &direccion = {}, std::shared_ptr<soap::TransporteSoap> transporte = {});

} // namespace quelon
