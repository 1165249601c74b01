/*
 * Wraps one prepared SQLite statement on the engine's open connection and converts values between
 * Qt variants and SQLite storage types in both directions. Variants go through segunTipo, which
 * picks NULL, text, blob, integer, real or a text fallback and calls the matching handler. Because
 * of this, SentenciaNativa::enlazar and ValoresPreparados follow one set of rules.
 * ValoresPreparados converts once, packing texts as UTF-8 and bytes into one buffer, and
 * enlazarTodos binds them without copying. Usual order: construct, bind, call siguiente or
 * ejecutar, read columns while a row is current, then reiniciar or bind again.
 */
#include "store/sentenciaNativa.h"

#include "base/errorQuelon.h"
#include "store/motorBD.h"

#include <QByteArray>
#include <sqlite3.h>

namespace quelon {

namespace {

// Tag passed to the handler to mean NULL.
struct Nulo {};
// Gives bytes a distinct overload from QString; it holds only a reference, so it is valid only
// during the call to hacer.
struct Bytes {
    const QByteArray &bytes;
};
// Merges several lambdas into one callable whose operator() is picked by argument type; the
// Sobrecargas{...} expressions below rely on class template argument deduction.
template <class... F>
struct Sobrecargas : F... {
    using F::operator()...;
};

// Lo que SQLite guarda de una variante, como el controlador SQLite de Qt:
// un valor vacío, o un texto o unos bytes nulos, son NULL; los bytes, un
// blob; los enteros y los reales, números; lo demás, su texto.
template <class Hacer>
void segunTipo(const QVariant &v, Hacer &&hacer)
{
    // Any null variant takes the NULL branch before its type is looked at.
    switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
    case QMetaType::UnknownType: hacer(Nulo{}); break;
    case QMetaType::QString: {
        const auto &texto = *static_cast<const QString *>(v.constData());
        // Only a null string becomes NULL; an empty but non-null QString binds as empty text.
        texto.isNull() ? hacer(Nulo{}) : hacer(texto);
        break;
    }
    case QMetaType::QByteArray: {
        const auto &bytes = *static_cast<const QByteArray *>(v.constData());
        // Likewise, an empty non-null byte array becomes a zero-length blob, not NULL.
        bytes.isNull() ? hacer(Nulo{}) : hacer(Bytes{bytes});
        break;
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    // Booleans become 0 or 1.
    case QMetaType::ULongLong: hacer(v.toLongLong()); break;
    case QMetaType::Double: hacer(v.toDouble()); break;
    // Any other type, such as a date, is handled as its toString text.
    default: hacer(v.toString()); break;
    }
}

} // namespace

// Throws when there is no connection or the text does not compile, so a constructed object always
// holds a prepared statement. Length -1 reads up to the terminator; the UTF-8 temporary lives
// until the end of the full expression, covering the call.
SentenciaNativa::SentenciaNativa(MotorBD &motor, const QString &texto)
{
    sqlite3 *h = motor.manejador();
    if (!h || sqlite3_prepare_v2(h, texto.toUtf8().constData(), -1, &st_, nullptr) != SQLITE_OK)
        throw ErrorQuelon(h ? textoErrorSqlite(h) : QStringLiteral("No hay ningún proyecto abierto"));
}

SentenciaNativa::~SentenciaNativa()
{
    sqlite3_finalize(st_);
}

void SentenciaNativa::enlazar(int i, qint64 v)
{
    sqlite3_bind_int64(st_, i, v);
}

void SentenciaNativa::enlazar(int i, const QString &v)
{
    // The length is in bytes, e.g. "abc" gives 6; SQLITE_TRANSIENT makes SQLite copy the text, so
    // v may be destroyed right after.
    sqlite3_bind_text16(st_, i, v.utf16(), int(v.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
}

void SentenciaNativa::enlazarNulo(int i)
{
    sqlite3_bind_null(st_, i);
}

void SentenciaNativa::enlazar(int i, const QVariant &v)
{
    segunTipo(v, Sobrecargas{
                     [&](Nulo) { enlazarNulo(i); },
                     [&](const QString &texto) { enlazar(i, texto); },
                     [&](Bytes b) {
                         // Copied with SQLITE_TRANSIENT because b.bytes refers into a variant the
                         // caller may free.
                         sqlite3_bind_blob(st_, i, b.bytes.constData(), int(b.bytes.size()), SQLITE_TRANSIENT);
                     },
                     [&](qint64 entero) { enlazar(i, entero); },
                     [&](double real) { sqlite3_bind_double(st_, i, real); },
                 });
}

// valores[0] goes to parameter 1; parameters past the end of the list keep their earlier binding.
void SentenciaNativa::enlazarTodos(const QVariantList &valores)
{
    for (int i = 0; i < valores.size(); ++i)
        enlazar(i + 1, valores.at(i));
}

ValoresPreparados::ValoresPreparados(const QVariantList &valores)
{
    valores_.reserve(std::size_t(valores.size()));
    const auto guardar = [this](Tipo tipo, QByteArrayView bytes) {
        Valor p;
        p.tipo = tipo;
        // An offset, not a pointer, because append may reallocate bloque_. Example: texts "ab"
        // then "xyz" get inicio 0 and 2, largo 2 and 3.
        p.inicio = bloque_.size();
        p.largo = int(bytes.size());
        bloque_.append(bytes);
        valores_.push_back(p);
    };
    for (const QVariant &v : valores) {
        segunTipo(v, Sobrecargas{
                         [&](Nulo) { valores_.push_back({}); },
                         [&](const QString &texto) { guardar(Tipo::Texto, texto.toUtf8()); },
                         [&](Bytes b) { guardar(Tipo::Bytes, b.bytes); },
                         [&](qint64 entero) {
                             Valor p;
                             p.tipo = Tipo::Entero;
                             p.entero = entero;
                             valores_.push_back(p);
                         },
                         [&](double real) {
                             Valor p;
                             p.tipo = Tipo::Real;
                             p.real = real;
                             valores_.push_back(p);
                         },
                     });
    }
    // bloque_ is not changed after this, so pointers from datos stay valid for the object's
    // lifetime.
    bloque_.squeeze();
}

// Integers come back as qint64 whatever their original type (true returns as 1), and types stored
// via toString come back as QString.
QVariantList ValoresPreparados::variantes() const
{
    QVariantList r;
    for (const Valor &v : valores_) {
        switch (v.tipo) {
        case Tipo::Nulo: r << QVariant(); break;
        case Tipo::Entero: r << QVariant(v.entero); break;
        case Tipo::Real: r << QVariant(v.real); break;
        case Tipo::Texto: r << QVariant(QString::fromUtf8(datos(v), v.largo)); break;
        case Tipo::Bytes: r << QVariant(QByteArray(datos(v), v.largo)); break;
        }
    }
    return r;
}

// SQLITE_STATIC makes SQLite keep pointers into valores.bloque_ instead of copying, which is why
// valores must outlive the binding.
void SentenciaNativa::enlazarTodos(const ValoresPreparados &valores)
{
    int i = 1;
    for (const ValoresPreparados::Valor &v : valores.valores_) {
        switch (v.tipo) {
        case ValoresPreparados::Tipo::Nulo: sqlite3_bind_null(st_, i); break;
        case ValoresPreparados::Tipo::Entero: sqlite3_bind_int64(st_, i, v.entero); break;
        case ValoresPreparados::Tipo::Real: sqlite3_bind_double(st_, i, v.real); break;
        case ValoresPreparados::Tipo::Texto:
            sqlite3_bind_text(st_, i, valores.datos(v), v.largo, SQLITE_STATIC);
            break;
        case ValoresPreparados::Tipo::Bytes:
            sqlite3_bind_blob(st_, i, valores.datos(v), v.largo, SQLITE_STATIC);
            break;
        }
        ++i;
    }
}

void SentenciaNativa::limpiarEnlaces()
{
    // Sets every parameter to NULL; after this, a ValoresPreparados bound earlier is no longer
    // referenced.
    sqlite3_clear_bindings(st_);
}

bool SentenciaNativa::siguiente()
{
    const int r = sqlite3_step(st_);
    if (r == SQLITE_ROW)
        return true;
    if (r != SQLITE_DONE) {
        // The message is captured before the reset, then the statement is reset so it stays
        // reusable after the throw.
        const QString error = textoErrorSqlite(sqlite3_db_handle(st_));
        sqlite3_reset(st_);
        throw ErrorQuelon(error);
    }
    return false;
}

int SentenciaNativa::ejecutar()
{
    siguiente();
    // siguiente's result is ignored; failures arrive as exceptions. The reset keeps bindings, so
    // the next call only needs the changed values.
    const int cambiadas = sqlite3_changes(sqlite3_db_handle(st_));
    sqlite3_reset(st_);
    return cambiadas;
}

void SentenciaNativa::reiniciar()
{
    sqlite3_reset(st_);
}

int SentenciaNativa::columnas() const
{
    return sqlite3_column_count(st_);
}

// Column indices are 0-based, unlike the 1-based parameters, and are meaningful only after
// siguiente returned true.
bool SentenciaNativa::nulo(int i) const
{
    return sqlite3_column_type(st_, i) == SQLITE_NULL;
}

qint64 SentenciaNativa::entero(int i) const
{
    return sqlite3_column_int64(st_, i);
}

double SentenciaNativa::real(int i) const
{
    return sqlite3_column_double(st_, i);
}

QString SentenciaNativa::texto(int i) const
{
    // The text is fetched before the byte count, so the count refers to the UTF-16 form; bytes
    // divided by 2 gives characters.
    const auto *p = static_cast<const char16_t *>(sqlite3_column_text16(st_, i));
    return QString::fromUtf16(p, sqlite3_column_bytes16(st_, i) / qsizetype(sizeof(char16_t)));
}

// Each value is copied out because SQLite's pointers become invalid on the next step or reset.
QVariant SentenciaNativa::valor(int i) const
{
    switch (sqlite3_column_type(st_, i)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return qlonglong(sqlite3_column_int64(st_, i));
    case SQLITE_FLOAT: return sqlite3_column_double(st_, i);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(st_, i)), sqlite3_column_bytes(st_, i));
    default: return texto(i);
    }
}

} // namespace quelon
