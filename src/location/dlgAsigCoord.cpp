/*
 * Builds the dialog where X and Y are typed by hand: two line edits in a form above accept and
 * cancel buttons. coordenadaX and coordenadaY return the raw text, not numbers. accept runs the
 * same parse as leerCoordenadasTecleadas and closes only if it succeeds, so once the dialog is
 * accepted its texts are known to parse.
 */
#include "location/dlgAsigCoord.h"

#include "app/botonesDialogo.h"
#include "app/cuadroMensaje.h"
#include "base/errorQuelon.h"
#include "location/coordenadasManuales.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quelon {

TDlgAsigCoord::TDlgAsigCoord(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgAsigCoord"));
    setWindowTitle(QStringLiteral("Asignar coordenadas"));
    auto *caja = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // The lambda captures this so that each edit is parented to the dialog and is destroyed with
    // it.
    const auto cuadro = [this](const char *nombre) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(nombre));
        // Ancho para una coordenada UTM con decimales.
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("4459999,999999")) + 16);
        return e;
    };
    edX_ = cuadro("EdCoordenadaX");
    edY_ = cuadro("EdCoordenadaY");
    form->addRow(QStringLiteral("Coordenada X :"), edX_);
    form->addRow(QStringLiteral("Coordenada Y :"), edY_);
    caja->addLayout(form);
    caja->addWidget(botonesAceptarCancelar(this));
}

QString TDlgAsigCoord::coordenadaX() const
{
    return edX_->text();
}

QString TDlgAsigCoord::coordenadaY() const
{
    return edY_->text();
}

void TDlgAsigCoord::accept()
{
    try {
        // The parsed value is discarded. The call is here only so it throws on bad input.
        leerCoordenadasTecleadas(edX_->text(), edY_->text());
    } catch (const ErrorQuelon &e) {
        CuadroMensaje::informar(this, e.mensaje());
        // Returning without calling QDialog::accept leaves the dialog open, with the text still in
        // both edits.
        return;
    }
    QDialog::accept();
}

} // namespace quelon
