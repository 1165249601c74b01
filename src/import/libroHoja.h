#pragma once

// Hojas de cálculo leídas fila a fila (uso interno de la importación): .xls
// con FreeXL, .xlsx y .ods con libzip y QXmlStreamReader.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace quelon::origenes {

// Una celda leída del libro.
struct Celda {
    enum Tipo { Vacia, Numero, Texto, Logico, Fecha, FechaHora } tipo = Vacia;
    double numero = 0;
    QString texto;
    QDateTime fecha;   // en UTC: sin zona no hay horas que no existan
};

// Una fila con algún valor: su número en la hoja (0 es la primera) y sus
// celdas hasta la última con valor.
struct FilaHoja {
    qint64 numero = -1;
    std::vector<Celda> celdas;
};

class Libro {
public:
    virtual ~Libro() = default;
    virtual QStringList hojas() = 0;
    // Se coloca al principio de la hoja.
    virtual void abrirHoja(int indice) = 0;
    // La siguiente fila con algún valor, en orden; las vacías no llegan.
    // false al acabar la hoja. Lanza ErrorQuelon si el libro está dañado.
    virtual bool siguienteFila(FilaHoja &fila) = 0;
};

// Lo más que se lee de un libro. Filas y columnas son las de una hoja de
// Excel o de Calc; los tamaños protegen la memoria y el disco frente a un
// fichero hostil (un zip de un megabyte puede descomprimirse en gigabytes, y
// una celda o una fila repetidas pueden multiplicarse por millones).
struct LimitesLibro {
    qint64 filas = 1048576;
    qint64 filasXls = 65536;
    qint64 columnas = 16384;
    qsizetype textoCelda = qsizetype(32) << 20;     // caracteres
    qsizetype textoFila = qsizetype(64) << 20;      // caracteres
    qint64 textoHoja = qint64(2) << 30;             // caracteres de todas las filas
    qint64 descomprimido = qint64(2) << 30;         // bytes de las partes de un .xlsx o .ods
    qint64 textosCompartidos = qint64(256) << 20;   // memoria de los textos compartidos
};
const LimitesLibro &limitesLibro();
// Solo para las pruebas: límites bajos que se alcanzan deprisa.
void fijarLimitesLibro(const LimitesLibro &limites);

// Lanza ErrorQuelon: "El libro ... no se puede importar: <motivo>."
[[noreturn]] void libroExcesivo(const QString &archivo, const QString &motivo);
// "32 MB", "2 GB".
QString textoTamano(qint64 bytes);
// Motivos corrientes, con las cifras en español ("1.048.576").
QString motivoFilas(qint64 limite);
QString motivoColumnas(qint64 limite);
QString motivoTextoCelda();
QString motivoTextoFila();

std::unique_ptr<Libro> abrirLibroXls(const QString &archivo);
std::unique_ptr<Libro> abrirLibroOds(const QString &archivo);
std::unique_ptr<Libro> abrirLibroXlsx(const QString &archivo);

// Fecha y hora como las dan los libros: en UTC, para que ningún cambio de
// hora altere el valor.
QDateTime fechaHora(const QDate &fecha, const QTime &hora = QTime(0, 0));
// Celda de fecha (o de fecha y hora si la hora no es 0:00) a partir de un
// número de serie de Excel contado desde `origen`.
Celda celdaFecha(double serie, const QDate &origen);
// Formatos de número de fecha: los predefinidos de Excel y los que llevan
// día o año fuera de comillas y corchetes.
bool esFormatoFecha(int identificador, QStringView formato);

} // namespace quelon::origenes
