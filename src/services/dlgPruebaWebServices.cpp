/*
 * Builds the "Comprobar WebServices" dialog: a read-only output memo on the left and, on the
 * right, two groups of check boxes with a Probar button each, plus a memo-clearing option and
 * Aceptar. Each Probar button gathers its checked boxes into a set of PruebaServicios values and
 * passes it to ejecutar. ejecutar creates a PruebaServicios whose output callback appends lines to
 * the memo. While a test runs, ocupado_ is set and the three buttons are disabled, so reject
 * ignores Escape and the close button until ejecutar clears the flag again.
 */
#include "services/dlgPruebaWebServices.h"

#include "services/pruebaServicios.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quelon {

namespace {

// Wraps a widget in a row with 20 pixels of leading space, so a dependent check box appears
// indented under the box it belongs to; the layout that adds the row takes ownership of it.
QHBoxLayout *sangrado(QWidget *w)
{
    auto *fila = new QHBoxLayout;
    fila->addSpacing(20);
    fila->addWidget(w);
    return fila;
}

} // namespace

TdlgPruebaWebServices::TdlgPruebaWebServices(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgPruebaWebServices"));
    setWindowTitle(QStringLiteral("Comprobar WebServices"));
    resize(920, 560);

    memoSalida_ = new QPlainTextEdit(this);
    memoSalida_->setObjectName(QStringLiteral("MemoSalida"));
    memoSalida_->setReadOnly(true);
    // Las líneas largas (la dirección y el motivo de un error) se parten:
    // con solo barra vertical, el final de un error quedaría oculto.
    memoSalida_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The vertical bar stays visible even while the memo is short, so the memo's width does not
    // jump when the first long run starts scrolling.
    memoSalida_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *servicios = new QGroupBox(QStringLiteral("Selección de Servicios"), this);
    auto *cajaServicios = new QVBoxLayout(servicios);
    // All seven service checks start checked. The four load tests below start unchecked; each of
    // them sends either one batch of 100 or 100 single calls.
    cbMunicipio_ = casilla("cbMunicipio", QStringLiteral("Codificar municipio"), true);
    cbNormalizar_ = casilla("cbNormalizar", QStringLiteral("Normalizar Dirección postal"), true);
    cbVias_ = casilla("cbVias", QStringLiteral("Codificar vías"), true);
    cbVarianteros_ = casilla("cbVarianteros", QStringLiteral("Lista de Varianteros"), true);
    cbUnEst_ = casilla("cbUnEst", QStringLiteral("Unidades estadísticas"), true);
    cbListaUnest_ = casilla("cbListaUnest", QStringLiteral("Lista de Unidades estadísticas"), true);
    cbCoord_ = casilla("cbCoord", QStringLiteral("Asignar coordenadas"), true);
    btProbarServicios_ = new QPushButton(QStringLiteral("Probar"), servicios);
    btProbarServicios_->setObjectName(QStringLiteral("btProbarServicios"));
    btProbarServicios_->setToolTip(QStringLiteral("Probar servicios seleccionados"));
    cajaServicios->addWidget(cbMunicipio_);
    cajaServicios->addWidget(cbNormalizar_);
    cajaServicios->addWidget(cbVias_);
    // Varianteros and ListaUnest are indented under Vias and UnEst only visually; probarServicios
    // reads every box's state independently, so a dependent box can run with its parent unchecked.
    cajaServicios->addLayout(sangrado(cbVarianteros_));
    cajaServicios->addWidget(cbUnEst_);
    cajaServicios->addLayout(sangrado(cbListaUnest_));
    cajaServicios->addWidget(cbCoord_);
    cajaServicios->addWidget(btProbarServicios_, 0, Qt::AlignRight);

    auto *recursivas = new QGroupBox(QStringLiteral("Pruebas recursivas"), this);
    auto *cajaRecursivas = new QVBoxLayout(recursivas);
    cbCodviarecursiva_ = casilla("cbCodviarecursiva", QStringLiteral("Codificar vías en un lote de 100"), false);
    cbCoordrecursiva_ = casilla("cbCoordrecursiva", QStringLiteral("Asignar coordenadas en un lote de 100"), false);
    cbCodviaVarios_ = casilla("cbCodviaVarios", QStringLiteral("Codificar 100 vías  una a una"), false);
    cbAsigCoorVarias_ = casilla("cbAsigCoorVarias", QStringLiteral("Asignar 100 coordenadas  una a una"), false);
    btProbarLotes_ = new QPushButton(QStringLiteral("Probar"), recursivas);
    btProbarLotes_->setObjectName(QStringLiteral("btProbarLotes"));
    btProbarLotes_->setToolTip(QStringLiteral("Probar servicios seleccionados"));
    for (QCheckBox *c : {cbCodviarecursiva_, cbCoordrecursiva_, cbCodviaVarios_, cbAsigCoorVarias_})
        cajaRecursivas->addWidget(c);
    cajaRecursivas->addWidget(btProbarLotes_, 0, Qt::AlignRight);

    chBorrarMemo_ = casilla("chBorrarMemo", QStringLiteral("Borrar memo en cada prueba"), true);
    btAceptar_ = new QPushButton(QStringLiteral("Aceptar"), this);
    btAceptar_->setObjectName(QStringLiteral("btAceptar"));
    btAceptar_->setToolTip(QStringLiteral("Salir"));

    auto *derecha = new QVBoxLayout;
    derecha->addWidget(servicios);
    derecha->addWidget(recursivas);
    derecha->addWidget(chBorrarMemo_);
    derecha->addStretch(1);
    derecha->addWidget(btAceptar_, 0, Qt::AlignRight);
    auto *principal = new QHBoxLayout(this);
    // Stretch factor 1 gives the memo all extra width when the dialog is resized, while the
    // right-hand column keeps its natural width.
    principal->addWidget(memoSalida_, 1);
    principal->addLayout(derecha);

    connect(btProbarServicios_, &QPushButton::clicked, this, &TdlgPruebaWebServices::probarServicios);
    connect(btProbarLotes_, &QPushButton::clicked, this, &TdlgPruebaWebServices::probarLotes);
    // Aceptar closes through accept, which the ocupado_ guard in reject does not cover; ejecutar
    // keeps it disabled during a test instead.
    connect(btAceptar_, &QPushButton::clicked, this, &QDialog::accept);
}

