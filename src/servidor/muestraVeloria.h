#pragma once

// Tablas de muestra para importar: registros con direcciones tal como las
// teclea la gente (abreviaturas, minúsculas, sin acentos, erratas, palabras
// de más, números con letra, celdas vacías y algunos de otras regiones),
// en dBase y Excel, y la verdad de cada registro para puntuar los procesos.

#include "servidor/regionVeloria.h"

#include <QList>
#include <QString>

#include <memory>

namespace quelon::servidor {

struct RegistroMuestra {
    int id = 0;
    QString municipio, direccion, tipoVia, nombreVia, numero, calificador, resto;
    // Verdad: vacía para los registros de fuera de la región.
    QString cmun3, cmun4, codigoVia;
    QString x, y;
};

// Registros de muestra uno a uno, sin tenerlos todos en memoria (hasta un
// millón para los bancos de pruebas).
// Parte de los textos de la muestra que lleva una errata.
inline constexpr double erratasPorDefecto = 0.06;

class GeneradorMuestra {
public:
    // erratasMunicipio: parte de los municipios tecleados con una errata; con
    // más erratas hay más literales distintos (bancos de pruebas).
    GeneradorMuestra(const Region &region, quint64 semilla, double erratasMunicipio = erratasPorDefecto);
    RegistroMuestra siguiente();

private:
    const Region &region_;
    Azar azar_;
    double erratasMunicipio_;
    QList<int> portalesCapital_, otros_;
    int id_ = 0;
};

// Escribe a la vez muestra.dbf, muestra.xlsx y verdad.csv de una carpeta.
class EscritorMuestra {
public:
    EscritorMuestra();
    ~EscritorMuestra();
    QString abrir(const QString &carpeta); // vacío o el error
    void escribir(const RegistroMuestra &registro);
    QString cerrar();                      // vacío o el error

private:
    struct Ficheros;
    std::unique_ptr<Ficheros> f_;
};

} // namespace quelon::servidor
