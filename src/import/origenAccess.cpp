// Tablas de Access (.mdb de Jet 3 y 4, .accdb) con la biblioteca de mdbtools.
// libmdb entrega cada valor como texto UTF-8; aquí se devuelve con su tipo.

#include "import/origenesInternos.h"
#include "base/errorQuelon.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <mdbtools.h>

namespace quelon::origenes {

namespace {

// Los memos pueden pasar de los 16 KB que libmdb reserva por defecto.
constexpr std::size_t tamanoEnlace = 1 << 18;
// The same pattern is set for long and short dates, so every date column comes back as text in one
// shape; valor() parses it with the matching Qt pattern "yyyy-MM-dd HH:mm:ss", and changing one
// side without the other leaves dates as plain text.
const char *const formatoFecha = "%Y-%m-%d %H:%M:%S";

// Throws ErrorQuelon when the file does not exist or mdb_open returns null. Otherwise it returns a
// handle already set up with the bind size and date formats that the rest of this file expects.
// The caller must close it with mdb_close.
MdbHandle *abrirMdb(const QString &archivo)
{
    if (!QFileInfo::exists(archivo))
        throw ErrorQuelon(QStringLiteral("No existe el fichero %1").arg(archivo));
    MdbHandle *mdb = mdb_open(QFile::encodeName(archivo).constData(), MDB_NOFLAGS);
    if (!mdb)
        throw ErrorQuelon(QStringLiteral("No se puede abrir la base de datos Access %1: no es un fichero .mdb o .accdb válido.")
                              .arg(archivo));
    // 1 << 18 is 262144 bytes per bound column. OrigenAccess gives each column a buffer of exactly
    // this size plus one byte, so both sizes must change together.
    mdb_set_bind_size(mdb, tamanoEnlace);
    mdb_set_date_fmt(mdb, formatoFecha);
    mdb_set_shortdate_fmt(mdb, formatoFecha);
    return mdb;
}

// Owns the libmdb handle for as long as it lives. If reading the table catalogue fails, the
// constructor closes the handle itself, because the destructor does not run when a constructor
// throws.
struct Catalogo {
    MdbHandle *mdb;
    explicit Catalogo(const QString &archivo) : mdb(abrirMdb(archivo))
    {
        if (!mdb_read_catalog(mdb, MDB_TABLE)) {
            mdb_close(mdb);
            throw ErrorQuelon(QStringLiteral("No se puede leer el catálogo de la base de datos Access %1.").arg(archivo));
        }
    }
    ~Catalogo() { mdb_close(mdb); }
    // Returns the catalogue entries that are tables and not system tables, in catalogue order. The
    // pointers come from the handle's own catalogue array.
    QList<MdbCatalogEntry *> tablas() const
    {
        QList<MdbCatalogEntry *> l;
        for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
            auto *e = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
            if (e->object_type == MDB_TABLE && !mdb_is_system_table(e))
                l << e;
        }
        return l;
    }
};

// Any libmdb type not listed here, MDB_TEXT included, falls back to variable-length text.
TipoCampo tipoDe(const MdbColumn *c)
{
    switch (c->col_type) {
    case MDB_BOOL: return TipoCampo::Logico;
    case MDB_BYTE:
    case MDB_INT: return TipoCampo::Entero16;
    case MDB_LONGINT:
    case MDB_COMPLEX: return TipoCampo::Entero32;
    case MDB_MONEY:
    case MDB_NUMERIC: return TipoCampo::Decimal;
    case MDB_FLOAT:
    case MDB_DOUBLE: return TipoCampo::Doble;
    case MDB_DATETIME: return TipoCampo::FechaHora;
    case MDB_BINARY:
    case MDB_OLE: return TipoCampo::Binario;
    case MDB_MEMO: return TipoCampo::Memo;
    case MDB_REPID: return TipoCampo::TextoFijo;
    default: return TipoCampo::TextoVariable;
    }
}

class OrigenAccess : public OrigenDatos {
public:
    // The requested name is trimmed and compared without case. Every user table is collected so
    // that, if none matches, the error lists them. After reading the columns and rewinding, each
    // column is bound to its own buffer, so mdb_fetch_row fills all of them at once.
    OrigenAccess(const QString &archivo, const QString &tabla) : catalogo_(archivo)
    {
        MdbCatalogEntry *entrada = nullptr;
        QStringList nombres;
        for (MdbCatalogEntry *e : catalogo_.tablas()) {
            const QString n = QString::fromUtf8(e->object_name);
            nombres << n;
            if (n.compare(tabla.trimmed(), Qt::CaseInsensitive) == 0)
                entrada = e;
        }
        if (!entrada)
            throw ErrorQuelon(QStringLiteral("La base de datos %1 no tiene la tabla %2. Sus tablas son: %3")
                                  .arg(archivo, tabla, nombres.join(QLatin1String(", "))));
        tabla_ = mdb_read_table(entrada);
        if (!tabla_ || !mdb_read_columns(tabla_) || mdb_rewind_table(tabla_) != 0)
            throw ErrorQuelon(QStringLiteral("No se puede leer la tabla %1 de %2.").arg(tabla, archivo));
        // The text size is in characters for Jet 3 and in bytes for later versions. For example, a
        // Jet 4 MDB_TEXT column with col_size 80 gets longitud 40.
        const bool jet3 = catalogo_.mdb->f->jet_version == MDB_VER_JET3;
        buffers_.resize(tabla_->num_cols);
        longitudes_.resize(tabla_->num_cols);
        for (unsigned int i = 0; i < tabla_->num_cols; ++i) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(tabla_->columns, i));
            DefinicionCampo d;
            d.nombre = QString::fromUtf8(col->name);
            d.tipo = tipoDe(col);
            // Jet 4 guarda los textos en UCS-2: el tamaño va en bytes.
            if (col->col_type == MDB_TEXT)
                d.longitud = jet3 ? col->col_size : col->col_size / 2;
            else if (col->col_type == MDB_REPID)
                d.longitud = 38;
            d.decimales = col->col_scale;
            campos_.append(d);
            columnas_.push_back(col);
            // The extra byte beyond tamanoEnlace leaves room after the largest bound value. libmdb
            // column numbers start at 1, so column i is bound as i + 1. The fetched length lands
            // in longitudes_[i].
            buffers_[i].resize(tamanoEnlace + 1);
            mdb_bind_column(tabla_, int(i) + 1, buffers_[i].data(), &longitudes_[i]);
        }
    }

    ~OrigenAccess() override
    {
        if (tabla_)
            mdb_free_tabledef(tabla_);
    }

    const QList<DefinicionCampo> &campos() const override { return campos_; }
    QString nombreFuente() const override { return QStringLiteral("Access"); }
    // This comes from the table definition, not from a count of fetched rows.
    qint64 totalFilas() const override { return tabla_->num_rows; }

    // The bound buffers are overwritten on each fetch, so every value of the row is converted here
    // before the next call.
    bool siguiente(QVariantList &fila) override
    {
        if (!mdb_fetch_row(tabla_))
            return false;
        fila.resize(campos_.size());
        for (qsizetype i = 0; i < campos_.size(); ++i)
            fila[i] = valor(i);
        return true;
    }

