/*
 * Helpers shared by the processes: table and field checks, text normalisation for literals,
 * municipality codes and six-digit numbers, quote handling, duration formatting and
 * destination-folder and same-file checks. Most are plain string functions; the folder and file
 * checks query the file system, and existeTabla asks the engine for its table list.
 */
#include "store/utilQuelon.h"

#include "base/errorQuelon.h"
#include "store/motorBD.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace quelon {

QString crearBaseDatos(const QString &ruta)
{
    return MotorBD::crearBaseDatos(ruta);
}

bool existeCampo(const QStringList &campos, const QString &nombre)
{
    // Case-sensitive, unlike existeTabla.
    return campos.contains(nombre, Qt::CaseSensitive);
}

bool existeTabla(const QString &nombre, const MotorBD &conexion)
{
    return conexion.tablas().contains(nombre, Qt::CaseInsensitive);
}

bool esColumnaInterna(const QString &nombre)
{
    return nombre.startsWith(QLatin1String("__")) || nombre.compare(QLatin1String("_clavepri"), Qt::CaseInsensitive) == 0;
}

QString formatearDuracion(qint64 registros, qint64 milisegundos)
{
    // Hours wrap at a day: 90000000 ms (25 h) formats as "1h 00m 00s".
    const qint64 segundosDelDia = (milisegundos / 1000) % 86400;
    const qint64 horas = segundosDelDia / 3600;
    const qint64 minutos = (segundosDelDia % 3600) / 60;
    const qint64 segundos = segundosDelDia % 60;
    QString texto = QString::asprintf("%lldh %2.2lldm %2.2llds", horas, minutos, segundos);
    // The rate uses whole minutes: 6000 records in 150000 ms gives "0h 02m 30s (3000
    // registros/minuto)". Under a minute there is no rate, avoiding division by zero.
    const qint64 minutosTotales = horas * 60 + minutos;
    if (registros > 0 && minutosTotales > 0)
        texto += QStringLiteral(" (%1 registros/minuto)").arg(registros / minutosTotales);
    return texto;
}

QString limpiarTexto(const QString &texto)
{
    QString r = texto;
    for (QChar &c : r) {
        if (c.unicode() < 32 || c == QLatin1Char('?'))
            c = QLatin1Char('_');
        else if (c == QLatin1Char('"'))
            c = QLatin1Char(' ');
    }
    return recortar(r);
}

QString mayusculasAcentuadas(const QString &texto)
{
    static const QString minusculas = QStringLiteral("áéíóúñ");
    static const QString mayusculas = QStringLiteral("ÁÉÍÓÚÑ");
    QString r = texto;
    for (QChar &c : r) {
        // Only these six letters are mapped; others such as ü stay lowercase.
        const qsizetype i = minusculas.indexOf(c);
        if (i >= 0)
            c = mayusculas.at(i);
    }
    return r;
}

QString normalizarLiteral(const QString &texto)
{
    QString r = mayusculasAcentuadas(texto);
    // Besides the accented ones, only ASCII a–z are raised.
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    return recortar(r);
}

QString rellenarMunicipio(const QString &texto)
{
    QString sinBlancos = texto;
    sinBlancos.remove(QLatin1Char(' '));
    // Length is measured without spaces, but the original text is padded: "7" gives "007" and "
    // 12" gives "0 12". Longer inputs keep the first three non-blank characters ("1234" gives
    // "123"), and empty input returns empty.
    const QString tres = sinBlancos.left(3);
    switch (tres.size()) {
    case 1: return QStringLiteral("00") + texto;
    case 2: return QStringLiteral("0") + texto;
    default: return tres;
    }
}

QString numeroSeisCifras(const QString &texto)
{
    if (texto.isEmpty())
        return {};
    qsizetype n = 0;
    // Counts leading ASCII digits only; isDigit alone would also accept digits of other scripts.
    while (n < texto.size() && texto.at(n).isDigit() && texto.at(n).unicode() < 128)
        ++n;
    // "0001234567" keeps "000123", then "000123"; "12ab" gives "000012"; text starting with a
    // non-digit gives "000000".
    QString cifras = n == texto.size() ? texto.left(6) : texto.left(n);
    // Sin ceros a la izquierda y rellenado a seis, como "%6.6d" de su valor.
    while (cifras.size() > 1 && cifras.startsWith(QLatin1Char('0')))
        cifras.remove(0, 1);
    if (cifras.isEmpty())
        cifras = QStringLiteral("0");
    return cifras.rightJustified(6, QLatin1Char('0'));
}

QString duplicarComillas(const QString &texto)
{
    QString r = texto;
    return r.replace(QLatin1String("\""), QLatin1String("\"\""));
}

QString quitarComillas(const QString &texto)
{
    QString r = texto;
    return r.remove(QLatin1Char('"'));
}

QString escaparComillas(const QString &texto)
{
    QString r = texto;
    // Puts '/' before each double quote.
    return r.replace(QLatin1String("\""), QLatin1String("/\""));
}

QString recortar(const QString &texto)
{
    qsizetype inicio = 0, fin = texto.size();
    // Every character up to U+0020 counts as blank, controls included; non-ASCII spaces are kept.
    while (inicio < fin && texto.at(inicio).unicode() <= ' ')
        ++inicio;
    while (fin > inicio && texto.at(fin - 1).unicode() <= ' ')
        --fin;
    return texto.mid(inicio, fin - inicio);
}

QString problemaCarpetaDestino(const QString &ruta)
{
    // Checks the parent folder of ruta; ruta itself need not exist.
    const QFileInfo carpeta(QFileInfo(ruta).absolutePath());
    if (!carpeta.isDir())
        return QStringLiteral("No existe la carpeta %1").arg(QDir::toNativeSeparators(carpeta.filePath()));
    if (!carpeta.isWritable())
        return QStringLiteral("No se puede escribir en la carpeta %1").arg(QDir::toNativeSeparators(carpeta.filePath()));
    return {};
}

void comprobarCarpetaDestino(const QString &ruta, const QString &que)
{
    const QString problema = problemaCarpetaDestino(ruta);
    if (!problema.isEmpty())
        throw ErrorQuelon(que + QLatin1Char(' ') + ruta + QStringLiteral(": ") + problema.at(0).toLower() +
                          problema.mid(1));
}

bool mismoFichero(const QString &a, const QString &b)
{
    struct stat sa {}, sb {};
    // Both paths are trimmed; stat follows symbolic links, so a link and its target compare equal.
    return ::stat(QFile::encodeName(a.trimmed()).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b.trimmed()).constData(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace quelon
