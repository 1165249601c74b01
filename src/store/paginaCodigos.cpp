/*
 * Converts dBase text between a named code page and Qt strings or UTF-8 through iconv, and maps
 * dBase LDID bytes and .cpg file contents to code page names. The constructor feeds iconv every
 * byte value on its own. If any byte starts an incomplete sequence, the page is treated as
 * multibyte and the open converter is kept for `decodificar`. Otherwise it fills a 256-entry
 * UTF-16 table, a per-byte UTF-8 table and a reverse map, then closes the converter. Each
 * conversion method then picks the tables or iconv according to `unByte_`.
 */
#include "store/paginaCodigos.h"

#include "base/errorQuelon.h"

#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace quelon {

namespace {

iconv_t abrirIconv(const QString &hacia, const QString &desde)
{
    return iconv_open(hacia.toLatin1().constData(), desde.toLatin1().constData());
}

} // namespace

PaginaCodigos::PaginaCodigos(const QString &nombre) : nombre_(nombre.trimmed().toUpper())
{
    // Converting to UTF-16LE makes each mapped byte give two output bytes, assembled low byte
    // first below.
    iconv_t cd = abrirIconv(QStringLiteral("UTF-16LE"), nombre_);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw ErrorQuelon(QStringLiteral("Codificación desconocida: %1").arg(nombre));
    for (int b = 0; b < 256; ++b) {
        char entrada = static_cast<char>(b);
        char salida[8];
        char *pe = &entrada, *ps = salida;
        size_t ne = 1, ns = sizeof salida;
        // Resetting the shift state before each byte keeps one byte's conversion from affecting
        // the next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t r = iconv(cd, &pe, &ne, &ps, &ns);
        // EINVAL means the byte only begins a longer sequence. The loop stops there, and the
        // tables are then never read, because every method takes the iconv path.
        if (r == static_cast<size_t>(-1) && errno == EINVAL) {
            unByte_ = false;   // principio de un carácter de varios bytes
            break;
        }
        // Un byte sin carácter asignado se conserva como el mismo código
        // (igual que hace Windows con 0x81, 0x8D... de CP1252).
        const char16_t c = (r == static_cast<size_t>(-1) || ps - salida != 2)
                               ? char16_t(b)
                               : char16_t(uchar(salida[0]) | (uchar(salida[1]) << 8));
        // For example, if the page maps 0xE9 to U+00E9, iconv writes E9 00 and the table gets
        // 0x00E9.
        tabla_[b] = c;
        const QByteArray u = QString(QChar(c)).toUtf8();
        // Element 0 holds the UTF-8 length, 1 to 3 for one UTF-16 unit; U+00E9 is stored as {2,
        // C3, A9}.
        utf8_[b][0] = char(u.size());
        std::copy(u.begin(), u.end(), utf8_[b].begin() + 1);
        // Only bytes from 0x80 up go into the reverse map, because `codificar` writes lower
        // characters as themselves. `emplace` keeps the first byte when two bytes give the same
        // character.
        if (b >= 0x80)
            inversa_.emplace(c, uchar(b));
    }
    // A non-null `iconv_` marks the multibyte case and tells the destructor there is a handle to
    // close.
    if (unByte_)
        iconv_close(cd);
    else
        iconv_ = cd;
}

PaginaCodigos::~PaginaCodigos()
{
    if (iconv_)
        iconv_close(static_cast<iconv_t>(iconv_));
}

QString PaginaCodigos::decodificar(const char *datos, qsizetype n, bool *valido) const
{
    if (valido)
        *valido = true;
    if (unByte_) {
        // A one-byte page gives exactly one UTF-16 unit per input byte.
        QString r(n, Qt::Uninitialized);
        char16_t *p = reinterpret_cast<char16_t *>(r.data());
        for (qsizetype i = 0; i < n; ++i)
            p[i] = tabla_[uchar(datos[i])];
        return r;
    }
    iconv_t cd = static_cast<iconv_t>(iconv_);
    // Resetting the shared converter keeps state from a previous text out of this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // This leaves room for four output bytes per input byte; each replaced byte uses two.
    QByteArray salida(n * 4 + 4, Qt::Uninitialized);
    char *pe = const_cast<char *>(datos), *ps = salida.data();
    size_t ne = size_t(n), ns = size_t(salida.size());
    while (ne > 0) {
        // A successful call has consumed all the input.
        if (iconv(cd, &pe, &ne, &ps, &ns) != static_cast<size_t>(-1))
            break;
        // Un carácter cortado al final es el ancho fijo del campo, no un
        // error de página de códigos: se quita.
        if (errno == EINVAL)
            break;
        // Byte suelto inválido: se deja ver como U+FFFD y se sigue.
        if (valido)
            *valido = false;
        *ps++ = char(0xFD);
        *ps++ = char(0xFF);
        ns -= 2;
        ++pe;
        --ne;
    }
    // The output is UTF-16LE, so the character count is half the byte count.
    const qsizetype bytes = ps - salida.data();
    return QString(reinterpret_cast<const QChar *>(salida.constData()), bytes / 2);
}

