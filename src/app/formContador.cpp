/*
 * Shows a stay-on-top progress window that a long-running process drives record by record through
 * the Contador interface. iniciarContador resets the CalculoContador and the labels, and
 * mostrarContador places and shows the window. Each avanzar pumps the event queue so clicks and
 * repaints get through, then refreshes the labels when calculo_ reports a refresh is due. The
 * process polls cancelado(), which combines a confirmed click on Cancelar (or Escape) with a flag
 * set when the application receives a Quit event. ocultarContador only hides the window, so the
 * same instance is reused for the next process.
 */
#include "app/formContador.h"

#include "app/cuadroMensaje.h"
#include "base/cifraConMiles.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <climits>

namespace quelon {

namespace {

// The label is parented to padre, so Qt deletes it with the window, and it carries the object name
// given in nombre.
QLabel *etiqueta(const char *nombre, const QString &texto, QWidget *padre)
{
    auto *l = new QLabel(texto, padre);
    l->setObjectName(QLatin1String(nombre));
    return l;
}

} // namespace

TFormContador::TFormContador()
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormContador"));
    setWindowTitle(QStringLiteral("Procesando ..."));
    // Cerrarla con la cruz solo la oculta; y no cuenta para terminar el
    // programa cuando se cierra la ventana principal.
    setAttribute(Qt::WA_QuitOnClose, false);

    lbMensaje_ = etiqueta("lbMensaje", QStringLiteral("Procesando ..."), this);
    QFont negrita = lbMensaje_->font();
    negrita.setBold(true);
    negrita.setPointSizeF(negrita.pointSizeF() * 1.1);
    lbMensaje_->setFont(negrita);
    lbRegistros_ = etiqueta("lbRegistros", QString(), this);
    progressBar1_ = new QProgressBar(this);
    progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    // Both bounds stay at 1 until iniciarContador sets the real total, so the bar shows as empty
    // rather than as the busy indicator that equal zero bounds would give.
    progressBar1_->setMinimum(1);
    progressBar1_->setMaximum(1);
    progressBar1_->setTextVisible(false);

    lbTiempoEstimado_ = etiqueta("lbTiempoEstimado", QString(), this);
    lbTiempoProceso_ = etiqueta("lbTiempoProceso", QString(), this);
    lbRegistrosMinuto_ = etiqueta("lbRegistrosMinuto", QString(), this);
    auto *tiempos = new QGridLayout;
    tiempos->setHorizontalSpacing(12);
    tiempos->setColumnStretch(1, 1);
    const std::pair<QString, QLabel *> filas[] = {
        {QStringLiteral("Tiempo estimado para terminar:"), lbTiempoEstimado_},
        {QStringLiteral("Tiempo de proceso: "), lbTiempoProceso_},
        {QStringLiteral("Registros por minuto: "), lbRegistrosMinuto_},
    };
    int fila = 0;
    for (const auto &[texto, valor] : filas) {
        tiempos->addWidget(new QLabel(texto, this), fila, 0);
        tiempos->addWidget(valor, fila++, 1);
    }

    btCancela_ = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancela_->setObjectName(QStringLiteral("BtCancela"));
    btCancela_->setAutoDefault(false);
    // El hueco del botón se conserva oculto: la ventana no cambia de tamaño.
    QSizePolicy politica = btCancela_->sizePolicy();
    politica.setRetainSizeWhenHidden(true);
    btCancela_->setSizePolicy(politica);
    btCancela_->hide();
    connect(btCancela_, &QPushButton::clicked, this, &TFormContador::alPulsarCancelar);
    // Escape equivale al botón, cuando se puede cancelar.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
        if (btCancela_->isVisible())
            btCancela_->click();
    });

    auto *caja = new QVBoxLayout(this);
    caja->setContentsMargins(16, 14, 16, 12);
    caja->setSpacing(6);
    caja->addWidget(lbMensaje_);
    caja->addWidget(lbRegistros_);
    caja->addWidget(progressBar1_);
    caja->addSpacing(4);
    caja->addLayout(tiempos);
    caja->addSpacing(4);
    caja->addWidget(btCancela_, 0, Qt::AlignRight);
    setFixedWidth(420);
    // The height is fixed after every widget is in place, including the hidden button whose space
    // is retained, so showing or hiding Cancelar never resizes the window.
    setFixedHeight(sizeHint().height());

    // iniciarContador does not restart this timer; avanzar passes its elapsed milliseconds to
    // calculo_.
    reloj_.start();
    // The filter is installed on the whole application so eventFilter sees the Quit event sent to
    // qApp; the destructor removes it.
    qApp->installEventFilter(this);
}

