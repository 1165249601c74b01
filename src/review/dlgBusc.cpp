/*
 * Modal dialog that searches and replaces in one grid column, either in literal mode or in
 * character mode, where the character is picked by its position in the current row's value. abrir
 * binds the grid while exec runs. Each button validates the inputs, builds a Sustitucion, calls
 * the buscarReemplazar functions and rereads the grid. A multi-row pass runs inside the button
 * handler: SeguimientoDialogo shows the counts and pumps events so that Cancelar, Cerrar or
 * closing the window set cancelar_, which the pass polls, while enPasada_ keeps the dialog open
 * until the pass returns.
 */
#include "review/dlgBusc.h"

#include "app/cuadroMensaje.h"
#include "base/errorQuelon.h"
#include "review/busquedaRejilla.h"
#include "review/formPreguntarReemplazar.h"
#include "store/dataQuelon.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

namespace quelon {

// La pasada cuenta en la barra de estado y deja que la ventana atienda el
// botón Cancelar. Pintar tras cada registro costaría más que reemplazarlo:
// se hace como mucho cada 50 ms, y siempre tras una pregunta.
class SeguimientoDialogo : public SeguimientoPasada {
public:
    // forzar_ starts true and the timer starts here, so the count for the first row is painted at
    // once.
    explicit SeguimientoDialogo(TDlgBuscar &dialogo) : d_(dialogo) { reloj_.start(); }

    RespuestaReemplazo preguntar(const QString &actual, const QString &nuevo) override
    {
        // After a question the next avance repaints immediately, whatever the timer says.
        forzar_ = true;
        return preguntarReemplazo(&d_, actual, nuevo);
    }

    void avance(qint64 r, qint64 v) override
    {
        // The counts are stored on every call, even when nothing is painted. The dialog reads them
        // for its final message and, after an error, to compute the final row.
        reemplazados = r;
        visitados = v;
        if (!forzar_ && reloj_.elapsed() < 50)
            return;
        forzar_ = false;
        reloj_.restart();
        d_.estado_->showMessage(textoCuentaReemplazo(r, v));
        // processEvents lets clicks on Cancelar or Cerrar, or closing the window, set cancelar_
        // while the pass runs; cancelado reads that flag.
        QCoreApplication::processEvents();
    }

    bool cancelado() override { return d_.cancelar_; }

    qint64 reemplazados = 0;
    qint64 visitados = 0;

private:
    TDlgBuscar &d_;
    QElapsedTimer reloj_;
    bool forzar_ = true;
};

TDlgBuscar::TDlgBuscar(QWidget *padre) : QDialog(padre, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("DlgBuscar"));
    setWindowTitle(QStringLiteral("Buscar y reemplazar"));
    crearControles();
}

