#pragma once

// Filas de una tabla con su filtro y su orden, leídas a medida que se miran:
// de una vez solo la clave (rowid) de cada fila, en su orden; los valores,
// por páginas de filas seguidas, con las últimas páginas leídas guardadas.
// Así una tabla de un millón de registros se abre, salta a su última fila o
// cambia de filtro sin leer todos sus valores.

#include <QCache>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

namespace quelon {

class MotorBD;

// Las claves de las filas, en su orden, por bloques de tamaño fijo: un
// bloque de rowids seguidos (una tabla sin filtro ni orden) se guarda solo
// con el primero; los demás, enteros. Crecer no copia nada: diez millones de
// filas caben en lo que ocupan sus claves, o en casi nada.
class ClavesFilas {
public:
    void anadir(qint64 clave);
    qint64 size() const { return n_; }
    qint64 at(qint64 i) const;

private:
    static constexpr qint64 porBloque = 65536;
    struct Bloque {
        qint64 primera = 0;
        std::vector<qint64> sueltas;   // vacío: seguidas desde la primera
    };
    std::vector<Bloque> bloques_;
    qint64 n_ = 0;
};

// Sentencia que da las filas de la rejilla en su orden (filtro sin "where",
// orden sin "order by"). El rowid deshace los empates, así la misma sentencia
// da siempre las filas en el mismo orden: la de las claves y la de las
// búsquedas coinciden fila a fila.
QString sentenciaRejilla(const QString &tabla, const QString &condicion, const QString &orden,
                         const QString &lista = QStringLiteral("*"));

class TablaPaginada {
public:
    // Lee las claves de las filas que pasan el filtro. Lanza ErrorQuelon.
    TablaPaginada(MotorBD &motor, const QString &tabla, const QString &condicion, const QVariantList &parametros,
                  const QString &orden);

    qint64 filas() const { return claves_.size(); }
    // Nombres reales de las columnas, en el orden de la tabla.
    const QStringList &columnas() const { return columnas_; }
    // Valores de la fila n; vacía si ya no está en la tabla. Lanza ErrorQuelon.
    QVariantList fila(qint64 n);
    // Olvida los valores leídos: la próxima mirada los vuelve a leer.
    void olvidarValores() { paginas_.clear(); }

private:
    using Pagina = QList<QVariantList>;
    Pagina *pagina(qint64 numero);

    MotorBD &motor_;
    QString tabla_;
    QStringList columnas_;
    ClavesFilas claves_;
    QCache<qint64, Pagina> paginas_;
};

} // namespace quelon
