#pragma once

// Ficheros de texto delimitados (.csv, .tsv, .txt) como origen de la
// importación: el formato que se propone para un fichero y las primeras
// filas tal como se leerán, para que el usuario lo compruebe antes.

#include <QList>
#include <QString>
#include <QStringList>

namespace quelon {

struct FormatoCsv {
    char separador = ';';
    char comillas = '"';                          // '\0': los campos no llevan comillas
    QString codificacion = QStringLiteral("UTF-8");
    bool cabecera = true;                         // la primera fila da los nombres
};

// Lo que se deduce del principio del fichero: la marca BOM o UTF-8 válido
// (si no, CP1252), el separador que da el mismo número de campos en todas las
// filas y si la primera fila parece de nombres. Lanza ErrorQuelon si no se
// puede leer.
FormatoCsv detectarFormatoCsv(const QString &archivo);

// Las primeras `filas` filas de datos como se importarán; la primera de la
// lista son los nombres de las columnas. Lanza ErrorQuelon con el motivo.
QList<QStringList> primerasFilasCsv(const QString &archivo, const FormatoCsv &formato, int filas);

QStringList codificacionesCsv();
QStringList separadoresCsv();            // textos que entienden las funciones de abajo
QString nombreSeparadorCsv(char separador);   // "tab" para el tabulador
// ";" "," "|" un carácter ASCII cualquiera, o "tab"/"\t". Lanza ErrorQuelon si no vale.
char separadorCsvDeTexto(const QString &texto);
// '"' o '\'' o vacío (sin comillas).
char comillasCsvDeTexto(const QString &texto);

} // namespace quelon
