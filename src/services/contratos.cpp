/*
 * Holds the fixed table of SOAP service contracts: each service with its interface, service and
 * port names, a claveIni string, and operations with typed parameters and a result. The table is
 * built once, on the first call to servicios(), and never changed afterwards. Because of that, the
 * pointers that servicio, servicioPorRuta and DefServicio::operacion return into it stay valid for
 * the rest of the program. tipoRegistrado offers a separate name lookup over the registered bean
 * types.
 */
#include "services/contratos.h"

#include "services/beans.h"

#include <QHash>

namespace quelon::soap {

namespace {

// Servidor de los espacios de nombres de las matrices (no es una dirección
// a la que se llame: solo da nombre a los tipos).
constexpr const char *servidorEspacios = "http://quelon2.veloria.es";

// Text and integer properties carry no type definition. Bean and array properties keep a pointer
// to the DefTipo passed in, so that definition has to outlive the table.
DefPropiedad texto(const char *nombre) { return {QLatin1String(nombre), TipoXml::Texto, nullptr}; }
DefPropiedad entero(const char *nombre) { return {QLatin1String(nombre), TipoXml::Entero, nullptr}; }
DefPropiedad bean(const char *nombre, const DefTipo &t) { return {QLatin1String(nombre), TipoXml::Bean, &t}; }
DefPropiedad matriz(const char *nombre, const DefTipo &t) { return {QLatin1String(nombre), TipoXml::Array, &t}; }

// Builds one operation. The result's name is always overwritten, which is why every entry in the
// table passes an empty string for it.
DefOperacion op(const char *nombre, QList<DefPropiedad> parametros, DefPropiedad resultado)
{
    DefOperacion o;
    o.nombre = QLatin1String(nombre);
    o.parametros = std::move(parametros);
    o.resultado = std::move(resultado);
    // elementoRetorno is called last, after nombre and parametros are set, and its value becomes
    // the result element name. This also applies to ninguno, the empty result of destroy.
    o.resultado.nombre = o.elementoRetorno();
    return o;
}

// A default DefPropiedad, used as the result of operations that return nothing, such as destroy.
const DefPropiedad ninguno{};

DefServicio servicioDe(const char *interfaz, const char *clave, QList<DefOperacion> operaciones)
{
    DefServicio s;
    s.interfaz = QLatin1String(interfaz);
    // Service and port names derive from the interface: CodificadorVia gives service
    // CodificadorViaService and port CodificadorVia, which is why servicio can match either field.
    s.servicio = s.interfaz + QStringLiteral("Service");
    s.puerto = s.interfaz;
    s.claveIni = QLatin1String(clave);
    s.operaciones = std::move(operaciones);
    return s;
}

QList<DefServicio> crearServicios()
{
    // numero5 is numero4 with proyeccion appended, so the four- and five-parameter overloads of
    // codificarNumero and numerosPosibles share their first four positions and differ only in
    // count.
    const QList<DefPropiedad> numero4{texto("codigoVia"), texto("numero"), texto("calificador"), texto("tipoNumero")};
    const QList<DefPropiedad> numero5 = numero4 + QList<DefPropiedad>{texto("proyeccion")};
    return {
        servicioDe("QlonApp", "caminowsdl_qlon",
                   {op("quelonceListaApp", {bean("apps", ListaNormalizacionBean::tipoXml())},
                       matriz("", ArrayOf_tns1_ResNormalizacion())),
                    op("quelonceApp", {texto("cadena")}, bean("", ResNormalizacion::tipoXml()))}),
        servicioDe("CodificadorMunicipio", "caminowsdl_munic",
                   {op("codificarMunicipio", {texto("literalMunicipio")},
                       bean("", ResCodificarMunicipio::tipoXml()))}),
        servicioDe("CodificadorVia", "caminowsdl_via",
                   {op("codificarListaViasV2", {bean("vias", ListaViasBean::tipoXml()), texto("codVariantero")},
                       matriz("", ArrayOf_tns1_ResCodificarVia())),
                    op("codificarListaVias", {bean("vias", ListaViasBean::tipoXml())},
                       matriz("", ArrayOf_tns1_ResCodificarVia())),
                    op("codificarViaV2",
                       {texto("cmun"), texto("tipoVia"), texto("literalVia"), texto("tipoCodif"), texto("diccionario"),
                        texto("codVariantero")},
                       bean("", ResCodificarVia::tipoXml())),
                    op("codificarVia",
                       {texto("cmun"), texto("tipoVia"), texto("literalVia"), texto("tipoCodif"), texto("diccionario")},
                       bean("", ResCodificarVia::tipoXml())),
                    op("viasPosibles", {texto("cmun"), texto("tipoVia"), texto("literalVia"), entero("numDevueltos")},
                       bean("", ResViasPosibles::tipoXml())),
                    op("viasPosiblesMasVariantero",
                       {texto("cmun"), texto("tipoVia"), texto("literalVia"), texto("numDevueltos"),
                        texto("codVariantero")},
                       bean("", ResViasPosibles::tipoXml())),
                    op("viasPosiblesMunicipios",
                       {bean("listaMunicipios", ResListaMunicipios::tipoXml()),
                        bean("normalizacion", ResNormalizacion::tipoXml()), entero("numDevueltos")},
                       bean("", ResViasPosiblesMunicipio::tipoXml()))}),
        servicioDe("CodificadorNumero", "caminowsdl_numero",
                   {op("codificarNumero", numero4, bean("", ResCodificarNumero::tipoXml())),
                    op("codificarNumero", numero5, bean("", ResCodificarNumero::tipoXml())),
                    op("numerosPosibles", numero4, bean("", ResNumerosPosibles::tipoXml())),
                    op("numerosPosibles", numero5, bean("", ResNumerosPosibles::tipoXml())),
                    op("codificarListaNumeros", {bean("numeros", ListaNumerosBean::tipoXml())},
                       matriz("", ArrayOf_tns1_ResCodificarNumero())),
                    op("formatearNumero", {texto("cadena")}, texto("")),
                    op("destroy", {}, ninguno)}),
        servicioDe("AsignarUnidadesTerritoriales", "caminowsdl_unest",
                   {op("listaCapas", {texto("anno")}, bean("", ListaCapasBean::tipoXml())),
                    op("codificarListaCapas", {bean("capas", ListaFiltroCapasBean::tipoXml())},
                       matriz("", ArrayOf_tns1_ResCodificarCapa())),
                    op("codificarCapas",
                       {texto("cmun"), texto("cvia"), texto("tipoNumero"), texto("numero"), texto("calif"),
                        texto("capas")},
                       bean("", ResCodificarCapa::tipoXml())),
                    op("formatearNumero", {texto("cadena")}, texto(""))}),
        servicioDe("Variantero", "caminowsdl_varian",
                   {op("variantero", {texto("codUsuario"), texto("variantero")},
                       bean("", CallesVarianteroBean::tipoXml())),
                    op("altaCallesVariantero",
                       {texto("codVariantero"), texto("muni3"), texto("viaTvia"), texto("viaLite"), texto("codVia"),
                        texto("usuario"), texto("clave")},
                       bean("", ResInsercionVariantero::tipoXml())),
                    op("listarVarianteros", {}, bean("", ResListaVarianteros::tipoXml()))}),
    };
}

} // namespace

QString espacioMatrices(const QString &puerto)
{
    // Plain concatenation with no separator added here: for puerto CodificarNumero the result is
    // the fixed prefix, then rutaServicios, then CodificadorNumero.
    return QLatin1String(servidorEspacios) + QLatin1String(rutaServicios) + puerto;
}

const DefOperacion *DefServicio::operacion(const QString &nombre, int numParametros) const
{
    // An exact parameter count wins; otherwise the first operation with that name is kept as a
    // fallback. In CodificadorNumero, codificarNumero with 5 gives the numero5 entry, with 3 or 6
    // gives the numero4 entry, and an unknown name gives nullptr.
    const DefOperacion *primera = nullptr;
    for (const DefOperacion &o : operaciones) {
        if (o.nombre != nombre)
            continue;
        if (o.parametros.size() == numParametros)
            return &o;
        if (!primera)
            primera = &o;
    }
    return primera;
}

const QList<DefServicio> &servicios()
{
    // Function-local static: built on the first call, initialised once even with concurrent first
    // callers, and never modified afterwards, so references into it stay valid.
    static const QList<DefServicio> lista = crearServicios();
    return lista;
}

const DefServicio *servicio(const QString &interfaz)
{
    for (const DefServicio &s : servicios())
        if (s.interfaz == interfaz || s.puerto == interfaz)
            return &s;
    return nullptr;
}

const DefServicio *servicioPorRuta(const QString &ruta)
{
    // Drops the query, trailing slashes and everything up to the last slash, so
    // "/a/services/CodificadorVia/?wsdl" becomes "CodificadorVia". An empty path leaves an empty
    // name, which matches no service and yields nullptr.
    QString tramo = ruta.section(QLatin1Char('?'), 0, 0);
    while (tramo.endsWith(QLatin1Char('/')))
        tramo.chop(1);
    return servicio(tramo.section(QLatin1Char('/'), -1));
}

const DefTipo *tipoRegistrado(const QString &nombre)
{
    // Built once on first use. If two registered types share a nombre, QHash::insert keeps the
    // later one.
    static const QHash<QString, const DefTipo *> tabla = [] {
        QHash<QString, const DefTipo *> t;
        for (const DefTipo *d : tiposRegistrados())
            t.insert(d->nombre, d);
        return t;
    }();
    // An unknown name returns QHash's default-constructed value, a null pointer.
    return tabla.value(nombre);
}

} // namespace quelon::soap
