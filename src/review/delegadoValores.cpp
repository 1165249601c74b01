/*
 * Replaces Qt's default text only for double and float values: the locale's number options plus no
 * group separator, fixed notation, and the shortest digits that read back to the same value.
 */
#include "review/delegadoValores.h"

namespace quelon {

QString DelegadoValores::displayText(const QVariant &valor, const QLocale &idioma) const
{
    if (valor.typeId() != QMetaType::Double && valor.typeId() != QMetaType::Float)
        return QStyledItemDelegate::displayText(valor, idioma);
    QLocale sinMiles(idioma);
    sinMiles.setNumberOptions(idioma.numberOptions() | QLocale::OmitGroupSeparator);
    return sinMiles.toString(valor.toDouble(), 'f', QLocale::FloatingPointShortest);
}

} // namespace quelon
