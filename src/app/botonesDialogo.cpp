/*
 * Builds an OK/Cancel button box owned by the given dialog, with Spanish labels and fixed object
 * names on both buttons, and connects its accepted and rejected signals to the dialog's accept and
 * reject, so callers only have to place the box in their layout.
 */
#include "app/botonesDialogo.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace quelon {

QDialogButtonBox *botonesAceptarCancelar(QDialog *dialogo)
{
    auto *botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialogo);
    botones->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    botones->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtAceptar"));
    botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    botones->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BtCancelar"));
    QObject::connect(botones, &QDialogButtonBox::accepted, dialogo, &QDialog::accept);
    QObject::connect(botones, &QDialogButtonBox::rejected, dialogo, &QDialog::reject);
    return botones;
}

} // namespace quelon