// Each check box is parented to the dialog, so Qt deletes it with the dialog; the object name is
// taken from the given Latin-1 text.
QCheckBox *TdlgPruebaWebServices::casilla(const char *nombre, const QString &texto, bool marcada)
{
    auto *c = new QCheckBox(texto, this);
    c->setObjectName(QLatin1String(nombre));
    c->setChecked(marcada);
    return c;
}

// The memo is emptied on every show, whatever chBorrarMemo_ says, so a dialog shown again starts
// without the earlier output.
void TdlgPruebaWebServices::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    memoSalida_->clear();
}

void TdlgPruebaWebServices::reject()
{
    // Escape o el botón de cerrar no interrumpen una prueba en marcha.
    if (!ocupado_)
        QDialog::reject();
}

// Scrolling to the maximum after each append keeps the latest line visible during long runs that
// write one line per call.
void TdlgPruebaWebServices::escribir(const QString &linea)
{
    memoSalida_->appendPlainText(linea);
    memoSalida_->verticalScrollBar()->setValue(memoSalida_->verticalScrollBar()->maximum());
}

template <class F>
void TdlgPruebaWebServices::ejecutar(F prueba)
{
    // Clearing comes first, so the separator written by the test is the first line shown for this
    // run.
    if (chBorrarMemo_->isChecked())
        memoSalida_->clear();
    // El bucle de eventos sigue girando durante las llamadas: que nada se
    // pueda pulsar dos veces ni cerrar el diálogo a medias.
    const QList<QWidget *> bloqueados{btProbarServicios_, btProbarLotes_, btAceptar_};
    for (QWidget *w : bloqueados)
        w->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The flag is raised only after the buttons are disabled, and it is lowered before they are
    // enabled again, so reject and the buttons never disagree about a running test.
    ocupado_ = true;
    {
        // The PruebaServicios exists only inside this block: it is destroyed at the closing brace,
        // before the flag is cleared and the buttons re-enabled. Every line it writes goes through
        // escribir.
        PruebaServicios p([this](const QString &l) { escribir(l); });
        prueba(p);
    }
    ocupado_ = false;
    QApplication::restoreOverrideCursor();
    for (QWidget *w : bloqueados)
        w->setEnabled(true);
}

void TdlgPruebaWebServices::probarServicios()
{
    // The order of these pairs does not matter: comprobar runs the checks in its own fixed order,
    // whatever the set holds.
    QSet<PruebaServicios::Comprobacion> marcadas;
    const QList<QPair<QCheckBox *, PruebaServicios::Comprobacion>> casillas{
        {cbMunicipio_, PruebaServicios::Municipio}, {cbNormalizar_, PruebaServicios::Normalizar},
        {cbVias_, PruebaServicios::Vias},           {cbVarianteros_, PruebaServicios::Varianteros},
        {cbUnEst_, PruebaServicios::UnEst},         {cbListaUnest_, PruebaServicios::ListaUnest},
        {cbCoord_, PruebaServicios::Coord}};
    for (const auto &[c, comprobacion] : casillas)
        if (c->isChecked())
            marcadas.insert(comprobacion);
    // The lambda captures marcadas by reference; this is sound because ejecutar calls it
    // synchronously while the set still exists.
    ejecutar([&](PruebaServicios &p) { p.comprobar(marcadas); });
}

void TdlgPruebaWebServices::probarLotes()
{
    QSet<PruebaServicios::Carga> marcadas;
    const QList<QPair<QCheckBox *, PruebaServicios::Carga>> casillas{{cbCodviarecursiva_, PruebaServicios::CodviaLote},
                                                                     {cbCoordrecursiva_, PruebaServicios::CoordLote},
                                                                     {cbCodviaVarios_, PruebaServicios::CodviaVarias},
                                                                     {cbAsigCoorVarias_, PruebaServicios::CoordVarias}};
    for (const auto &[c, carga] : casillas)
        if (c->isChecked())
            marcadas.insert(carga);
    // Same pattern as probarServicios, but for the four load tests; cargas runs them in its own
    // fixed order.
    ejecutar([&](PruebaServicios &p) { p.cargas(marcadas); });
}

void abrirPruebaServicios(QWidget *padre)
{
    // The dialog lives on the stack: exec runs a modal loop until accept or a permitted reject,
    // and the dialog is destroyed on return.
    TdlgPruebaWebServices dialogo(padre);
    dialogo.exec();
}

} // namespace quelon
