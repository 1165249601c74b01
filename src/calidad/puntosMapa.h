#pragma once

// Los puntos del proyecto para el mapa de resultados y para las cuentas de
// coordenadas del informe: de dónde salen (las columnas guardadas del
// proceso de coordenadas) y su lectura, de una vez, para un millón de registros.

#include "location/coordenadasSospechosas.h"
#include "review/rejillaRevision.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace quelon {

class DescripcionProceso;
class MotorBD;
class TDataQuelon;

// Nombre de la columna como está en la lista (sin distinguir mayúsculas);
// vacío si no está o el nombre es vacío.
QString columnaReal(const QStringList &columnas, const QString &nombre);

struct FuentePuntos {
    ColumnasPuntos columnas;   // sobre temporal1, con sus nombres reales
    const DescripcionProceso *coordenadas = nullptr;
    // Columna del método (la del primer proceso que lo anota); vacía si ninguna.
    QString metodo;
    const DescripcionProceso *conMetodo = nullptr;
};

// Según los parámetros guardados en el proyecto; nada si no tiene columnas
// de coordenadas asignadas.
std::optional<FuentePuntos> fuentePuntos(TDataQuelon &datos);

struct PuntosMapa {
    std::vector<double> x, y;
    // Grupo de cada punto por su estado y por su método (índice en las listas).
    std::vector<quint8> estado, metodo;
    QStringList estados, metodos;
    size_t size() const { return x.size(); }
};

// Los puntos con X e Y distintas de 0. Lanza ErrorQuelon.
PuntosMapa leerPuntos(MotorBD &motor, const FuentePuntos &fuente);

// Fila de la rejilla (en su orden) cuyo X e Y son esos; -1 si ninguna. Lanza ErrorQuelon.
int filaDelPunto(MotorBD &motor, const ConsultaRejilla &consulta, int columnaX, int columnaY, double x, double y);

} // namespace quelon
