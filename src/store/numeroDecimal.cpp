#include "store/numeroDecimal.h"

#include <QLocale>
#include <cmath>

namespace quelon {

std::optional<double> leerNumeroDecimal(const QString &texto)
{
    QString t = texto.trimmed();
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));   // blanco duro de las hojas de cálculo
    const qsizetype coma = t.lastIndexOf(QLatin1Char(',')), punto = t.lastIndexOf(QLatin1Char('.'));
    if (coma >= 0 && punto >= 0) {
        const QChar millares = coma > punto ? QLatin1Char('.') : QLatin1Char(',');
        t.remove(millares);
    }
    // Con un solo signo, una sola vez: "1,234,567" o "1.234.567" no se adivinan.
    if (t.count(QLatin1Char(',')) + t.count(QLatin1Char('.')) > 1)
        return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace quelon
