/*
 * Builds the "Codificar posibles" tab: a header with the literal, a button that assigns it and a
 * hidden button for the alta, then a read-only candidate table and a hidden red warning label.
 * mostrar and avisar both start from vaciar, so rows and warning are reset before either is shown.
 * The page does no assigning itself: its buttons and a double click only re-emit the asignar and
 * alta signals. elegido reads the current row back for whoever handles them.
 */
#include "app/paginaPosibles.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quelon {

PaginaPosibles::PaginaPosibles(QWidget *padre) : QWidget(padre)
{
    setObjectName(QStringLiteral("TabCodificarPosibles"));
    auto *caja = new QVBoxLayout(this);
    auto *cabecera = new QHBoxLayout;
    cabecera->addWidget(new QLabel(QStringLiteral("Literal a codificar :"), this));
    literal_ = new QLabel(this);
    literal_->setObjectName(QStringLiteral("LbLitCod"));
    QFont negrita = literal_->font();
    negrita.setBold(true);
    literal_->setFont(negrita);
    literal_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cabecera->addWidget(literal_, 1);
    auto *asignar = new QPushButton(QStringLiteral("Asignar literal"), this);
    asignar->setObjectName(QStringLiteral("BtAsignarLiteral"));
    asignar->setToolTip(QStringLiteral("Asignar literal"));
    cabecera->addWidget(asignar);
    alta_ = new QPushButton(QStringLiteral("Asignar y dar de alta en variantero"), this);
    alta_->setObjectName(QStringLiteral("btAsignarVariantero"));
    alta_->setToolTip(QStringLiteral("Asignar literal y alta en variantero"));
    alta_->hide();
    cabecera->addWidget(alta_);
    caja->addLayout(cabecera);

    posibles_ = new QTableWidget(0, 0, this);
    posibles_->setObjectName(QStringLiteral("sgPosibles"));
    posibles_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    posibles_->setSelectionBehavior(QAbstractItemView::SelectRows);
    posibles_->setSelectionMode(QAbstractItemView::SingleSelection);
    posibles_->horizontalHeader()->setStretchLastSection(true);
    // Rows follow the widget font: its height plus 6 pixels of padding.
    posibles_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    caja->addWidget(posibles_, 1);
    aviso_ = new QLabel(this);
    aviso_->setObjectName(QStringLiteral("LbAvisoPosibles"));
    aviso_->setStyleSheet(QStringLiteral("color: #b00000;"));
    aviso_->setWordWrap(true);
    aviso_->hide();
    caja->addWidget(aviso_);

    // The button and a double click on any cell both end in the same asignar signal.
    connect(asignar, &QPushButton::clicked, this, &PaginaPosibles::asignar);
    connect(posibles_, &QTableWidget::cellDoubleClicked, this, &PaginaPosibles::asignar);
    connect(alta_, &QPushButton::clicked, this, &PaginaPosibles::alta);
}

void PaginaPosibles::vaciar(const QString &literal)
{
    literal_->setText(literal);
    posibles_->setRowCount(0);
    aviso_->hide();
}

void PaginaPosibles::mostrar(const QString &literal, const ListaPosibles &posibles)
{
    // Resets row count and hides a previous warning, so a warning never stays next to a fresh
    // list.
    vaciar(literal);
    posibles_->setColumnCount(int(posibles.cabeceras.size()));
    posibles_->setHorizontalHeaderLabels(posibles.cabeceras);
    // The first column gets 140 pixels by default; a width from anchos then overrides it, and
    // widths beyond the column count are ignored.
    if (!posibles.cabeceras.isEmpty())
        posibles_->setColumnWidth(0, 140);
    for (int j = 0; j < posibles.anchos.size() && j < posibles_->columnCount(); ++j)
        posibles_->setColumnWidth(j, posibles.anchos.at(j));
    posibles_->setRowCount(int(posibles.filas.size()));
    // Cells beyond the header count are dropped; a short row leaves its remaining cells without an
    // item.
    for (int i = 0; i < posibles.filas.size(); ++i)
        for (int j = 0; j < posibles.filas.at(i).size() && j < posibles_->columnCount(); ++j)
            posibles_->setItem(i, j, new QTableWidgetItem(posibles.filas.at(i).at(j)));
    // Making the first row current lets elegido return a candidate even if the user never clicks.
    if (posibles_->rowCount() > 0)
        posibles_->setCurrentCell(0, 0);
}

void PaginaPosibles::mostrarAlta(bool mostrar)
{
    alta_->setVisible(mostrar);
}

void PaginaPosibles::avisar(const QString &literal, const QString &aviso)
{
    vaciar(literal);
    aviso_->setText(aviso);
    aviso_->show();
}

QStringList PaginaPosibles::elegido() const
{
    const int fila = posibles_->currentRow();
    // A row without an item in its first column counts as no choice.
    if (fila < 0 || !posibles_->item(fila, 0))
        return {};
    QStringList valores;
    for (int j = 0; j < posibles_->columnCount(); ++j)
        valores << (posibles_->item(fila, j) ? posibles_->item(fila, j)->text() : QString());
    return valores;
}

} // namespace quelon
