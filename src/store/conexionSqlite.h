#pragma once

// Conexión nativa de SQLite de corta vida (comprobar un proyecto antes de
// abrirlo, compactarlo, exportar a otra base de datos), cerrada al salir del
// ámbito.

#include <QString>
#include <optional>

struct sqlite3;

namespace quelon {

class ConexionSqlite {
public:
    // `modo`: los indicadores de sqlite3_open_v2. Solo lectura en una carpeta
    // sin permiso de escritura: como inmutable (ver soloComoInmutable).
    ConexionSqlite(const QString &ruta, int modo, int esperaMs = 0);
    ~ConexionSqlite();
    ConexionSqlite(const ConexionSqlite &) = delete;
    ConexionSqlite &operator=(const ConexionSqlite &) = delete;

    bool abierta() const;
    sqlite3 *manejador() const { return db_; }
    int codigo() const;
    QString error() const;

    // Primera columna de la primera fila como texto; nulo si falla.
    std::optional<QString> valor(const char *sentencia, const QString &parametro = {});
    // Sentencia sin filas. Lanza ErrorQuelon con la sentencia y el motivo.
    void ejecutar(const QString &sentencia);

private:
    sqlite3 *db_ = nullptr;
    int rc_;
};

// Un fichero de base de datos en una carpeta sin permiso de escritura: SQLite
// no puede crear la memoria compartida del diario y solo se puede leer como
// inmutable, lo que vale mientras no haya un diario a medias.
bool soloComoInmutable(const QString &ruta);
// "file:///...?immutable=1" para abrirlo así.
QString uriInmutable(const QString &ruta);

} // namespace quelon
