#pragma once

// Coordenadas tecleadas a mano para una dirección de la rejilla: se escriben
// en la tabla de trabajo y en temporal1, en todas las filas con la misma vía
// y el mismo número, sin tocar el estado del proceso.

#include <QString>
#include <QVariant>

namespace quelon {

class MotorBD;

// Una columna de la dirección y el valor que tiene en la fila elegida (un
// valor nulo solo coincide con filas nulas).
struct ValorColumna {
    QString columna;
    QVariant valor;
};

struct CoordenadasTecleadas {
    double x = 0;
    double y = 0;
};

// Lee lo tecleado (coma o punto decimal, blancos alrededor). Lanza ErrorQuelon
// con un mensaje en español si alguna no es un número.
CoordenadasTecleadas leerCoordenadasTecleadas(const QString &x, const QString &y);

// Escribe X e Y en las filas de `tabla` cuya vía y número son los dados.
// Devuelve las filas cambiadas.
int escribirCoordenadas(MotorBD &motor, const QString &tabla, const ValorColumna &via, const ValorColumna &numero,
                        const QString &columnaX, const QString &columnaY, const CoordenadasTecleadas &c);

struct FilasConCoordenadas {
    int trabajo = 0;     // filas de la tabla de trabajo
    int temporal1 = 0;
};

// La asignación manual completa, todo o nada: primero la tabla de trabajo
// (vacía: no se toca) y después temporal1. Con la vía vacía lanza ErrorQuelon
// "El código de vía no existe" sin escribir nada.
FilasConCoordenadas asignarCoordenadasManuales(MotorBD &motor, const QString &tablaTrabajo, const ValorColumna &via,
                                               const ValorColumna &numero, const QString &columnaX,
                                               const QString &columnaY, const QString &textoX, const QString &textoY);

} // namespace quelon
