#pragma once

// Lógica de los seis servicios sobre los datos de la región: codificación
// de municipios, normalización de direcciones, codificación de vías por
// niveles de certeza y varianteros, vías candidatas, coordenadas de portales
// y unidades de las capas de zonas. Sin nada de SOAP ni de HTTP.

#include "servidor/regionVeloria.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quelon::servidor {

struct ResultadoMunicipio {
    int numero = 0;             // códigos devueltos
    bool correcto = false;      // true: un único municipio exacto
    QString codigo, literal;    // el municipio exacto (4 cifras, nombre en mayúsculas)
    QString codigos, literales; // los posibles, como listas separadas por comas
    QString mensaje;
};

struct DireccionNormalizada {
    QString tipoVia, literalVia, tipoNumero, numero, calificador, otrosDatos;
    QString litNormalizado, estructura;
};

struct PeticionVia {
    QString cmun, tipoVia, literalVia, tipoCodif, codVariantero;
};

struct ResultadoVia {
    QString tipoCodif;      // "0".."3", "V"; "N" sin código; "E" petición errónea
    QString cmun;           // municipio de 3 cifras de la petición
    int via = -1;           // posición de la vía encontrada
    int posibles = 0;       // vías que cumplían el método que decidió
    QString literalMetodo, mensaje;
    int score = 0;
    bool conTipoVia = false;
    bool conMismasPalabras = false;
};

struct Candidata {
    int via = -1;
    int score = 0;
};

struct ResultadoNumero {
    int portal = -1;        // el portal pedido o, si el número no existe, el más próximo
    bool exacto = false;
    QString x, y, mensaje;  // X e Y vacías si el número no existe
};

struct ResultadoAlta {
    bool claveCorrecta = false, existeRegistro = false, inserccionCorrecta = false, viaCodiCorrecto = false;
};

class MotorVeloria {
public:
    // carpeta: donde se anotan las altas de variantes (vacía: no se guardan).
    MotorVeloria(Region region, QString carpeta);

    const Region &region() const { return region_; }

    ResultadoMunicipio codificarMunicipio(const QString &literal) const;
    DireccionNormalizada normalizar(const QString &cadena) const;
    ResultadoVia codificarVia(const PeticionVia &peticion) const;
    QList<Candidata> viasPosibles(const QString &cmun, const QString &tipoVia, const QString &literal, int maximo,
                                  const QString &codVariantero = {}) const;
    ResultadoNumero codificarNumero(const QString &codigoVia, const QString &numero, const QString &calificador,
                                    const QString &tipoNumero, const QString &proyeccion) const;
    QList<int> numerosPosibles(const QString &codigoVia, const QString &numero, const QString &tipoNumero) const;
    QList<Capa> listaCapas(const QString &anno) const;
    QString codificarCapas(const QString &codigoVia, const QString &tipoNumero, const QString &numero,
                           const QString &calificador, const QString &capas) const;
    ResultadoAlta altaVariante(const QString &codVariantero, const QString &muni3, const QString &tipo,
                               const QString &literal, const QString &codigoVia, const QString &usuario,
                               const QString &clave);

    // Municipio de 3 cifras de lo que envía un cliente (3, 4 o 5 cifras).
    static QString municipioTres(const QString &cmun);
    // Cifras iniciales de un número escrito ("000012", "12B"); -1 si no hay.
    static int numeroEscrito(const QString &numero);
    // Proyección por defecto de las peticiones que no la indican.
    static QString proyeccionPorDefecto() { return QStringLiteral("ED50"); }

private:
    struct ClaveVia {
        QString tipo;
        QStringList palabras, raices; // ordenadas
        QStringList foneticas;        // claves fonéticas de palabras, una a una
    };
    struct Consulta;
    Consulta prepararConsulta(const QString &tipoVia, const QString &literal) const;
    QList<int> buscarVariantes(const QString &cmun3, const Consulta &c, int variantero) const;

    Region region_;
    QString carpeta_;
    QList<ClaveVia> claves_;
    QList<QStringList> palabrasMunicipio_;
    QList<QStringList> formasMunicipio_;   // plegado, con el artículo detrás, códigos
    QList<QStringList> palabrasVariante_;  // de cada variante, ordenadas
};

} // namespace quelon::servidor
