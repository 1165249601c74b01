#include "store/sentenciaNativa.h"

#include "base/errorQuelon.h"
#include "store/motorBD.h"

#include <sqlite3.h>

namespace quelon {

SentenciaNativa::SentenciaNativa(MotorBD &motor, const QString &texto)
{
    sqlite3 *h = motor.manejador();
    if (!h)
        throw ErrorQuelon(QStringLiteral("No hay ningún proyecto abierto"));
    if (sqlite3_prepare_v2(h, texto.toUtf8().constData(), -1, &st_, nullptr) != SQLITE_OK) {
        const QString error = textoErrorSqlite(h);
        sqlite3_finalize(st_);
        throw ErrorQuelon(error);
    }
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

void SentenciaNativa::enlazar(int i, const QVariant &v)
{
    if (v.isNull()) {
        sqlite3_bind_null(st_, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::QString: {
        const auto *texto = static_cast<const QString *>(v.constData());
        if (texto->isNull())
            sqlite3_bind_null(st_, i);
        else
            enlazar(i, *texto);
        break;
    }
    case QMetaType::QByteArray: {
        const auto *bytes = static_cast<const QByteArray *>(v.constData());
        if (bytes->isNull())
            sqlite3_bind_null(st_, i);
        else
            sqlite3_bind_blob(st_, i, bytes->constData(), int(bytes->size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        enlazar(i, v.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(st_, i, v.toDouble());
        break;
    default:
        enlazar(i, v.toString());
        break;
    }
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

} // namespace quelon
