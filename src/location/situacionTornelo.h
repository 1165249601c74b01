#pragma once

// Enlace al visor de callejero Tornelo: la dirección que muestra la vía de
// la fila actual de la tabla de trabajo o, si no tiene código, su municipio.
// El servidor del visor se lee del INI ([tornelo] servidor); por defecto es el
// de los servicios locales, que sirve una página del callejero de prueba.

#include "procesos/descripcionProceso.h"

#include <QString>
#include <functional>

namespace quelon {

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
