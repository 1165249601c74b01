/*
 * Implements the number coding client on top of the shared call machinery. Each method passes its
 * arguments, in the contract's parameter order, to the named operation and converts the returned
 * value into its result type. The overloads with a trailing proyeccion send the same operation
 * name with five parameters instead of four. DefServicio::operacion selects the definition whose
 * parameter count matches and falls back to the first one with that name.
 */
#include "services/num_web_service.h"

#include "services/contratos.h"

namespace quelon {

ResCodificarNumero CodificadorNumero::codificarNumero(const QString &codigoVia, const QString &numero,
                                                      const QString &calificador, const QString &tipoNumero)
{
    return desdeValor<ResCodificarNumero>(
        llamarConResultado(QStringLiteral("codificarNumero"), {codigoVia, numero, calificador, tipoNumero}));
}

ResCodificarNumero CodificadorNumero::codificarNumero(const QString &codigoVia, const QString &numero,
                                                      const QString &calificador, const QString &tipoNumero,
                                                      const QString &proyeccion)
{
    return desdeValor<ResCodificarNumero>(llamarConResultado(
        QStringLiteral("codificarNumero"), {codigoVia, numero, calificador, tipoNumero, proyeccion}));
}

ResNumerosPosibles CodificadorNumero::numerosPosibles(const QString &codigoVia, const QString &numero,
                                                      const QString &calificador, const QString &tipoNumero)
{
    return desdeValor<ResNumerosPosibles>(
        llamarConResultado(QStringLiteral("numerosPosibles"), {codigoVia, numero, calificador, tipoNumero}));
}

ResNumerosPosibles CodificadorNumero::numerosPosibles(const QString &codigoVia, const QString &numero,
                                                      const QString &calificador, const QString &tipoNumero,
                                                      const QString &proyeccion)
{
    return desdeValor<ResNumerosPosibles>(llamarConResultado(
        QStringLiteral("numerosPosibles"), {codigoVia, numero, calificador, tipoNumero, proyeccion}));
}

Lista<ResCodificarNumero> CodificadorNumero::codificarListaNumeros(const ListaNumerosBean &numeros)
{
    // The whole ListaNumerosBean travels as one parameter value, and the returned array is read as
    // a list of ResCodificarNumero.
    return listaDesdeValor<ResCodificarNumero>(
        llamarConResultado(QStringLiteral("codificarListaNumeros"), {aValor(numeros)}));
}

QString CodificadorNumero::formatearNumero(const QString &cadena)
{
    // The reply is taken directly as text instead of being decoded into a bean.
    return llamar(QStringLiteral("formatearNumero"), {cadena}).texto();
}

void CodificadorNumero::destroy()
{
    // destroy sends no parameters and discards whatever llamar returns.
    llamar(QStringLiteral("destroy"), {});
}

std::shared_ptr<CodificadorNumero> crearProxyCodificadorNumero(bool usarWsdl, const QString &direccion,
                                                               std::shared_ptr<soap::TransporteSoap> transporte)
{
    // The contract lookup is dereferenced directly, so the factory depends on CodificadorNumero
    // being among the registered services.
    return std::make_shared<CodificadorNumero>(*soap::servicio(QStringLiteral("CodificadorNumero")), usarWsdl,
                                               direccion, std::move(transporte));
}

} // namespace quelon
