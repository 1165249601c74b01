/*
 * Opens the data source that a description asks for, by calling the reader for its type, and
 * refuses sources with more columns than columnasMaximasOrigen. It also provides the default way
 * to turn a row of QVariant values into cells for readers that have no faster path of their own.
 * The remaining functions serve the import assistant: they pick a sheet, list tables and
 * encodings, and build Oracle ODBC connection strings. They also hide passwords in those strings
 * and in error messages.
 */
#include "import/origenDatos.h"

#include "base/configQuelon.h"
#include "import/origenesInternos.h"
#include "base/errorQuelon.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace quelon {

namespace {

// File paths are trimmed, but the ODBC connection string is passed as given. The throw after the
// switch covers a value outside the enum.
std::unique_ptr<OrigenDatos> abrirSegunTipo(const DescripcionOrigen &o)
{
    switch (o.tipo) {
    case TipoOrigen::DBase: return origenes::abrirDbase(o.archivo.trimmed(), o.codificacion);
    case TipoOrigen::Excel: return origenes::abrirLibro(o.archivo.trimmed(), o.hoja);
    case TipoOrigen::Access: return origenes::abrirAccess(o.archivo.trimmed(), o.tabla);
    case TipoOrigen::Oracle: return origenes::abrirOdbc(o.cadenaConexion, o.tabla);
    case TipoOrigen::Csv: return origenes::abrirCsv(o.archivo.trimmed(), o.csv);
    }
    throw ErrorQuelon(QStringLiteral("Tipo de origen desconocido"));
}

} // namespace

// Reads the row into the reused variantes_ member and moves each value into a Variante cell, so
// variantes_ is left holding moved-from values between calls.
bool OrigenDatos::siguienteCeldas(std::vector<Celda> &fila)
{
    if (!siguiente(variantes_))
        return false;
    fila.resize(size_t(variantes_.size()));
    for (qsizetype i = 0; i < variantes_.size(); ++i) {
        fila[size_t(i)].clase = Celda::Clase::Variante;
        fila[size_t(i)].variante = std::move(variantes_[i]);
    }
    return true;
}

std::unique_ptr<OrigenDatos> abrirOrigen(const DescripcionOrigen &o)
{
    auto origen = abrirSegunTipo(o);
    // The limit is checked after the source is built. If it is exceeded, the throw lets the
    // unique_ptr destroy the source, which closes its file or connection.
    if (origen->campos().size() > columnasMaximasOrigen)
        throw ErrorQuelon(QStringLiteral("La tabla de origen tiene %1 columnas y un proyecto admite como mucho %2: "
                                         "quite las que no hagan falta antes de importarla.")
                              .arg(origen->campos().size())
                              .arg(columnasMaximasOrigen));
    return origen;
}

QStringList listarHojas(const QString &libro)
{
    return origenes::hojasLibro(libro.trimmed());
}

// Looks for the preferred name first and then hojaPorDefecto, both without case. An empty search
// name is skipped. Otherwise it returns the first sheet, or an empty string when the list is
// empty.
QString hojaPropuesta(const QStringList &hojas, const QString &preferida)
{
    for (const QString &buscada : {preferida.trimmed(), QString::fromLatin1(hojaPorDefecto)})
        for (const QString &h : hojas)
            if (!buscada.isEmpty() && h.compare(buscada, Qt::CaseInsensitive) == 0)
                return h;
    return hojas.value(0);
}

QStringList listarTablasAccess(const QString &archivo)
{
    return origenes::tablasAccess(archivo.trimmed());
}

QStringList listarTablasOdbc(const QString &cadenaConexion)
{
    return origenes::tablasOdbc(cadenaConexion);
}

QStringList codificacionesDbase()
{
    return {QStringLiteral("CP1252"), QStringLiteral("CP850"), QStringLiteral("CP437"), QStringLiteral("ISO-8859-1"),
            QStringLiteral("ISO-8859-15"), QStringLiteral("UTF-8")};
}

QString controladorOdbcOracle()
{
    // Read from section "importacion", key "controladorOracle", with "Oracle" as the default.
    return config::ini().leer(QStringLiteral("importacion"), QStringLiteral("controladorOracle"), QStringLiteral("Oracle"));
}

QString valorOdbc(const QString &valor)
{
    // A value containing ';', '{', '}' or '=', or starting or ending with whitespace, is wrapped
    // in braces with each '}' doubled. For example, a;b} becomes {a;b}}}.
    static const QRegularExpression especial(QStringLiteral("[;{}=]|^\\s|\\s$"));
    if (!especial.match(valor).hasMatch())
        return valor;
    QString v = valor;
    v.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

QString cadenaConexionOracle(const QString &baseDatos, const QString &usuario, const QString &password)
{
    // The values are trimmed before quoting, so here only ; { } = can lead to braces.
    return QStringLiteral("DRIVER={%1};DBQ=%2;UID=%3;PWD=%4;")
        .arg(controladorOdbcOracle(), valorOdbc(baseDatos.trimmed()), valorOdbc(usuario.trimmed()),
             valorOdbc(password.trimmed()));
}

namespace {

const QRegularExpression &patronPassword()
{
    // Matches PWD or PASSWORD, without case, at the start or after ';'. Group 1 keeps the key and
    // '=' with its spacing. Group 2 is the value: either braced, with '}}' inside, or everything
    // up to the next ';'.
    static const QRegularExpression clave(QStringLiteral("((?:^|;)\\s*(?:PWD|PASSWORD)\\s*=\\s*)(\\{(?:[^}]|\\}\\})*\\}|[^;]*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    return clave;
}

} // namespace

QString ocultarPassword(const QString &cadenaConexion)
{
    QString r = cadenaConexion;
    // For example, "UID=a;PWD=x;" becomes "UID=a;PWD=****;".
    r.replace(patronPassword(), QStringLiteral("\\1****"));
    return r;
}

// A driver message may echo the bare password. So each password value is taken from the connection
// string, its braces and doubled '}' are undone, and every copy of it in the message is replaced.
// Any PWD= in the message itself is then masked. Blank values are skipped, since an empty search
// text would match everywhere.
QString quitarPasswordDeMensaje(const QString &mensaje, const QString &cadenaConexion)
{
    QString r = mensaje;
    for (auto it = patronPassword().globalMatch(cadenaConexion); it.hasNext();) {
        QString valor = it.next().captured(2);
        if (valor.startsWith(QLatin1Char('{')) && valor.endsWith(QLatin1Char('}')))
            valor = valor.mid(1, valor.size() - 2).replace(QLatin1String("}}"), QLatin1String("}"));
        if (!valor.trimmed().isEmpty())
            r.replace(valor, QStringLiteral("****"));
    }
    return ocultarPassword(r);
}

} // namespace quelon
