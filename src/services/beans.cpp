/*
 * Builds, from the macro lists QUELON_BEANS and QUELON_MATRICES, a runtime schema for each bean:
 * its XML type definition plus a getter and setter per member, held in function-local statics
 * created on first use. aValor walks a bean's members in schema order into the children of an
 * object Valor. desdeValor fills a bean back, by position when the value carries exactly this
 * schema's type and by property name otherwise. Array types wrap an element type, and list
 * conversions map null elements to empty optionals in both directions. The templates are
 * explicitly instantiated at the end for every listed bean and array.
 */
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
    // Contract description of the property, with closures that read and write the member as a
    // generic Valor.
    DefPropiedad propiedad;
    std::function<Valor(const B &)> leer;
    std::function<void(B &, const Valor &)> escribir;
};

template <class T>
const DefTipo &matrizDe();

// Only a null QString maps to the default Valor; any other string becomes a text value.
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

// The pointer argument is always null and only selects the overload by member type. Array members
// also link their element's DefTipo through matrizDe.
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
    // Converts a pointer to a member of base C into one of B, which is how inherited fields are
    // reached through the derived bean.
    M B::*p = puntero;
    return {propiedadDe(nombre, static_cast<const M *>(nullptr)),
            [p](const B &b) { return valorDe(b.*p); },
            [p](B &b, const Valor &v) { leerDe(v, b.*p); }};
}

template <class B>
struct Esquema {
    Esquema(const char *nombre, const char *espacio, const DefTipo *base, QList<Miembro<B>> lista)
        : miembros(std::move(lista))
    {
        tipo.nombre = QLatin1String(nombre);
        tipo.espacio = QLatin1String(espacio);
        tipo.base = base;
        // Only the properties past the base's count belong to this type. This assumes the member
        // list starts with the base's fields in the base's order, as QUELON_DERIVADO builds it.
        const qsizetype heredadas = base ? base->propiedades().size() : 0;
        for (qsizetype i = heredadas; i < miembros.size(); ++i)
            tipo.propias << miembros.at(i).propiedad;
    }
    DefTipo tipo;
    QList<Miembro<B>> miembros;   // todas las propiedades, heredadas primero
};

template <class B>
const Esquema<B> &esquema();

// The array's namespace is derived from the port through espacioMatrices, and the element type is
// kept by address.
DefTipo matriz(const char *nombre, const char *puerto, const DefTipo &elemento)
{
    DefTipo t;
    t.nombre = QLatin1String(nombre);
    t.espacio = soap::espacioMatrices(QLatin1String(puerto));
    t.esArray = true;
    t.elemento = &elemento;
    return t;
}

} // namespace

// ---- Matrices ----

