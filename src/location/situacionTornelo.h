#pragma once

// Enlace al visor de callejero Tornelo: la dirección que muestra la vía de
// la fila actual de la tabla de trabajo o, si no tiene código, su municipio.
// El servidor del visor se lee del INI ([tornelo] servidor); por defecto es el
// de los servicios locales, que sirve una página del callejero de prueba.

#include <QString>
#include <functional>

namespace quelon {

class TPasaParam;

// El botón se ve y se usa en todos los procesos menos la normalización.
bool torneloDisponible(const QString &codigoProceso);

// Columnas de la fila actual de las que salen los códigos, por proceso.
struct ColumnasSituacion {
    QString via;                   // vacía: el proceso no lee códigos
    QString municipio;
    bool municipioDeLaVia = false; // el municipio son las 3 primeras cifras de la vía
};
ColumnasSituacion columnasSituacion(const TPasaParam &param);

struct CodigosSituacion {
    QString via;
    QString municipio;
};
// Los códigos de la fila, leídos tal cual con `valorColumna` (nombre -> texto).
CodigosSituacion codigosSituacion(const ColumnasSituacion &columnas,
                                  const std::function<QString(const QString &columna)> &valorColumna);

QString servidorTornelo();
QString direccionCalle(const QString &servidor, const QString &codigoVia);
QString direccionMunicipio(const QString &servidor, const QString &codigoMunicipio);

// La dirección que se abre: la de la vía; sin código de vía, la del municipio
// si `mostrarMunicipio` (la pregunta al usuario) dice que sí.
QString direccionSituacion(const QString &servidor, const CodigosSituacion &codigos,
                           const std::function<bool()> &mostrarMunicipio);

} // namespace quelon
