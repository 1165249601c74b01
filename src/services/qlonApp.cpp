/*
 * Implements the QlonApp client by passing arguments as Valor vectors to ClienteServicio under the
 * operation name and turning results back into beans. llamarConResultado and resultadoNoNulo turn
 * a null result into ErrorServicio.
 */
#include "services/qlonApp.h"

#include "services/contratos.h"

namespace quelon {

Lista<ResNormalizacion> QlonApp::quelonceListaApp(const ListaNormalizacionBean &apps)
{
    return listaDesdeValor<ResNormalizacion>(llamarConResultado(QStringLiteral("quelonceListaApp"), {aValor(apps)}));
}

ResNormalizacion QlonApp::quelonceApp(const QString &cadena)
{
    return desdeValor<ResNormalizacion>(llamarConResultado(QStringLiteral("quelonceApp"), {cadena}));
}

std::unique_ptr<soap::LlamadaEnCurso> QlonApp::empezarQuelonceApp(const QString &cadena)
{
    return empezar(QStringLiteral("quelonceApp"), {cadena});
}

ResNormalizacion QlonApp::recogerQuelonceApp(soap::LlamadaEnCurso &llamada)
{
    // Takes the LlamadaEnCurso returned by empezarQuelonceApp; its result can be asked for only
    // once.
    return desdeValor<ResNormalizacion>(resultadoNoNulo(llamada, QStringLiteral("quelonceApp")));
}

std::shared_ptr<QlonApp> crearProxyQlonApp(bool usarWsdl, const QString &direccion,
                                           std::shared_ptr<soap::TransporteSoap> transporte)
{
    // Empty direccion and null transporte fall back to ClienteServicio's defaults.
    return std::make_shared<QlonApp>(*soap::servicio(QLatin1String(QlonApp::interfaz)), usarWsdl, direccion,
                                     std::move(transporte));
}

} // namespace quelon
