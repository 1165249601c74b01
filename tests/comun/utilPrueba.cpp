#include "comun/utilPrueba.h"

namespace quelon::prueba {

QString ejecutable(const QString &nombre)
{
    return QStringLiteral(QUELON_BIN) + QLatin1Char('/') + nombre;
}

QString fixture(const QString &relativa)
{
    return QStringLiteral(QUELON_FIXTURES) + QLatin1Char('/') + relativa;
}

QString datoPrueba(const QString &relativa)
{
    return QStringLiteral(QUELON_DATOS_PRUEBA) + QLatin1Char('/') + relativa;
}

} // namespace quelon::prueba
