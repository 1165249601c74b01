/*
 * Declares one typed struct per contract bean and the accessors for the contract array types, all
 * generated from the field-list macros below. QUELON_BEANS walks every bean once, and each
 * expansion pastes the bean's name onto QUELON_CAMPOS_ to reach its field list. QUELON_MATRICES
 * does the same for the array types. The aValor, desdeValor and listaDesdeValor templates are the
 * only bridge between these structs and soap::Valor. Adding a bean means writing its
 * QUELON_CAMPOS_ macro and listing it in QUELON_BEANS; a derived bean must come after its base.
 */
#pragma once

// Los beans de los seis contratos, como registros con tipo. Sus propiedades
// se serializan en el orden en que aquí se declaran (el de los contratos);
// aValor/desdeValor los pasan a y desde el modelo genérico de valorSoap.h.
// Un texto nulo viaja como xsi:nil; un elemento ausente de una matriz es un
// std::optional vacío.

#include "services/valorSoap.h"

#include <QList>
#include <QString>

#include <optional>

namespace quelon {

// A list of std::optional<T>, so empty entries can sit alongside filled ones at their own
// positions.
template <class T>
using Lista = QList<std::optional<T>>;

// Cada bean se describe una sola vez: sus propiedades, en el orden del
// contrato, como C(tipo, nombre). De esa lista salen el struct, su esquema
// XML, su registro y su conversión (beans.cpp), de modo que un miembro del
// struct no puede faltar en el esquema y quedarse sin enviar.

#define QUELON_CAMPOS_ResNormalizacion(C)                                                                          \
    C(QString, calificador) C(QString, claveFich) C(QString, estructura) C(QString, litNormalizado)                \
    C(QString, litParaNormalizar) C(QString, literalVia) C(QString, numero) C(QString, otrosDatos)                 \
    C(QString, tipoNumero) C(QString, tipoVia)

// A wrapper bean whose single property is a list of ResNormalizacion.
#define QUELON_CAMPOS_ListaNormalizacionBean(C) C(Lista<ResNormalizacion>, listaNormalizacion)

// The result of coding a municipality: a success flag, a message and the codes found.
#define QUELON_CAMPOS_ResCodificarMunicipio(C)                                                                     \
    C(QString, codigoMunicipio) C(QString, codigosMunicipio) C(bool, correcto) C(QString, literalCodificado)       \
    C(QString, literalCodificar) C(QString, literalesCodificados) C(QString, mensajeError)                         \
    C(qint32, numeroCodigosDevueltos)

// The base of ResCodificarVia, so these properties also form the first part of that bean's
// property order.
#define QUELON_CAMPOS_ViaBean(C)                                                                                   \
    C(QString, claveFich) C(QString, cmun) C(QString, codigoVia) C(bool, conMismasPalabras) C(bool, conTipoVia)    \
    C(bool, concatenandoTipoVia) C(QString, diccionario) C(QString, literalVia) C(QString, literalViaOfi)          \
    C(qint32, metodo) C(qint32, numDevueltos) C(qint32, numPalabras) C(qint32, numPalabrasOfi)                     \
    C(QString, operador) C(QString, particulaOfi) C(qint32, score) C(QString, tipoCodif) C(QString, tipoVia)       \
    C(QString, tipoViaNor) C(QString, tipoViaOfi)

// A wrapper bean whose single property is a list of ViaBean.
#define QUELON_CAMPOS_ListaViasBean(C) C(Lista<ViaBean>, listaVias)

// Extiende ViaBean: estas van tras las heredadas.
#define QUELON_CAMPOS_ResCodificarVia(C) C(bool, correcto) C(QString, literalMetodo) C(QString, mensajeError)

// This has the same single property as ListaViasBean but is a distinct type with its own XML name.
#define QUELON_CAMPOS_ResViasPosibles(C) C(Lista<ViaBean>, listaVias)

// The members are generated from exactly these names, so spellings such as rigth are the names the
// rest of the code uses.
#define QUELON_CAMPOS_ViaBeanMunicipio(C)                                                                          \
    C(QString, bottom) C(QString, calificador) C(QString, claveFich) C(QString, cmun) C(QString, codigoVia)        \
    C(bool, conMismasPalabras) C(bool, conTipoVia) C(bool, concatenandoTipoVia) C(QString, descripcionMunicipio)   \
    C(QString, descripcionVia) C(QString, diccionario) C(QString, left) C(QString, literalVia)                     \
    C(QString, literalViaOfi) C(qint32, metodo) C(qint32, numDevueltos) C(qint32, numPalabras)                     \
    C(qint32, numPalabrasOfi) C(QString, numero) C(QString, operador) C(QString, particulaOfi) C(QString, rigth)   \
    C(qint32, score) C(QString, tipoCodif) C(QString, tipoNumero) C(QString, tipoVia) C(QString, tipoViaNor)       \
    C(QString, tipoViaOfi) C(QString, top) C(QString, x) C(QString, y)

// The list property of the municipality-aware candidate search.
#define QUELON_CAMPOS_ResViasPosiblesMunicipio(C) C(Lista<ViaBeanMunicipio>, listaVias)

// This is listed under espacioBeansMunicipio in QUELON_BEANS, as is ResListaMunicipios, unlike the
// other beans.
#define QUELON_CAMPOS_MunicipioBean(C) C(QString, codigo) C(QString, literal) C(qint32, numPalabras)

// A wrapper bean whose single property is a list of MunicipioBean.
#define QUELON_CAMPOS_ResListaMunicipios(C) C(Lista<MunicipioBean>, listaMunicipios)

// The base of ResCodificarNumero; its eight properties come first in that bean.
#define QUELON_CAMPOS_NumeroBean(C)                                                                                \
    C(QString, calificador) C(QString, claveFich) C(QString, codigoVia) C(QString, numero) C(QString, proyeccion)  \
    C(QString, tipoNumero) C(QString, x) C(QString, y)

// Extiende NumeroBean.
#define QUELON_CAMPOS_ResCodificarNumero(C) C(QString, mensajeError)

// This and ListaNumerosBean declare the same property but remain separate types.
#define QUELON_CAMPOS_ResNumerosPosibles(C) C(Lista<NumeroBean>, listaNumeros)

// A wrapper bean whose single property is a list of NumeroBean.
#define QUELON_CAMPOS_ListaNumerosBean(C) C(Lista<NumeroBean>, listaNumeros)

// One territorial layer, identified by codigoCapa.
#define QUELON_CAMPOS_CapaBean(C)                                                                                  \
    C(QString, anno) C(qint32, codigoCapa) C(QString, descCapa) C(qint32, longCampoCapa)                           \
    C(QString, nombreCampoCapa) C(QString, nombreCampoResul)

// A wrapper bean whose single property is a list of CapaBean.
#define QUELON_CAMPOS_ListaCapasBean(C) C(Lista<CapaBean>, listaCapas)

// The first property keeps its capitalised name TNumero, which is also the generated member name.
#define QUELON_CAMPOS_FiltroCapasBean(C)                                                                           \
    C(QString, TNumero) C(QString, calif) C(QString, capasAcodif) C(QString, claveFich) C(QString, cmun)           \
    C(qint32, codigoCapa) C(QString, cvia) C(QString, ficheroBusqueda) C(QString, numero) C(QString, resulCapa)

// A wrapper bean whose single property is a list of FiltroCapasBean.
#define QUELON_CAMPOS_ListaFiltroCapasBean(C) C(Lista<FiltroCapasBean>, listaFiltroCapas)

// One layer-coding result, keyed by claveFich.
#define QUELON_CAMPOS_ResCodificarCapa(C) C(QString, claveFich) C(QString, resulCodif)

// One street-variant record to insert; codVariantero is the only integer property.
#define QUELON_CAMPOS_CallesVarianteroBean(C)                                                                      \
    C(qint32, codVariantero) C(QString, fechaAlta) C(QString, muni3) C(QString, usuario) C(QString, viaCodi)       \
    C(QString, viaLite) C(QString, viaTvia)

// Four independent flags that report how an insertion went.
#define QUELON_CAMPOS_ResInsercionVariantero(C)                                                                    \
    C(bool, claveCorrecta) C(bool, existeRegistro) C(bool, inserccionCorrecta) C(bool, viaCodiCorrecto)

// One variant entry with its key and description.
#define QUELON_CAMPOS_VarianteroBean(C) C(QString, clave) C(qint32, codVariantero) C(QString, descVariantero)

// Two lists of the same element type, kept in this order.
#define QUELON_CAMPOS_ResListaVarianteros(C)                                                                       \
    C(Lista<VarianteroBean>, listaVarianteros) C(Lista<VarianteroBean>, listaVias)

// Todos los beans, en el orden del registro: BEAN(nombre, espacio de nombres)
// o DERIVADO(nombre, base, espacio de nombres). El nombre es también el del
// tipo XML.
#define QUELON_BEANS(BEAN, DERIVADO)                                                                               \
    BEAN(ResNormalizacion, espacioBeans)                                                                           \
    BEAN(ListaNormalizacionBean, espacioBeans)                                                                     \
    BEAN(ResCodificarMunicipio, espacioBeans)                                                                      \
    BEAN(ViaBean, espacioBeans)                                                                                    \
    BEAN(ListaViasBean, espacioBeans)                                                                              \
    DERIVADO(ResCodificarVia, ViaBean, espacioBeans)                                                               \
    BEAN(ResViasPosibles, espacioBeans)                                                                            \
    BEAN(ViaBeanMunicipio, espacioBeans)                                                                           \
    BEAN(ResViasPosiblesMunicipio, espacioBeans)                                                                   \
    BEAN(MunicipioBean, espacioBeansMunicipio)                                                                     \
    BEAN(ResListaMunicipios, espacioBeansMunicipio)                                                                \
    BEAN(NumeroBean, espacioBeans)                                                                                 \
    DERIVADO(ResCodificarNumero, NumeroBean, espacioBeans)                                                         \
    BEAN(ResNumerosPosibles, espacioBeans)                                                                         \
    BEAN(ListaNumerosBean, espacioBeans)                                                                           \
    BEAN(CapaBean, espacioBeans)                                                                                   \
    BEAN(ListaCapasBean, espacioBeans)                                                                             \
    BEAN(FiltroCapasBean, espacioBeans)                                                                            \
    BEAN(ListaFiltroCapasBean, espacioBeans)                                                                       \
    BEAN(ResCodificarCapa, espacioBeans)                                                                           \
    BEAN(CallesVarianteroBean, espacioBeans)                                                                       \
    BEAN(ResInsercionVariantero, espacioBeans)                                                                     \
    BEAN(VarianteroBean, espacioBeans)                                                                             \
    BEAN(ResListaVarianteros, espacioBeans)

// Las matrices de los contratos: MATRIZ(nombre XML, puerto que la declara,
// bean de sus elementos).
#define QUELON_MATRICES(MATRIZ)                                                                                    \
    MATRIZ(ArrayOf_tns1_ResNormalizacion, "QlonApp", ResNormalizacion)                                             \
    MATRIZ(ArrayOf_tns1_ViaBean, "CodificadorVia", ViaBean)                                                        \
    MATRIZ(ArrayOf_tns1_ResCodificarVia, "CodificadorVia", ResCodificarVia)                                        \
    MATRIZ(ArrayOf_tns1_ViaBeanMunicipio, "CodificadorVia", ViaBeanMunicipio)                                      \
    MATRIZ(ArrayOf_tns2_MunicipioBean, "CodificadorVia", MunicipioBean)                                            \
    MATRIZ(ArrayOf_tns1_NumeroBean, "CodificadorNumero", NumeroBean)                                               \
    MATRIZ(ArrayOf_tns1_ResCodificarNumero, "CodificadorNumero", ResCodificarNumero)                               \
    MATRIZ(ArrayOf_tns1_CapaBean, "AsignarUnidadesTerritoriales", CapaBean)                                        \
    MATRIZ(ArrayOf_tns1_FiltroCapasBean, "AsignarUnidadesTerritoriales", FiltroCapasBean)                          \
    MATRIZ(ArrayOf_tns1_ResCodificarCapa, "AsignarUnidadesTerritoriales", ResCodificarCapa)                        \
    MATRIZ(ArrayOf_tns1_VarianteroBean, "Variantero", VarianteroBean)

// Each property becomes a value-initialised member: a null QString, false, 0 or an empty list.
// This is the initial value that desdeValor leaves in place when a property is missing.
#define QUELON_MIEMBRO_BEAN(TIPO, NOMBRE) TIPO NOMBRE{};
// Token pasting on QUELON_CAMPOS_##BEAN means every name in QUELON_BEANS needs a field macro with
// exactly that suffix, or the expansion fails to compile.
#define QUELON_DECLARAR_BEAN(BEAN, ESPACIO)                                                                        \
    struct BEAN {                                                                                                  \
        QUELON_CAMPOS_##BEAN(QUELON_MIEMBRO_BEAN) static const soap::DefTipo &tipoXml();                           \
    };
// The struct inherits the base's members, so the base's fields come first in the layout and the
// derived fields follow.
#define QUELON_DECLARAR_DERIVADO(BEAN, BASE, ESPACIO)                                                              \
    struct BEAN : BASE {                                                                                           \
        QUELON_CAMPOS_##BEAN(QUELON_MIEMBRO_BEAN) static const soap::DefTipo &tipoXml();                           \
    };
// Expanded in list order, so each DERIVADO base must be declared earlier in QUELON_BEANS: ViaBean
// before ResCodificarVia, and NumeroBean before ResCodificarNumero.
QUELON_BEANS(QUELON_DECLARAR_BEAN, QUELON_DECLARAR_DERIVADO)
#undef QUELON_DECLARAR_DERIVADO
#undef QUELON_DECLARAR_BEAN
#undef QUELON_MIEMBRO_BEAN

// Conversión entre beans con tipo y valores genéricos (para todos los beans
// de arriba). desdeValor de un nulo da el bean vacío; una propiedad que falta
// queda con su valor inicial.
template <class B>
soap::Valor aValor(const B &bean);
// A null or missing value yields a default-constructed B, as described above.
template <class B>
B desdeValor(const soap::Valor &valor);

// Matrices: el tipo de matriz es el registrado para el bean de sus elementos.
template <class B>
soap::Valor aValor(const Lista<B> &lista);
// This needs its own name: the result type alone cannot pick an overload, whereas aValor can share
// its name because the argument type selects it.
template <class B>
Lista<B> listaDesdeValor(const soap::Valor &valor);

namespace soap {
// One accessor per QUELON_MATRICES entry, named after the XML array type, for example
// ArrayOf_tns1_ViaBean().
#define QUELON_DECLARAR_MATRIZ(NOMBRE, PUERTO, BEAN) const DefTipo &NOMBRE();
QUELON_MATRICES(QUELON_DECLARAR_MATRIZ)
#undef QUELON_DECLARAR_MATRIZ
// Todos los beans y matrices, para el registro de tipos.
QList<const DefTipo *> tiposRegistrados();
} // namespace soap

} // namespace quelon