private:
    // OLE columns are read whole with mdb_ole_read_full, copied into a QByteArray and freed with
    // std::free; an empty one gives a null value. A boolean is true unless its length is zero or
    // its text starts with '0'. For other types a zero length gives null. Numbers that fail to
    // parse are kept as text. A date whose time is 00:00:00 becomes a QDate instead of a
    // QDateTime.
    QVariant valor(qsizetype i) const
    {
        MdbColumn *col = columnas_[size_t(i)];
        if (col->col_type == MDB_OLE) {
            std::size_t n = 0;
            void *datos = col->cur_value_len > 0 ? mdb_ole_read_full(catalogo_.mdb, col, &n) : nullptr;
            if (!datos)
                return {};
            QByteArray b(static_cast<const char *>(datos), qsizetype(n));
            std::free(datos);
            return b;
        }
        const int n = longitudes_[size_t(i)];
        const char *p = buffers_[size_t(i)].data();
        if (col->col_type == MDB_BOOL)
            return n > 0 && p[0] != '0';   // los lógicos de Access nunca son nulos
        if (n <= 0)
            return {};
        const QString texto = QString::fromUtf8(p, n);
        bool ok = true;
        switch (campos_.at(i).tipo) {
        case TipoCampo::Entero16:
        case TipoCampo::Entero32: {
            const qint64 v = texto.toLongLong(&ok);
            return ok ? QVariant(v) : QVariant(texto);
        }
        case TipoCampo::Doble:
        case TipoCampo::Decimal: {
            const double v = texto.toDouble(&ok);
            return ok ? QVariant(v) : QVariant(texto);
        }
        case TipoCampo::FechaHora: {
            const QDateTime f = QDateTime::fromString(texto, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!f.isValid())
                return texto;
            return f.time() == QTime(0, 0) ? QVariant(f.date()) : QVariant(f);
        }
        case TipoCampo::Binario:
            return QByteArray(p, n);
        default:
            return texto;
        }
    }

    // Declared first so the handle is opened before tabla_ is read and closed only after the
    // destructor body has freed the table definition.
    Catalogo catalogo_;
    MdbTableDef *tabla_ = nullptr;
    QList<DefinicionCampo> campos_;
    std::vector<MdbColumn *> columnas_;
    std::vector<std::vector<char>> buffers_;
    std::vector<int> longitudes_;
};

} // namespace

// Any failure to open the file, find the table or read its columns reaches the caller as
// ErrorQuelon from the constructor.
std::unique_ptr<OrigenDatos> abrirAccess(const QString &archivo, const QString &tabla)
{
    return std::make_unique<OrigenAccess>(archivo, tabla);
}

// Opens its own handle only for the listing; Catalogo closes it on return, or when an exception
// unwinds.
QStringList tablasAccess(const QString &archivo)
{
    Catalogo c(archivo);
    QStringList l;
    for (MdbCatalogEntry *e : c.tablas())
        l << QString::fromUtf8(e->object_name);
    return l;
}

} // namespace quelon::origenes
