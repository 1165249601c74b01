/*
 * Builds the CSV page: a file field with a browse button, editable separator and encoding lists, a
 * fixed quote list, a header checkbox and a preview table. Choosing or finishing typing a file
 * runs detectar, which fills the options once per file from detectarFormatoCsv. Every option
 * change reruns mostrarVista, which reads the first filasVista rows with formato() and fills the
 * table. Errors from reading or from formato() are shown in the label above the table instead of
 * being raised.
 */
#include "import/panelCsv.h"

#include "app/dialogoFichero.h"
#include "base/errorQuelon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quelon {

namespace {

// Display text for "no quote character". formato() turns it into '\0' instead of passing it to
// comillasCsvDeTexto.
const QString sinComillas = QStringLiteral("(ninguna)");

QComboBox *lista(const char *nombre, const QStringList &valores, bool editable)
{
    auto *c = new QComboBox;
    c->setObjectName(QLatin1String(nombre));
    c->addItems(valores);
    c->setEditable(editable);
    // NoInsert keeps typed text as the current text without adding it to the list. This is why
    // formato() reads currentText().
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

} // namespace

PanelCsv::PanelCsv(QWidget *parent) : QWidget(parent)
{
    auto *caja = new QVBoxLayout(this);
    caja->setContentsMargins(0, 0, 0, 0);
    auto *form = new QFormLayout;
    edArchivo_ = new QLineEdit;
    edArchivo_->setObjectName(QStringLiteral("EdArchivoCsv"));
    auto *buscar = new QToolButton;
    buscar->setObjectName(QStringLiteral("BtAbrirCsv"));
    buscar->setText(QStringLiteral("..."));
    buscar->setToolTip(QStringLiteral("Buscar"));
    auto *fila = new QHBoxLayout;
    fila->addWidget(edArchivo_, 1);
    fila->addWidget(buscar);
    form->addRow(QStringLiteral("Archivo :"), fila);

    cbSeparador_ = lista("CbSeparador", separadoresCsv(), true);
    cbSeparador_->setToolTip(QStringLiteral("Carácter que separa los campos; \"tab\" es el tabulador"));
    cbCodificacion_ = lista("CbCodificacionCsv", codificacionesCsv(), true);
    // The quote list is not editable, so its text is always one of these three entries.
    cbComillas_ = lista("CbComillas", {QStringLiteral("\""), QStringLiteral("'"), sinComillas}, false);
    auto *opciones = new QHBoxLayout;
    opciones->addWidget(new QLabel(QStringLiteral("Separador :")));
    opciones->addWidget(cbSeparador_);
    opciones->addSpacing(12);
    opciones->addWidget(new QLabel(QStringLiteral("Codificación :")));
    opciones->addWidget(cbCodificacion_);
    opciones->addSpacing(12);
    opciones->addWidget(new QLabel(QStringLiteral("Comillas :")));
    opciones->addWidget(cbComillas_);
    opciones->addStretch(1);
    form->addRow(opciones);
    chCabecera_ = new QCheckBox(QStringLiteral("La primera fila lleva los nombres de las columnas"));
    chCabecera_->setObjectName(QStringLiteral("ChCabecera"));
    chCabecera_->setChecked(true);
    form->addRow(chCabecera_);
    caja->addLayout(form);

    lbVista_ = new QLabel;
    lbVista_->setObjectName(QStringLiteral("LbVistaCsv"));
    lbVista_->setWordWrap(true);
    caja->addWidget(lbVista_);
    tbVista_ = new QTableWidget;
    tbVista_->setObjectName(QStringLiteral("TbVistaCsv"));
    tbVista_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbVista_->setMinimumHeight(160);
    tbVista_->verticalHeader()->setDefaultSectionSize(tbVista_->fontMetrics().height() + 6);
    caja->addWidget(tbVista_, 1);

    connect(buscar, &QToolButton::clicked, this, &PanelCsv::elegirArchivo);
    connect(edArchivo_, &QLineEdit::editingFinished, this, &PanelCsv::detectar);
    connect(cbSeparador_, &QComboBox::currentTextChanged, this, &PanelCsv::mostrarVista);
    connect(cbCodificacion_, &QComboBox::currentTextChanged, this, &PanelCsv::mostrarVista);
    connect(cbComillas_, &QComboBox::currentTextChanged, this, &PanelCsv::mostrarVista);
    connect(chCabecera_, &QCheckBox::toggled, this, &PanelCsv::mostrarVista);
    // With no file yet, this first call only puts the prompt in the label.
    mostrarVista();
}

QString PanelCsv::archivo() const
{
    return edArchivo_->text().trimmed();
}

FormatoCsv PanelCsv::formato() const
{
    FormatoCsv f;
    f.separador = separadorCsvDeTexto(cbSeparador_->currentText());
    // comillasCsvDeTexto and separadorCsvDeTexto may throw ErrorQuelon. mostrarVista calls
    // formato() inside its try, so a bad separator shows up as the label text.
    f.comillas = cbComillas_->currentText() == sinComillas ? '\0' : comillasCsvDeTexto(cbComillas_->currentText());
    f.codificacion = cbCodificacion_->currentText().trimmed();
    f.cabecera = chCabecera_->isChecked();
    return f;
}

void PanelCsv::elegirArchivo()
{
    const QString f = DialogoFichero::abrir(this, QStringLiteral("Archivo CSV"),
                                            QStringLiteral("Texto delimitado (*.csv *.tsv *.txt)"));
    if (f.isEmpty())
        return;
    edArchivo_->setText(f);
    detectar();
}

void PanelCsv::detectar()
{
    // editingFinished fires again on every focus loss. Skipping a file already detected keeps the
    // user's manual option changes from being overwritten.
    if (archivo().isEmpty() || archivo() == detectado_)
        return;
    // The name is stored before detection, so a file that fails detection is not retried until the
    // name changes.
    detectado_ = archivo();
    try {
        const FormatoCsv f = detectarFormatoCsv(archivo());
        // Without the blockers, each of the four setters would rebuild the preview. One rebuild
        // happens after the try instead.
        const QSignalBlocker b1(cbSeparador_), b2(cbCodificacion_), b3(cbComillas_), b4(chCabecera_);
        cbSeparador_->setCurrentText(nombreSeparadorCsv(f.separador));
        cbCodificacion_->setCurrentText(f.codificacion);
        // Detection does not choose a quote: it always goes back to the double quote.
        cbComillas_->setCurrentText(QStringLiteral("\""));
        chCabecera_->setChecked(f.cabecera);
    } catch (const ErrorQuelon &) {
        // La vista dice por qué no se puede leer.
    }
    mostrarVista();
}

void PanelCsv::mostrarVista()
{
    // clear() removes items and header labels, and the counts are reset so an error leaves an
    // empty table.
    tbVista_->clear();
    tbVista_->setRowCount(0);
    tbVista_->setColumnCount(0);
    if (archivo().isEmpty()) {
        lbVista_->setText(QStringLiteral("Elija el fichero para ver sus primeras filas."));
        return;
    }
    try {
        const QList<QStringList> filas = primerasFilasCsv(archivo(), formato(), filasVista);
        if (filas.isEmpty()) {
            lbVista_->setText(QStringLiteral("El fichero está vacío."));
            return;
        }
        lbVista_->setText(QStringLiteral("Primeras filas como se van a importar:"));
        // The column count is the widest row, so short or ragged rows still fit. For example, rows
        // of 3, 5 and 4 fields give 5 columns.
        int columnas = int(filas.first().size());
        for (const QStringList &f : filas)
            columnas = std::max(columnas, int(f.size()));
        tbVista_->setColumnCount(columnas);
        // The first row gives the header labels and the rest become table rows. Seven rows read
        // give six rows in the table.
        tbVista_->setHorizontalHeaderLabels(filas.first());
        tbVista_->setRowCount(int(filas.size()) - 1);
        for (int r = 1; r < filas.size(); ++r)
            for (int c = 0; c < filas.at(r).size(); ++c)
                tbVista_->setItem(r - 1, c, new QTableWidgetItem(filas.at(r).at(c)));
        tbVista_->resizeColumnsToContents();
        for (int c = 0; c < columnas; ++c)
            tbVista_->setColumnWidth(c, std::min(tbVista_->columnWidth(c), 250));
    } catch (const ErrorQuelon &e) {
        lbVista_->setText(e.mensaje());
    }
}

} // namespace quelon