void TDlgBuscar::crearControles()
{
    auto *caja = new QVBoxLayout(this);
    contenido_ = new QWidget(this);
    auto *cajaContenido = new QVBoxLayout(contenido_);
    cajaContenido->setContentsMargins(0, 0, 0, 0);

    cbCampos_ = filaColumnas(cajaContenido, contenido_, QStringLiteral("Columna a buscar:"));

    // Modo literal
    auto *grupoLiteral = new QGroupBox(contenido_);
    auto *rejLiteral = new QGridLayout(grupoLiteral);
    rbLiteral_ = new QRadioButton(QStringLiteral("Búsqueda de literal"), grupoLiteral);
    rbLiteral_->setObjectName(QStringLiteral("RbBusquedaLiteral"));
    rejLiteral->addWidget(rbLiteral_, 0, 0, 1, 2);
    rejLiteral->addWidget(new QLabel(QStringLiteral("Literal a buscar :"), grupoLiteral), 1, 0);
    edBuscar_ = new QLineEdit(grupoLiteral);
    edBuscar_->setObjectName(QStringLiteral("EdBuscar"));
    rejLiteral->addWidget(edBuscar_, 1, 1);
    chCase_ = new QCheckBox(QStringLiteral("Ignorar mayúsculas/minúsculas"), grupoLiteral);
    chCase_->setObjectName(QStringLiteral("ChCase"));
    rejLiteral->addWidget(chCase_, 2, 1);
    rejLiteral->addWidget(new QLabel(QStringLiteral("Reemplazar con : "), grupoLiteral), 3, 0);
    edReemplazar_ = new QLineEdit(grupoLiteral);
    edReemplazar_->setObjectName(QStringLiteral("EdReemplazar"));
    rejLiteral->addWidget(edReemplazar_, 3, 1);
    auto *botonesLiteral = new QHBoxLayout;
    btBuscar_ = botonDialogo(QStringLiteral("Buscar"), "BtBuscar", grupoLiteral, QStringLiteral("Buscar"));
    btBuscarSiguiente_ = botonDialogo(QStringLiteral("Buscar siguiente"), "BtBuscarSiguiente", grupoLiteral);
    btReemplazar_ = botonDialogo(QStringLiteral("Reemplazar"), "BtReemplazar", grupoLiteral);
    btReemplazarTodos_ = botonDialogo(QStringLiteral("Reemplazar siguientes"), "BtReemplazarTodos", grupoLiteral);
    for (QPushButton *b : {btBuscar_, btBuscarSiguiente_, btReemplazar_, btReemplazarTodos_})
        botonesLiteral->addWidget(b);
    botonesLiteral->addStretch();
    rejLiteral->addLayout(botonesLiteral, 4, 0, 1, 2);
    rejLiteral->setColumnStretch(1, 1);
    cajaContenido->addWidget(grupoLiteral);

    // Modo carácter
    auto *grupoCaracter = new QGroupBox(contenido_);
    auto *rejCaracter = new QGridLayout(grupoCaracter);
    rbCaracter_ = new QRadioButton(QStringLiteral("Búsqueda de Carácter"), grupoCaracter);
    rbCaracter_->setObjectName(QStringLiteral("RbBusquedaCaracter"));
    rejCaracter->addWidget(rbCaracter_, 0, 0, 1, 2);
    rejCaracter->addWidget(new QLabel(QStringLiteral("Carácter a buscar : "), grupoCaracter), 1, 0);
    auto *filaCaracter = new QHBoxLayout;
    spinCaracter_ = new QSpinBox(grupoCaracter);
    spinCaracter_->setObjectName(QStringLiteral("SpinCaracter"));
    spinCaracter_->setToolTip(QStringLiteral("Posición del carácter en el valor del registro actual"));
    filaCaracter->addWidget(spinCaracter_);
    lbCaracter_ = new QLabel(grupoCaracter);
    lbCaracter_->setObjectName(QStringLiteral("Lbcaracter"));
    lbAscii_ = new QLabel(grupoCaracter);
    lbAscii_->setObjectName(QStringLiteral("LbAscii"));
    lbAscii_->setToolTip(QStringLiteral("Código del carácter"));
    for (QLabel *l : {lbCaracter_, lbAscii_}) {
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 8);
    }
    filaCaracter->addWidget(lbCaracter_);
    filaCaracter->addSpacing(8);
    filaCaracter->addWidget(new QLabel(QStringLiteral("Código :"), grupoCaracter));
    filaCaracter->addWidget(lbAscii_);
    filaCaracter->addStretch();
    rejCaracter->addLayout(filaCaracter, 1, 1);
    rejCaracter->addWidget(new QLabel(QStringLiteral("Reemplazar con : "), grupoCaracter), 2, 0);
    edReemplazarCaracter_ = new QLineEdit(grupoCaracter);
    edReemplazarCaracter_->setObjectName(QStringLiteral("EdReemplazar_caracter"));
    rejCaracter->addWidget(edReemplazarCaracter_, 2, 1);
    auto *botonesCaracter = new QHBoxLayout;
    btReemplazarCaracter_ = botonDialogo(QStringLiteral("Reemplazar un carácter"), "BtReemplazar_caracter", grupoCaracter);
    btSiguienteCaracter_ = botonDialogo(QStringLiteral("Reemplazar siguientes"), "BtSiguiente_caracter", grupoCaracter);
    botonesCaracter->addWidget(btReemplazarCaracter_);
    botonesCaracter->addWidget(btSiguienteCaracter_);
    botonesCaracter->addStretch();
    rejCaracter->addLayout(botonesCaracter, 3, 0, 1, 2);
    rejCaracter->setColumnStretch(1, 1);
    cajaContenido->addWidget(grupoCaracter);
    // Las etiquetas de los dos grupos, en una misma columna.
    const int anchoEtiquetas = fontMetrics().horizontalAdvance(QStringLiteral("Carácter a buscar : ")) + 12;
    rejLiteral->setColumnMinimumWidth(0, anchoEtiquetas);
    rejCaracter->setColumnMinimumWidth(0, anchoEtiquetas);

    // Los dos botones de modo están en grupos distintos: se excluyen por su grupo.
    auto *modos = new QButtonGroup(this);
    // QButtonGroup is exclusive by default, so checking one mode unchecks the other.
    modos->addButton(rbLiteral_);
    modos->addButton(rbCaracter_);

    // Checked at creation. A pass answered with Cancelar unchecks it.
    cbPreguntar_ = new QCheckBox(QStringLiteral("Preguntar antes de reemplazar"), contenido_);
    cbPreguntar_->setObjectName(QStringLiteral("CbPreguntarReemplazar"));
    cbPreguntar_->setChecked(true);
    cajaContenido->addWidget(cbPreguntar_);
    caja->addWidget(contenido_);

    auto *pie = new QHBoxLayout;
    pie->addStretch();
    btCancelar_ = botonDialogo(QStringLiteral("Cancelar"), "btCancelar", this);
    // Enabled only during a pass, by bloquearDurantePasada.
    btCancelar_->setEnabled(false);
    btCerrar_ = botonDialogo(QStringLiteral("Cerrar"), "BtCerrar", this);
    pie->addWidget(btCancelar_);
    pie->addWidget(btCerrar_);
    caja->addLayout(pie);
    estado_ = barraEstado(this);
    caja->addWidget(estado_);
    caja->setContentsMargins(9, 9, 9, 0);

    connect(rbLiteral_, &QRadioButton::clicked, this, [this] { elegirModo(true); });
    connect(rbCaracter_, &QRadioButton::clicked, this, [this] { elegirModo(false); });
    // Changing the column goes back to the first character of the new column's value.
    connect(cbCampos_, &QComboBox::currentIndexChanged, this, [this] {
        spinCaracter_->setValue(1);
        actualizarCaracter();
    });
    connect(spinCaracter_, &QSpinBox::valueChanged, this, &TDlgBuscar::actualizarCaracter);
    connect(btBuscar_, &QPushButton::clicked, this, [this] { buscar(false); });
    connect(btBuscarSiguiente_, &QPushButton::clicked, this, [this] { buscar(true); });
    connect(btReemplazar_, &QPushButton::clicked, this, &TDlgBuscar::reemplazar);
    connect(btReemplazarTodos_, &QPushButton::clicked, this, [this] { reemplazarSiguientes(false); });
    connect(btReemplazarCaracter_, &QPushButton::clicked, this, &TDlgBuscar::reemplazarCaracter);
    connect(btSiguienteCaracter_, &QPushButton::clicked, this, [this] { reemplazarSiguientes(true); });
    connect(btCancelar_, &QPushButton::clicked, this, [this] { cancelar_ = true; });
    // Cerrar goes through reject, which during a pass only asks to cancel.
    connect(btCerrar_, &QPushButton::clicked, this, &TDlgBuscar::reject);
}

