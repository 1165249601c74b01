/*
 * Provides the pieces shared by the export dialogs and the dialog that assembles them.
 * DialogoExportacion stacks a bold header, the file row with its browse button, a sheet or table
 * field, a note and OK/Cancel. Subclasses only pass the texts, the file filter and whether
 * overwriting is confirmed. TDlgExportaExcel fills these in for writing an .xlsx book.
 */
#include "store/dlgExportaExcel.h"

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

QLabel *cabeceraExportacion(QWidget *dialogo, const QString &texto)
{
    auto *cabecera = new QLabel(texto, dialogo);
    // font() returns a copy, so the bold copy must be set back on the label.
    QFont f = cabecera->font();
    f.setBold(true);
    cabecera->setFont(f);
    return cabecera;
}

QLineEdit *filaArchivoExportacion(QWidget *dialogo, QFormLayout *form, const QString &etiqueta, const QString &filtro,
                                  bool confirmarSobrescribir)
{
    auto *archivo = new QLineEdit(dialogo);
    archivo->setObjectName(QStringLiteral("EdArchivo"));
    auto *abrir = new QToolButton(dialogo);
    abrir->setObjectName(QStringLiteral("BtAbrir"));
    abrir->setText(QStringLiteral("..."));
    auto *fila = new QHBoxLayout;
    fila->addWidget(archivo, 1);
    fila->addWidget(abrir);
    form->addRow(etiqueta, fila);
    // The browse button asks for a save path; an empty result means the user cancelled and the
    // text is left alone.
    QObject::connect(abrir, &QToolButton::clicked, dialogo, [dialogo, archivo, filtro, confirmarSobrescribir] {
        const QString f = DialogoFichero::guardar(dialogo, dialogo->windowTitle(), filtro, confirmarSobrescribir);
        if (f.isEmpty())
            return;
        archivo->setText(f);
        // setText does not emit editingFinished, so it is emitted by hand. Listeners such as the
        // GIS dialog's format sync then react as if the path had been typed.
        Q_EMIT archivo->editingFinished();
    });
    return archivo;
}

DialogoExportacion::DialogoExportacion(const Textos &textos, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(textos.titulo);
    setMinimumWidth(480);
    auto *caja = new QVBoxLayout(this);
    caja->addWidget(cabeceraExportacion(this, textos.cabecera));

    auto *form = new QFormLayout;
    edArchivo_ = filaArchivoExportacion(this, form, textos.etiquetaArchivo, textos.filtro, textos.confirmarSobrescribir);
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

    // OK closes the dialog without any check. Callers validate the untrimmed texts that archivo()
    // and hoja() return.
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString DialogoExportacion::archivo() const
{
    return edArchivo_->text();
}

QString DialogoExportacion::hoja() const
{
    return edHoja_->text();
}

// Filling the fields programmatically emits no editingFinished.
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
