/*
 * Shared helpers for exports. They sort each column into a class by the text of its declared type,
 * skip columns whose names start with "_", and check the source table and the destination file.
 * They also turn column names into dBase IV field names that stay unique. LecturaTabla walks a
 * whole table with one native SQLite statement, checks for a stop request before each row and
 * reads values by column position. Every failure is reported with ErrorQuelon.
 */
#include "store/columnasExportacion.h"

#include "base/paradaOrdenada.h"
#include "store/dialectoSQL.h"
#include "base/errorQuelon.h"
#include "store/motorBD.h"
#include "store/utilQuelon.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace quelon {

// The first rule that matches in the uppercased type wins, so the order of the tests matters.
// "VARCHAR(40)" gives Texto with longitud 40, "INTEGER" gives Entero, "DATETIME" gives Fecha and
// "BLOB" gives Binario. A type that matches no rule keeps the default Texto with longitud 0.
ColumnaExportada claseDeColumna(const DefinicionColumna &c)
{
    ColumnaExportada r;
    r.nombre = c.nombre;
    const QString t = c.tipo.toUpper();
    // Captures the first run of digits after "(", ignoring spaces. Only Texto columns use it.
    static const QRegularExpression longitud(QStringLiteral("\\(\\s*(\\d+)"));
    const auto m = longitud.match(t);
    auto contiene = [&t](const char *p) { return t.contains(QLatin1String(p)); };
    if (contiene("CHAR") || contiene("TEXT") || contiene("CLOB") || contiene("MEMO")) {
        r.clase = ClaseColumna::Texto;
        r.longitud = m.hasMatch() ? m.captured(1).toInt() : 0;
    } else if (contiene("BIT") || contiene("BOOL") || contiene("YESNO") || contiene("LOGICAL")) {
        r.clase = ClaseColumna::Logico;
    } else if (contiene("INT") || contiene("COUNTER")) {
        r.clase = ClaseColumna::Entero;
    } else if (contiene("DOUB") || contiene("REAL") || contiene("FLOA") || contiene("NUMERIC") || contiene("DECIMAL") ||
               contiene("MONEY") || contiene("CURRENCY")) {
        r.clase = ClaseColumna::Doble;
    } else if (contiene("DATE") || contiene("TIME")) {
        r.clase = ClaseColumna::Fecha;
    } else if (contiene("BINARY") || contiene("BLOB")) {
        r.clase = ClaseColumna::Binario;
    }
    return r;
}

