/*
 * Asks where and how to export temporal1 as a point layer, then runs the export.
 * exportarCapaGisConDialogo offers the non-internal columns, pre-fills the choices from the last
 * run or from the saved coordinate columns, and stores what was accepted for the next time. Inside
 * the dialog, the file text and the format combo follow each other: alCambiarArchivo picks the
 * format from the extension, and alCambiarFormato rewrites the extension. The PostGIS table fields
 * are enabled only when the chosen entry has no extension. The note is recomputed through
 * sistemaDe_ whenever the X or Y column changes.
 */
#include "store/dlgExportaCapaGis.h"

#include "app/botonesDialogo.h"
#include "app/cuadroMensaje.h"
#include "base/configQuelon.h"
#include "store/dlgExportaExcel.h"
#include "store/dataQuelon.h"
#include "store/exportar.h"
#include "store/exportarCapaGis.h"
#include "store/sistemaCoordenadas.h"
#include "store/utilQuelon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quelon {

namespace {

// Each entry's combo data is extensionCapaGis(formato). An entry with empty data is treated as the
// database target, which enables the table fields.
const QList<std::pair<FormatoCapaGis, QString>> &formatos()
{
    static const QList<std::pair<FormatoCapaGis, QString>> f{
        {FormatoCapaGis::GeoPackage, QStringLiteral("GeoPackage (.gpkg)")},
        {FormatoCapaGis::GeoJson, QStringLiteral("GeoJSON (.geojson)")},
        {FormatoCapaGis::Shapefile, QStringLiteral("Shapefile (.shp)")},
        {FormatoCapaGis::PostGis, QStringLiteral("Tabla de PostGIS (PG:dbname=... host=... port=... user=...)")}};
    return f;
}

QComboBox *selectorColumna(QWidget *padre, const char *nombre)
{
    auto *c = new QComboBox(padre);
    c->setObjectName(QLatin1String(nombre));
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return c;
}

// Lo elegido la vez anterior: el diálogo se crea en cada exportación.
struct UltimaExportacion {
    QString archivo, x, y, tabla;
};
// A function-local static, so the choices last for the whole run even though each export builds a
// new dialog. It starts with all fields empty.
UltimaExportacion &ultima()
{
    static UltimaExportacion u;
    return u;
}

} // namespace

TDlgExportaCapaGis::TDlgExportaCapaGis(SistemaDe sistemaDe, QWidget *parent)
    : QDialog(parent), sistemaDe_(std::move(sistemaDe))
{
    setObjectName(QStringLiteral("DlgExportaCapaGis"));
    setWindowTitle(QStringLiteral("Exportar a capa GIS"));
    setMinimumWidth(520);
    auto *caja = new QVBoxLayout(this);
    caja->addWidget(cabeceraExportacion(this, QStringLiteral("Capa de puntos para programas GIS")));

    auto *form = new QFormLayout;
    edArchivo_ = filaArchivoExportacion(this, form, QStringLiteral("Archivo :"),
                                        QStringLiteral("Capas GIS (*.gpkg *.geojson *.shp)"), true);
    cbFormato_ = new QComboBox(this);
    cbFormato_->setObjectName(QStringLiteral("CbFormato"));
    // The extension stored as item data is what findData matches in alCambiarArchivo to map a
    // typed file back to its entry.
    for (const auto &[formato, texto] : formatos())
        cbFormato_->addItem(texto, extensionCapaGis(formato));
    form->addRow(QStringLiteral("Formato :"), cbFormato_);
    edTabla_ = new QLineEdit(this);
    edTabla_->setObjectName(QStringLiteral("EdTablaPostGis"));
    form->addRow(QStringLiteral("Tabla PostGIS :"), edTabla_);
    chSustituir_ = new QCheckBox(QStringLiteral("Sustituir la tabla si ya existe"), this);
    chSustituir_->setObjectName(QStringLiteral("ChSustituirTabla"));
    form->addRow(chSustituir_);
    cbX_ = selectorColumna(this, "CbCoordX");
    form->addRow(QStringLiteral("Coordenada X :"), cbX_);
    cbY_ = selectorColumna(this, "CbCoordY");
    form->addRow(QStringLiteral("Coordenada Y :"), cbY_);
    caja->addLayout(form);

    nota_ = new QLabel(this);
    nota_->setObjectName(QStringLiteral("LbNota"));
    nota_->setWordWrap(true);
    caja->addWidget(nota_);
    // At this point the X and Y combos are still empty, so sistemaDe_ first receives empty names.
    // fijarColumnas later refreshes the note through currentTextChanged.
    mostrarSistema();

    caja->addWidget(botonesAceptarCancelar(this));

    connect(cbFormato_, &QComboBox::activated, this, &TDlgExportaCapaGis::alCambiarFormato);
    connect(edArchivo_, &QLineEdit::editingFinished, this, &TDlgExportaCapaGis::alCambiarArchivo);
    // Syncs the format and the enabled state with the initial empty text. With no recognized
    // extension, the combo keeps its first entry.
    alCambiarArchivo();
    for (QComboBox *columna : {cbX_, cbY_})
        connect(columna, &QComboBox::currentTextChanged, this, &TDlgExportaCapaGis::mostrarSistema);
}

