#pragma once

// Modelo genérico de los valores que viajan en los mensajes SOAP
// RPC/codificados: textos, enteros, lógicos, objetos (beans) y matrices.
// El codificador, el cliente y el servidor de referencia trabajan con él;
// los beans con tipo (beans.h) se convierten a y desde él.

#include <QList>
#include <QString>

#include <vector>

namespace quelon::soap {

// Tipo de un valor en la descripción de un contrato.
enum class TipoXml { Ninguno, Texto, Entero, Logico, Bean, Array };

struct DefTipo;

// Propiedad de un bean, parámetro de una operación o su resultado.
struct DefPropiedad {
    QString nombre;
    TipoXml tipo = TipoXml::Ninguno;
    const DefTipo *compuesto = nullptr;   // descripción del bean o de la matriz
};

// Descripción de un bean o de una matriz codificada.
struct DefTipo {
    QString nombre;    // nombre del tipo XML
    QString espacio;   // espacio de nombres del tipo
    bool esArray = false;
    // Bean: el tipo del que hereda (sus propiedades van primero) y las propias.
    const DefTipo *base = nullptr;
    QList<DefPropiedad> propias;
    // Matriz: el bean de sus elementos.
    const DefTipo *elemento = nullptr;

    // Todas las propiedades en el orden de serialización (heredadas primero).
    const QList<DefPropiedad> &propiedades() const;
    // Posición de la propiedad en propiedades(), -1 si no existe.
    int indice(const QString &nombrePropiedad) const;

    // Interno: caché de propiedades() rellenada en el primer uso.
    mutable QList<DefPropiedad> todas_;
    mutable bool preparado_ = false;
};

class Valor {
public:
    enum class Clase { Nulo, Texto, Entero, Logico, Objeto, Lista };

    Valor() = default;                 // nulo (xsi:nil)
    Valor(const QString &t) : clase_(Clase::Texto), texto_(t) {}
    Valor(qint32 n) : clase_(Clase::Entero), entero_(n) {}
    Valor(bool b) : clase_(Clase::Logico), entero_(b ? 1 : 0) {}
    Valor(const char *) = delete;      // evita que un literal acabe en bool

    // Objeto del tipo dado con todas sus propiedades nulas.
    static Valor objeto(const DefTipo &tipo);
    // Matriz del tipo dado; cada elemento es un objeto o nulo.
    static Valor lista(const DefTipo &tipo, std::vector<Valor> elementos = {});

    Clase clase() const { return clase_; }
    bool esNulo() const { return clase_ == Clase::Nulo; }
    const DefTipo *tipo() const { return tipo_; }

    // Lecturas tolerantes: un nulo da texto nulo, 0 o false.
    QString texto() const;
    qint32 entero() const;
    bool logico() const;

    // Objeto: propiedades en el orden de tipo()->propiedades().
    const Valor &campo(const QString &nombre) const;   // nulo si no existe
    void fijarCampo(const QString &nombre, Valor v);   // ignora nombres desconocidos
    // Objeto: propiedades por posición; matriz: elementos.
    std::vector<Valor> &hijos() { return hijos_; }
    const std::vector<Valor> &hijos() const { return hijos_; }

private:
    Clase clase_ = Clase::Nulo;
    QString texto_;
    qint32 entero_ = 0;
    const DefTipo *tipo_ = nullptr;
    std::vector<Valor> hijos_;
};

} // namespace quelon::soap
