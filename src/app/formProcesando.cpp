/*
 * Keeps at most one waiting window alive through a guarded pointer that mostrarProcesando and
 * TFormProcesando::actual share. The constructor builds a fixed-size, always-on-top dialog with a
 * bold description label and a second "Espere por favor" note. mostrarProcesando creates and
 * centres the window on its first show, only changes the text on later calls, and deletes the
 * window when asked to hide it.
 */
#include "app/formProcesando.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace quelon {

namespace {
// QPointer becomes null by itself once the window is deleted, so actual() returns nullptr after
// hiding and the next show builds a new window.
QPointer<TFormProcesando> ventana;
} // namespace

TFormProcesando::TFormProcesando()
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FormProcesando"));
    setWindowTitle(QStringLiteral("Procesando ..."));
    // Without this the waiting window would count as a top-level window that can end the
    // application when it closes.
    setAttribute(Qt::WA_QuitOnClose, false);

    lbDescripcion_ = new QLabel(QStringLiteral("Esta operación puede durar unos minutos"), this);
    lbDescripcion_->setObjectName(QStringLiteral("lbDescripcion"));
    lbDescripcion_->setAlignment(Qt::AlignCenter);
    lbDescripcion_->setWordWrap(true);
    QFont negrita = lbDescripcion_->font();
    negrita.setBold(true);
    lbDescripcion_->setFont(negrita);
    auto *espere = new QLabel(QStringLiteral("Espere por favor"), this);
    espere->setAlignment(Qt::AlignCenter);

    auto *caja = new QVBoxLayout(this);
    caja->setContentsMargins(20, 18, 20, 18);
    caja->setSpacing(10);
    caja->addWidget(lbDescripcion_);
    caja->addWidget(espere);
    setFixedSize(380, 110);
}

void TFormProcesando::ponerDescripcion(const QString &texto)
{
    lbDescripcion_->setText(texto);
}

QString TFormProcesando::descripcion() const
{
    return lbDescripcion_->text();
}

TFormProcesando *TFormProcesando::actual()
{
    return ventana;
}

void mostrarProcesando(bool mostrar, const QString &texto)
{
    if (!mostrar) {
        delete ventana;
        return;
    }
    if (!ventana) {
        ventana = new TFormProcesando;
        if (const QScreen *pantalla = QGuiApplication::primaryScreen()) {
            // Centres the window on the primary screen's available area; with a 1920x1040 area the
            // 380x110 window gets its top-left near (770, 465).
            QRect zona = QRect(QPoint(), ventana->size());
            zona.moveCenter(pantalla->availableGeometry().center());
            ventana->move(zona.topLeft());
        }
    }
    ventana->ponerDescripcion(texto);
    ventana->show();
    ventana->raise();
    // Runs pending events so that show and raise take effect before the caller starts its long
    // operation.
    QCoreApplication::processEvents();
    // Repintado inmediato: la operación que sigue no deja pasar más mensajes.
    ventana->repaint();
}

} // namespace quelon
