#pragma once

// Tablas de muestra para importar: registros con direcciones tal como las
// teclea la gente (abreviaturas, minúsculas, sin acentos, erratas, palabras
// de más, números con letra, celdas vacías y algunos de otras regiones),
// en dBase y Excel, y la verdad de cada registro para puntuar los procesos.

#include "servidor/regionVeloria.h"

#include <QList>
#include <QString>

namespace quelon::servidor {

struct RegistroMuestra {
    int id = 0;
    QString municipio, direccion, tipoVia, nombreVia, numero, calificador, resto;
    // Verdad: vacía para los registros de fuera de la región.
    QString cmun3, cmun4, codigoVia;
    QString x, y;
};

QList<RegistroMuestra> generarMuestra(const Region &region, quint64 semilla, int registros);

// Escriben DIR/muestra.dbf, DIR/muestra.xlsx y DIR/verdad.csv. Vacío o el error.
QString escribirMuestraDbf(const QList<RegistroMuestra> &registros, const QString &ruta);
QString escribirMuestraXlsx(const QList<RegistroMuestra> &registros, const QString &ruta);
QString escribirVerdad(const QList<RegistroMuestra> &registros, const QString &ruta);

} // namespace quelon::servidor