TFormContador::~TFormContador()
{
    // The application object may already be gone when this window is destroyed.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool TFormContador::eventFilter(QObject *objeto, QEvent *evento)
{
    // Pedido el fin del programa, el proceso en marcha para en el siguiente registro.
    if (objeto == qApp && evento->type() == QEvent::Quit)
        programaTerminando_ = true;
    // Returning false lets every event continue on its normal path; the filter only observes.
    return false;
}

void TFormContador::iniciarContador(qint64 n)
{
    calculo_.iniciar(n);
    // Only the user's flag is cleared: once a Quit has been seen, programaTerminando_ stays set
    // and every later process reports itself cancelled.
    cancelar_ = false;
    // QProgressBar holds an int, so the total is clamped, e.g. 3,000,000,000 records gives a
    // maximum of 2,147,483,647; refrescar clamps the position to the same limit.
    progressBar1_->setMaximum(static_cast<int>(std::min<qint64>(calculo_.total(), INT_MAX)));
    progressBar1_->setValue(progressBar1_->minimum());
    // Starts the counter text as "0 / total", with both numbers formatted with thousands
    // separators.
    lbRegistros_->setText(cifraConMiles(0) + QStringLiteral(" / ") + cifraConMiles(calculo_.total()));
    lbTiempoEstimado_->clear();
    lbTiempoProceso_->clear();
    lbRegistrosMinuto_->clear();
}

void TFormContador::permitirCancelar(bool visible)
{
    btCancela_->setVisible(visible);
    // Pumps events so the button appears or disappears before the caller goes back to its loop.
    QCoreApplication::processEvents();
}

void TFormContador::ponerMensaje(const QString &texto)
{
    lbMensaje_->setText(texto);
}

void TFormContador::mostrarContador()
{
    const QScreen *pantalla = QGuiApplication::primaryScreen();
    if (pantalla) {
        const QRect zona = pantalla->availableGeometry();
        const QSize tam = frameGeometry().size();
        // Centres horizontally and puts the top a fifth of the free height down, e.g. an area 1000
        // high and a window 200 high gives top + 160.
        move(zona.left() + (zona.width() - tam.width()) / 2, zona.top() + (zona.height() - tam.height()) / 5);
    }
    cancelar_ = false;
    // Un proceso lanzado desde un diálogo modal (asistente de importación)
    // dejaría el botón de cancelar bloqueado: la ventana pasa a depender del
    // diálogo, sin que este sea su dueño.
    create();
    QWidget *modal = QApplication::activeModalWidget();
    // The window itself is excluded as a parent in case it is the active modal widget.
    windowHandle()->setTransientParent(modal && modal != this ? modal->window()->windowHandle() : nullptr);
    show();
    raise();
}

void TFormContador::avanzar(qint64 n)
{
    // Events are pumped on every call, not only on refreshes, so a Cancelar click is handled even
    // when calculo_ does not ask for a redraw.
    QCoreApplication::processEvents();
    if (calculo_.avanzar(n, reloj_.elapsed()))
        refrescar();
}

void TFormContador::refrescar()
{
    // The labels and bar change only while the count has not passed the total; beyond it the
    // window is still repainted and events still pumped.
    if (calculo_.cuenta() <= calculo_.total()) {
        lbTiempoEstimado_->setText(calculo_.tiempoEstimado());
        lbRegistrosMinuto_->setText(calculo_.registrosMinuto());
        lbTiempoProceso_->setText(calculo_.tiempoProceso());
        lbRegistros_->setText(calculo_.registros());
        progressBar1_->setValue(static_cast<int>(std::min<qint64>(calculo_.posicionBarra(), progressBar1_->maximum())));
    }
    // repaint() draws at once because the caller keeps the event loop busy between calls.
    if (isVisible())
        repaint();
    QCoreApplication::processEvents();
}

bool TFormContador::cancelado()
{
    return cancelar_ || programaTerminando_;
}

void TFormContador::ocultarContador()
{
    // Without WA_DeleteOnClose, close() only hides the window.
    close();
}

void TFormContador::fijarIntervalo(qint64 n)
{
    calculo_.fijarIntervalo(n);
}

void TFormContador::alPulsarCancelar()
{
    // While the question box is open cancelado() returns false; the flag becomes true only if the
    // user confirms.
    cancelar_ = false;
    if (CuadroMensaje::preguntar(this, QStringLiteral("¿Desea cancelar este proceso?")))
        cancelar_ = true;
}

} // namespace quelon
