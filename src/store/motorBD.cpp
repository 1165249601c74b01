/*
 * Wraps one named Qt SQLite connection to a project file. MotorBD opens and configures it, runs
 * statements with positional bound parameters, and turns every failure into ErrorQuelon with a
 * message built by textoErrorSqlite. It tracks its own transaction in enTransaccion_.
 * empezarTransaccion, confirmar and deshacer do nothing when the flag already says so, which lets
 * enUnaTransaccion and EscrituraAgrupada commit or roll back only a transaction they opened
 * themselves. EscrituraAgrupada keeps one transaction open and replaces it with a fresh one each
 * time its timer reaches the deadline, while falloGrave and abandonarTransaccion cover the case
 * where SQLite has already ended the transaction.
 */
#include "store/motorBD.h"

#include "store/conexionSqlite.h"
#include "store/dialectoSQL.h"
#include "base/errorQuelon.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <algorithm>
#include <sqlite3.h>

namespace quelon {

namespace {

// Prefers the driver's database text over the generic one, and routes through textoErrorSqlite
// only when nativeErrorCode parses as a number.
QString mensajeMotor(const QSqlError &e)
{
    QString texto = e.databaseText();
    if (texto.isEmpty())
        texto = e.text();
    bool numerico = false;
    const int codigo = e.nativeErrorCode().toInt(&numerico);
    return numerico ? textoErrorSqlite(codigo, texto.trimmed()) : texto.trimmed();
}

// Binds by position from 0, so the list order must match the ? placeholders.
void enlazar(QSqlQuery &q, const QVariantList &parametros)
{
    for (int i = 0; i < parametros.size(); ++i)
        q.bindValue(i, parametros.at(i));
}

} // namespace

QString textoErrorSqlite(int codigo, const QString &textoMotor)
{
    QString texto;
    // The 0xff mask reduces an extended code to its primary code: SQLITE_IOERR_WRITE, 778 =
    // 3*256+10, becomes SQLITE_IOERR, 10.
    switch (codigo & 0xff) {
    case SQLITE_FULL: texto = QStringLiteral("no queda espacio en el disco"); break;
    case SQLITE_READONLY: texto = QStringLiteral("el fichero es de solo lectura"); break;
    case SQLITE_NOTADB: texto = QStringLiteral("el fichero no es una base de datos"); break;
    case SQLITE_CORRUPT: texto = QStringLiteral("el fichero está dañado"); break;
    case SQLITE_CANTOPEN: texto = QStringLiteral("no se puede abrir el fichero"); break;
    case SQLITE_PERM: texto = QStringLiteral("no hay permiso para usar el fichero"); break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: texto = QStringLiteral("otro programa tiene el fichero bloqueado"); break;
    case SQLITE_IOERR: texto = QStringLiteral("error de lectura o escritura en el disco"); break;
    case SQLITE_TOOBIG: texto = QStringLiteral("un valor es demasiado grande para la base de datos"); break;
    case SQLITE_NOMEM: texto = QStringLiteral("no queda memoria"); break;
    case SQLITE_INTERRUPT: texto = QStringLiteral("operación interrumpida"); break;
    // Unlisted codes return the engine text unchanged, with no Spanish prefix.
    default: return textoMotor;
    }
    // For example, SQLITE_FULL with engine text "x" gives "no queda espacio en el disco (x)", and
    // with empty engine text gives only the Spanish phrase.
    return textoMotor.isEmpty() ? texto : texto + QStringLiteral(" (") + textoMotor + QLatin1Char(')');
}

QString textoErrorSqlite(sqlite3 *db)
{
    // Passes the extended code so the other overload's mask still applies.
    return textoErrorSqlite(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

MotorBD::MotorBD(QString nombreConexion) : nombreConexion_(std::move(nombreConexion))
{
    // Only registers the connection under nombreConexion_; bd() later looks it up by that name
    // without opening it.
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombreConexion_);
}

MotorBD::~MotorBD()
{
    // Closes first, committing any pending own transaction, and then removes the named connection.
    cerrar();
    QSqlDatabase::removeDatabase(nombreConexion_);
}

QSqlDatabase MotorBD::bd() const
{
    return QSqlDatabase::database(nombreConexion_, false);
}

void MotorBD::abrir(const QString &ruta, Modo modo)
{
    // Reopening always closes the previous file first, which commits its pending own transaction.
    cerrar();
    QSqlDatabase db = bd();
    // A locked file is retried for up to 5000 ms before the open reports SQLITE_BUSY.
    QString opciones = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
    db.setDatabaseName(ruta);
    // Only read mode can switch to the URI form, with options telling the driver to treat the name
    // as a URI and open read-only.
    if (modo == Modo::Lectura && soloComoInmutable(ruta)) {
        opciones += QStringLiteral(";QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY");
        db.setDatabaseName(uriInmutable(ruta));
    }
    db.setConnectOptions(opciones);
    if (!db.open())
        throw ErrorQuelon(QStringLiteral("No se puede abrir la base de datos %1: %2")
                              .arg(ruta, mensajeMotor(db.lastError())));
    ruta_ = ruta;
    lectura_ = modo == Modo::Lectura;
    try {
        // Leer el esquema obliga a SQLite a reconocer el fichero: un fichero
        // ajeno falla aquí y no al primer uso.
        valor(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        if (lectura_) {
            // With query_only, any write fails as SQLITE_READONLY, which mensaje may replace with
            // motivoSoloLectura_.
            ejecutar(QStringLiteral("PRAGMA query_only=ON"));
        } else {
            consultar(QStringLiteral("PRAGMA journal_mode=WAL"));
            ejecutar(QStringLiteral("PRAGMA synchronous=NORMAL"));
        }
        ejecutar(QStringLiteral("PRAGMA foreign_keys=OFF"));
        // Las ordenaciones grandes (tablas de valores distintos, índices de
        // un millón de filas, orden de la rejilla) reparten su trabajo en
        // hilos auxiliares: un 20-30 % menos de tiempo con dos núcleos.
        ejecutar(QStringLiteral("PRAGMA threads=%1").arg(std::clamp(QThread::idealThreadCount(), 1, 4)));
    } catch (const ErrorQuelon &e) {
        // Any setup failure leaves the object closed and wraps the cause in a "not a valid
        // project" message.
        cerrar();
        throw ErrorQuelon(QStringLiteral("El fichero %1 no es un proyecto válido: %2").arg(ruta, e.mensaje()));
    }
}

void MotorBD::cerrar()
{
    QSqlDatabase db = bd();
    if (db.isOpen()) {
        // On close, an own open transaction is committed, not rolled back.
        if (enTransaccion_)
            db.commit();
        db.close();
    }
    enTransaccion_ = false;
    lectura_ = false;
    motivoSoloLectura_.clear();
    ruta_.clear();
}

bool MotorBD::abierta() const
{
    return bd().isOpen();
}

bool MotorBD::transaccionAbierta() const
{
    sqlite3 *db = manejador();
    // With a null schema, sqlite3_txn_state reports the highest state over all schemas, so an
    // unfinished read query also counts.
    return enTransaccion_ || (db && sqlite3_txn_state(db, nullptr) != SQLITE_TXN_NONE);
}

bool MotorBD::soloLectura() const
{
    sqlite3 *db = manejador();
    // A closed connection gives a null handle and false; otherwise, read mode or a main database
    // that SQLite opened read-only both count.
    return db && (lectura_ || sqlite3_db_readonly(db, "main") == 1);
}

QString MotorBD::mensaje(const QSqlError &e) const
{
    // The custom reason replaces only SQLITE_READONLY-class errors, and only once
    // fijarMotivoSoloLectura has set one.
    if (!motivoSoloLectura_.isEmpty() && (e.nativeErrorCode().toInt() & 0xff) == SQLITE_READONLY)
        return motivoSoloLectura_;
    return mensajeMotor(e);
}

sqlite3 *MotorBD::manejador() const
{
    // The driver exposes the handle as a QVariant named "sqlite3*"; any other type gives nullptr.
    QVariant v = bd().driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(v.data());
    return nullptr;
}

int MotorBD::ejecutar(const QString &sentencia, const QVariantList &parametros)
{
    QSqlQuery q(bd());
    if (parametros.isEmpty()) {
        if (!q.exec(sentencia))
            throw ErrorQuelon(mensaje(q.lastError()));
    } else {
        if (!q.prepare(sentencia))
            throw ErrorQuelon(mensaje(q.lastError()));
        enlazar(q, parametros);
        if (!q.exec())
            throw ErrorQuelon(mensaje(q.lastError()));
    }
    return q.numRowsAffected();
}

QSqlQuery MotorBD::consultar(const QString &select, const QVariantList &parametros)
{
    QSqlQuery q(bd());
    // Forward-only avoids caching rows. The caller walks it with next(), and until it reaches the
    // end its read transaction stays open, as seen by transaccionAbierta.
    q.setForwardOnly(true);
    if (!q.prepare(select))
        throw ErrorQuelon(mensaje(q.lastError()));
    enlazar(q, parametros);
    if (!q.exec())
        throw ErrorQuelon(mensaje(q.lastError()));
    return q;
}

QVariant MotorBD::valor(const QString &select, const QVariantList &parametros)
{
    QSqlQuery q = consultar(select, parametros);
    // With no row the result is an invalid QVariant.
    return q.next() ? q.value(0) : QVariant();
}

QSqlQuery MotorBD::preparar(const QString &sentencia)
{
    QSqlQuery q(bd());
    q.setForwardOnly(true);
    if (!q.prepare(sentencia))
        throw ErrorQuelon(mensaje(q.lastError()));
    return q;
}

void MotorBD::ejecutarPreparada(QSqlQuery &q)
{
    // Being static, it uses mensajeMotor directly, so motivoSoloLectura_ never replaces this
    // message.
    if (!q.exec())
        throw ErrorQuelon(mensajeMotor(q.lastError()));
}

QStringList MotorBD::tablas() const
{
    QStringList lista;
    if (!abierta())
        return lista;
    QSqlQuery q(bd());
    // The escaped underscore is literal, since _ is otherwise a LIKE wildcard; this excludes
    // SQLite's internal tables.
    q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' "
                          "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    while (q.next())
        lista << q.value(0).toString();
    return lista;
}

QList<DefinicionColumna> MotorBD::columnas(const QString &tabla) const
{
    QList<DefinicionColumna> lista;
    QSqlQuery q(bd());
    q.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"));
    q.addBindValue(tabla);
    // An unknown table or a failed query yields an empty list without throwing.
    if (q.exec())
        while (q.next())
            lista.append({q.value(0).toString(), q.value(1).toString()});
    return lista;
}

QStringList MotorBD::nombresColumnas(const QString &tabla) const
{
    QStringList nombres;
    for (const auto &c : columnas(tabla))
        nombres << c.nombre;
    return nombres;
}

void MotorBD::empezarTransaccion()
{
    // A second call inside an open transaction does nothing; there is no nesting or savepoint.
    if (enTransaccion_)
        return;
    ejecutar(QStringLiteral("BEGIN"));
    enTransaccion_ = true;
}

void MotorBD::confirmar()
{
    if (!enTransaccion_)
        return;
    // The flag is cleared before COMMIT, so if COMMIT throws the object no longer considers the
    // transaction its own.
    enTransaccion_ = false;
    ejecutar(QStringLiteral("COMMIT"));
}

void MotorBD::deshacer()
{
    if (!enTransaccion_)
        return;
    enTransaccion_ = false;
    ejecutar(QStringLiteral("ROLLBACK"));
}

void MotorBD::enUnaTransaccion(const std::function<void()> &trabajo)
{
    // propia records whether this call opened the transaction. Only then is it committed or rolled
    // back, and any exception is rethrown either way.
    const bool propia = !enTransaccion_;
    empezarTransaccion();
    try {
        trabajo();
    } catch (...) {
        if (propia)
            deshacer();
        throw;
    }
    if (propia)
        confirmar();
}

bool MotorBD::falloGrave() const
{
    sqlite3 *db = manejador();
    if (!db)
        return true;
    // Classifies by the primary part of the connection's last extended error code.
    switch (sqlite3_extended_errcode(db) & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_READONLY:
        return true;
    default:
        // Con algunos fallos SQLite deshace la transacción entera sin decirlo.
        return enTransaccion_ && sqlite3_get_autocommit(db) != 0;
    }
}

void MotorBD::abandonarTransaccion()
{
    enTransaccion_ = false;
    sqlite3 *db = manejador();
    // Autocommit 0 means a transaction is still open. sqlite3_exec bypasses ejecutar, so nothing
    // is thrown here.
    if (db && sqlite3_get_autocommit(db) == 0)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

QString MotorBD::comprobarIntegridad()
{
    QStringList problemas;
    QSqlQuery q = consultar(QStringLiteral("PRAGMA integrity_check"));
    while (q.next())
        problemas << q.value(0).toString();
    // Each row is one problem line; a healthy file gives the single line "ok".
    return problemas.join(QLatin1Char('\n'));
}

void MotorBD::borrarBaseDatos(const QString &ruta)
{
    // Missing files make QFile::remove return false, which is ignored, so any subset of these
    // files may exist.
    for (const char *sufijo : {"", "-wal", "-shm", "-journal"})
        QFile::remove(ruta + QLatin1String(sufijo));
}

QString MotorBD::crearBaseDatos(const QString &ruta)
{
    // Refuses an existing path by returning a message rather than throwing.
    if (QFileInfo::exists(ruta))
        return QStringLiteral("El fichero %1 ya existe").arg(ruta);
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(ruta.toUtf8().constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString error;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA user_version=1;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        error = db ? textoErrorSqlite(db) : textoErrorSqlite(rc, QString::fromUtf8(sqlite3_errstr(rc)));
    // sqlite3_close accepts a null handle, so it runs unconditionally.
    sqlite3_close(db);
    return error;
}

void MotorBD::compactarEn(const QString &destino)
{
    ejecutar(QStringLiteral("VACUUM INTO ?"), {destino});
}

EscrituraAgrupada::EscrituraAgrupada(MotorBD &motor, int milisegundos)
    : motor_(motor), plazo_(milisegundos)
{
    // Inside a transaction it already finds open, it never commits, restarts or abandons it.
    if (!motor_.enTransaccion()) {
        motor_.empezarTransaccion();
        propia_ = true;
    }
    reloj_.start();
}

EscrituraAgrupada::~EscrituraAgrupada()
{
    // Only an own transaction is committed here; confirmarFinal and abandonar clear propia_ so
    // this does nothing after them.
    if (propia_) {
        try {
            motor_.confirmar();
        } catch (const ErrorQuelon &) {
            // Un destructor no lanza; lo confirmado antes sigue en el fichero.
        }
    }
}

void EscrituraAgrupada::puntoDeConfirmacion()
{
    if (plazoCumplido())
        confirmarYa();
}

bool EscrituraAgrupada::plazoCumplido() const
{
    return propia_ && reloj_.elapsed() >= plazo_;
}

int EscrituraAgrupada::restoPlazo() const
{
    // With plazo_ 1000: 300 ms elapsed gives 700, and 1200 ms gives 0.
    return propia_ ? int(std::max<qint64>(0, plazo_ - reloj_.elapsed())) : plazo_;
}

void EscrituraAgrupada::confirmarYa()
{
    if (!propia_)
        return;
    // A new transaction begins right after the commit so later writes stay grouped, and the timer
    // restarts from there.
    motor_.confirmar();
    motor_.empezarTransaccion();
    reloj_.restart();
}

void EscrituraAgrupada::confirmarFinal()
{
    if (!propia_)
        return;
    // propia_ is cleared before committing, so even if this throws the destructor will not commit
    // again.
    propia_ = false;
    motor_.confirmar();
}

void EscrituraAgrupada::abandonar()
{
    if (!propia_)
        return;
    propia_ = false;
    motor_.abandonarTransaccion();
}

} // namespace quelon