void TDlgBuscar::abrir(RejillaRevision &rejilla)
{
    // Set before llenarColumnas because filling the combo fires currentIndexChanged, whose handler
    // reads the grid through actualizarCaracter. The pointer is valid only while exec runs.
    rejilla_ = &rejilla;
    llenarColumnas(cbCampos_, rejilla);
    prepararAlMostrar();
    exec();
    // Once the dialog closes, the table and the column index are kept so a later opening on the
    // same table starts on the same column. The grid is refreshed only when the last command was a
    // replacement.
    tablaRecordada_ = rejilla.consulta().tabla;
    columnaRecordada_ = cbCampos_->currentIndex();
    if (!ultimaFueBusqueda_)
        rejilla.refrescar();
    rejilla_ = nullptr;
}

void TDlgBuscar::prepararAlMostrar()
{
    const QString tabla = rejilla_->consulta().tabla;
    // Set before elegirModo, which reads it to disable the replace buttons.
    soloBuscar_ = !admiteReemplazo(tabla);
    // Sin ninguna orden todavía, cerrar no mueve la rejilla.
    ultimaFueBusqueda_ = true;
    estado_->clearMessage();
    rbLiteral_->setChecked(true);
    elegirModo(true);
    // The remembered index is restored only for the same table, in any case, and only while the
    // combo still has that many entries.
    if (tabla.compare(tablaRecordada_, Qt::CaseInsensitive) == 0 && columnaRecordada_ < cbCampos_->count())
        cbCampos_->setCurrentIndex(columnaRecordada_);
    // Resets to the first character. actualizarCaracter is called explicitly because valueChanged
    // does not fire when the value was already 1.
    spinCaracter_->setValue(1);
    actualizarCaracter();
}

