/*
 * Reads and rewrites a Windows-style INI file kept as a list of text lines. lineas decodes the
 * whole file on every call. leer and contiene scan those lines for a section and key. escribir
 * edits the line list and swaps the file in through QSaveFile. The object keeps only the path, so
 * each call sees the file as it is on disk at that moment.
 */
#include "base/ficheroIni.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace quelon {

namespace {

// Gives the trimmed name inside the brackets of a section header, for example "[ Log ]" gives
// "Log". Any other line, or an empty "[]", gives an empty string, so callers treat it as a
// non-header line.
QString seccionDe(const QString &linea)
{
    const QString t = linea.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2).trimmed();
    return {};
}

// Devuelve true si la línea es "clave=valor" de esa clave, y deja el valor.
bool esClave(const QString &linea, const QString &clave, QString *valor = nullptr)
{
    const qsizetype igual = linea.indexOf(QLatin1Char('='));
    // A line with no '=' is never a key, and neither is a line starting with ';'. So a
    // commented-out "; clave=x" is skipped even though it holds '='.
    if (igual < 0 || linea.trimmed().startsWith(QLatin1Char(';')))
        return false;
    // Key names are trimmed and compared without case, so " CLAVE =v" matches "clave". The value
    // is everything after the first '=', so "a=b=c" gives "b=c".
    if (linea.left(igual).trimmed().compare(clave, Qt::CaseInsensitive) != 0)
        return false;
    if (valor)
        *valor = linea.mid(igual + 1).trimmed();
    return true;
}

} // namespace

FicheroIni::FicheroIni(QString ruta) : ruta_(std::move(ruta)) {}

bool FicheroIni::existe() const
{
    return QFile::exists(ruta_);
}

QStringList FicheroIni::lineas() const
{
    QFile f(ruta_);
    // A missing or unreadable file reads as no lines. leer then returns the default, and escribir
    // builds the file from scratch.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    // Los INI antiguos vienen en Latin-1; los nuevos, en UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texto = utf8.decode(bytes);
    // A single invalid UTF-8 sequence anywhere makes the whole file be decoded again as Latin-1.
    if (utf8.hasError())
        texto = QString::fromLatin1(bytes);
    // Dropping every '\r' turns CRLF files into plain lines. escribir then saves them with '\n'
    // only.
    texto.remove(QLatin1Char('\r'));
    QStringList l = texto.split(QLatin1Char('\n'));
    // A final newline leaves an empty last element. Removing it stops escribir from adding one
    // more blank line on each save.
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

QString FicheroIni::leer(const QString &seccion, const QString &clave, const QString &porDefecto) const
{
    // A later header with the same name switches dentro back on, so repeated sections are searched
    // too. The first matching key in file order wins.
    bool dentro = false;
    QString valor;
    for (const QString &linea : lineas()) {
        const QString s = seccionDe(linea);
        if (!s.isEmpty())
            dentro = s.compare(seccion, Qt::CaseInsensitive) == 0;
        else if (dentro && esClave(linea, clave, &valor))
            return valor;
    }
    return porDefecto;
}

bool FicheroIni::contiene(const QString &seccion, const QString &clave) const
{
    // A key counts as present when leer returns something other than the default it was handed. A
    // found key yields its own stored value.
    const QString marca = QStringLiteral("\x01");
    return leer(seccion, clave, marca) != marca;
}

bool FicheroIni::escribir(const QString &seccion, const QString &clave, const QString &valor)
{
    QStringList l = lineas();
    // finSeccion is where a new key goes: just after the header or after the section's last
    // non-blank line. Blank lines that separate sections therefore stay below the new key.
    qsizetype finSeccion = -1;
    bool dentro = false;
    bool hecho = false;
    for (qsizetype i = 0; i < l.size() && !hecho; ++i) {
        const QString s = seccionDe(l[i]);
        if (!s.isEmpty()) {
            // Only the first section with this name is edited; the scan stops at the next header.
            if (dentro)
                break;
            dentro = s.compare(seccion, Qt::CaseInsensitive) == 0;
            if (dentro)
                finSeccion = i + 1;
        } else if (dentro) {
            if (esClave(l[i], clave)) {
                // The whole line is rebuilt, so the key takes the caller's spelling and any
                // spacing around '=' is lost.
                l[i] = clave + QLatin1Char('=') + valor;
                hecho = true;
            } else if (!l[i].trimmed().isEmpty()) {
                finSeccion = i + 1;
            }
        }
    }
    if (!hecho) {
        // When the section does not exist, it is appended at the end of the file. A blank line is
        // added before it unless the file already ends with one.
        if (finSeccion < 0) {
            if (!l.isEmpty() && !l.last().trimmed().isEmpty())
                l << QString();
            l << QLatin1Char('[') + seccion + QLatin1Char(']');
            finSeccion = l.size();
        }
        l.insert(finSeccion, clave + QLatin1Char('=') + valor);
    }
    // QSaveFile writes to a temporary file and only replaces the original in commit. If the write
    // fails, the old file stays and false is returned.
    QSaveFile f(ruta_);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The output is always UTF-8 with a final newline, so a Latin-1 file becomes UTF-8 after its
    // first escribir.
    f.write((l.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return f.commit();
}

} // namespace quelon
