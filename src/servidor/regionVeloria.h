#pragma once

// Datos de referencia de la región de prueba, la Comunidad de Veloria:
// municipios, vías, portales y puntos kilométricos con sus coordenadas,
// capas de zonas por año y varianteros. Se generan de forma determinista
// a partir de una semilla y se guardan como ficheros de texto en una carpeta.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace quelon::servidor {

// Código de provincia de la región (no existe ninguna provincia real con él).
inline constexpr const char *codigoProvincia = "53";

// Dígito de control de un código de municipio, calculado como el del INE
// sobre provincia (2 cifras) y municipio (3 cifras).
int digitoControlMunicipio(const QString &provincia, const QString &municipio);

struct Municipio {
    QString cmun3;
    QString cmun4;
    QString nombre;     // nombre oficial, con mayúsculas y acentos
    double x = 0, y = 0; // centro (ETRS89, UTM 30)
};

struct Via {
    QString codigo;      // 8 caracteres: municipio (3) y número de vía (5)
    QString cmun3;
    QString tipo;        // código oficial del tipo (CALLE, AVDA, PLAZA...)
    QString nombre;      // nombre oficial en mayúsculas, con acentos y partículas
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    QString particula() const; // partícula inicial del nombre (DE, DE LA...)
};

struct Portal {
    int via = 0;          // posición en vias
    QChar tipo;           // 'N' número de portal, 'K' punto kilométrico
    int numero = 0;
    QString calificador;  // vacío, BIS, A, B...
    double x = 0, y = 0;  // ETRS89
};

// Coordenadas ED50 de un punto ETRS89 de la región (desplazamiento local).
void etrs89AEd50(double x, double y, double &xEd50, double &yEd50);

struct Capa {
    int codigo = 0;
    QString anno;
    QString descripcion;
    QString nombreCampo;  // SECC, DIST, BARR...
    int longitud = 0;
    int celda = 0;        // lado en metros de las zonas de la capa
    int desfase = 0;      // desplazamiento de la malla según el año
};

struct Variantero {
    int codigo = 0;
    QString descripcion;
    QString huellaClave; // SHA-256 de la clave de altas: la clave no se guarda
    bool claveCorrecta(const QString &clave) const;
    static QString huellaDeClave(int codigo, const QString &clave);
};

struct Variante {
    int variantero = 0;
    QString cmun3;
    QString tipo;
    QString literal;
    QString codigoVia;
    QString usuario;
    QString fecha;
};

struct Region {
    quint64 semilla = 0;
    QList<Municipio> municipios;
    QList<Via> vias;
    QList<Portal> portales;
    QList<Capa> capas;
    QList<Variantero> varianteros;
    QList<Variante> variantes;

    // Índices que se rehacen tras generar o leer.
    QHash<QString, int> municipioPorCodigo;
    QHash<QString, int> viaPorCodigo;
    QList<QList<int>> portalesDeVia;
    QList<QList<int>> viasDeMunicipio;
    void indexar();

    // Código de la zona de la capa que contiene el portal.
    QString codigoZona(const Capa &capa, const Portal &portal) const;
};

struct OpcionesGeneracion {
    quint64 semilla = 1;
    int municipios = 14;
    int vias = 30;        // vías por municipio, de media (la capital, el doble)
};

Region generarRegion(const OpcionesGeneracion &opciones);

// Ficheros de la carpeta de datos (texto separado por tabuladores, UTF-8).
// Devuelven vacío o el mensaje de error.
QString guardarRegion(const Region &region, const QString &carpeta);
QString leerRegion(const QString &carpeta, Region &region);
// Coordenadas erróneas a propósito (--sospechosas): algunos portales urbanos
// se sirven lejos de su vía, con X a 0 o fuera de la región, y
// sospechosas.tsv dice cuáles son, para que las pruebas sepan la respuesta.
QString plantarSospechosas(Region &region, int cuantos, quint64 semilla, const QString &carpeta);
// Las altas de variantes hechas por los usuarios van a un fichero aparte.
QString anotarVarianteUsuario(const QString &carpeta, const Variante &variante);

// Generador pseudoaleatorio propio (splitmix64): la misma semilla da la
// misma secuencia en cualquier plataforma y versión de la biblioteca.
class Azar {
public:
    explicit Azar(quint64 semilla) : estado_(semilla) {}
    quint64 siguiente();
    int entero(int desde, int hasta); // ambos incluidos
    double real(double desde, double hasta);
    bool probabilidad(double p);
    template <typename T> const T &elegir(const QList<T> &lista) { return lista.at(entero(0, int(lista.size()) - 1)); }

private:
    quint64 estado_;
};

} // namespace quelon::servidor
