#pragma once

// Sentencia nativa de SQLite sobre la conexión del proyecto: para las
// lecturas y escrituras de un millón de registros (pasadas de reemplazo,
// claves de la rejilla), donde la capa de Qt costaría más que el trabajo de
// SQLite.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

struct sqlite3_stmt;

namespace quelon {

class MotorBD;

// Valores ya convertidos a lo que guarda SQLite (el texto, en UTF-8), con
// las reglas de SentenciaNativa::enlazar(QVariant): los que se enlazan en
// muchas filas se convierten una sola vez.
class ValoresPreparados {
public:
    ValoresPreparados() = default;
    explicit ValoresPreparados(const QVariantList &valores);
    qsizetype size() const { return qsizetype(valores_.size()); }
    // Los mismos valores otra vez como variantes (para los mensajes).
    QVariantList variantes() const;

private:
    friend class SentenciaNativa;
    enum class Tipo : char { Nulo, Entero, Real, Texto, Bytes };
    // Los textos y bytes, seguidos en un solo bloque: una reserva de
    // memoria por escritura y no una por valor.
    struct Valor {
        union {
            qint64 entero = 0;
            double real;
            qsizetype inicio;   // en bloque_
        };
        int largo = 0;
        Tipo tipo = Tipo::Nulo;
    };
    // Nunca nulo: un texto vacío se enlaza como '' y no como NULL.
    const char *datos(const Valor &v) const { return bloque_.constData() + v.inicio; }
    std::vector<Valor> valores_;
    QByteArray bloque_;
};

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
    // Sin copiarlos: deben seguir vivos mientras la sentencia los tenga
    // enlazados (hasta otro enlace o limpiarEnlaces()).
    void enlazarTodos(const ValoresPreparados &valores);
    void limpiarEnlaces();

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
    double real(int i) const;
    QString texto(int i) const;
    // Con el tipo que SQLite guarda: nulo, entero, real, texto o bytes.
    QVariant valor(int i) const;

private:
    sqlite3_stmt *st_ = nullptr;
};

} // namespace quelon
