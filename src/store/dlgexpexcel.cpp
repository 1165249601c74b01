/*
 * Builds the shared export dialog inline: a bold header, a file row with a browse button, a sheet
 * or table field, a note, and OK/Cancel. The browse button only fills in the file field.
 * TDlgExportaExcel supplies the texts for writing an .xlsx book, where the chooser does not
 * confirm overwriting because the sheet is added to an existing book.
 */
#include "store/dlgexpexcel.h"

#include "app/dialogoFichero.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quelon {

DialogoExportacion::DialogoExportacion(const Textos &textos, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(textos.titulo);
    setMinimumWidth(480);
    auto *caja = new QVBoxLayout(this);
    auto *cabecera = new QLabel(textos.cabecera, this);
    // font() returns a copy, so the bold copy is set back on the label.
    QFont f = cabecera->font();
    f.setBold(true);
    cabecera->setFont(f);
    caja->addWidget(cabecera);

    auto *form = new QFormLayout;
    edArchivo_ = new QLineEdit(this);
    edArchivo_->setObjectName(QStringLiteral("EdArchivo"));
    auto *abrir = new QToolButton(this);
    abrir->setObjectName(QStringLiteral("BtAbrir"));
    abrir->setText(QStringLiteral("..."));
    auto *fila = new QHBoxLayout;
    fila->addWidget(edArchivo_, 1);
    fila->addWidget(abrir);
    form->addRow(textos.etiquetaArchivo, fila);
    edHoja_ = new QLineEdit(this);
    edHoja_->setObjectName(QStringLiteral("EdHoja"));
    form->addRow(textos.etiquetaHoja, edHoja_);
    caja->addLayout(form);

    auto *nota = new QLabel(textos.nota, this);
    nota->setObjectName(QStringLiteral("LbNota"));
    nota->setWordWrap(true);
    caja->addWidget(nota);

    // Los textos de los botones estándar vienen de la traducción de Qt.
    auto *botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    botones->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtOK"));
    botones->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BtCancel"));
    caja->addWidget(botones);

    // OK closes the dialog without any check. Callers read the untrimmed texts through archivo()
    // and hoja().
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // textos is captured by value because the reference parameter does not outlive the
    // constructor, while the button can be clicked later.
    connect(abrir, &QToolButton::clicked, this, [this, textos] {
        const QString f = DialogoFichero::guardar(this, windowTitle(), textos.filtro, textos.confirmarSobrescribir);
        // An empty path means the user cancelled. A chosen path is only written to the field, and
        // no editingFinished is emitted.
        if (!f.isEmpty())
            edArchivo_->setText(f);
    });
}

QString DialogoExportacion::archivo() const
{
    return edArchivo_->text();
}

QString DialogoExportacion::hoja() const
{
    return edHoja_->text();
}

void DialogoExportacion::fijar(const QString &archivo, const QString &hoja)
{
    edArchivo_->setText(archivo);
    edHoja_->setText(hoja);
}

TDlgExportaExcel::TDlgExportaExcel(QWidget *parent)
    : DialogoExportacion({QStringLiteral("Exportar a Excel"), QStringLiteral("Archivo y hoja Excel"),
                          QStringLiteral("Archivo :"), QStringLiteral("Hoja :"),
                          QStringLiteral("Se escribe un libro .xlsx (el formato .xls antiguo no se puede escribir). "
                                         "Si el libro existe, la hoja se añade a él; no puede haber ya una hoja con "
                                         "ese nombre. Sin nombre de hoja se usa \"hoja1\"."),
                          QStringLiteral("Ficheros Excel (*.xlsx)"), false},
                         parent)
{
    setObjectName(QStringLiteral("DlgExportaExcel"));
}

} // namespace quelon