void TDlgBuscar::elegirModo(bool literal)
{
    for (QWidget *w : std::initializer_list<QWidget *>{edBuscar_, edReemplazar_, btBuscar_, btBuscarSiguiente_,
                                                       btReemplazar_, btReemplazarTodos_})
        w->setEnabled(literal);
    for (QWidget *w : std::initializer_list<QWidget *>{spinCaracter_, edReemplazarCaracter_, btReemplazarCaracter_,
                                                       btSiguienteCaracter_})
        w->setEnabled(!literal);
    // Sobre una tabla de trabajo el diálogo solo busca.
    if (soloBuscar_)
        for (QWidget *w : std::initializer_list<QWidget *>{btReemplazar_, btReemplazarTodos_, btReemplazarCaracter_,
                                                           btSiguienteCaracter_})
            w->setEnabled(false);
}

void TDlgBuscar::actualizarCaracter()
{
    // Cleared first, so an empty value or a missing column leaves codigoCaracter_ at 0, which
    // caracterDeReemplazo reports as no character.
    codigoCaracter_ = 0;
    lbCaracter_->clear();
    lbAscii_->clear();
    if (!rejilla_ || cbCampos_->currentIndex() < 0)
        return;
    // The current row's value is split into code points, so a character outside the BMP occupies
    // one position. With no current row, row 0 is read.
    const QList<uint> codigos =
        rejilla_->valor(std::max(rejilla_->filaActual(), 0), cbCampos_->currentText()).toString().toUcs4();
    {
        // Blocked so that setRange, which may lower the value, does not call this method again
        // through valueChanged.
        const QSignalBlocker sinAvisos(spinCaracter_);
        spinCaracter_->setRange(1, std::max<int>(1, int(codigos.size())));
    }
    if (codigos.isEmpty())
        return;
    // Example: value "ABC" at position 2 gives codigoCaracter_ 66, shown as B and 66. The range is
    // at least 1..1, so value() - 1 is a valid index whenever codigos is not empty.
    codigoCaracter_ = codigos.at(spinCaracter_->value() - 1);
    lbCaracter_->setText(QString::fromUcs4(&codigoCaracter_, 1));
    lbAscii_->setText(QString::number(quint32(codigoCaracter_)));
}

void TDlgBuscar::buscar(bool siguiente)
{
    buscarEnRejilla(this, *rejilla_, cbCampos_->currentText(), edBuscar_->text(), chCase_->isChecked(), siguiente,
                    estado_);
    // Marks a search as the last command, so closing does not refresh the grid. The current row
    // may have moved, hence the character refresh.
    ultimaFueBusqueda_ = true;
    actualizarCaracter();
}

bool TDlgBuscar::falta(const QString &texto, const QString &aviso)
{
    if (!texto.isEmpty())
        return false;
    CuadroMensaje::informar(this, aviso);
    return true;
}

bool TDlgBuscar::columnaElegida()
{
    // With no selected entry, the column name counts as empty.
    return !falta(cbCampos_->currentIndex() < 0 ? QString() : cbCampos_->currentText(),
                  QStringLiteral("Introduzca la columna a buscar"));
}

bool TDlgBuscar::literalesDeReemplazo()
{
    // Sin literal a buscar no hay nada que reemplazar (y no debe ponerse el
    // reemplazo delante de cada valor).
    return columnaElegida() && !falta(edBuscar_->text(), QStringLiteral("Introduzca el literal a buscar")) &&
           !falta(edReemplazar_->text(), QStringLiteral("Introduzca el literal para reemplazar"));
}

bool TDlgBuscar::caracterDeReemplazo()
{
    // codigoCaracter_ 0 means no character was read, and it becomes an empty string for falta.
    const QString caracter = codigoCaracter_ ? QString::fromUcs4(&codigoCaracter_, 1) : QString();
    return columnaElegida() &&
           !falta(edReemplazarCaracter_->text(), QStringLiteral("Introduzca el carácter para reemplazar")) &&
           !falta(caracter, QStringLiteral("El registro actual no tiene ningún carácter en esa columna: elija un "
                                           "registro con valor"));
}

Sustitucion TDlgBuscar::sustitucionLiteral() const
{
    return Sustitucion::literal(edBuscar_->text(), edReemplazar_->text());
}

