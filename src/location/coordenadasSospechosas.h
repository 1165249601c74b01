#pragma once

// Coordenadas sospechosas: puntos que no casan con los demás de su vía, de
// su municipio o de la región. Se buscan sobre los puntos distintos (vía, X,
// Y) de una tabla, así cuentan igual en temporal1 y en tempCoord.

#include <QString>

namespace quelon {

struct ColumnasPuntos {
    QString tabla;
    QString via;      // código de vía: sus 3 primeras cifras son el municipio
    QString x, y;
    QString estado;   // los estados 2 y 999 llevan X = Y = 0 a propósito
};

// Motivos, en el orden en que se miran: el primero que cumple un punto es el suyo.
inline constexpr const char *motivoCero = "X o Y a 0";
inline constexpr const char *motivoRegion = "Fuera de la región";
inline constexpr const char *motivoVia = "Lejos de los demás puntos de su vía";
inline constexpr const char *motivoMunicipio = "Fuera de su municipio";

// Distancia mínima que se considera lejos de la vía o del municipio (metros).
inline constexpr double distanciaSospechosa = 2000;

// "select via, x, y, motivo" de los puntos sospechosos de la tabla.
QString sentenciaPuntosSospechosos(const ColumnasPuntos &c);

// Condición (sin "where") que deja en la tabla las filas de puntos sospechosos.
QString condicionSospechosas(const ColumnasPuntos &c);

} // namespace quelon