#define QUELON_MATRIZ(NOMBRE, PUERTO, BEAN)                                                                         \
    const DefTipo &soap::NOMBRE()                                                                                   \
    {                                                                                                               \
        static const DefTipo t = matriz(#NOMBRE, PUERTO, BEAN::tipoXml());                                          \
        return t;                                                                                                   \
    }                                                                                                               \
    namespace {                                                                                                     \
    template <>                                                                                                     \
    const DefTipo &matrizDe<BEAN>()                                                                                 \
    {                                                                                                               \
        return soap::NOMBRE();                                                                                      \
    }                                                                                                               \
    }
// Each array gets a public accessor returning a static DefTipo, plus a matrizDe specialization
// pointing to it, which propiedadDe and the list conversions use.
QUELON_MATRICES(QUELON_MATRIZ)
#undef QUELON_MATRIZ

// ---- Beans ----

// B es, en cada esquema, el bean que se describe; las propiedades heredadas
// se leen por el puntero a miembro de la base.
#define QUELON_MIEMBRO(TIPO, NOMBRE) miembro<B>(#NOMBRE, &B::NOMBRE),
#define QUELON_ESQUEMA(BEAN, ESPACIO, BASE, MIEMBROS)                                                               \
    namespace {                                                                                                     \
    template <>                                                                                                     \
    const Esquema<BEAN> &esquema<BEAN>()                                                                            \
    {                                                                                                               \
        using B = BEAN;                                                                                             \
        static const Esquema<B> e(#BEAN, soap::ESPACIO, BASE, {MIEMBROS});                                          \
        return e;                                                                                                   \
    }                                                                                                               \
    }                                                                                                               \
    const DefTipo &BEAN::tipoXml() { return esquema<BEAN>().tipo; }
#define QUELON_BEAN(BEAN, ESPACIO) QUELON_ESQUEMA(BEAN, ESPACIO, nullptr, QUELON_CAMPOS_##BEAN(QUELON_MIEMBRO))
#define QUELON_DERIVADO(BEAN, BASE, ESPACIO)                                                                        \
    QUELON_ESQUEMA(BEAN, ESPACIO, &BASE::tipoXml(),                                                                 \
                   QUELON_CAMPOS_##BASE(QUELON_MIEMBRO) QUELON_CAMPOS_##BEAN(QUELON_MIEMBRO))
QUELON_BEANS(QUELON_BEAN, QUELON_DERIVADO)
#undef QUELON_DERIVADO
#undef QUELON_BEAN
#undef QUELON_ESQUEMA
#undef QUELON_MIEMBRO

QList<const DefTipo *> soap::tiposRegistrados()
{
#define QUELON_TIPO_BEAN(BEAN, ...) &BEAN::tipoXml(),
#define QUELON_TIPO_MATRIZ(NOMBRE, ...) &NOMBRE(),
    // Lists every bean type, base or derived alike, followed by every array type.
    return {QUELON_BEANS(QUELON_TIPO_BEAN, QUELON_TIPO_BEAN) QUELON_MATRICES(QUELON_TIPO_MATRIZ)};
#undef QUELON_TIPO_MATRIZ
#undef QUELON_TIPO_BEAN
}

// ---- Conversiones ----

template <class B>
Valor aValor(const B &bean)
{
    const Esquema<B> &e = esquema<B>();
    // Children are filled by index, one per schema member, inherited members first.
    Valor v = Valor::objeto(e.tipo);
    for (qsizetype i = 0; i < e.miembros.size(); ++i)
        v.hijos()[size_t(i)] = e.miembros.at(i).leer(bean);
    return v;
}

template <class B>
B desdeValor(const Valor &valor)
{
    B bean;
    // Any non-object value gives a default-constructed bean.
    if (valor.clase() != Valor::Clase::Objeto)
        return bean;
    const Esquema<B> &e = esquema<B>();
    // El valor puede traer otro tipo (un derivado): se casa por nombre.
    const bool mismoTipo = valor.tipo() == &e.tipo;
    for (qsizetype i = 0; i < e.miembros.size(); ++i) {
        const Miembro<B> &mi = e.miembros.at(i);
        // With the same type, children are taken by position. Otherwise each field is looked up by
        // its contract name, so a value of a derived type still fills the fields this bean
        // declares.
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
    // A value that is not a list gives an empty list.
    if (valor.clase() != Valor::Clase::Lista)
        return lista;
    lista.reserve(qsizetype(valor.hijos().size()));
    for (const Valor &e : valor.hijos())
        lista.append(e.esNulo() ? std::nullopt : std::optional<B>(desdeValor<B>(e)));
    return lista;
}

#define QUELON_INSTANCIAR(BEAN, ...)                                                                                \
    template Valor aValor<BEAN>(const BEAN &);                                                                      \
    template BEAN desdeValor<BEAN>(const Valor &);
#define QUELON_INSTANCIAR_LISTA(NOMBRE, PUERTO, BEAN)                                                               \
    template Valor aValor<BEAN>(const Lista<BEAN> &);                                                               \
    template Lista<BEAN> listaDesdeValor<BEAN>(const Valor &);
// Instantiates aValor and desdeValor for every bean, and the list forms for each array's element
// bean.
QUELON_BEANS(QUELON_INSTANCIAR, QUELON_INSTANCIAR)
QUELON_MATRICES(QUELON_INSTANCIAR_LISTA)
#undef QUELON_INSTANCIAR_LISTA
#undef QUELON_INSTANCIAR

} // namespace quelon
