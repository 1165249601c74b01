/*
 * Client proxy for the CodificadorNumero interface. Each method passes an operation name and its
 * arguments to the inherited call helpers, in the contract's parameter order. codificarNumero and
 * numerosPosibles each come with four and five parameters, matching the two same-named entries the
 * contracts table holds for each. Three operations also have a two-step form, where the
 * synchronous method just runs empezar and then recoger on the returned call. The others go
 * straight through llamarConResultado or llamar.
 */
#include "services/codificadorNumero.h"

#include "services/contratos.h"

namespace quelon {

ResCodificarNumero CodificadorNumero::codificarNumero(const QString &codigoVia, const QString &numero,
                                                      const QString &calificador, const QString &tipoNumero)
{
    // Four arguments under the same operation name as the five-argument form. In the contracts
    // table, DefServicio::operacion tells the two entries apart only by their parameter count,
    // four here.
    return desdeValor<ResCodificarNumero>(
        llamarConResultado(QStringLiteral("codificarNumero"), {codigoVia, numero, calificador, tipoNumero}));
}

ResCodificarNumero CodificadorNumero::codificarNumero(const QString &codigoVia, const QString &numero,
                                                      const QString &calificador, const QString &tipoNumero,
                                                      const QString &proyeccion)
{
    // Five arguments with proyeccion last, because numero5 in the contracts table appends it after
    // the four shared parameters.
    return recogerCodificarNumero(*empezarCodificarNumero(codigoVia, numero, calificador, tipoNumero, proyeccion));
}

std::unique_ptr<soap::LlamadaEnCurso> CodificadorNumero::empezarCodificarNumero(const QString &codigoVia,
                                                                                const QString &numero,
                                                                                const QString &calificador,
                                                                                const QString &tipoNumero,
                                                                                const QString &proyeccion)
{
    // Argument order must follow the contract, since the codec writes parameters in the
    // operation's order rather than by matching C++ names.
    return empezar(QStringLiteral("codificarNumero"), {codigoVia, numero, calificador, tipoNumero, proyeccion});
}

ResCodificarNumero CodificadorNumero::recogerCodificarNumero(soap::LlamadaEnCurso &llamada)
{
    return desdeValor<ResCodificarNumero>(resultadoNoNulo(llamada, QStringLiteral("codificarNumero")));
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
    return recogerCodificarListaNumeros(*empezarCodificarListaNumeros(numeros));
}

std::unique_ptr<soap::LlamadaEnCurso> CodificadorNumero::empezarCodificarListaNumeros(const ListaNumerosBean &numeros)
{
    // The bean is turned into a Valor with aValor so it travels as the single numeros parameter
    // the contract declares.
    return empezar(QStringLiteral("codificarListaNumeros"), {aValor(numeros)});
}

Lista<ResCodificarNumero> CodificadorNumero::recogerCodificarListaNumeros(soap::LlamadaEnCurso &llamada)
{
    // The result is read as a list because the contract declares an array of ResCodificarNumero
    // for this operation, not a single bean.
    return listaDesdeValor<ResCodificarNumero>(resultadoNoNulo(llamada, QStringLiteral("codificarListaNumeros")));
}

QString CodificadorNumero::formatearNumero(const QString &cadena)
{
    // The contract declares a plain text result for formatearNumero, so the returned Valor is read
    // with texto() instead of being mapped to a bean.
    return llamar(QStringLiteral("formatearNumero"), {cadena}).texto();
}

void CodificadorNumero::destroy()
{
    // No arguments and no result: the contract gives destroy an empty parameter list and the empty
    // ninguno result, and the Valor returned here is dropped.
    llamar(QStringLiteral("destroy"), {});
}

std::shared_ptr<CodificadorNumero> crearProxyCodificadorNumero(bool usarWsdl, const QString &direccion,
                                                               std::shared_ptr<soap::TransporteSoap> transporte)
{
    // The pointer from soap::servicio is dereferenced, so the interfaz name must stay listed in
    // the contracts table or this would dereference null.
    return std::make_shared<CodificadorNumero>(*soap::servicio(QLatin1String(CodificadorNumero::interfaz)), usarWsdl,
                                               direccion, std::move(transporte));
}

} // namespace quelon
