#include "services/beans.h"

#include "services/contratos.h"

#include <functional>

namespace quelon {

using soap::DefPropiedad;
using soap::DefTipo;
using soap::TipoXml;
using soap::Valor;

namespace {

// Cómo pasa un miembro de un bean a y desde un valor genérico.
template <class B>
struct Miembro {
    DefPropiedad propiedad;
    std::function<Valor(const B &)> leer;
    std::function<void(B &, const Valor &)> escribir;
};

template <class T>
const DefTipo &matrizDe();

Valor valorDe(const QString &t) { return t.isNull() ? Valor() : Valor(t); }
Valor valorDe(qint32 n) { return Valor(n); }
Valor valorDe(bool b) { return Valor(b); }
template <class T>
Valor valorDe(const Lista<T> &l) { return aValor(l); }

void leerDe(const Valor &v, QString &t) { t = v.texto(); }
void leerDe(const Valor &v, qint32 &n) { n = v.entero(); }
void leerDe(const Valor &v, bool &b) { b = v.logico(); }
template <class T>
void leerDe(const Valor &v, Lista<T> &l) { l = listaDesdeValor<T>(v); }

DefPropiedad propiedadDe(const char *nombre, const QString *) { return {QLatin1String(nombre), TipoXml::Texto, nullptr}; }
DefPropiedad propiedadDe(const char *nombre, const qint32 *) { return {QLatin1String(nombre), TipoXml::Entero, nullptr}; }
DefPropiedad propiedadDe(const char *nombre, const bool *) { return {QLatin1String(nombre), TipoXml::Logico, nullptr}; }
template <class T>
DefPropiedad propiedadDe(const char *nombre, const Lista<T> *)
{
    return {QLatin1String(nombre), TipoXml::Array, &matrizDe<T>()};
}

// Miembro de B (o de su base C) con su nombre en el contrato.
template <class B, class C, class M>
Miembro<B> miembro(const char *nombre, M C::*puntero)
{
    M B::*p = puntero;
    return {propiedadDe(nombre, static_cast<const M *>(nullptr)),
            [p](const B &b) { return valorDe(b.*p); },
            [p](B &b, const Valor &v) { leerDe(v, b.*p); }};
}

template <class C, class M>
Miembro<C> m(const char *nombre, M C::*puntero)
{
    return miembro<C>(nombre, puntero);
}

template <class B>
struct Esquema {
    Esquema(const char *nombre, const char *espacio, const DefTipo *base, QList<Miembro<B>> lista)
        : miembros(std::move(lista))
    {
        tipo.nombre = QLatin1String(nombre);
        tipo.espacio = QLatin1String(espacio);
        tipo.base = base;
        const qsizetype heredadas = base ? base->propiedades().size() : 0;
        for (qsizetype i = heredadas; i < miembros.size(); ++i)
            tipo.propias << miembros.at(i).propiedad;
    }
    DefTipo tipo;
    QList<Miembro<B>> miembros;   // todas las propiedades, heredadas primero
};

template <class B>
const Esquema<B> &esquema();

DefTipo matriz(const char *nombre, const char *puerto, const DefTipo &elemento)
{
    DefTipo t;
    t.nombre = QLatin1String(nombre);
    t.espacio = soap::espacioMatrices(QLatin1String(puerto));
    t.esArray = true;
    t.elemento = &elemento;
    return t;
}

const char *const beans = soap::espacioBeans;
const char *const beansMunicipio = soap::espacioBeansMunicipio;

} // namespace

// ---- Matrices ----

#define QUELON_MATRIZ(NOMBRE, PUERTO, B)                                                                            \
    const DefTipo &soap::NOMBRE()                                                                                   \
    {                                                                                                               \
        static const DefTipo t = matriz(#NOMBRE, PUERTO, B::tipoXml());                                             \
        return t;                                                                                                   \
    }                                                                                                               \
    namespace {                                                                                                     \
    template <>                                                                                                     \
    const DefTipo &matrizDe<B>()                                                                                    \
    {                                                                                                               \
        return soap::NOMBRE();                                                                                      \
    }                                                                                                               \
    }

QUELON_MATRIZ(ArrayOf_tns1_ResNormalizacion, "QlonApp", ResNormalizacion)
QUELON_MATRIZ(ArrayOf_tns1_ViaBean, "CodificadorVia", ViaBean)
QUELON_MATRIZ(ArrayOf_tns1_ResCodificarVia, "CodificadorVia", ResCodificarVia)
QUELON_MATRIZ(ArrayOf_tns1_ViaBeanMunicipio, "CodificadorVia", ViaBeanMunicipio)
QUELON_MATRIZ(ArrayOf_tns2_MunicipioBean, "CodificadorVia", MunicipioBean)
QUELON_MATRIZ(ArrayOf_tns1_NumeroBean, "CodificadorNumero", NumeroBean)
QUELON_MATRIZ(ArrayOf_tns1_ResCodificarNumero, "CodificadorNumero", ResCodificarNumero)
QUELON_MATRIZ(ArrayOf_tns1_CapaBean, "AsignarUnidadesTerritoriales", CapaBean)
QUELON_MATRIZ(ArrayOf_tns1_FiltroCapasBean, "AsignarUnidadesTerritoriales", FiltroCapasBean)
QUELON_MATRIZ(ArrayOf_tns1_ResCodificarCapa, "AsignarUnidadesTerritoriales", ResCodificarCapa)
QUELON_MATRIZ(ArrayOf_tns1_VarianteroBean, "Variantero", VarianteroBean)

#undef QUELON_MATRIZ

// ---- Beans ----

#define QUELON_ESQUEMA(B, ...)                                                                                      \
    namespace {                                                                                                     \
    template <>                                                                                                     \
    const Esquema<B> &esquema<B>()                                                                                  \
    {                                                                                                               \
        static const Esquema<B> e(__VA_ARGS__);                                                                     \
        return e;                                                                                                   \
    }                                                                                                               \
    }                                                                                                               \
    const DefTipo &B::tipoXml() { return esquema<B>().tipo; }

QUELON_ESQUEMA(ResNormalizacion, "ResNormalizacion", beans, nullptr,
               {m("calificador", &ResNormalizacion::calificador), m("claveFich", &ResNormalizacion::claveFich),
                m("estructura", &ResNormalizacion::estructura), m("litNormalizado", &ResNormalizacion::litNormalizado),
                m("litParaNormalizar", &ResNormalizacion::litParaNormalizar),
                m("literalVia", &ResNormalizacion::literalVia), m("numero", &ResNormalizacion::numero),
                m("otrosDatos", &ResNormalizacion::otrosDatos), m("tipoNumero", &ResNormalizacion::tipoNumero),
                m("tipoVia", &ResNormalizacion::tipoVia)})

QUELON_ESQUEMA(ListaNormalizacionBean, "ListaNormalizacionBean", beans, nullptr,
               {m("listaNormalizacion", &ListaNormalizacionBean::listaNormalizacion)})

QUELON_ESQUEMA(ResCodificarMunicipio, "ResCodificarMunicipio", beans, nullptr,
               {m("codigoMunicipio", &ResCodificarMunicipio::codigoMunicipio),
                m("codigosMunicipio", &ResCodificarMunicipio::codigosMunicipio),
                m("correcto", &ResCodificarMunicipio::correcto),
                m("literalCodificado", &ResCodificarMunicipio::literalCodificado),
                m("literalCodificar", &ResCodificarMunicipio::literalCodificar),
                m("literalesCodificados", &ResCodificarMunicipio::literalesCodificados),
                m("mensajeError", &ResCodificarMunicipio::mensajeError),
                m("numeroCodigosDevueltos", &ResCodificarMunicipio::numeroCodigosDevueltos)})

// Las propiedades de ViaBean, para él y para ResCodificarVia que lo extiende.
template <class B>
QList<Miembro<B>> miembrosViaBean()
{
    return {miembro<B>("claveFich", &ViaBean::claveFich), miembro<B>("cmun", &ViaBean::cmun),
            miembro<B>("codigoVia", &ViaBean::codigoVia), miembro<B>("conMismasPalabras", &ViaBean::conMismasPalabras),
            miembro<B>("conTipoVia", &ViaBean::conTipoVia), miembro<B>("concatenandoTipoVia", &ViaBean::concatenandoTipoVia),
            miembro<B>("diccionario", &ViaBean::diccionario), miembro<B>("literalVia", &ViaBean::literalVia),
            miembro<B>("literalViaOfi", &ViaBean::literalViaOfi), miembro<B>("metodo", &ViaBean::metodo),
            miembro<B>("numDevueltos", &ViaBean::numDevueltos), miembro<B>("numPalabras", &ViaBean::numPalabras),
            miembro<B>("numPalabrasOfi", &ViaBean::numPalabrasOfi), miembro<B>("operador", &ViaBean::operador),
            miembro<B>("particulaOfi", &ViaBean::particulaOfi), miembro<B>("score", &ViaBean::score),
            miembro<B>("tipoCodif", &ViaBean::tipoCodif), miembro<B>("tipoVia", &ViaBean::tipoVia),
            miembro<B>("tipoViaNor", &ViaBean::tipoViaNor), miembro<B>("tipoViaOfi", &ViaBean::tipoViaOfi)};
}

QUELON_ESQUEMA(ViaBean, "ViaBean", beans, nullptr, miembrosViaBean<ViaBean>())

QUELON_ESQUEMA(ListaViasBean, "ListaViasBean", beans, nullptr, {m("listaVias", &ListaViasBean::listaVias)})

QUELON_ESQUEMA(ResCodificarVia, "ResCodificarVia", beans, &ViaBean::tipoXml(),
               miembrosViaBean<ResCodificarVia>() +
                   QList<Miembro<ResCodificarVia>>{m("correcto", &ResCodificarVia::correcto),
                                                   m("literalMetodo", &ResCodificarVia::literalMetodo),
                                                   m("mensajeError", &ResCodificarVia::mensajeError)})

QUELON_ESQUEMA(ResViasPosibles, "ResViasPosibles", beans, nullptr, {m("listaVias", &ResViasPosibles::listaVias)})

QUELON_ESQUEMA(ViaBeanMunicipio, "ViaBeanMunicipio", beans, nullptr,
               {m("bottom", &ViaBeanMunicipio::bottom),
                m("calificador", &ViaBeanMunicipio::calificador),
                m("claveFich", &ViaBeanMunicipio::claveFich),
                m("cmun", &ViaBeanMunicipio::cmun),
                m("codigoVia", &ViaBeanMunicipio::codigoVia),
                m("conMismasPalabras", &ViaBeanMunicipio::conMismasPalabras),
                m("conTipoVia", &ViaBeanMunicipio::conTipoVia),
                m("concatenandoTipoVia", &ViaBeanMunicipio::concatenandoTipoVia),
                m("descripcionMunicipio", &ViaBeanMunicipio::descripcionMunicipio),
                m("descripcionVia", &ViaBeanMunicipio::descripcionVia),
                m("diccionario", &ViaBeanMunicipio::diccionario),
                m("left", &ViaBeanMunicipio::left),
                m("literalVia", &ViaBeanMunicipio::literalVia),
                m("literalViaOfi", &ViaBeanMunicipio::literalViaOfi),
                m("metodo", &ViaBeanMunicipio::metodo),
                m("numDevueltos", &ViaBeanMunicipio::numDevueltos),
                m("numPalabras", &ViaBeanMunicipio::numPalabras),
                m("numPalabrasOfi", &ViaBeanMunicipio::numPalabrasOfi),
                m("numero", &ViaBeanMunicipio::numero),
                m("operador", &ViaBeanMunicipio::operador),
                m("particulaOfi", &ViaBeanMunicipio::particulaOfi),
                m("rigth", &ViaBeanMunicipio::rigth),
                m("score", &ViaBeanMunicipio::score),
                m("tipoCodif", &ViaBeanMunicipio::tipoCodif),
                m("tipoNumero", &ViaBeanMunicipio::tipoNumero),
                m("tipoVia", &ViaBeanMunicipio::tipoVia),
                m("tipoViaNor", &ViaBeanMunicipio::tipoViaNor),
                m("tipoViaOfi", &ViaBeanMunicipio::tipoViaOfi),
                m("top", &ViaBeanMunicipio::top),
                m("x", &ViaBeanMunicipio::x),
                m("y", &ViaBeanMunicipio::y)})

QUELON_ESQUEMA(ResViasPosiblesMunicipio, "ResViasPosiblesMunicipio", beans, nullptr,
               {m("listaVias", &ResViasPosiblesMunicipio::listaVias)})

QUELON_ESQUEMA(MunicipioBean, "MunicipioBean", beansMunicipio, nullptr,
               {m("codigo", &MunicipioBean::codigo), m("literal", &MunicipioBean::literal),
                m("numPalabras", &MunicipioBean::numPalabras)})

QUELON_ESQUEMA(ResListaMunicipios, "ResListaMunicipios", beansMunicipio, nullptr,
               {m("listaMunicipios", &ResListaMunicipios::listaMunicipios)})

template <class B>
QList<Miembro<B>> miembrosNumeroBean()
{
    return {miembro<B>("calificador", &NumeroBean::calificador), miembro<B>("claveFich", &NumeroBean::claveFich),
            miembro<B>("codigoVia", &NumeroBean::codigoVia),     miembro<B>("numero", &NumeroBean::numero),
            miembro<B>("proyeccion", &NumeroBean::proyeccion),   miembro<B>("tipoNumero", &NumeroBean::tipoNumero),
            miembro<B>("x", &NumeroBean::x),                     miembro<B>("y", &NumeroBean::y)};
}

QUELON_ESQUEMA(NumeroBean, "NumeroBean", beans, nullptr, miembrosNumeroBean<NumeroBean>())

QUELON_ESQUEMA(ResCodificarNumero, "ResCodificarNumero", beans, &NumeroBean::tipoXml(),
               miembrosNumeroBean<ResCodificarNumero>() +
                   QList<Miembro<ResCodificarNumero>>{m("mensajeError", &ResCodificarNumero::mensajeError)})

QUELON_ESQUEMA(ResNumerosPosibles, "ResNumerosPosibles", beans, nullptr,
               {m("listaNumeros", &ResNumerosPosibles::listaNumeros)})

QUELON_ESQUEMA(ListaNumerosBean, "ListaNumerosBean", beans, nullptr,
               {m("listaNumeros", &ListaNumerosBean::listaNumeros)})

QUELON_ESQUEMA(CapaBean, "CapaBean", beans, nullptr,
               {m("anno", &CapaBean::anno), m("codigoCapa", &CapaBean::codigoCapa), m("descCapa", &CapaBean::descCapa),
                m("longCampoCapa", &CapaBean::longCampoCapa), m("nombreCampoCapa", &CapaBean::nombreCampoCapa),
                m("nombreCampoResul", &CapaBean::nombreCampoResul)})

QUELON_ESQUEMA(ListaCapasBean, "ListaCapasBean", beans, nullptr, {m("listaCapas", &ListaCapasBean::listaCapas)})

QUELON_ESQUEMA(FiltroCapasBean, "FiltroCapasBean", beans, nullptr,
               {m("TNumero", &FiltroCapasBean::TNumero), m("calif", &FiltroCapasBean::calif),
                m("capasAcodif", &FiltroCapasBean::capasAcodif), m("claveFich", &FiltroCapasBean::claveFich),
                m("cmun", &FiltroCapasBean::cmun), m("codigoCapa", &FiltroCapasBean::codigoCapa),
                m("cvia", &FiltroCapasBean::cvia), m("ficheroBusqueda", &FiltroCapasBean::ficheroBusqueda),
                m("numero", &FiltroCapasBean::numero), m("resulCapa", &FiltroCapasBean::resulCapa)})

QUELON_ESQUEMA(ListaFiltroCapasBean, "ListaFiltroCapasBean", beans, nullptr,
               {m("listaFiltroCapas", &ListaFiltroCapasBean::listaFiltroCapas)})

QUELON_ESQUEMA(ResCodificarCapa, "ResCodificarCapa", beans, nullptr,
               {m("claveFich", &ResCodificarCapa::claveFich), m("resulCodif", &ResCodificarCapa::resulCodif)})

QUELON_ESQUEMA(CallesVarianteroBean, "CallesVarianteroBean", beans, nullptr,
               {m("codVariantero", &CallesVarianteroBean::codVariantero),
                m("fechaAlta", &CallesVarianteroBean::fechaAlta), m("muni3", &CallesVarianteroBean::muni3),
                m("usuario", &CallesVarianteroBean::usuario), m("viaCodi", &CallesVarianteroBean::viaCodi),
                m("viaLite", &CallesVarianteroBean::viaLite), m("viaTvia", &CallesVarianteroBean::viaTvia)})

QUELON_ESQUEMA(ResInsercionVariantero, "ResInsercionVariantero", beans, nullptr,
               {m("claveCorrecta", &ResInsercionVariantero::claveCorrecta),
                m("existeRegistro", &ResInsercionVariantero::existeRegistro),
                m("inserccionCorrecta", &ResInsercionVariantero::inserccionCorrecta),
                m("viaCodiCorrecto", &ResInsercionVariantero::viaCodiCorrecto)})

QUELON_ESQUEMA(VarianteroBean, "VarianteroBean", beans, nullptr,
               {m("clave", &VarianteroBean::clave), m("codVariantero", &VarianteroBean::codVariantero),
                m("descVariantero", &VarianteroBean::descVariantero)})

QUELON_ESQUEMA(ResListaVarianteros, "ResListaVarianteros", beans, nullptr,
               {m("listaVarianteros", &ResListaVarianteros::listaVarianteros),
                m("listaVias", &ResListaVarianteros::listaVias)})

#undef QUELON_ESQUEMA

QList<const DefTipo *> soap::tiposRegistrados()
{
    return {&ResNormalizacion::tipoXml(),
            &ListaNormalizacionBean::tipoXml(),
            &ResCodificarMunicipio::tipoXml(),
            &ViaBean::tipoXml(),
            &ListaViasBean::tipoXml(),
            &ResCodificarVia::tipoXml(),
            &ResViasPosibles::tipoXml(),
            &ViaBeanMunicipio::tipoXml(),
            &ResViasPosiblesMunicipio::tipoXml(),
            &MunicipioBean::tipoXml(),
            &ResListaMunicipios::tipoXml(),
            &NumeroBean::tipoXml(),
            &ResCodificarNumero::tipoXml(),
            &ResNumerosPosibles::tipoXml(),
            &ListaNumerosBean::tipoXml(),
            &CapaBean::tipoXml(),
            &ListaCapasBean::tipoXml(),
            &FiltroCapasBean::tipoXml(),
            &ListaFiltroCapasBean::tipoXml(),
            &ResCodificarCapa::tipoXml(),
            &CallesVarianteroBean::tipoXml(),
            &ResInsercionVariantero::tipoXml(),
            &VarianteroBean::tipoXml(),
            &ResListaVarianteros::tipoXml(),
            &ArrayOf_tns1_ResNormalizacion(),
            &ArrayOf_tns1_ViaBean(),
            &ArrayOf_tns1_ResCodificarVia(),
            &ArrayOf_tns1_ViaBeanMunicipio(),
            &ArrayOf_tns2_MunicipioBean(),
            &ArrayOf_tns1_NumeroBean(),
            &ArrayOf_tns1_ResCodificarNumero(),
            &ArrayOf_tns1_CapaBean(),
            &ArrayOf_tns1_FiltroCapasBean(),
            &ArrayOf_tns1_ResCodificarCapa(),
            &ArrayOf_tns1_VarianteroBean()};
}

// ---- Conversiones ----

template <class B>
Valor aValor(const B &bean)
{
    const Esquema<B> &e = esquema<B>();
    Valor v = Valor::objeto(e.tipo);
    for (qsizetype i = 0; i < e.miembros.size(); ++i)
        v.hijos()[size_t(i)] = e.miembros.at(i).leer(bean);
    return v;
}

template <class B>
B desdeValor(const Valor &valor)
{
    B bean;
    if (valor.clase() != Valor::Clase::Objeto)
        return bean;
    const Esquema<B> &e = esquema<B>();
    // El valor puede traer otro tipo (un derivado): se casa por nombre.
    const bool mismoTipo = valor.tipo() == &e.tipo;
    for (qsizetype i = 0; i < e.miembros.size(); ++i) {
        const Miembro<B> &mi = e.miembros.at(i);
        e.miembros.at(i).escribir(bean, mismoTipo ? valor.hijos()[size_t(i)] : valor.campo(mi.propiedad.nombre));
    }
    return bean;
}

template <class B>
Valor aValor(const Lista<B> &lista)
{
    std::vector<Valor> elementos;
    elementos.reserve(size_t(lista.size()));
    for (const auto &e : lista)
        elementos.push_back(e ? aValor(*e) : Valor());
    return Valor::lista(matrizDe<B>(), std::move(elementos));
}

template <class B>
Lista<B> listaDesdeValor(const Valor &valor)
{
    Lista<B> lista;
    if (valor.clase() != Valor::Clase::Lista)
        return lista;
    lista.reserve(qsizetype(valor.hijos().size()));
    for (const Valor &e : valor.hijos())
        lista.append(e.esNulo() ? std::nullopt : std::optional<B>(desdeValor<B>(e)));
    return lista;
}

#define QUELON_INSTANCIAR(B)                                                                                        \
    template Valor aValor<B>(const B &);                                                                            \
    template B desdeValor<B>(const Valor &);
#define QUELON_INSTANCIAR_LISTA(B)                                                                                  \
    QUELON_INSTANCIAR(B)                                                                                            \
    template Valor aValor<B>(const Lista<B> &);                                                                     \
    template Lista<B> listaDesdeValor<B>(const Valor &);

QUELON_INSTANCIAR_LISTA(ResNormalizacion)
QUELON_INSTANCIAR(ListaNormalizacionBean)
QUELON_INSTANCIAR(ResCodificarMunicipio)
QUELON_INSTANCIAR_LISTA(ViaBean)
QUELON_INSTANCIAR(ListaViasBean)
QUELON_INSTANCIAR_LISTA(ResCodificarVia)
QUELON_INSTANCIAR(ResViasPosibles)
QUELON_INSTANCIAR_LISTA(ViaBeanMunicipio)
QUELON_INSTANCIAR(ResViasPosiblesMunicipio)
QUELON_INSTANCIAR_LISTA(MunicipioBean)
QUELON_INSTANCIAR(ResListaMunicipios)
QUELON_INSTANCIAR_LISTA(NumeroBean)
QUELON_INSTANCIAR_LISTA(ResCodificarNumero)
QUELON_INSTANCIAR(ResNumerosPosibles)
QUELON_INSTANCIAR(ListaNumerosBean)
QUELON_INSTANCIAR_LISTA(CapaBean)
QUELON_INSTANCIAR(ListaCapasBean)
QUELON_INSTANCIAR_LISTA(FiltroCapasBean)
QUELON_INSTANCIAR(ListaFiltroCapasBean)
QUELON_INSTANCIAR_LISTA(ResCodificarCapa)
QUELON_INSTANCIAR(CallesVarianteroBean)
QUELON_INSTANCIAR(ResInsercionVariantero)
QUELON_INSTANCIAR_LISTA(VarianteroBean)
QUELON_INSTANCIAR(ResListaVarianteros)

#undef QUELON_INSTANCIAR_LISTA
#undef QUELON_INSTANCIAR

} // namespace quelon
