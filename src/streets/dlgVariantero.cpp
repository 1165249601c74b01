/*
 * Two dialogs that use the variantero web service. TDlgVariantero lists the varianteros and
 * records the one the user checked; TdlgAltaVariantero shows a street with its candidate and
 * submits a new variant. Each creates its service client on first use and keeps it, and holds the
 * shared BloqueoComandos guard only during the service call. The transport cancels the call once
 * the dialog is hidden, and errors caused by that cancellation are not reported. With no close
 * button, they end through OK or Cancel.
 */
#include "streets/dlgVariantero.h"

#include "app/bloqueoComandos.h"
#include "app/botonesDialogo.h"
#include "app/cuadroMensaje.h"
#include "base/configQuelon.h"
#include "services/variantero.h"
#include "services/clienteIni.h"
#include "services/errorServicio.h"
#include "store/dataQuelon.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quelon {

namespace {

// Largo máximo de la descripción de un variantero elegido.
constexpr int largoDescripcion = 100;

// Título sin botón de cerrar: se sale con Aceptar o Cancelar.
constexpr Qt::WindowFlags sinCerrar = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// Wrapping label for the explanatory notes.
QLabel *nota(const QString &texto, QWidget *padre)
{
    auto *l = new QLabel(texto, padre);
    l->setWordWrap(true);
    return l;
}

// Bold, mouse-selectable label with an object name, for values the user may want to copy.
QLabel *valorNegrita(const char *nombre, QWidget *padre)
{
    auto *l = new QLabel(padre);
    l->setObjectName(QLatin1String(nombre));
    QFont negrita = l->font();
    negrita.setBold(true);
    l->setFont(negrita);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Una cancelación pedida al cerrar el diálogo no es un fallo que contar.
bool cancelada(const ErrorQuelon &e)
{
    // Only a service error flagged as cancelled counts; any other ErrorQuelon is still reported.
    const auto *s = dynamic_cast<const soap::ErrorServicio *>(&e);
    return s && s->cancelado();
}

} // namespace

std::shared_ptr<Variantero> crearClienteVariantero(QWidget *padre)
{
    auto transporte = soap::transporteConvenio();
    // Cerrar el diálogo mientras espera corta la llamada.
    transporte->fijarCancelacion([padre] { return !padre->isVisible(); });
    // Service notices appear as information boxes over padre.
    return soap::clienteIni<Variantero>([padre](const QString &aviso) { CuadroMensaje::informar(padre, aviso); },
                                        std::move(transporte));
}

// OK is rewired to aceptar, so the checked item is read before the dialog closes.
TDlgVariantero::TDlgVariantero(BloqueoComandos &bloqueo, QWidget *padre)
    : QDialog(padre, sinCerrar), bloqueo_(bloqueo)
{
    setObjectName(QStringLiteral("DlgVariantero"));
    setWindowTitle(QStringLiteral("Selección de variantero"));
    auto *caja = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("Seleccionar Variantero"), this);
    QFont negrita = titulo->font();
    negrita.setBold(true);
    titulo->setFont(negrita);
    caja->addWidget(titulo);
    lista_ = new QListWidget(this);
    lista_->setObjectName(QStringLiteral("CheckListBoxVariantero"));
    caja->addWidget(lista_, 1);
    procesando_ = new QLabel(QStringLiteral("Procesando lista de varianteros ..."), this);
    procesando_->setObjectName(QStringLiteral("lbProcesando"));
    caja->addWidget(procesando_);
    caja->addWidget(nota(QStringLiteral("Si no sabe que variantero utilizar, utilice el variantero General"), this));
    caja->addWidget(nota(QStringLiteral("Si selecciona un variantero distinto del General se usará el variantero "
                                        "seleccionado junto con el variantero General"),
                         this));
    caja->addWidget(nota(QStringLiteral("Cualquier variantero puede usarse para codificar; para dar altas en él hace "
                                        "falta la clave de usuario que facilita el organismo que mantiene los "
                                        "varianteros."),
                         this));
    QDialogButtonBox *botones = botonesAceptarCancelar(this);
    botones->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btOk"));
    botones->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btCancel"));
    // Without this, the default accept would also run on OK and close the dialog.
    disconnect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::accepted, this, &TDlgVariantero::aceptar);
    caja->addWidget(botones);
    resize(460, 380);
}

void TDlgVariantero::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Cada vez que se abre, la lista al día; ya con el diálogo a la vista.
    QTimer::singleShot(0, this, &TDlgVariantero::listar);
}

