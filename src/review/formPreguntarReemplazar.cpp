/*
 * Builds the modal "Reemplazar" question that shows the current and the new text in red and offers
 * four answers. Each button stores its RespuestaReemplazo and accepts the dialog;
 * preguntarReemplazo runs it and returns the stored value, which stays Cerrada when the window is
 * closed without pressing a button.
 */
#include "review/formPreguntarReemplazar.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quelon {

namespace {

QLabel *valorEnRojo(const QString &texto, const char *nombre, QWidget *padre)
{
    auto *l = new QLabel(texto, padre);
    l->setObjectName(QLatin1String(nombre));
    // Plain text, so a value that contains markup is shown as typed instead of being rendered.
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("color: #d00000;"));
    // Un valor largo se parte en líneas y se puede copiar.
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

TFormPreguntarReemplazar::TFormPreguntarReemplazar(const QString &actual, const QString &nuevo, QWidget *padre)
    : QDialog(padre)
{
    setObjectName(QStringLiteral("FormPreguntarReemplazar"));
    setWindowTitle(QStringLiteral("Reemplazar"));
    auto *caja = new QVBoxLayout(this);
    auto *valores = new QFormLayout;
    valores->addRow(QStringLiteral("Texto a reemplazar : "), valorEnRojo(actual, "LbActual", this));
    valores->addRow(QStringLiteral("Texto de reemplazo : "), valorEnRojo(nuevo, "LbNuevo", this));
    caja->addLayout(valores);

    auto *botones = new QDialogButtonBox(this);
    const struct {
        const char *nombre;
        const char *texto;
        RespuestaReemplazo respuesta;
    } defs[] = {{"BtSi", "Sí", RespuestaReemplazo::Si},
                {"BtNo", "No", RespuestaReemplazo::No},
                {"BtSiATodos", "Sí a todos", RespuestaReemplazo::SiATodos},
                {"BtCancelar", "Cancelar", RespuestaReemplazo::Cancelar}};
    for (const auto &d : defs) {
        // ActionRole keeps the button box from tying these buttons to accept or reject; each one
        // sets its own answer through responder.
        auto *b = botones->addButton(QString::fromUtf8(d.texto), QDialogButtonBox::ActionRole);
        b->setObjectName(QLatin1String(d.nombre));
        // The answer is copied into the lambda because d refers to a local table that is gone once
        // the constructor returns.
        const RespuestaReemplazo r = d.respuesta;
        connect(b, &QPushButton::clicked, this, [this, r] { responder(r); });
    }
    // Sí is the default button, so Return answers yes.
    botones->findChild<QPushButton *>(QStringLiteral("BtSi"))->setDefault(true);
    caja->addWidget(botones);
    setMinimumWidth(440);
}

void TFormPreguntarReemplazar::responder(RespuestaReemplazo r)
{
    respuesta_ = r;
    // Every answer accepts, Cancelar included; callers tell answers apart only through
    // respuesta().
    accept();
}

RespuestaReemplazo preguntarReemplazo(QWidget *padre, const QString &actual, const QString &nuevo)
{
    TFormPreguntarReemplazar ventana(actual, nuevo, padre);
    ventana.exec();
    return ventana.respuesta();
}

} // namespace quelon
