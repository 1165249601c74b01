/*
 * Builds a search-only dialog over a review grid and creates its column row, literal box, buttons
 * and status bar inline. Each search button forwards the chosen column name, the literal, the
 * checkbox state and a next flag to buscarEnRejilla, together with the status bar, so the dialog
 * keeps nothing between searches. abrirBuscarSolo makes a new modal instance per call.
 */
#include "review/fBuscarSolo.h"

#include "review/busquedaRejilla.h"
#include "review/rejillaRevision.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

namespace quelon {

TDlgBuscarSolo::TDlgBuscarSolo(RejillaRevision &rejilla, QWidget *padre)
    : QDialog(padre, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), rejilla_(rejilla)
{
    setObjectName(QStringLiteral("DlgBuscarSolo"));
    setWindowTitle(QStringLiteral("Buscar"));
    auto *caja = new QVBoxLayout(this);
    caja->setContentsMargins(9, 9, 9, 0);
    auto *filaCampos = new QHBoxLayout;
    filaCampos->addWidget(new QLabel(QStringLiteral("Columna a buscar : "), this));
    cbCampos_ = new QComboBox(this);
    cbCampos_->setObjectName(QStringLiteral("CbCampos"));
    // Sized for at least 24 characters so long column names stay readable; the stretch of 1 gives
    // it the rest of the row.
    cbCampos_->setMinimumContentsLength(24);
    filaCampos->addWidget(cbCampos_, 1);
    caja->addLayout(filaCampos);

    auto *grupo = new QGroupBox(QStringLiteral("Busqueda de literal"), this);
    auto *rejGrupo = new QGridLayout(grupo);
    edBuscar_ = new QLineEdit(grupo);
    edBuscar_->setObjectName(QStringLiteral("EdBuscar"));
    rejGrupo->addWidget(edBuscar_, 0, 0, 1, 4);
    chCase_ = new QCheckBox(QStringLiteral("Ignorar mayúsculas/minúsculas"), grupo);
    chCase_->setObjectName(QStringLiteral("ChCase"));
    rejGrupo->addWidget(chCase_, 1, 0, 1, 4);
    // Each button is created inside the group box, and autoDefault is turned off so a focused
    // button does not become the dialog's default and Return in the text box does not click it.
    const auto boton = [grupo](const QString &texto, const char *nombre, const QString &ayuda) {
        auto *b = new QPushButton(texto, grupo);
        b->setObjectName(QLatin1String(nombre));
        b->setToolTip(ayuda);
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *inicio = boton(QStringLiteral("Inicio"), "BtInicio", QStringLiteral("Ir al primer registro"));
    inicio->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    QPushButton *btBuscar = boton(QStringLiteral("Buscar"), "BtBuscar", QStringLiteral("Buscar"));
    QPushButton *btSiguiente = boton(QStringLiteral("Buscar siguiente"), "BtBuscarSiguiente", QStringLiteral("Buscar siguiente"));
    rejGrupo->addWidget(inicio, 2, 0);
    rejGrupo->addWidget(btBuscar, 2, 1);
    rejGrupo->addWidget(btSiguiente, 2, 2);
    rejGrupo->setColumnStretch(3, 1);
    caja->addWidget(grupo);

    auto *pie = new QHBoxLayout;
    pie->addStretch();
    QPushButton *cerrar = boton(QStringLiteral("Cerrar"), "BtCerrar", QStringLiteral("Cerrar ventana"));
    // The helper parents every button to the group box, so this one is moved to the dialog itself
    // before it goes into the footer row.
    cerrar->setParent(this);
    pie->addWidget(cerrar);
    caja->addLayout(pie);
    estado_ = new QStatusBar(this);
    estado_->setObjectName(QStringLiteral("StatusBar"));
    // No size grip: the status bar here is a message line for buscarEnRejilla, not a resize
    // handle.
    estado_->setSizeGripEnabled(false);
    caja->addWidget(estado_);

    // The column list is filled once, when the dialog is built.
    llenarColumnas(cbCampos_, rejilla_);
    connect(inicio, &QPushButton::clicked, this, [this] { rejilla_.irAFila(0); });
    // The two search buttons differ only in the siguiente flag passed to buscar.
    connect(btBuscar, &QPushButton::clicked, this, [this] { buscar(false); });
    connect(btSiguiente, &QPushButton::clicked, this, [this] { buscar(true); });
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
}

void TDlgBuscarSolo::buscar(bool siguiente)
{
    buscarEnRejilla(this, rejilla_, cbCampos_->currentText(), edBuscar_->text(), chCase_->isChecked(), siguiente,
                    estado_);
}

void abrirBuscarSolo(QWidget *padre, RejillaRevision &rejilla)
{
    // A new dialog per call, destroyed when exec returns.
    TDlgBuscarSolo dialogo(rejilla, padre);
    dialogo.exec();
}

} // namespace quelon