void TDlgExportaCapaGis::mostrarSistema()
{
    nota_->setText(QStringLiteral("Se escriben como puntos los registros con coordenada X e Y (ni vacías ni cero), con "
                                  "todas sus columnas salvo las internas del programa. Sistema de referencia, el de la "
                                  "asignación de las coordenadas (o el del fichero INI si no consta): %1. La contraseña "
                                  "de PostGIS se toma de la variable PGPASSWORD o del fichero ~/.pgpass.")
                       .arg(nombreSistemaCapaGis(sistemaDe_(columnaX(), columnaY()))));
}

void TDlgExportaCapaGis::fijarColumnas(const QStringList &columnas, const QString &x, const QString &y)
{
    // Both combos get the same treatment. findText with MatchFixedString ignores case. A proposal
    // that is not in the list gives index -1, which leaves the combo with nothing selected. In
    // that case columnaX() or columnaY() returns empty, and accept() refuses until the user picks
    // a column.
    for (const auto &[combo, propuesta] : {std::pair{cbX_, x}, std::pair{cbY_, y}}) {
        combo->clear();
        combo->addItems(columnas);
        combo->setCurrentIndex(combo->findText(propuesta, Qt::MatchFixedString));
    }
}

void TDlgExportaCapaGis::fijarArchivo(const QString &archivo)
{
    edArchivo_->setText(archivo);
    alCambiarArchivo();
}

QString TDlgExportaCapaGis::archivo() const
{
    // A PostGIS connection string is returned trimmed and otherwise unchanged. A file path goes
    // through rutaConExtension with the chosen format's extension.
    if (formatoCapaGis(edArchivo_->text()) == FormatoCapaGis::PostGis)
        return edArchivo_->text().trimmed();
    return rutaConExtension(edArchivo_->text(), cbFormato_->currentData().toString());
}

void TDlgExportaCapaGis::fijarTabla(const QString &tabla)
{
    edTabla_->setText(tabla);
}

QString TDlgExportaCapaGis::tabla() const
{
    return edTabla_->text().trimmed();
}

bool TDlgExportaCapaGis::sustituirTabla() const
{
    return chSustituir_->isChecked();
}

QString TDlgExportaCapaGis::columnaX() const
{
    return cbX_->currentText();
}

QString TDlgExportaCapaGis::columnaY() const
{
    return cbY_->currentText();
}

// El formato sigue a la extensión escrita; la extensión, al formato elegido.
void TDlgExportaCapaGis::alCambiarArchivo()
{
    // Only a recognized extension moves the combo; unrecognized text leaves the format as it was.
    if (const auto formato = formatoCapaGis(edArchivo_->text()))
        cbFormato_->setCurrentIndex(cbFormato_->findData(extensionCapaGis(*formato)));
    // An empty extension means the database target, so the table name and the replace option are
    // usable only then.
    const bool enBase = cbFormato_->currentData().toString().isEmpty();
    edTabla_->setEnabled(enBase);
    chSustituir_->setEnabled(enBase);
}