FechaHoraTexto leerFechaHora(const QString &t)
{
    FechaHoraTexto f;
    // The first 10 characters are the date, and the time is taken from index 11 on, so the
    // separator at index 10 may be a space or a "T".
    f.fecha = QDate::fromString(t.left(10), Qt::ISODate);
    const QString resto = t.mid(11).trimmed();
    f.conHora = t.size() > 10 && !resto.isEmpty();
    if (f.conHora)
        f.hora = QTime::fromString(resto.left(8), resto.size() >= 8 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
    return f;
}

void comprobarTablaExportable(MotorBD &motor, const QString &tabla)
{
    if (!existeTabla(tabla, motor))
        throw ErrorQuelon(QStringLiteral("El proyecto no tiene la tabla %1").arg(tabla));
}

void comprobarDestinoExportacion(const MotorBD &motor, const QString &archivo)
{
    comprobarCarpetaDestino(archivo, QStringLiteral("No se puede exportar a"));
    // mismoFichero also catches a destination that reaches the open project through another name
    // or a link.
    if (mismoFichero(archivo, motor.ruta()))
        throw ErrorQuelon(QStringLiteral("No se puede exportar a %1: es el propio proyecto abierto (%2)")
                              .arg(archivo, motor.ruta()));
}

QList<ColumnaExportada> columnasDeTabla(MotorBD &motor, const QString &tabla)
{
    QList<ColumnaExportada> l;
    for (const DefinicionColumna &c : motor.columnas(tabla))
        l << claseDeColumna(c);
    return l;
}

bool seExportaColumna(const QString &nombre)
{
    return !nombre.startsWith(QLatin1Char('_'));
}

namespace {

// Field names hold at most 10 characters, and a table holds at most 255 fields.
constexpr int letrasCampoDbase = 10;
constexpr int maximoCamposDbase = 255;

// Sin acentos (también ligaduras y formas de ancho completo, por NFKD); lo
// que no es letra o cifra ASCII pasa a "_", y el nombre empieza por letra.
QString nombreLegalDbase(const QString &columna)
{
    QString r;
    bool conLetraOCifra = false;
    // NFKD splits "ñ" into "n" plus a combining mark, and the mark is dropped, so "Año" becomes
    // "Ano". A low surrogate is skipped, so a character outside the BMP leaves a single "_" from
    // its high surrogate.
    for (const QChar ch : columna.trimmed().normalized(QString::NormalizationForm_KD)) {
        if (ch.category() == QChar::Mark_NonSpacing || ch.isLowSurrogate())
            continue;
        const bool ascii = ch.unicode() < 128 && ch.isLetterOrNumber();
        conLetraOCifra = conLetraOCifra || ascii;
        r += ascii || ch == QLatin1Char('_') ? ch : QLatin1Char('_');
    }
    // A name with no ASCII letter or digit, such as "  " or "€", becomes CAMPO.
    if (!conLetraOCifra)
        return QStringLiteral("CAMPO");
    // A leading digit or "_" gets a "C" in front, so "1ª" (NFKD "1a") becomes "C1a".
    return r.at(0).isLetter() ? r : QLatin1Char('C') + r;
}

} // namespace

QStringList nombresCamposDbase(const QStringList &columnas)
{
    QStringList legales;
    for (const QString &c : columnas)
        legales << nombreLegalDbase(c);
    QStringList resultado;
    QStringList usados;
    for (int i = 0; i < columnas.size(); ++i) {
        if (!seExportaColumna(columnas.at(i))) {
            resultado << QString();
            continue;
        }
        const QString &c = legales.at(i);
        // The first column with a given 10-character prefix keeps it; only later ones with the
        // same prefix get a suffix.
        QString nombre = c.left(letrasCampoDbase);
        bool repetido = false;
        // Compared against the legal names of every earlier column, exported or not, ignoring
        // case.
        for (int j = 0; j < i && !repetido; ++j)
            repetido = legales.at(j).left(letrasCampoDbase).compare(nombre, Qt::CaseInsensitive) == 0;
        // Primera repetición: 8 letras y "_1"; las siguientes, "_2", "_3"...
        // (7 letras desde la décima) hasta dar con un nombre libre.
        for (int n = 1; repetido || usados.contains(nombre, Qt::CaseInsensitive); ++n) {
            const QString sufijo = QLatin1Char('_') + QString::number(n);
            nombre = c.left(letrasCampoDbase - sufijo.size()) + sufijo;
            // After the first pass only a clash with an already assigned name keeps the loop
            // going.
            repetido = false;
        }
        usados << nombre;
        resultado << nombre;
    }
    return resultado;
}

QString avisoNombresCambiados(const QStringList &columnas, const QStringList &nombres, const QString &formato)
{
    QStringList cambios;
    // `nombres` must have an entry for each entry of `columnas`, as nombresCamposDbase returns;
    // empty entries are columns that are not exported and are left out of the notice.
    for (int i = 0; i < columnas.size(); ++i)
        if (!nombres.at(i).isEmpty() && nombres.at(i) != columnas.at(i))
            cambios << QStringLiteral("  %1 -> %2").arg(columnas.at(i), nombres.at(i));
    if (cambios.isEmpty())
        return {};
    return QStringLiteral("Columnas con otro nombre en %1 (como mucho 10 letras sin acento, cifras o _):\n%2")
        .arg(formato, cambios.join(QLatin1Char('\n')));
}

void comprobarNumeroCamposDbase(qsizetype campos, const QString &formato)
{
    // Meant to be called before any output is opened, so nothing is written when the limit is
    // passed.
    if (campos > maximoCamposDbase)
        throw ErrorQuelon(QStringLiteral("La tabla tiene %1 columnas que exportar y %2 admite como mucho %3 campos "
                                         "(límite de dBase IV): no se ha escrito nada. Exporte a .xlsx, .sqlite o .gpkg, "
                                         "que no tienen ese límite.")
                              .arg(campos)
                              .arg(formato)
                              .arg(maximoCamposDbase));
}

QList<DefinicionColumna> definicionesExportadas(MotorBD &motor, const QString &tabla)
{
    QList<DefinicionColumna> l;
    for (const DefinicionColumna &c : motor.columnas(tabla))
        if (seExportaColumna(c.nombre))
            l << c;
    if (l.isEmpty())
        throw ErrorQuelon(QStringLiteral("La tabla %1 no tiene columnas que exportar").arg(tabla));
    return l;
}

QList<ColumnaExportada> columnasExportadas(MotorBD &motor, const QString &tabla)
{
    QList<ColumnaExportada> l;
    for (const DefinicionColumna &c : definicionesExportadas(motor, tabla))
        l << claseDeColumna(c);
    return l;
}

LecturaTabla::LecturaTabla(MotorBD &motor, const QString &tabla, const QList<ColumnaExportada> &columnas)
{
    QStringList nombres;
    for (const auto &c : columnas)
        nombres << c.nombre;
    // Column and table names are quoted as identifiers. The column order given here is the index
    // used by nulo, entero, doble and texto.
    const QString select = QStringLiteral("SELECT %1 FROM %2").arg(sql::ids(nombres), sql::id(tabla));
    sqlite3 *h = motor.manejador();
    // On a prepare error SQLite leaves st_ null, and the destructor does not run when the
    // constructor throws, so nothing is left open.
    if (!h || sqlite3_prepare_v2(h, select.toUtf8().constData(), -1, &st_, nullptr) != SQLITE_OK)
        throw ErrorQuelon(QStringLiteral("Error en el proceso\r\n\r\n") + select + QStringLiteral("\r\n\r\n") +
                          (h ? textoErrorSqlite(h) : QString()));
}

LecturaTabla::~LecturaTabla()
{
    // sqlite3_finalize on a null statement does nothing.
    sqlite3_finalize(st_);
}

void comprobarParadaExportacion()
{
    comprobarParada("Exportación interrumpida: no se ha escrito nada.");
}

bool LecturaTabla::siguiente()
{
    // Checking before every step lets a stop request interrupt a long table between rows.
    comprobarParadaExportacion();
    const int r = sqlite3_step(st_);
    if (r == SQLITE_ROW)
        return true;
    // Any result other than a row or the end, such as a busy or corrupt database, throws with the
    // connection's message.
    if (r != SQLITE_DONE)
        throw ErrorQuelon(textoErrorSqlite(sqlite3_db_handle(st_)));
    return false;
}

bool LecturaTabla::nulo(int i) const
{
    return sqlite3_column_type(st_, i) == SQLITE_NULL;
}

qint64 LecturaTabla::entero(int i) const
{
    return sqlite3_column_int64(st_, i);
}

double LecturaTabla::doble(int i) const
{
    return sqlite3_column_double(st_, i);
}

QString LecturaTabla::texto(int i) const
{
    // SQLite returns UTF-16 in native byte order. The byte count is taken after the text call so
    // that it matches that conversion; n/2 is the number of UTF-16 units. A NULL value gives an
    // empty string.
    const auto *p = static_cast<const char16_t *>(sqlite3_column_text16(st_, i));
    const int n = sqlite3_column_bytes16(st_, i);
    return QString::fromUtf16(p, n / 2);
}

} // namespace quelon
