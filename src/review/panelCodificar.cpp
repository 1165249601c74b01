/*
 * Builds the coding panel as one horizontal row: the filter and order combo boxes, then the
 * "Modificar Literal" text box, which takes the spare width. literal and ponerLiteral read and
 * write that text box, and anadirBoton appends widgets to the same row after it. The panel is
 * hidden when built.
 */
#include "review/panelCodificar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace quelon {

PanelCodificar::PanelCodificar(QWidget *padre) : QWidget(padre)
{
    setObjectName(QStringLiteral("PanelCodificar"));
    auto *fila = new QHBoxLayout(this);
    fila->setContentsMargins(4, 2, 4, 2);
    fila->addWidget(new QLabel(QStringLiteral("Filtros :"), this));
    filtros_ = new QComboBox(this);
    filtros_->setObjectName(QStringLiteral("CbFiltrar"));
    filtros_->setMinimumContentsLength(18);
    fila->addWidget(filtros_);
    fila->addWidget(new QLabel(QStringLiteral("Orden :"), this));
    ordenes_ = new QComboBox(this);
    ordenes_->setObjectName(QStringLiteral("cbOrden"));
    ordenes_->setMinimumContentsLength(14);
    fila->addWidget(ordenes_);
    fila->addSpacing(12);
    auto *etiqueta = new QLabel(QStringLiteral("Modificar Literal : "), this);
    fila->addWidget(etiqueta);
    literal_ = new QLineEdit(this);
    literal_->setObjectName(QStringLiteral("edModLit"));
    etiqueta->setBuddy(literal_);
    fila->addWidget(literal_, 1);
    // Built hidden; nothing in this constructor shows it.
    hide();
}

void PanelCodificar::anadirBoton(QWidget *boton)
{
    // layout() is the row made in the constructor, so the widget lands to the right of the literal
    // box.
    layout()->addWidget(boton);
}

QString PanelCodificar::literal() const
{
    return literal_->text();
}

void PanelCodificar::ponerLiteral(const QString &literal)
{
    literal_->setText(literal);
}

} // namespace quelon
