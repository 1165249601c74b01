/*
 * Builds and runs a search-only dialog over a review grid: a column picker, the literal to look
 * for, a case option, three buttons and a status bar. Each search button hands the current column
 * name, text and checkbox state to buscarEnRejilla, along with the dialog's status bar; the dialog
 * itself keeps no search state between clicks. abrirBuscarSolo builds a fresh dialog on every call
 * and runs it modally, so nothing typed survives closing it.
 */
#include "review/dlgBuscarSolo.h"

#include "review/busquedaRejilla.h"
#include "review/rejillaRevision.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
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
    // The bottom margin is zero so the status bar, added last, sits against the lower edge of the
    // window.
    caja->setContentsMargins(9, 9, 9, 0);
    cbCampos_ = filaColumnas(caja, this, QStringLiteral("Columna a buscar : "));

    auto *grupo = new QGroupBox(QStringLiteral("Busqueda de literal"), this);
    auto *rejGrupo = new QGridLayout(grupo);
    edBuscar_ = new QLineEdit(grupo);
    edBuscar_->setObjectName(QStringLiteral("EdBuscar"));
    rejGrupo->addWidget(edBuscar_, 0, 0, 1, 4);
    chCase_ = new QCheckBox(QStringLiteral("Ignorar mayúsculas/minúsculas"), grupo);
    chCase_->setObjectName(QStringLiteral("ChCase"));
    rejGrupo->addWidget(chCase_, 1, 0, 1, 4);
    QPushButton *inicio = botonDialogo(QStringLiteral("Inicio"), "BtInicio", grupo, QStringLiteral("Ir al primer registro"));
    inicio->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    QPushButton *btBuscar = botonDialogo(QStringLiteral("Buscar"), "BtBuscar", grupo, QStringLiteral("Buscar"));
    QPushButton *btSiguiente = botonDialogo(QStringLiteral("Buscar siguiente"), "BtBuscarSiguiente", grupo);
    rejGrupo->addWidget(inicio, 2, 0);
    rejGrupo->addWidget(btBuscar, 2, 1);
    rejGrupo->addWidget(btSiguiente, 2, 2);
    rejGrupo->setColumnStretch(3, 1);
    caja->addWidget(grupo);

    auto *pie = new QHBoxLayout;
    pie->addStretch();
    QPushButton *cerrar = botonDialogo(QStringLiteral("Cerrar"), "BtCerrar", this, QStringLiteral("Cerrar ventana"));
    pie->addWidget(cerrar);
    caja->addLayout(pie);
    estado_ = barraEstado(this);
    caja->addWidget(estado_);

    // The column list is filled once, from the grid as it is when the dialog is built.
    llenarColumnas(cbCampos_, rejilla_);
    // "Inicio" jumps straight to row 0 instead of running a search.
    connect(inicio, &QPushButton::clicked, this, [this] { rejilla_.irAFila(0); });
    // Both search buttons go through buscar; only the siguiente flag differs, false for "Buscar"
    // and true for "Buscar siguiente".
    connect(btBuscar, &QPushButton::clicked, this, [this] { buscar(false); });
    connect(btSiguiente, &QPushButton::clicked, this, [this] { buscar(true); });
    // The Cerrar button takes the same reject path as the window's close button.
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
}

void TDlgBuscarSolo::buscar(bool siguiente)
{
    buscarEnRejilla(this, rejilla_, cbCampos_->currentText(), edBuscar_->text(), chCase_->isChecked(), siguiente,
                    estado_);
}

void abrirBuscarSolo(QWidget *padre, RejillaRevision &rejilla)
{
    // The dialog lives on the stack, so it and its child widgets are destroyed as soon as exec
    // returns.
    TDlgBuscarSolo dialogo(rejilla, padre);
    dialogo.exec();
}

} // namespace quelon
