/*
 * Client proxy for the street-name variant service. Each method sends its operation name with its
 * string arguments in the contract's positional order and decodes the reply into its typed bean
 * with desdeValor. The factory looks up the contract by Variantero::interfaz, so that constant
 * must match the name registered in the contracts.
 */
#include "services/variantero.h"

#include "services/contratos.h"

namespace quelon {

CallesVarianteroBean Variantero::variantero(const QString &codUsuario, const QString &variantero)
{
    return desdeValor<CallesVarianteroBean>(
        llamarConResultado(QStringLiteral("variantero"), {codUsuario, variantero}));
}

// Argument order matters: the values are sent by position, not by name.
ResInsercionVariantero Variantero::altaCallesVariantero(const QString &codVariantero, const QString &muni3,
                                                        const QString &viaTvia, const QString &viaLite,
                                                        const QString &codVia, const QString &usuario,
                                                        const QString &clave)
{
    return desdeValor<ResInsercionVariantero>(llamarConResultado(
        QStringLiteral("altaCallesVariantero"), {codVariantero, muni3, viaTvia, viaLite, codVia, usuario, clave}));
}

ResListaVarianteros Variantero::listarVarianteros()
{
    return desdeValor<ResListaVarianteros>(llamarConResultado(QStringLiteral("listarVarianteros"), {}));
}

std::shared_ptr<Variantero> crearProxyVariantero(bool usarWsdl, const QString &direccion,
                                                 std::shared_ptr<soap::TransporteSoap> transporte)
{
    return std::make_shared<Variantero>(*soap::servicio(QLatin1String(Variantero::interfaz)), usarWsdl, direccion,
                                        std::move(transporte));
}

} // namespace quelon
