/*
 * Shows a process's error list in a modal, read-only text view from which it can be saved as RTF
 * or printed. mostrar creates the dialog on the stack, fills it through ponerLineas and blocks in
 * exec until Salir accepts it. ponerLineas turns each entry into one paragraph. guardar reads the
 * text back through lineas and writes it with documentoRtf. imprimir prints the text view to the
 * default printer, or to a PDF file when the machine has no printer.
 */
#include "app/formMostrarErrores.h"

#include "app/cuadroMensaje.h"
#include "app/dialogoFichero.h"
#include "base/textoRtf.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSaveFile>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace quelon {

QString nombreFicheroErrores(const QString &elegido)
{
    // For example, "lista.TXT" is kept as it is and "informe" becomes "informe.rtf".
    if (elegido.right(3).toLower() == QLatin1String("txt"))
        return elegido;
    return elegido + QStringLiteral(".rtf");
}

TFormMostrarErrores::TFormMostrarErrores(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormMostrarErrores"));
    setWindowTitle(QStringLiteral("Quelon - Errores de proceso"));
    richEdit1_ = new QTextEdit(this);
    richEdit1_->setObjectName(QStringLiteral("RichEdit1"));
    richEdit1_->setReadOnly(true);
    richEdit1_->document()->setDocumentMargin(6);
    // The content comes only from ponerLineas as plain text, never as rich text.
    richEdit1_->setAcceptRichText(false);
    // Una línea de error puede llevar una sentencia entera: se parte al ancho.
    richEdit1_->setLineWrapMode(QTextEdit::WidgetWidth);
    richEdit1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    richEdit1_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // Every button has autoDefault off, so only Salir, marked as default below, answers Enter.
    auto nuevoBoton = [this](const char *nombre, const QString &texto) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QLatin1String(nombre));
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
        return b;
    };
    QPushButton *btGuardar = nuevoBoton("BtGuardar", QStringLiteral("Guardar"));
    QPushButton *btImprimir = nuevoBoton("BtImprimir", QStringLiteral("Imprimir"));
    QPushButton *btSalir = nuevoBoton("BtSalir", QStringLiteral("Salir"));
    connect(btGuardar, &QPushButton::clicked, this, &TFormMostrarErrores::guardar);
    connect(btImprimir, &QPushButton::clicked, this, &TFormMostrarErrores::imprimir);
    connect(btSalir, &QPushButton::clicked, this, &QDialog::accept);
    btSalir->setDefault(true);

    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(btGuardar);
    botones->addWidget(btImprimir);
    botones->addWidget(btSalir);
    auto *caja = new QVBoxLayout(this);
    caja->addWidget(richEdit1_, 1);
    caja->addLayout(botones);
    resize(720, 440);
}

void TFormMostrarErrores::ponerLineas(const QStringList &lista)
{
    // Cada error es un párrafo, con sus líneas partidas dentro (separador de
    // línea) y un poco de aire antes del siguiente: se ve dónde empieza cada uno.
    QStringList parrafos;
    // One paragraph is produced per entry, so the list size is reserved ahead of time.
    parrafos.reserve(lista.size());
    // Un error que viene de fuera (SQL, el servicio) puede partir sus líneas con \r\n.
    for (QString l : lista)
        parrafos << l.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\n'), QChar::LineSeparator);
    // setPlainText starts a new block at each '\n', so every error becomes exactly one block.
    richEdit1_->setPlainText(parrafos.join(QLatin1Char('\n')));
    QTextCursor todo(richEdit1_->document());
    todo.select(QTextCursor::Document);
    QTextBlockFormat aire;
    aire.setBottomMargin(richEdit1_->fontMetrics().height() / 2.0);
    // mergeBlockFormat adds a bottom margin of half a text line to every block and keeps the rest
    // of each block's format.
    todo.mergeBlockFormat(aire);
    // Moves the cursor to the start so the view opens on the first error.
    richEdit1_->moveCursor(QTextCursor::Start);
}

QStringList TFormMostrarErrores::lineas() const
{
    // The text is split on '\n', so each block comes back as one list element.
    return richEdit1_->toPlainText().split(QLatin1Char('\n'));
}

void TFormMostrarErrores::guardar()
{
    const QString elegido =
        DialogoFichero::guardar(this, QStringLiteral("Guardar errores"), QStringLiteral("Archivo de texto enriquecido (*.rtf)"));
    // An empty name means the user cancelled the file dialog.
    if (elegido.isEmpty())
        return;
    // El nombre que se escribe puede no ser el elegido: se confirma aquí.
    const QString ruta = nombreFicheroErrores(elegido);
    if (QFileInfo::exists(ruta) &&
        !CuadroMensaje::preguntar(this, QStringLiteral("El fichero ") + ruta + QStringLiteral(" ya existe. ¿Desea reemplazarlo?")))
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file untouched.
    QSaveFile fichero(ruta);
    // The conditions stop at the first failing step, so errorString() describes that step.
    if (!fichero.open(QIODevice::WriteOnly) || fichero.write(documentoRtf(lineas())) < 0 || !fichero.commit())
        CuadroMensaje::error(this, QStringLiteral("No se ha podido guardar el fichero ") + ruta + QStringLiteral(":\n") +
                                       fichero.errorString());
}

void TFormMostrarErrores::imprimir()
{
    QPrinter impresora(QPrinter::HighResolution);
    impresora.setDocName(QStringLiteral("Errores del proceso"));
    QString pdf;
    if (QPrinterInfo::defaultPrinter().isNull()) {
        // Sin impresora en el equipo, el documento se imprime a PDF.
        pdf = DialogoFichero::guardar(this, QStringLiteral("Imprimir errores en PDF"),
                                              QStringLiteral("Documento PDF (*.pdf)"));
        if (pdf.isEmpty())
            return;
        // ".pdf" is appended unless the name already ends with it, in any case.
        if (!pdf.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            pdf += QStringLiteral(".pdf");
        if (QFileInfo::exists(pdf) &&
            !CuadroMensaje::preguntar(this, QStringLiteral("El fichero ") + pdf + QStringLiteral(" ya existe. ¿Desea reemplazarlo?")))
            return;
        impresora.setOutputFormat(QPrinter::PdfFormat);
        impresora.setOutputFileName(pdf);
    }
    richEdit1_->print(&impresora);
    // For PDF output, a missing file after printing also counts as a failure, and the message then
    // names the file.
    if (impresora.printerState() == QPrinter::Error || (!pdf.isEmpty() && !QFileInfo::exists(pdf)))
        CuadroMensaje::error(this, QStringLiteral("No se ha podido imprimir la lista de errores") +
                                       (pdf.isEmpty() ? QString() : QStringLiteral(" en ") + pdf));
}

void TFormMostrarErrores::mostrar(QWidget *padre, const QStringList &lista)
{
    // The dialog lives on the stack and is destroyed when exec returns.
    TFormMostrarErrores ventana(padre);
    ventana.ponerLineas(lista);
    ventana.exec();
}

} // namespace quelon
