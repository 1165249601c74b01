#pragma once

// Sistema de referencia de las columnas de coordenadas del proyecto: cada
// asignación anota en qué sistema (ETRS89 o ED50) escribe sus columnas X e Y,
// para que las exportaciones digan el sistema en que se asignaron y no el que
// diga el INI al exportar, y para que una columna no mezcle dos sistemas.

#include <QString>
#include <QStringList>
#include <optional>

namespace quelon {

class MotorBD;

QString nombreSistemaCoordenadas(bool etrs89);   // "ETRS89" o "ED50"

// Anota el sistema de esas columnas (crea la tabla si falta).
void anotarSistemaCoordenadas(MotorBD &motor, const QStringList &columnas, bool etrs89);
// Sistema anotado de la columna (true: ETRS89); nada si no hay ninguno.
std::optional<bool> sistemaCoordenadasAnotado(MotorBD &motor, const QString &columna);
// El de la columna X o, si no tiene, el de la Y; si ninguna lo tiene, porDefecto.
bool sistemaCoordenadasDe(MotorBD &motor, const QString &columnaX, const QString &columnaY, bool porDefecto);

// Antes de asignar en ese sistema: el mensaje si alguna de las columnas ya
// tiene coordenadas anotadas en el otro (se mezclarían dos sistemas), o vacío.
QString mezclaSistemasCoordenadas(MotorBD &motor, const QStringList &columnas, bool etrs89);

} // namespace quelon
