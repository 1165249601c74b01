#pragma once

// Lo común a las exportaciones: la clase de cada columna según su tipo
// declarado y la lectura rápida de la tabla con el manejador de SQLite.

#include "store/motorBD.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <memory>

struct sqlite3_stmt;

namespace quelon {

enum class ClaseColumna { Texto, Entero, Doble, Logico, Fecha, Binario };

struct ColumnaExportada {
    QString nombre;
    ClaseColumna clase = ClaseColumna::Texto;
    int longitud = 0;   // n de TEXT(n)/char(n); 0 si no se declara
};

// Fecha y hora sin zona horaria: QDateTime local consultaría la zona en cada valor.
struct FechaHoraTexto {
    QDate fecha;
    QTime hora;
    bool conHora = false;
    bool valida() const { return fecha.isValid() && (!conHora || hora.isValid()); }
    QString texto() const
    {
        return conHora ? fecha.toString(Qt::ISODate) + QLatin1Char(' ') + hora.toString(QStringLiteral("HH:mm:ss"))
                       : fecha.toString(Qt::ISODate);
    }
};

// "AAAA-MM-DD" o "AAAA-MM-DD HH:MM[:SS]" (también con T), como se guardan las fechas.
FechaHoraTexto leerFechaHora(const QString &t);

ColumnaExportada claseDeColumna(const DefinicionColumna &c);
QList<ColumnaExportada> columnasDeTabla(MotorBD &motor, const QString &tabla);

// Las columnas que empiezan por "_" (los estados, _clavepri, _dirCompleta)
// son del funcionamiento del proyecto: ningún formato las exporta, y así
// todos los ficheros exportados llevan las mismas columnas.
bool seExportaColumna(const QString &nombre);
// Las columnas de la tabla que se exportan, en orden. ErrorQuelon si no
// queda ninguna.
QList<DefinicionColumna> definicionesExportadas(MotorBD &motor, const QString &tabla);
QList<ColumnaExportada> columnasExportadas(MotorBD &motor, const QString &tabla);

// Nombres de campo de dBase IV, también los de la tabla de un shapefile,
// para las columnas, en orden: letras sin acento, cifras y "_", empezando por
// letra, como mucho 10 caracteres y distintos sin mirar mayúsculas (los que
// repiten los 10 primeros de otro acaban en _1, _2...). Vacío: la columna no
// se exporta (seExportaColumna).
QStringList nombresCamposDbase(const QStringList &columnas);
// Una línea por columna que sale con otro nombre ("A -> B"); vacío si ninguna.
QString avisoNombresCambiados(const QStringList &columnas, const QStringList &nombres, const QString &formato);
// ErrorQuelon si `campos` pasa del límite de dBase IV (`formato`: "dBase IV",
// "un shapefile"...).
void comprobarNumeroCamposDbase(qsizetype campos, const QString &formato);

// Lanza Interrupcion si se ha pedido parar la exportación.
void comprobarParadaExportacion();

// Recorre "SELECT columnas FROM tabla" con una sentencia nativa.
class LecturaTabla {
public:
    LecturaTabla(MotorBD &motor, const QString &tabla, const QList<ColumnaExportada> &columnas);
    ~LecturaTabla();
    bool siguiente();
    sqlite3_stmt *sentencia() const { return st_; }
    bool nulo(int i) const;
    qint64 entero(int i) const;
    double doble(int i) const;
    QString texto(int i) const;

private:
    sqlite3_stmt *st_ = nullptr;
};

void comprobarTablaExportable(MotorBD &motor, const QString &tabla);
// ErrorQuelon si en la carpeta de `archivo` no se puede escribir o si
// `archivo` es el propio proyecto, por su nombre o por un enlace.
void comprobarDestinoExportacion(const MotorBD &motor, const QString &archivo);

} // namespace quelon
