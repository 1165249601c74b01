#pragma once

// Exportación de una tabla del proyecto a un texto delimitado (.csv): una
// cabecera con los nombres y una línea por registro, como la leen Excel, Calc
// y la importación de Quelon, de modo que exportar e importar da la misma
// tabla. Los textos van siempre entre comillas y los números sin ellas.

#include <QString>

namespace quelon {

class MotorBD;

struct OpcionesCsv {
    char separador = ',';
    // UTF-8 lleva la marca BOM, para que Excel lea bien los acentos.
    QString codificacion = QStringLiteral("UTF-8");
};

// ";" si los números del sistema llevan coma decimal (como en español), si no ",".
char separadorCsvPorDefecto();

// Un fichero existente se sustituye solo cuando el nuevo está completo. Un
// texto que no cabe en la codificación elegida hace fallar la exportación con
// el registro y la columna. Muestra "Exportación finalizada".
void exportarCsv(MotorBD &motor, const QString &archivo, const OpcionesCsv &opciones,
                 const QString &tabla = QStringLiteral("temporal1"));

} // namespace quelon