Sustitucion TDlgBuscar::sustitucionCaracter() const
{
    return Sustitucion::caracter(codigoCaracter_, edReemplazarCaracter_->text());
}

void TDlgBuscar::reemplazar()
{
    if (literalesDeReemplazo())
        reemplazarEnActual(sustitucionLiteral());
}

void TDlgBuscar::reemplazarCaracter()
{
    if (caracterDeReemplazo())
        reemplazarEnActual(sustitucionCaracter());
}

void TDlgBuscar::reemplazarEnActual(const Sustitucion &sustitucion)
{
    // With no current row, row 0 is used.
    const int fila = std::max(rejilla_->filaActual(), 0);
    try {
        const bool hecho = reemplazarEnFila(TDataQuelon::instancia().motor(), rejilla_->consulta().tabla,
                                            cbCampos_->currentText(), fila, sustitucion);
        // Shows 1 of 1 when the row changed and 0 of 1 otherwise.
        estado_->showMessage(textoCuentaReemplazo(hecho ? 1 : 0, 1));
    } catch (const ErrorQuelon &e) {
        CuadroMensaje::error(this, e.mensaje());
    }
    // Runs on error too, so the grid is reread at the same row either way.
    ultimaFueBusqueda_ = false;
    releerEn(fila);
}

void TDlgBuscar::reemplazarSiguientes(bool porCaracter)
{
    if (porCaracter ? !caracterDeReemplazo() : !literalesDeReemplazo())
        return;
    PasadaReemplazo pasada;
    pasada.tabla = rejilla_->consulta().tabla;
    pasada.columna = cbCampos_->currentText();
    pasada.desde = std::max(rejilla_->filaActual(), 0);
    pasada.sustitucion = porCaracter ? sustitucionCaracter() : sustitucionLiteral();
    pasada.preguntar = cbPreguntar_->isChecked();

    // Cleared before the pass so that an earlier cancel does not stop it at the first row.
    cancelar_ = false;
    bloquearDurantePasada(true);
    SeguimientoDialogo seguimiento(*this);
    int filaFinal = -1;
    try {
        const ResultadoPasada r = quelon::reemplazarSiguientes(TDataQuelon::instancia().motor(), pasada, seguimiento);
        // After a Cancelar answer the ask box is unchecked, so the next pass runs without
        // questions.
        if (r.cancelada)
            cbPreguntar_->setChecked(false);
        filaFinal = r.filaFinal;
    } catch (const ErrorQuelon &e) {
        // Lo escrito antes del fallo queda escrito; la rejilla lo muestra.
        filaFinal = pasada.desde + int(seguimiento.visitados) - 1;
        CuadroMensaje::error(this, e.mensaje());
    }
    // Reached on both paths, so an ErrorQuelon never leaves the dialog locked.
    bloquearDurantePasada(false);
    // Los revisados van del registro actual al último, no son toda la tabla.
    estado_->showMessage(QStringLiteral("Fin. ") + textoCuentaReemplazo(seguimiento.reemplazados, seguimiento.visitados) +
                         QStringLiteral(", del registro actual al último"));
    ultimaFueBusqueda_ = false;
    releerEn(filaFinal);
}

void TDlgBuscar::releerEn(int fila)
{
    // Refreshes first so the grid shows the written values, then moves. A negative row leaves the
    // position as refrescar sets it.
    rejilla_->refrescar();
    if (fila >= 0)
        rejilla_->irAFila(fila);
    actualizarCaracter();
}

void TDlgBuscar::bloquearDurantePasada(bool bloquear)
{
    enPasada_ = bloquear;
    // Disabling contenido_ disables every input and mode button at once. Cancelar and closing the
    // window stay usable.
    contenido_->setEnabled(!bloquear);
    btCerrar_->setEnabled(!bloquear);
    btCancelar_->setEnabled(bloquear);
}

void TDlgBuscar::closeEvent(QCloseEvent *e)
{
    // Cerrar durante una pasada la cancela; el diálogo se cierra después.
    if (enPasada_) {
        cancelar_ = true;
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// QDialog routes Escape here as well as Cerrar. During a pass both only raise the cancel flag, and
// the dialog stays open.
void TDlgBuscar::reject()
{
    if (enPasada_) {
        cancelar_ = true;
        return;
    }
    QDialog::reject();
}

} // namespace quelon
