#pragma once

// Sentencia nativa de SQLite sobre la conexión del proyecto: para las
// lecturas y escrituras de un millón de registros (pasadas de reemplazo,
// claves de la rejilla), donde la capa de Qt costaría más que el trabajo de
// SQLite.

#include <QString>
#include <QVariant>

struct sqlite3_stmt;

namespace quelon {

class MotorBD;

class SentenciaNativa {
public:
    // Lanza ErrorQuelon si no hay proyecto abierto o la sentencia no vale.
    SentenciaNativa(MotorBD &motor, const QString &texto);
    ~SentenciaNativa();
    SentenciaNativa(const SentenciaNativa &) = delete;
    SentenciaNativa &operator=(const SentenciaNativa &) = delete;

    void enlazar(int i, qint64 v);
    void enlazar(int i, const QString &v);
    // Como el controlador SQLite de Qt: un valor vacío, o un texto o unos
    // bytes nulos, van como NULL; los bytes, como blob.
    void enlazar(int i, const QVariant &v);
    void enlazarNulo(int i);
    // Enlaza los valores a los "?" desde el primero.
    void enlazarTodos(const QVariantList &valores);

    // Siguiente fila; false al final. Lanza ErrorQuelon.
    bool siguiente();
    // Sentencia sin filas: se ejecuta y queda lista para los valores
    // siguientes. Devuelve las filas cambiadas.
    int ejecutar();
    // Vuelve al principio para leer otra vez con otros valores.
    void reiniciar();

    int columnas() const;
    bool nulo(int i) const;
    qint64 entero(int i) const;
    QString texto(int i) const;
    // Con el tipo que SQLite guarda: nulo, entero, real, texto o bytes.
    QVariant valor(int i) const;

private:
    sqlite3_stmt *st_ = nullptr;
};

} // namespace quelon