void TDlgExportaCapaGis::alCambiarFormato()
{
    const QString texto = edArchivo_->text().trimmed();
    const QString extension = cbFormato_->currentData().toString();
    const bool eraBase = formatoCapaGis(texto) == FormatoCapaGis::PostGis;
    // Entre un fichero y una conexión no hay nada que conservar.
    if (extension.isEmpty()) {
        if (!eraBase)
            edArchivo_->setText(QStringLiteral("PG:dbname= host=localhost port=5432 user="));
    } else if (eraBase) {
        edArchivo_->clear();
    } else if (!texto.isEmpty() && formatoCapaGis(texto)) {
        const QFileInfo fi(texto);
        // The folder is kept only when the text has a "/". A bare name would otherwise gain the
        // "./" that QFileInfo::path() gives it.
        const QString carpeta = texto.contains(QLatin1Char('/')) ? fi.path() + QLatin1Char('/') : QString();
        edArchivo_->setText(carpeta + fi.completeBaseName() + QLatin1Char('.') + extension);
    }
    // Runs again so the enabled state follows the format just chosen.
    alCambiarArchivo();
}

void TDlgExportaCapaGis::accept()
{
    // The checks run in order; the first one that fails shows its message and keeps the dialog
    // open.
    if (edArchivo_->text().trimmed().isEmpty()) {
        CuadroMensaje::informar(this, QStringLiteral("Debe seleccionar un archivo"));
        return;
    }
    // archivo() adds an extension only when the text has none, so this check catches text that
    // ends in an extension formatoCapaGis does not recognize.
    if (!formatoCapaGis(archivo())) {
        CuadroMensaje::informar(this, QStringLiteral("El formato de la capa sale de la extensión del fichero: "
                                                     ".gpkg, .geojson o .shp"));
        return;
    }
    if (formatoCapaGis(archivo()) == FormatoCapaGis::PostGis && tabla().isEmpty()) {
        CuadroMensaje::informar(this, QStringLiteral("Debe escribir el nombre de la tabla de PostGIS"));
        return;
    }
    if (columnaX().isEmpty() || columnaY().isEmpty()) {
        CuadroMensaje::informar(this, QStringLiteral("Debe seleccionar las columnas de las coordenadas X e Y"));
        return;
    }
    QDialog::accept();
}

void exportarCapaGisConDialogo(QWidget *padre)
{
    TDataQuelon &datos = TDataQuelon::instancia();
    QStringList columnas;
    // Columns that esColumnaInterna marks are never offered for X or Y.
    for (const QString &c : datos.motor().nombresColumnas(QStringLiteral("temporal1")))
        if (!esColumnaInterna(c))
            columnas << c;
    UltimaExportacion &u = ultima();
    const auto [x, y] = columnasCoordenadasGuardadas(datos);
    // Las de la vez anterior si este proyecto las tiene; si no, las de la página de coordenadas.
    const auto tiene = [&columnas](const QString &c) { return columnas.contains(c, Qt::CaseInsensitive); };
    // Las coordenadas van en el sistema en que se asignaron; el del INI si no consta.
    const auto sistema = [&](const QString &cx, const QString &cy) {
        return sistemaCoordenadasDe(datos.motor(), cx, cy, config::sistemaETRS89());
    };
    TDlgExportaCapaGis dialogo(sistema, padre);
    // A column remembered from the last run is proposed only if this project has it
    // (case-insensitive). Otherwise the saved coordinate columns are proposed.
    dialogo.fijarColumnas(columnas, tiene(u.x) ? u.x : x, tiene(u.y) ? u.y : y);
    dialogo.fijarArchivo(u.archivo);
    dialogo.fijarTabla(u.tabla);
    if (dialogo.exec() != QDialog::Accepted)
        return;
    // Choices are remembered only on accept, so cancelling keeps the previous ones. The stored
    // file is the completed path from archivo().
    u = {dialogo.archivo(), dialogo.columnaX(), dialogo.columnaY(), dialogo.tabla()};
    OpcionesCapaGis opciones;
    opciones.capa = u.tabla;
    opciones.sustituirCapa = dialogo.sustituirTabla();
    opciones.columnaX = u.x;
    opciones.columnaY = u.y;
    // The reference system is worked out again for the final columns, using the same fallback to
    // config::sistemaETRS89().
    opciones.etrs89 = sistema(u.x, u.y);
    exportarCapaGis(datos.motor(), u.archivo, opciones);
}

} // namespace quelon
