#pragma once

// Lectura de registros de un texto delimitado (uso interno de la
// importación): comillas como en RFC 4180 (con separadores y saltos de línea
// dentro, "" por una comilla), fin de línea CRLF, LF o CR y marca BOM de
// UTF-8. Trabaja con bytes: los separadores y las comillas son ASCII, así
// vale para UTF-8 y para las páginas de un byte.

#include <QByteArray>
#include <QIODevice>
#include <vector>

namespace quelon::origenes {

struct RegistroCsv {
    std::vector<QByteArray> campos;   // se reutilizan de un registro a otro
    std::vector<bool> entreComillas;
    int n = 0;                        // campos de este registro
    qint64 linea = 0;                 // línea del fichero en que empieza (desde 1)
};

class LectorCsv {
public:
    // `nombre` solo sirve para los mensajes.
    LectorCsv(QIODevice &entrada, const QString &nombre, char separador, char comillas);

    // El registro siguiente; false al final. Las líneas vacías se saltan.
    // Lanza ErrorQuelon con la línea: un carácter nulo, unas comillas sin
    // cerrar, demasiados campos o un campo enorme.
    bool siguiente(RegistroCsv &r);

    // Tope de campos por registro: más no caben en un proyecto.
    static int camposMaximos();

private:
    bool rellenar();
    QByteArray &nuevoCampo(RegistroCsv &r, bool comillas);
    [[noreturn]] void fallo(const QString &motivo, qint64 linea) const;

    QIODevice &entrada_;
    QString nombre_;
    char sep_;
    char com_;
    QByteArray buf_;
    qsizetype pos_ = 0;
    qint64 linea_ = 1;
    bool saltarLF_ = false;   // el registro anterior acabó en CR: un LF detrás es del mismo fin de línea
    bool primeraLectura_ = true;
};

} // namespace quelon::origenes
