#include "base/textoRtf.h"

namespace quelon {

QByteArray escaparRtf(const QString &texto)
{
    QByteArray r;
    r.reserve(texto.size() + 16);
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t c = texto.at(i).unicode();
        switch (c) {
        case u'\\': r += "\\\\"; break;
        case u'{': r += "\\{"; break;
        case u'}': r += "\\}"; break;
        case u'\t': r += "\\tab "; break;
        case u'\r':
            // \r\n, \r o \n dentro de una línea: salto de línea sin nuevo párrafo
            if (i + 1 < texto.size() && texto.at(i + 1) == u'\n')
                ++i;
            r += "\\line ";
            break;
        case u'\n': r += "\\line "; break;
        default:
            if (c >= 0x80)
                // RTF guarda los \u como enteros de 16 bits con signo; las
                // parejas suplentes van una a una, como manda el formato.
                r += "\\u" + QByteArray::number(static_cast<qint16>(c)) + '?';
            else if (c >= 0x20)
                r += static_cast<char>(c);
            // Los demás caracteres de control no tienen representación.
        }
    }
    return r;
}

QByteArray documentoRtf(const QStringList &lineas)
{
    QByteArray r = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1"
                   "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
                   "\\viewkind4\\pard\\f0\\fs20 ";
    for (const QString &l : lineas)
        r += escaparRtf(l) + "\\par\r\n";
    r += "}\r\n";
    return r;
}

} // namespace quelon
