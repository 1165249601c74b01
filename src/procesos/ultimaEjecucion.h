#pragma once

// La última ejecución de cada proceso queda en el proyecto (tabla
// ejecuciones): cuándo, sus cifras y la lista de errores con las causas de
// las llamadas fallidas, para el informe de calidad.

#include <QDateTime>
#include <QList>
#include <QStringList>

namespace quelon {

class MotorBD;
class TDataQuelon;

namespace procesos {
struct BalanceEjecucion;
}

struct UltimaEjecucion {
    QString columnaEstado;   // identifica el proceso
    QDateTime fecha;
    qint64 procesados = 0, codificados = 0, erroneos = 0, sinCodificar = 0, milisegundos = 0;
    bool cancelado = false;
    QStringList errores;
};

// Sustituye la ejecución guardada del proceso. Un fallo al guardarla no
// deshace la ejecución: se anota en el registro de actividad.
void guardarUltimaEjecucion(TDataQuelon &datos, const QString &columnaEstado, const procesos::BalanceEjecucion &r);

// Las guardadas (ninguna si el proyecto no tiene la tabla).
QList<UltimaEjecucion> leerUltimasEjecuciones(MotorBD &motor);

} // namespace quelon
