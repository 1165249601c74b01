/*
 * Client of the territorial-units service: each method maps to one named remote operation, passing
 * its arguments as a list and converting the answer with the bean conversions. The two coding
 * operations are split into two steps. An empezar method sends the request and returns an owning
 * handle to the call in progress, and a recoger method collects the answer from that handle. The
 * one-step versions chain both.
 */
#include "services/asignarUnidadesTerritoriales.h"

#include "services/contratos.h"

namespace quelon {

// desdeValor yields a default bean when the answer is not an object.
ListaCapasBean AsignarUnidadesTerritoriales::listaCapas(const QString &anno)
{
    return desdeValor<ListaCapasBean>(llamarConResultado(QStringLiteral("listaCapas"), {anno}));
}

Lista<ResCodificarCapa> AsignarUnidadesTerritoriales::codificarListaCapas(const ListaFiltroCapasBean &capas)
{
    // The temporary handle lives until the end of the full expression, so the answer is collected
    // before the handle is destroyed.
    return recogerCodificarListaCapas(*empezarCodificarListaCapas(capas));
}

std::unique_ptr<soap::LlamadaEnCurso> AsignarUnidadesTerritoriales::empezarCodificarListaCapas(
    const ListaFiltroCapasBean &capas)
{
    return empezar(QStringLiteral("codificarListaCapas"), {aValor(capas)});
}

Lista<ResCodificarCapa> AsignarUnidadesTerritoriales::recogerCodificarListaCapas(soap::LlamadaEnCurso &llamada)
{
    // Null elements of the answer list become empty optionals, keeping their positions.
    return listaDesdeValor<ResCodificarCapa>(resultadoNoNulo(llamada, QStringLiteral("codificarListaCapas")));
}

ResCodificarCapa AsignarUnidadesTerritoriales::codificarCapas(const QString &cmun, const QString &cvia,
                                                              const QString &tipoNumero, const QString &numero,
                                                              const QString &calif, const QString &capas)
{
    return recogerCodificarCapas(*empezarCodificarCapas(cmun, cvia, tipoNumero, numero, calif, capas));
}

std::unique_ptr<soap::LlamadaEnCurso> AsignarUnidadesTerritoriales::empezarCodificarCapas(
    const QString &cmun, const QString &cvia, const QString &tipoNumero, const QString &numero, const QString &calif,
    const QString &capas)
{
    return empezar(QStringLiteral("codificarCapas"), {cmun, cvia, tipoNumero, numero, calif, capas});
}

ResCodificarCapa AsignarUnidadesTerritoriales::recogerCodificarCapas(soap::LlamadaEnCurso &llamada)
{
    return desdeValor<ResCodificarCapa>(resultadoNoNulo(llamada, QStringLiteral("codificarCapas")));
}

QString AsignarUnidadesTerritoriales::formatearNumero(const QString &cadena)
{
    // Goes through llamar rather than llamarConResultado and returns the answer as text.
    return llamar(QStringLiteral("formatearNumero"), {cadena}).texto();
}

std::shared_ptr<AsignarUnidadesTerritoriales> crearProxyAsignarUnidadesTerritoriales(
    bool usarWsdl, const QString &direccion, std::shared_ptr<soap::TransporteSoap> transporte)
{
    // The service definition is looked up by the interfaz name and passed, with the other
    // arguments, to the inherited ClienteServicio constructor.
    return std::make_shared<AsignarUnidadesTerritoriales>(
        *soap::servicio(QLatin1String(AsignarUnidadesTerritoriales::interfaz)), usarWsdl, direccion, std::move(transporte));
}

} // namespace quelon
