// Tablas de una fuente ODBC (Oracle u otra) con el controlador QODBC de Qt.
// La cadena de conexión lleva la contraseña: nunca se guarda, ni se
// registra, ni aparece en los mensajes.

#include "import/origenesInternos.h"
#include "base/errorQuelon.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace quelon::origenes {

namespace {

QString nuevoNombreConexion()
{
    // The counter is shared by all connections, so each one gets its own Qt connection name.
    // fetchAndAddRelaxed returns the old value, so the first name ends in 0.
    static QAtomicInt contador;
    return QStringLiteral("quelon-odbc-%1").arg(contador.fetchAndAddRelaxed(1));
}

QString mensaje(const QSqlError &e)
{
    // Uses the driver's own text when there is one and falls back to Qt's generic text.
    // Surrounding blanks are trimmed.
    const QString t = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    return t.trimmed();
}

// Una conexión ODBC propia que se cierra y se da de baja al destruirse.
class ConexionOdbc {
public:
    explicit ConexionOdbc(const QString &cadena) : nombre_(nuevoNombreConexion())
    {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
            throw ErrorQuelon(QStringLiteral("No está instalado el controlador ODBC de Qt (QODBC)."));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), nombre_);
        db.setDatabaseName(cadena);
        if (!db.open()) {
            // The driver message passes through quitarPasswordDeMensaje with the connection string
            // before it goes into the exception.
            const QString error = quitarPasswordDeMensaje(mensaje(db.lastError()), cadena);
            // The local handle is dropped before removeDatabase, because Qt warns and leaves the
            // connection in use while any QSqlDatabase copy of it is alive.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(nombre_);
            throw ErrorQuelon(QStringLiteral("No se puede conectar con la fuente de datos ODBC: %1").arg(error));
        }
    }
    ~ConexionOdbc()
    {
        {
            // The inner scope ends the handle's life before removeDatabase for the same reason.
            // Passing false avoids reopening a closed connection.
            QSqlDatabase db = QSqlDatabase::database(nombre_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(nombre_);
    }
    QSqlDatabase bd() const { return QSqlDatabase::database(nombre_, false); }

private:
    QString nombre_;
};

// Nombre de tabla (con esquema opcional) para el texto SQL: tal cual si es
// un identificador corriente, entre comillas del controlador si no, para
// que nada de lo escrito pueda cambiar la sentencia.
QString nombreTablaSeguro(const QSqlDriver *driver, const QString &tabla)
{
    // A plain identifier starts with a letter or underscore and then uses letters, digits, _, $ or
    // #. Each part split on '.' is checked on its own. For example, "ESQ.MI TABLA" keeps ESQ as it
    // is and quotes "MI TABLA" with the driver's rules.
    static const QRegularExpression simple(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    QStringList partes = tabla.trimmed().split(QLatin1Char('.'));
    for (QString &p : partes)
        if (!simple.match(p).hasMatch())
            p = driver->escapeIdentifier(p, QSqlDriver::TableName);
    return partes.join(QLatin1Char('.'));
}

// Tipos SQL de ODBC de los números exactos (NUMBER de Oracle), que QODBC
// entrega como texto o como doble.
bool esNumeroExacto(const QSqlField &f)
{
    // These are ODBC's SQL_NUMERIC and SQL_DECIMAL type codes, compared against the field's type
    // ID.
    constexpr int sqlNumeric = 2, sqlDecimal = 3;
    return f.typeID() == sqlNumeric || f.typeID() == sqlDecimal;
}

DefinicionCampo definicion(const QSqlField &f)
{
    DefinicionCampo d;
    d.nombre = f.name();
    // A precision the driver does not report comes as a negative number and is clamped to 0.
    d.decimales = qMax(0, f.precision());
    if (esNumeroExacto(f)) {
        // Up to 18 digits always fit in a qint64. For example, NUMBER(10) has length 10 and
        // precision 0, giving Entero64, while NUMBER(12,2) or NUMBER(20) gives Decimal.
        d.tipo = f.precision() == 0 && f.length() > 0 && f.length() <= 18 ? TipoCampo::Entero64 : TipoCampo::Decimal;
        return d;
    }
    switch (f.metaType().id()) {
    case QMetaType::Bool: d.tipo = TipoCampo::Logico; break;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt: d.tipo = TipoCampo::Entero32; break;
    case QMetaType::LongLong:
    case QMetaType::ULongLong: d.tipo = TipoCampo::Entero64; break;
    case QMetaType::Double:
    case QMetaType::Float: d.tipo = TipoCampo::Doble; break;
    case QMetaType::QDate: d.tipo = TipoCampo::Fecha; break;
    case QMetaType::QDateTime: d.tipo = TipoCampo::FechaHora; break;
    case QMetaType::QTime: d.tipo = TipoCampo::Hora; break;
    case QMetaType::QByteArray: d.tipo = TipoCampo::Binario; break;
    default:
        // Text with a known length of 1 to 255 keeps that length. A longer or unknown length (0 or
        // negative) becomes Memo.
        if (f.length() > 0 && f.length() <= 255) {
            d.tipo = TipoCampo::TextoVariable;
            d.longitud = f.length();
        } else {
            d.tipo = TipoCampo::Memo;
        }
    }
    return d;
}

class OrigenOdbc : public OrigenDatos {
public:
    // conexion_ is declared before consulta_, so the query is built on an open connection. If the
    // constructor body throws, the connection member is still closed and removed.
    OrigenOdbc(const QString &cadena, const QString &tabla) : conexion_(cadena), consulta_(conexion_.bd())
    {
        if (tabla.trimmed().isEmpty())
            throw ErrorQuelon(QStringLiteral("Debe especificar una tabla para continuar"));
        // A forward-only query lets the driver hand rows over one by one without caching them.
        // Only next() is used.
        consulta_.setForwardOnly(true);
        const QString select = QStringLiteral("SELECT * FROM ") + nombreTablaSeguro(conexion_.bd().driver(), tabla);
        if (!consulta_.exec(select))
            throw ErrorQuelon(QStringLiteral("No se puede leer la tabla %1: %2")
                                  .arg(tabla, quitarPasswordDeMensaje(mensaje(consulta_.lastError()), cadena)));
        const QSqlRecord r = consulta_.record();
        for (int i = 0; i < r.count(); ++i)
            campos_.append(definicion(r.field(i)));
    }

    const QList<DefinicionCampo> &campos() const override { return campos_; }
    QString nombreFuente() const override { return QStringLiteral("Oracle"); }

    bool siguiente(QVariantList &fila) override
    {
        // next() returns false both at the end and on an error, and only a valid lastError tells
        // the two apart.
        if (!consulta_.next()) {
            if (consulta_.lastError().isValid())
                throw ErrorQuelon(QStringLiteral("Error al leer la fuente ODBC: %1").arg(mensaje(consulta_.lastError())));
            return false;
        }
        fila.resize(campos_.size());
        for (int i = 0; i < campos_.size(); ++i) {
            const QVariant v = consulta_.value(i);
            // Null values become an invalid QVariant. Other values keep the column order of
            // campos_.
            fila[i] = v.isNull() ? QVariant() : numeroSiHaceFalta(campos_.at(i).tipo, v);
        }
        return true;
    }

private:
    // Los números exactos llegan como texto: se pasan a número si se puede.
    static QVariant numeroSiHaceFalta(TipoCampo tipo, const QVariant &v)
    {
        // Only text values in Entero64 or Decimal columns are converted, and every other value
        // passes through unchanged.
        if (v.metaType().id() != QMetaType::QString || (tipo != TipoCampo::Entero64 && tipo != TipoCampo::Decimal))
            return v;
        bool ok = false;
        const QString t = v.toString().trimmed();
        // Entero64 first tries an integer and falls back to double. For example, " 42 " becomes
        // qint64 42, "1.5" becomes 1.5, and text that neither parse accepts is returned unchanged.
        if (tipo == TipoCampo::Entero64) {
            const qint64 n = t.toLongLong(&ok);
            if (ok)
                return n;
        }
        const double d = t.toDouble(&ok);
        return ok ? QVariant(d) : v;
    }

    // The declaration order matters: members are destroyed in reverse, so consulta_ goes before
    // the connection it uses is removed.
    ConexionOdbc conexion_;
    QSqlQuery consulta_;
    QList<DefinicionCampo> campos_;
};

} // namespace

std::unique_ptr<OrigenDatos> abrirOdbc(const QString &cadenaConexion, const QString &tabla)
{
    return std::make_unique<OrigenOdbc>(cadenaConexion, tabla);
}

QStringList tablasOdbc(const QString &cadenaConexion)
{
    // The connection lives only for this call and is closed and removed on return. QSql::Tables
    // lists user tables, not views or system tables.
    ConexionOdbc c(cadenaConexion);
    return c.bd().tables(QSql::Tables);
}

} // namespace quelon::origenes
