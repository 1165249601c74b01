#pragma once

// Utilidades de las pruebas: carpetas temporales y la ruta de los
// ejecutables y de los datos de prueba.

#include <QString>
#include <QTemporaryDir>

namespace quelon::prueba {

// Ruta de un ejecutable del proyecto (quelon-lote, quelon-servicios...).
QString ejecutable(const QString &nombre);
// Ruta de un fichero de ../shared/fixtures o de tests/datos.
QString fixture(const QString &relativa);
QString datoPrueba(const QString &relativa);

} // namespace quelon::prueba
