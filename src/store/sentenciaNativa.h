#pragma once

// Sentencia preparada directamente sobre SQLite, en la conexión de un
// MotorBD (y en su transacción). Para los bucles de millones de filas, donde
// la capa de Qt costaría más que el propio trabajo de SQLite.

#include <QString>
#include <QVariant>

struct sqlite3_stmt;

namespace quelon {

class MotorBD;

class SentenciaNativa {
public:
    // Lanza ErrorQuelon con el texto del motor si no se puede preparar.
    SentenciaNativa(MotorBD &motor, const QString &texto);
    ~SentenciaNativa();
    SentenciaNativa(const SentenciaNativa &) = delete;
    SentenciaNativa &operator=(const SentenciaNativa &) = delete;

    // Posiciones desde 1.
    void enlazar(int i, qint64 v);
    void enlazar(int i, const QString &v);
    // Como el controlador SQLite de Qt: un texto o unos bytes nulos, o un
    // valor vacío, van como NULL; los enteros, como enteros; los bytes, como
    // blob; lo demás, como su texto.
    void enlazar(int i, const QVariant &v);

    // Paso siguiente: true si hay fila. Lanza ErrorQuelon.
    bool siguiente();
    // Sentencia sin filas: se ejecuta y queda lista para los valores
    // siguientes. Devuelve las filas cambiadas. Lanza ErrorQuelon.
    int ejecutar();

    bool nulo(int i) const;
    qint64 entero(int i) const;
    QString texto(int i) const;

private:
    sqlite3_stmt *st_ = nullptr;
};

} // namespace quelon
