#pragma once

// Cómo se ven los valores en las rejillas de datos. Los números reales
// (coordenadas, sobre todo) salen enteros, con la coma decimal del idioma y
// sin separador de miles: el delegado de Qt los daría con seis cifras
// ("4,47812E+06"), y el usuario no vería las coordenadas que revisa.

#include <QStyledItemDelegate>

namespace quelon {

class DelegadoValores : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &valor, const QLocale &idioma) const override;
};

} // namespace quelon
