/*
 * Helpers that read and set the controls bound by EnlacesControles, and the list of page factories
 * that each RegistroPaginas fills in.
 */
#include "app/paginasProceso.h"

#include <QButtonGroup>

namespace quelon {

namespace detalle {

QString textoControl(const QWidget *w)
{
    if (auto *cuadro = qobject_cast<const QLineEdit *>(w))
        return cuadro->text();
    // Any control that is not a QLineEdit is taken to be a QLabel.
    return static_cast<const QLabel *>(w)->text();
}

void ponerTextoControl(QWidget *w, const QString &texto)
{
    if (auto *cuadro = qobject_cast<QLineEdit *>(w))
        cuadro->setText(texto);
    else
        static_cast<QLabel *>(w)->setText(texto);
}

void marcar(QAbstractButton *b, bool marcar)
{
    if (marcar || !b->isChecked()) {
        b->setChecked(marcar);
        return;
    }
    // Un botón de un grupo exclusivo no se deja desmarcar sin más.
    QButtonGroup *grupo = b->group();
    // Exclusivity is switched off just for the uncheck and then restored to its previous value.
    const bool exclusivo = grupo ? grupo->exclusive() : b->autoExclusive();
    if (grupo)
        grupo->setExclusive(false);
    else
        b->setAutoExclusive(false);
    b->setChecked(false);
    if (grupo)
        grupo->setExclusive(exclusivo);
    else
        b->setAutoExclusive(exclusivo);
}

} // namespace detalle

namespace {

QList<FabricaPaginas> &registro()
{
    // A function-local static is built on first use, so registrations from static objects in other
    // files find it ready.
    static QList<FabricaPaginas> r;
    return r;
}

} // namespace

const QList<FabricaPaginas> &fabricasPaginas()
{
    return registro();
}

void registrarPaginas(FabricaPaginas fabrica)
{
    registro().append(std::move(fabrica));
}

} // namespace quelon
