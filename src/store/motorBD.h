#pragma once

// Capa sobre el motor de base de datos (SQLite): una conexión a un fichero de
// proyecto, sentencias con parámetros enlazados, transacciones agrupadas y las
// operaciones de catálogo que el sistema necesita.

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

struct sqlite3;

namespace quelon {

struct DefinicionColumna {
    QString nombre;
    QString tipo;      // tipo declarado, tal cual (p. ej. "TEXT(50) COLLATE NOCASE")
};

// Un fallo de SQLite contado al usuario: los corrientes en español, con el
// texto del motor entre paréntesis; los demás, el texto del motor tal cual.
QString textoErrorSqlite(int codigo, const QString &textoMotor);
// El último fallo de esa conexión.
QString textoErrorSqlite(sqlite3 *db);

class MotorBD {
public:
    explicit MotorBD(QString nombreConexion = QStringLiteral("quelon"));
    ~MotorBD();
    MotorBD(const MotorBD &) = delete;
    MotorBD &operator=(const MotorBD &) = delete;

    enum class Modo {
        Escritura,   // lectura y escritura con diario WAL; crea el fichero si no existe
        // Nada se escribe en el fichero. En una carpeta sin permiso de
        // escritura (donde SQLite no puede crear su memoria compartida) se
        // abre como inmutable si no hay un diario a medias.
        Lectura,
    };
    // Lanza ErrorQuelon si el fichero no es una base de datos válida.
    void abrir(const QString &ruta, Modo modo = Modo::Escritura);
    void cerrar();
    bool abierta() const;
    // El fichero se ha abierto solo para leer (sin permiso de escritura, o en modo Lectura).
    bool soloLectura() const;
    // Texto de los errores de escritura cuando se abrió para leer por un
    // motivo que el usuario debe conocer (otro programa lo tiene abierto).
    void fijarMotivoSoloLectura(const QString &motivo) { motivoSoloLectura_ = motivo; }
    QString ruta() const { return ruta_; }
    QSqlDatabase bd() const;
    QString nombreConexion() const { return nombreConexion_; }
    // Manejador nativo para las cargas masivas (importación).
    sqlite3 *manejador() const;

    // Sentencia sin filas; devuelve las filas afectadas. Lanza ErrorQuelon
    // con el mensaje del motor.
    int ejecutar(const QString &sentencia, const QVariantList &parametros = {});
    // Consulta de solo avance ya ejecutada. Lanza ErrorQuelon.
    QSqlQuery consultar(const QString &select, const QVariantList &parametros = {});
    // Primera columna de la primera fila (vacío si no hay filas).
    QVariant valor(const QString &select, const QVariantList &parametros = {});
    // Prepara una sentencia para ejecutarla muchas veces.
    QSqlQuery preparar(const QString &sentencia);
    static void ejecutarPreparada(QSqlQuery &q);

    QStringList tablas() const;                     // tablas de usuario
    QList<DefinicionColumna> columnas(const QString &tabla) const;
    QStringList nombresColumnas(const QString &tabla) const;

    void empezarTransaccion();
    void confirmar();
    void deshacer();
    bool enTransaccion() const { return enTransaccion_; }
    // Hay una transacción abierta en la conexión: la propia, o la de lectura
    // de una consulta que aún no ha llegado al final.
    bool transaccionAbierta() const;
    // Todo o nada: el trabajo en una transacción propia (o en la ya abierta),
    // deshecha si lanza.
    void enUnaTransaccion(const std::function<void()> &trabajo);
    // El último fallo impide seguir escribiendo en la transacción: disco
    // lleno, error de lectura o escritura, sin memoria, fichero dañado o de
    // solo lectura, o SQLite ya la ha deshecho por su cuenta.
    bool falloGrave() const;
    // Tras un fallo grave: deshace lo que quede de la transacción, si SQLite
    // no lo ha hecho ya. No lanza.
    void abandonarTransaccion();

    // "ok" o la lista de problemas de PRAGMA integrity_check.
    QString comprobarIntegridad();

    // Crea un fichero de proyecto vacío. Devuelve el mensaje de error o vacío.
    static QString crearBaseDatos(const QString &ruta);
    // Borra un fichero de base de datos cerrado y sus diarios (-wal, -shm, -journal).
    static void borrarBaseDatos(const QString &ruta);
    // Copia compactada de la base abierta en un fichero nuevo.
    void compactarEn(const QString &destino);

private:
    QString mensaje(const QSqlError &e) const;

    QString nombreConexion_;
    QString ruta_;
    bool enTransaccion_ = false;
    bool lectura_ = false;
    QString motivoSoloLectura_;
};

// Agrupa las escrituras de un motor en transacciones que se confirman al
// menos una vez por segundo: rápido, y una caída pierde como mucho el último
// segundo de respuestas sin dañar el fichero.
class EscrituraAgrupada {
public:
    explicit EscrituraAgrupada(MotorBD &motor, int milisegundos = 1000);
    ~EscrituraAgrupada();
    // Llamar tras cada escritura: confirma si ha pasado el plazo.
    void puntoDeConfirmacion();
    // Ha pasado el plazo y la transacción es suya: toca confirmar.
    bool plazoCumplido() const;
    // Milisegundos que faltan para que se cumpla (0 si ya se cumplió; el
    // plazo entero si la transacción no es suya y nunca se confirma).
    int restoPlazo() const;
    void confirmarYa();
    // La última confirmación: lanza si falla (el destructor no puede).
    void confirmarFinal();
    // Tras un fallo grave: deshace lo que no se ha confirmado y ya no
    // confirma nada más.
    void abandonar();

private:
    MotorBD &motor_;
    int plazo_;
    QElapsedTimer reloj_;
    bool propia_ = false;
};

} // namespace quelon
