#pragma once

// Colores de los grupos (estados, métodos) en los gráficos del informe y en
// el mapa: el mismo grupo, el mismo color.

#include <QColor>
#include <QList>

namespace quelon {

inline QColor colorGrupo(qsizetype grupo)
{
    static const QList<QColor> colores{QColor(0x2e, 0x7d, 0x32), QColor(0xf9, 0xa8, 0x25), QColor(0xc6, 0x28, 0x28),
                                       QColor(0x15, 0x65, 0xc0), QColor(0x6a, 0x1b, 0x9a), QColor(0x00, 0x83, 0x8f),
                                       QColor(0x8d, 0x6e, 0x63), QColor(0x75, 0x75, 0x75)};
    return colores[grupo % colores.size()];
}

} // namespace quelon
