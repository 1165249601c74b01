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

template <class T>
using Lista = QList<std::optional<T>>;

struct ResNormalizacion {
    QString calificador, claveFich, estructura, litNormalizado, litParaNormalizar, literalVia, numero, otrosDatos,
        tipoNumero, tipoVia;
    static const soap::DefTipo &tipoXml();
};

struct ListaNormalizacionBean {
    Lista<ResNormalizacion> listaNormalizacion;
    static const soap::DefTipo &tipoXml();
};

struct ResCodificarMunicipio {
    QString codigoMunicipio, codigosMunicipio;
    bool correcto = false;
    QString literalCodificado, literalCodificar, literalesCodificados, mensajeError;
    qint32 numeroCodigosDevueltos = 0;
    static const soap::DefTipo &tipoXml();
};

struct ViaBean {
    QString claveFich, cmun, codigoVia;
    bool conMismasPalabras = false, conTipoVia = false, concatenandoTipoVia = false;
    QString diccionario, literalVia, literalViaOfi;
    qint32 metodo = 0, numDevueltos = 0, numPalabras = 0, numPalabrasOfi = 0;
    QString operador, particulaOfi;
    qint32 score = 0;
    QString tipoCodif, tipoVia, tipoViaNor, tipoViaOfi;
    static const soap::DefTipo &tipoXml();
};

struct ListaViasBean {
    Lista<ViaBean> listaVias;
    static const soap::DefTipo &tipoXml();
};

struct ResCodificarVia : ViaBean {
    bool correcto = false;
    QString literalMetodo, mensajeError;
    static const soap::DefTipo &tipoXml();
};

struct ResViasPosibles {
    Lista<ViaBean> listaVias;
    static const soap::DefTipo &tipoXml();
};

struct ViaBeanMunicipio {
    QString bottom, calificador, claveFich, cmun, codigoVia;
    bool conMismasPalabras = false, conTipoVia = false, concatenandoTipoVia = false;
    QString descripcionMunicipio, descripcionVia, diccionario, left, literalVia, literalViaOfi;
    qint32 metodo = 0, numDevueltos = 0, numPalabras = 0, numPalabrasOfi = 0;
    QString numero, operador, particulaOfi, rigth;
    qint32 score = 0;
    QString tipoCodif, tipoNumero, tipoVia, tipoViaNor, tipoViaOfi, top, x, y;
    static const soap::DefTipo &tipoXml();
};

struct ResViasPosiblesMunicipio {
    Lista<ViaBeanMunicipio> listaVias;
    static const soap::DefTipo &tipoXml();
};

struct MunicipioBean {
    QString codigo, literal;
    qint32 numPalabras = 0;
    static const soap::DefTipo &tipoXml();
};

struct ResListaMunicipios {
    Lista<MunicipioBean> listaMunicipios;
    static const soap::DefTipo &tipoXml();
};

struct NumeroBean {
    QString calificador, claveFich, codigoVia, numero, proyeccion, tipoNumero, x, y;
    static const soap::DefTipo &tipoXml();
};

struct ResCodificarNumero : NumeroBean {
    QString mensajeError;
    static const soap::DefTipo &tipoXml();
};

struct ResNumerosPosibles {
    Lista<NumeroBean> listaNumeros;
    static const soap::DefTipo &tipoXml();
};

struct ListaNumerosBean {
    Lista<NumeroBean> listaNumeros;
    static const soap::DefTipo &tipoXml();
};

struct CapaBean {
    QString anno;
    qint32 codigoCapa = 0;
    QString descCapa;
    qint32 longCampoCapa = 0;
    QString nombreCampoCapa, nombreCampoResul;
    static const soap::DefTipo &tipoXml();
};

struct ListaCapasBean {
    Lista<CapaBean> listaCapas;
    static const soap::DefTipo &tipoXml();
};

struct FiltroCapasBean {
    QString TNumero, calif, capasAcodif, claveFich, cmun;
    qint32 codigoCapa = 0;
    QString cvia, ficheroBusqueda, numero, resulCapa;
    static const soap::DefTipo &tipoXml();
};

struct ListaFiltroCapasBean {
    Lista<FiltroCapasBean> listaFiltroCapas;
    static const soap::DefTipo &tipoXml();
};

struct ResCodificarCapa {
    QString claveFich, resulCodif;
    static const soap::DefTipo &tipoXml();
};

struct CallesVarianteroBean {
    qint32 codVariantero = 0;
    QString fechaAlta, muni3, usuario, viaCodi, viaLite, viaTvia;
    static const soap::DefTipo &tipoXml();
};

struct ResInsercionVariantero {
    bool claveCorrecta = false, existeRegistro = false, inserccionCorrecta = false, viaCodiCorrecto = false;
    static const soap::DefTipo &tipoXml();
};

struct VarianteroBean {
    QString clave;
    qint32 codVariantero = 0;
    QString descVariantero;
    static const soap::DefTipo &tipoXml();
};

struct ResListaVarianteros {
    Lista<VarianteroBean> listaVarianteros;
    Lista<VarianteroBean> listaVias;
    static const soap::DefTipo &tipoXml();
};

// Conversión entre beans con tipo y valores genéricos (para todos los beans
// de arriba). desdeValor de un nulo da el bean vacío; una propiedad que falta
// queda con su valor inicial.
template <class B>
soap::Valor aValor(const B &bean);
template <class B>
B desdeValor(const soap::Valor &valor);

// Matrices: el tipo de matriz es el registrado para el bean de sus elementos.
template <class B>
soap::Valor aValor(const Lista<B> &lista);
template <class B>
Lista<B> listaDesdeValor(const soap::Valor &valor);

namespace soap {
// Las matrices de los contratos.
const DefTipo &ArrayOf_tns1_ResNormalizacion();
const DefTipo &ArrayOf_tns1_ViaBean();
const DefTipo &ArrayOf_tns1_ResCodificarVia();
const DefTipo &ArrayOf_tns1_ViaBeanMunicipio();
const DefTipo &ArrayOf_tns2_MunicipioBean();
const DefTipo &ArrayOf_tns1_NumeroBean();
const DefTipo &ArrayOf_tns1_ResCodificarNumero();
const DefTipo &ArrayOf_tns1_CapaBean();
const DefTipo &ArrayOf_tns1_FiltroCapasBean();
const DefTipo &ArrayOf_tns1_ResCodificarCapa();
const DefTipo &ArrayOf_tns1_VarianteroBean();
// Todos los beans y matrices, para el registro de tipos.
QList<const DefTipo *> tiposRegistrados();
} // namespace soap

} // namespace quelon
