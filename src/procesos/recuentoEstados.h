#pragma once

// Resumen de una ejecución para la página de resumen: cuántos registros de
// temporal1 hay en cada estado del proceso y, si el proceso anota cómo
// codificó cada uno, en cada método.

#include <QList>
#include <QString>

namespace quelon {

class DescripcionProceso;
class MotorBD;
class ParametrosProceso;

struct CuentaGrupo {
    QString etiqueta;
    qint64 registros = 0;
};

struct RecuentoEstados {
    QList<CuentaGrupo> porEstado;
    QList<CuentaGrupo> porMetodo;   // vacío si el proceso no tiene método
    bool vacio() const { return porEstado.isEmpty(); }
};

// Etiqueta corta de un estado: su número y el principio de su significado.
QString etiquetaEstado(const DescripcionProceso &d, const QVariant &estado);

// Lanza ErrorQuelon.
RecuentoEstados contarEstados(MotorBD &motor, const DescripcionProceso &d, const ParametrosProceso &p);

} // namespace quelon
