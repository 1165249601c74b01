#pragma once

// Utilidades de las pruebas: carpetas temporales y la ruta de los
// ejecutables y de los datos de prueba.

#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

namespace quelon {
class MotorBD;
struct DescripcionOrigen;
}

namespace quelon::prueba {

// Ruta de un ejecutable del proyecto (quelon-lote, quelon-servicios...).
QString ejecutable(const QString &nombre);
// Ruta de un fichero de tests/datos.
QString datoPrueba(const QString &relativa);

// Las filas de una consulta, cada una con sus valores en orden.
QList<QVariantList> filasConsulta(MotorBD &motor, const QString &select);
// "NOMBRE TIPO" de cada columna de la tabla, en orden.
QStringList tiposColumnas(MotorBD &motor, const QString &tabla = QStringLiteral("temporal1"));
// Proyecto nuevo desde el origen, con la sentencia generada (o la dada), como
// lo crea el asistente de importación.
bool importar(const DescripcionOrigen &origen, const QString &proyecto, const QString &sentencia = {});

} // namespace quelon::prueba
