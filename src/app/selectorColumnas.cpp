/*
 * Dialog to pick a column of a table or create a new text column in it. elegirColumna stores the
 * table, prepares the create panel, fills the list without internal columns and runs the dialog
 * modally. The accept override keeps the selected column in elegida_, which elegirColumna returns;
 * any other ending returns empty. crearColumna adds the column, through conTablaSuelta_ when set,
 * then re-reads the list and selects its last entry.
 */
#include "app/selectorColumnas.h"

#include "app/cuadroMensaje.h"
#include "store/columnasNuevas.h"
#include "store/dataQuelon.h"
#include "store/utilQuelon.h"
#include "base/errorQuelon.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quelon {

SelectorColumnas::SelectorColumnas(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCampos"));
    setWindowTitle(QStringLiteral("Selección de columna"));
    auto *caja = new QVBoxLayout(this);

    lista_ = new QListWidget(this);
    lista_->setObjectName(QStringLiteral("LbColumnas"));
    lista_->setMinimumSize(260, 220);
    caja->addWidget(lista_, 1);

    auto *filaColumna = new QHBoxLayout;
    filaColumna->addWidget(new QLabel(QStringLiteral("Columna :"), this));
    lbColumna_ = new QLabel(this);
    lbColumna_->setObjectName(QStringLiteral("LbColumna"));
    QFont negrita = lbColumna_->font();
    negrita.setBold(true);
    lbColumna_->setFont(negrita);
    filaColumna->addWidget(lbColumna_, 1);
    caja->addLayout(filaColumna);

    auto *panel = new QGroupBox(QStringLiteral("Crear nueva columna"), this);
    panel->setObjectName(QStringLiteral("PanelCrear"));
    auto *rejilla = new QGridLayout(panel);
    rejilla->addWidget(new QLabel(QStringLiteral("Nombre"), panel), 0, 0);
    rejilla->addWidget(new QLabel(QStringLiteral("Longitud"), panel), 0, 1);
    edNombre_ = new QLineEdit(panel);
    edNombre_->setObjectName(QStringLiteral("EdNombre"));
    edNombre_->setMaxLength(64);
    edLongitud_ = new QLineEdit(panel);
    edLongitud_->setObjectName(QStringLiteral("EdLongitud"));
    // Longitud accepts only integers between 1 and 255.
    edLongitud_->setValidator(new QIntValidator(1, 255, edLongitud_));
    edLongitud_->setMaximumWidth(70);
    auto *crear = new QPushButton(QStringLiteral("Crear"), panel);
    crear->setObjectName(QStringLiteral("BtCrear"));
    crear->setAutoDefault(false);
    rejilla->addWidget(edNombre_, 1, 0);
    rejilla->addWidget(edLongitud_, 1, 1);
    rejilla->addWidget(crear, 1, 2);
    rejilla->setColumnStretch(0, 1);
    caja->addWidget(panel);

    auto *botones = new QDialogButtonBox(this);
    QPushButton *aceptar = botones->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    aceptar->setObjectName(QStringLiteral("BtAceptar"));
    QPushButton *cancelar = botones->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancelar->setObjectName(QStringLiteral("BtCancelar"));
    caja->addWidget(botones);

    // QDialog::accept is virtual, so Aceptar and the double click below both reach the override in
    // this class.
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // "Columna :" muestra la elegida, la que Aceptar devolverá; no la que
    // solo tiene el foco (la lista pone una al recibirlo, sin elegirla).
    connect(lista_, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> elegidas = lista_->selectedItems();
        lbColumna_->setText(elegidas.isEmpty() ? QString() : elegidas.first()->text());
    });
    connect(lista_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(crear, &QPushButton::clicked, this, &SelectorColumnas::crearColumna);
}

QString SelectorColumnas::elegirColumna(const QString &tabla, const QString &propuesta, int ancho)
{
    tabla_ = tabla;
    // Cleared so a cancelled run does not return the previous pick.
    elegida_.clear();
    if (!propuesta.isEmpty()) {
        edNombre_->setText(propuesta);
        // Example: propuesta "CP" with ancho 5 puts "CP" in Nombre and a read-only "5" in
        // Longitud.
        if (ancho > 0) {
            edLongitud_->setText(QString::number(ancho));
            edLongitud_->setReadOnly(true);
        } else {
            edLongitud_->setReadOnly(false);
        }
    } else {
        // Without a proposal both fields start empty and Longitud is editable.
        edNombre_->clear();
        edLongitud_->clear();
        edLongitud_->setReadOnly(false);
    }
    rellenarLista();
    // The label starts empty and only shows a column once the user selects one.
    lbColumna_->clear();
    // Cancel, closing the window and the no-selection path of accept all return empty.
    if (exec() != QDialog::Accepted)
        return {};
    return elegida_;
}

void SelectorColumnas::rellenarLista()
{
    lista_->clear();
    // Se ofrecen todas menos las internas.
    for (const QString &c : TDataQuelon::instancia().motor().nombresColumnas(tabla_))
        if (!esColumnaInterna(c))
            lista_->addItem(c);
}

void SelectorColumnas::accept()
{
    // A current item is not enough: the list makes one current when it gets the focus without
    // selecting it.
    if (!lista_->currentItem() || !lista_->currentItem()->isSelected()) {
        CuadroMensaje::informar(this, QStringLiteral("Seleccione una columna"));
        elegida_.clear();
        // With no selection the dialog closes as rejected after the message, so elegirColumna
        // returns empty.
        QDialog::reject();
        return;
    }
    elegida_ = lista_->currentItem()->text();
    QDialog::accept();
}

void SelectorColumnas::crearColumna()
{
    const QString nombre = edNombre_->text().trimmed();
    // También contra las columnas ocultas: el motor rechazaría la repetida.
    for (const QString &c : TDataQuelon::instancia().motor().nombresColumnas(tabla_))
        if (c.trimmed().toUpper() == nombre.toUpper() && !nombre.isEmpty()) {
            CuadroMensaje::informar(this, QStringLiteral("Ya existe una columna con ese nombre"));
            // The fields keep their text here so the name can be corrected.
            return;
        }
    lbColumna_->clear();
    const QString longitud = edLongitud_->text().trimmed();
    // Nothing is created if either field is empty; both fields are still cleared below.
    if (!nombre.isEmpty() && !longitud.isEmpty()) {
        try {
            const auto anadir = [&] { anadirColumnaTexto(TDataQuelon::instancia(), tabla_, nombre, longitud.toInt()); };
            // The wrapper receives the change and runs it while the table is released by whoever
            // shows it.
            if (conTablaSuelta_)
                conTablaSuelta_(anadir);
            else
                anadir();
            rellenarLista();
            // Selects the last entry of the list, so Aceptar can take it at once.
            lista_->setCurrentRow(lista_->count() - 1);
        } catch (const ErrorQuelon &e) {
            CuadroMensaje::error(this, e.mensaje());
            // The list is re-read after a failure too, so it shows the columns the engine reports
            // now.
            rellenarLista();
        }
    }
    edNombre_->clear();
    edLongitud_->clear();
}

} // namespace quelon
