#include "store/sentenciaNativa.h"

#include "base/errorQuelon.h"
#include "store/motorBD.h"

#include <QByteArray>
#include <sqlite3.h>

namespace quelon {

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
    sqlite3_bind_text16(st_, i, v.utf16(), int(v.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
}

void SentenciaNativa::enlazarNulo(int i)
{
    sqlite3_bind_null(st_, i);
}

void SentenciaNativa::enlazar(int i, const QVariant &v)
{
    switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
    case QMetaType::UnknownType: enlazarNulo(i); break;
    case QMetaType::QString: {
        const auto &texto = *static_cast<const QString *>(v.constData());
        if (texto.isNull())
            enlazarNulo(i);
        else
            enlazar(i, texto);
        break;
    }
    case QMetaType::QByteArray: {
        const auto &bytes = *static_cast<const QByteArray *>(v.constData());
        if (bytes.isNull())
            enlazarNulo(i);
        else
            sqlite3_bind_blob(st_, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: enlazar(i, v.toLongLong()); break;
    case QMetaType::Double: sqlite3_bind_double(st_, i, v.toDouble()); break;
    default: enlazar(i, v.toString()); break;
    }
}

void SentenciaNativa::enlazarTodos(const QVariantList &valores)
{
    for (int i = 0; i < valores.size(); ++i)
        enlazar(i + 1, valores.at(i));
}

bool SentenciaNativa::siguiente()
{
    const int r = sqlite3_step(st_);
    if (r == SQLITE_ROW)
        return true;
    if (r != SQLITE_DONE) {
        const QString error = textoErrorSqlite(sqlite3_db_handle(st_));
        sqlite3_reset(st_);
        throw ErrorQuelon(error);
    }
    return false;
}

int SentenciaNativa::ejecutar()
{
    siguiente();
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

bool SentenciaNativa::nulo(int i) const
{
    return sqlite3_column_type(st_, i) == SQLITE_NULL;
}

qint64 SentenciaNativa::entero(int i) const
{
    return sqlite3_column_int64(st_, i);
}

QString SentenciaNativa::texto(int i) const
{
    const auto *p = static_cast<const char16_t *>(sqlite3_column_text16(st_, i));
    return QString::fromUtf16(p, sqlite3_column_bytes16(st_, i) / qsizetype(sizeof(char16_t)));
}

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
