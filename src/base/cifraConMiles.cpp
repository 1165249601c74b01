/*
 * Inserts a dot every three digits from the right, skipping a leading minus sign.
 */
#include "base/cifraConMiles.h"

namespace quelon {

QString cifraConMiles(qint64 n)
{
    QString t = QString::number(n);
    for (qsizetype i = t.size() - 3; i > (n < 0 ? 1 : 0); i -= 3)
        t.insert(i, QLatin1Char('.'));
    return t;
}

} // namespace quelon