void TDlgVariantero::listar()
{
    procesando_->show();
    // repaint draws the label at once, before the service call below runs.
    procesando_->repaint();
    lista_->clear();
    ResListaVarianteros r;
    try {
        // The guard is released when the try block ends, whether the call returns or throws.
        const BloqueoComandos::Guardia guardia = bloqueo_.ocupar();
        if (!cliente_)
            cliente_ = crearClienteVariantero(this);
        r = cliente_->listarVarianteros();
    } catch (const ErrorQuelon &e) {
        if (!cancelada(e))
            CuadroMensaje::error(this, QStringLiteral("Conexión al webservice fallida ") + e.mensaje());
        // On failure the list stays empty and the processing label stays visible.
        return;
    }
    // Null entries are skipped; each item reads "code description" and starts unchecked.
    for (const std::optional<VarianteroBean> &v : std::as_const(r.listaVarianteros)) {
        if (!v)
            continue;
        auto *item = new QListWidgetItem(QString::number(v->codVariantero) + QLatin1Char(' ') + v->descVariantero, lista_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    procesando_->hide();
}

void TDlgVariantero::aceptar()
{
    // Con varios marcados vale el último; sin ninguno, sigue el de antes.
    for (int i = 0; i < lista_->count(); ++i) {
        const QString texto = lista_->item(i)->text();
        if (lista_->item(i)->checkState() != Qt::Checked)
            continue;
        // The code is the text before the first space and the description the rest, cut to 100
        // characters: "12 General" gives "12" and "General".
        codigo_ = texto.section(QLatin1Char(' '), 0, 0);
        descripcion_ = texto.section(QLatin1Char(' '), 1).left(largoDescripcion);
    }
    accept();
}

TdlgAltaVariantero::TdlgAltaVariantero(BloqueoComandos &bloqueo, QWidget *padre)
    : QDialog(padre, sinCerrar), bloqueo_(bloqueo)
{
    setObjectName(QStringLiteral("dlgAltaVariantero"));
    setWindowTitle(QStringLiteral("Alta de variantero"));
    auto *caja = new QVBoxLayout(this);
    caja->addWidget(new QLabel(QStringLiteral("Se procederá a dar un alta en el variantero con los siguientes datos : "),
                               this));
    caja->addSpacing(8);
    caja->addWidget(new QLabel(QStringLiteral("Se incluirá la calle a codificar:"), this));
    viaOriginal_ = valorNegrita("lbViaoriginal", this);
    caja->addWidget(viaOriginal_);
    caja->addSpacing(8);
    caja->addWidget(new QLabel(QStringLiteral("Como variante de la calle : "), this));
    litVia_ = valorNegrita("lbLitVia", this);
    caja->addWidget(litVia_);
    caja->addStretch(1);
    QDialogButtonBox *botones = botonesAceptarCancelar(this);
    botones->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btOk"));
    disconnect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::accepted, this, &TdlgAltaVariantero::aceptar);
    caja->addWidget(botones);
    resize(480, 220);
}

// Must run before the dialog is shown; it keeps a copy of alta, key included, which aceptar
// clears.
void TdlgAltaVariantero::preparar(const AltaVariante &alta, const CandidatoVia &candidata)
{
    alta_ = alta;
    litVia_->setText(candidata.codigo + QLatin1Char(' ') + candidata.tipo + QLatin1Char(' ') + candidata.literal);
    viaOriginal_->setText(alta.municipio + QLatin1Char(' ') + alta.tipo + QLatin1Char(' ') + alta.literal);
}

void TdlgAltaVariantero::aceptar()
{
    // An empty or all-blank key skips the service call, yet the dialog still accepts below.
    if (alta_.clave.trimmed().isEmpty()) {
        CuadroMensaje::informar(this, QStringLiteral("Introduzca clave de usuario"));
    } else {
        try {
            QString aviso;
            {
                const BloqueoComandos::Guardia guardia = bloqueo_.ocupar();
                if (!cliente_)
                    cliente_ = crearClienteVariantero(this);
                // The project engine comes from the TDataQuelon singleton; the result becomes a
                // notice shown only when non-empty.
                aviso = avisoAltaVariante(darAltaVariante(*cliente_, TDataQuelon::instancia().motor(), alta_));
            }
            if (!aviso.isEmpty())
                CuadroMensaje::informar(this, aviso);
        } catch (const ErrorQuelon &e) {
            if (!cancelada(e))
                CuadroMensaje::informar(this, QStringLiteral("Se ha producido un error al procesar el variantero\n\n"
                                                             "Error: ") +
                                                  e.mensaje() + QStringLiteral("\n\n"));
        }
    }
    // La clave no se queda en memoria más de lo necesario.
    alta_.clave.clear();
    // Aceptado siempre: quien lo abrió vuelve a codificar la calle.
    accept();
}

} // namespace quelon