QByteArrayView PaginaCodigos::aUtf8(const char *datos, qsizetype n, QByteArray &bufer, bool *valido) const
{
    *valido = true;
    // ¿Todo ASCII? De ocho en ocho bytes: es el caso corriente.
    qsizetype i = 0;
    // Tests eight bytes at a time for any high bit. For n = 10, bytes 0 to 7 are tested here and
    // bytes 8 and 9 below.
    for (quint64 ocho = 0; i + 8 <= n; i += 8) {
        std::memcpy(&ocho, datos + i, 8);
        if (ocho & 0x8080808080808080ull)
            break;
    }
    // If every byte is ASCII, the returned view points into `datos` itself, so it lives only as
    // long as the caller's data.
    if (std::all_of(datos + i, datos + n, [](char c) { return uchar(c) < 0x80; }))
        return QByteArrayView(datos, n);
    if (!unByte_) {
        bufer = decodificar(datos, n, valido).toUtf8();
        return bufer;
    }
    // Each byte takes at most three UTF-8 bytes. The buffer only grows, so reusing it avoids
    // reallocating.
    if (bufer.size() < n * 3)
        bufer.resize(n * 3);
    char *p = bufer.data();
    for (qsizetype i = 0; i < n; ++i) {
        const std::array<char, 4> &u = utf8_[uchar(datos[i])];
        for (int k = 1; k <= u[0]; ++k)
            *p++ = u[size_t(k)];
    }
    // The view points into `bufer` and is valid until `bufer` changes.
    return QByteArrayView(bufer.constData(), p - bufer.constData());
}

QByteArray PaginaCodigos::codificar(const QString &texto, bool *completo) const
{
    *completo = true;
    if (!unByte_) {
        // A converter in the opposite direction is opened for each call and closed after it.
        iconv_t cd = abrirIconv(nombre_, QStringLiteral("UTF-16LE"));
        QByteArray salida(texto.size() * 4 + 4, Qt::Uninitialized);
        char *pe = reinterpret_cast<char *>(const_cast<QChar *>(texto.constData()));
        char *ps = salida.data();
        size_t ne = size_t(texto.size()) * 2, ns = size_t(salida.size());
        // On failure, the bytes converted so far are kept and `completo` is set to false.
        if (iconv(cd, &pe, &ne, &ps, &ns) == static_cast<size_t>(-1))
            *completo = false;
        iconv_close(cd);
        salida.truncate(ps - salida.data());
        return salida;
    }
    QByteArray r(texto.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t c = texto.at(i).unicode();
        if (c < 0x80) {
            r[i] = char(c);
            continue;
        }
        const auto it = inversa_.find(c);
        if (it == inversa_.end()) {
            *completo = false;
            // A character with no byte in the page is written as '?'.
            r[i] = '?';
        } else {
            r[i] = char(it->second);
        }
    }
    return r;
}

QString paginaDeLdid(int ldid)
{
    static const std::unordered_map<int, int> tabla{
        {0x01, 437}, {0x02, 850}, {0x03, 1252}, {0x08, 865}, {0x09, 437}, {0x0A, 850}, {0x0B, 437},
        {0x0D, 437}, {0x0E, 850}, {0x0F, 437}, {0x10, 850}, {0x11, 437}, {0x12, 850}, {0x13, 932},
        {0x14, 850}, {0x15, 437}, {0x16, 850}, {0x17, 865}, {0x18, 437}, {0x19, 437}, {0x1A, 850},
        {0x1B, 437}, {0x1C, 863}, {0x1D, 850}, {0x1F, 852}, {0x22, 852}, {0x23, 852}, {0x24, 860},
        {0x25, 850}, {0x26, 866}, {0x37, 850}, {0x40, 852}, {0x4D, 936}, {0x4E, 949}, {0x4F, 950},
        {0x50, 874}, {0x57, 1252}, {0x58, 1252}, {0x59, 1252}, {0x64, 852}, {0x65, 866}, {0x66, 865},
        {0x67, 861}, {0x6A, 737}, {0x6B, 857}, {0x78, 950}, {0x79, 949}, {0x7A, 936}, {0x7B, 932},
        {0x7C, 874}, {0x7D, 1255}, {0x7E, 1256}, {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254}, {0xCB, 1253},
        {0xCC, 1257}};
    const auto it = tabla.find(ldid);
    // An LDID missing from the table, 0 included, gives an empty name.
    return it == tabla.end() ? QString() : QStringLiteral("CP%1").arg(it->second);
}

QString paginaDeCpg(const QString &contenido)
{
    const QString t = contenido.trimmed().toUpper();
    if (t.isEmpty())
        return {};
    if (t == QLatin1String("UTF-8") || t == QLatin1String("UTF8"))
        return QStringLiteral("UTF-8");
    // A bare number may carry a prefix: "ANSI 1251" captures 1251 and returns "CP1251".
    static const QRegularExpression numero(QStringLiteral("^(?:ANSI\\s*|OEM\\s*|CP|WINDOWS-|IBM)?(\\d{3,5})$"));
    const auto m = numero.match(t);
    if (m.hasMatch()) {
        const int n = m.captured(1).toInt();
        // Numbers from 28591 to 28599 become ISO names, so 28595 gives "ISO-8859-5".
        if (n >= 28591 && n <= 28599)
            return QStringLiteral("ISO-8859-%1").arg(n - 28590);
        return QStringLiteral("CP%1").arg(n);
    }
    // "8859-1" becomes "ISO-8859-1", and a name starting with "ISO" is returned in upper case.
    if (t.startsWith(QLatin1String("ISO")) || t.startsWith(QLatin1String("8859")))
        return t.startsWith(QLatin1String("8859")) ? QStringLiteral("ISO-") + t : t;
    return {};
}

bool esCodificacionUtf8(const QString &nombre)
{
    const QString c = nombre.trimmed();
    // Comparison ignores case and surrounding blanks.
    return c.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0 || c.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0;
}

} // namespace quelon
