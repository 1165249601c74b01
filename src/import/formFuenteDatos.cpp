/*
 * Collects what a new project is imported from, as a wizard made of stacked pages. The first page
 * takes the project file and a source type. Its "Siguiente" opens one page per kind: dBase, Excel,
 * Access, an ODBC connection labelled Oracle, or delimited text. That page checks its fields,
 * builds a DescripcionOrigen and hands it to prepararFinal. prepararFinal opens the source into
 * origen_ and fills the final page with a summary and the editable CREATE statement. "Terminar"
 * accepts the dialog, and pedirFuenteDatos then takes the statement, the project path and the
 * opened source, which can be taken only once.
 */
#include "import/formFuenteDatos.h"

#include "app/cuadroMensaje.h"
#include "app/dialogoFichero.h"
#include "import/nuevoProyecto.h"
#include "import/panelCsv.h"
#include "base/errorQuelon.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quelon {

namespace {

// The order must match the order in which the constructor adds the pages. From PagDbase on, it
// must also match the order of the radio buttons, because siguienteTipo moves to page PagDbase +
// i.
enum Pagina { PagTipo, PagDbase, PagExcel, PagAccess, PagOdbc, PagCsv, PagFinal };

QString recortado(const QLineEdit *e)
{
    return e->text().trimmed();
}

QLabel *titulo(const QString &texto, QWidget *padre)
{
    auto *l = new QLabel(texto, padre);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    l->setFont(f);
    return l;
}

QToolButton *botonCarpeta(const char *nombre, QWidget *padre)
{
    auto *b = new QToolButton(padre);
    b->setObjectName(QLatin1String(nombre));
    b->setText(QStringLiteral("..."));
    b->setToolTip(QStringLiteral("Buscar"));
    return b;
}

QPushButton *boton(const QString &texto, const char *nombre, QWidget *padre)
{
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(QLatin1String(nombre));
    return b;
}

// Name of the dynamic property on each page that holds its advance button; pagina() writes it and
// hacerPorDefectoElAvance reads it.
const char *const propiedadAvanzar = "botonAvanzar";

// Página con título, contenido y la fila de botones de abajo.
QWidget *pagina(const QString &texto, QLayout *contenido, const QList<QPushButton *> &botones)
{
    auto *p = new QWidget;
    auto *caja = new QVBoxLayout(p);
    caja->addWidget(titulo(texto, p));
    caja->addSpacing(8);
    caja->addLayout(contenido);
    caja->addStretch(1);
    auto *fila = new QHBoxLayout;
    fila->addStretch(1);
    for (QPushButton *b : botones) {
        // Callers create the buttons with the dialog as parent; moving them to the page here makes
        // the page own them.
        b->setParent(p);
        fila->addWidget(b);
    }
    caja->addLayout(fila);
    // Intro en los cuadros de la página avanza (el último botón), no cancela.
    p->setProperty(propiedadAvanzar, QVariant::fromValue<QObject *>(botones.last()));
    return p;
}

void hacerPorDefectoElAvance(QWidget *pagina)
{
    // If the property is missing or does not hold a QPushButton, the cast gives null and no button
    // becomes the default.
    if (auto *avanzar = qobject_cast<QPushButton *>(pagina->property(propiedadAvanzar).value<QObject *>()))
        avanzar->setDefault(true);
}

// Cuadro de fichero con su botón de buscar, en una fila.
QHBoxLayout *filaFichero(QLineEdit *cuadro, QToolButton *buscar)
{
    auto *fila = new QHBoxLayout;
    // Stretch 1 lets the text box take the extra width, while the browse button keeps its own
    // size.
    fila->addWidget(cuadro, 1);
    fila->addWidget(buscar);
    return fila;
}

QComboBox *listaEditable(const char *nombre)
{
    auto *c = new QComboBox;
    c->setObjectName(QLatin1String(nombre));
    c->setEditable(true);
    // With NoInsert, typed text stays as the current text but is never added to the list, so the
    // list holds only names read from the file.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

} // namespace

// Only a value of exactly four asterisks counts, under the key PWD or PASSWORD in any case, at the
// start or after a ';', and followed by ';' or the end. Only the first such value is replaced. For
// example, "DSN=a;PWD=****;UID=u" with the password " abc " becomes "DSN=a;PWD=" +
// valorOdbc("abc") + ";UID=u". A string with no such value is returned unchanged.
QString completarPassword(const QString &cadena, const QString &password)
{
    static const QRegularExpression tapada(QStringLiteral("((?:^|;)\\s*(?:PWD|PASSWORD)\\s*=\\s*)\\*\\*\\*\\*(?=;|$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString r = cadena;
    const QRegularExpressionMatch m = tapada.match(r);
    // Group 1 keeps the key, the '=' and any spaces as they were written; only the asterisks are
    // replaced.
    if (m.hasMatch())
        r.replace(m.capturedStart(), m.capturedLength(), m.captured(1) + valorOdbc(password.trimmed()));
    return r;
}

TFormFuenteDatos::TFormFuenteDatos(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormFuenteDatos"));
    setWindowTitle(QStringLiteral("Fuente de datos"));
    resize(560, 380);
    auto *caja = new QVBoxLayout(this);
    paginas_ = new QStackedWidget(this);
    paginas_->setObjectName(QStringLiteral("PageControl1"));
    caja->addWidget(paginas_);
    // Pages are added in the same order as the Pagina enum, so enum values can be used as indexes.
    paginas_->addWidget(crearPaginaTipo());
    paginas_->addWidget(crearPaginaDbase());
    paginas_->addWidget(crearPaginaExcel());
    paginas_->addWidget(crearPaginaAccess());
    paginas_->addWidget(crearPaginaOdbc());
    paginas_->addWidget(crearPaginaCsv());
    paginas_->addWidget(crearPaginaFinal());
    // Whenever a page becomes current, its forward button becomes the default, so pressing Enter
    // moves forward instead of cancelling.
    connect(paginas_, &QStackedWidget::currentChanged, this,
            [this](int i) { hacerPorDefectoElAvance(paginas_->widget(i)); });
    paginas_->setCurrentIndex(PagTipo);
    // The first page is already current once it is added, so setting index 0 emits no
    // currentChanged; its default button has to be set directly here.
    hacerPorDefectoElAvance(paginas_->currentWidget());
}

TFormFuenteDatos::~TFormFuenteDatos() = default;

QWidget *TFormFuenteDatos::crearPaginaTipo()
{
    auto *contenido = new QVBoxLayout;
    contenido->addWidget(new QLabel(QStringLiteral("Nombre del nuevo Proyecto")));
    edAbrir_ = new QLineEdit;
    edAbrir_->setObjectName(QStringLiteral("EdAbrir"));
    QToolButton *buscar = botonCarpeta("BtAbrir", this);
    contenido->addLayout(filaFichero(edAbrir_, buscar));
    contenido->addSpacing(8);
    auto *grupo = new QGroupBox(QStringLiteral("Tipo de fuente de datos"));
    grupo->setObjectName(QStringLiteral("rgTipo"));
    auto *cajaGrupo = new QVBoxLayout(grupo);
    auto *exclusivos = new QButtonGroup(this);
    // The entries follow the pages from PagDbase on. For example, Csv is entry 4, and PagDbase + 4
    // is PagCsv.
    const std::pair<QString, QString> nombres[] = {
        {QStringLiteral("dBase"), QStringLiteral("dBase")},
        {QStringLiteral("Excel"), QStringLiteral("Excel")},
        {QStringLiteral("Access"), QStringLiteral("Access")},
        {QStringLiteral("Oracle"), QStringLiteral("Oracle")},
        {QStringLiteral("Csv"), QStringLiteral("Texto delimitado (.csv, .tsv, .txt)")}};
    for (int i = 0; i < int(std::size(nombres)); ++i) {
        auto *rb = new QRadioButton(nombres[i].second, grupo);
        rb->setObjectName(QStringLiteral("rbTipo") + nombres[i].first);
        // Each button's id is its position, which is also its index in tipos_.
        exclusivos->addButton(rb, i);
        cajaGrupo->addWidget(rb);
        tipos_ << rb;
    }
    contenido->addWidget(grupo);

    QPushButton *cancelar = boton(QStringLiteral("Cancelar"), "btCancelar", this);
    QPushButton *siguiente = boton(QStringLiteral("Siguiente >"), "btSigTipo", this);
    connect(buscar, &QToolButton::clicked, this, &TFormFuenteDatos::elegirProyecto);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(siguiente, &QPushButton::clicked, this, &TFormFuenteDatos::siguienteTipo);
    return pagina(QStringLiteral("Nombre y Tipo de Fuente de Datos"), contenido, {cancelar, siguiente});
}

QWidget *TFormFuenteDatos::crearPaginaDbase()
{
    auto *form = new QFormLayout;
    edArchivoDbase_ = new QLineEdit;
    edArchivoDbase_->setObjectName(QStringLiteral("EdArchivoDbase"));
    QToolButton *buscar = botonCarpeta("BtAbrirDbase", this);
    form->addRow(QStringLiteral("Archivo :"), filaFichero(edArchivoDbase_, buscar));
    // La primera opción deja que mande la marca del fichero; cualquier otra
    // se impone a ella (hay ficheros con la marca equivocada).
    cbCodificacion_ = new QComboBox;
    cbCodificacion_->setObjectName(QStringLiteral("CbCodificacion"));
    // Index 0 means "follow the file's own mark"; siguienteDbase turns that choice into an empty
    // codificacion.
    cbCodificacion_->addItem(QStringLiteral("La que indica el fichero (%1 si no indica ninguna)")
                                 .arg(QLatin1String(codificacionDbasePorDefecto)));
    cbCodificacion_->addItems(codificacionesDbase());
    cbCodificacion_->setToolTip(QStringLiteral("Página de códigos de los textos de la tabla"));
    form->addRow(QStringLiteral("Codificación :"), cbCodificacion_);

    QPushButton *anterior = boton(QStringLiteral("< Anterior"), "btAntDbase", this);
    QPushButton *siguiente = boton(QStringLiteral("Siguiente >"), "btSigDbase", this);
    connect(buscar, &QToolButton::clicked, this, [this] {
        const QString f = DialogoFichero::abrir(this, QStringLiteral("Archivo dBase"), QStringLiteral("dBase (*.dbf)"));
        if (!f.isEmpty())
            edArchivoDbase_->setText(f);
    });
    connect(anterior, &QPushButton::clicked, this, [this] { paginas_->setCurrentIndex(PagTipo); });
    connect(siguiente, &QPushButton::clicked, this, &TFormFuenteDatos::siguienteDbase);
    return pagina(QStringLiteral("Configuración dBase"), form, {anterior, siguiente});
}

QWidget *TFormFuenteDatos::crearPaginaExcel()
{
    auto *form = new QFormLayout;
    edArchivoExcel_ = new QLineEdit;
    edArchivoExcel_->setObjectName(QStringLiteral("EdArchivoExcel"));
    QToolButton *buscar = botonCarpeta("BtAbrirExcel", this);
    form->addRow(QStringLiteral("Archivo :"), filaFichero(edArchivoExcel_, buscar));
    edHoja_ = listaEditable("EdHoja");
    // Shown until a workbook is listed; listarHojasDelLibro then replaces it with one of the
    // workbook's own sheets.
    edHoja_->setCurrentText(QLatin1String(hojaPorDefecto));
    form->addRow(QStringLiteral("Hoja :"), edHoja_);

    QPushButton *anterior = boton(QStringLiteral("< Anterior"), "btAntExcel", this);
    QPushButton *siguiente = boton(QStringLiteral("Siguiente >"), "btSigExcel", this);
    connect(buscar, &QToolButton::clicked, this, [this] {
        const QString f = DialogoFichero::abrir(this, QStringLiteral("Archivo Excel"),
                                                QStringLiteral("Excel (*.xls *.xlsx *.ods)"));
        if (f.isEmpty())
            return;
        edArchivoExcel_->setText(f);
        // Lists the sheets right after browsing; a name typed by hand is handled by the
        // editingFinished connection below.
        listarHojasDelLibro();
    });
    // También con el nombre escrito a mano.
    connect(edArchivoExcel_, &QLineEdit::editingFinished, this, &TFormFuenteDatos::listarHojasDelLibro);
    connect(anterior, &QPushButton::clicked, this, [this] { paginas_->setCurrentIndex(PagTipo); });
    connect(siguiente, &QPushButton::clicked, this, &TFormFuenteDatos::siguienteExcel);
    return pagina(QStringLiteral("Configuración Excel"), form, {anterior, siguiente});
}

QWidget *TFormFuenteDatos::crearPaginaAccess()
{
    auto *form = new QFormLayout;
    edArchivoAccess_ = new QLineEdit;
    edArchivoAccess_->setObjectName(QStringLiteral("edArchivoAccess"));
    QToolButton *buscar = botonCarpeta("BtAbrirAccess", this);
    form->addRow(QStringLiteral("Archivo :"), filaFichero(edArchivoAccess_, buscar));
    edTablaAccess_ = listaEditable("edTablaAccess");
    form->addRow(QStringLiteral("Tabla :"), edTablaAccess_);

    QPushButton *anterior = boton(QStringLiteral("< Anterior"), "btAntAccess", this);
    QPushButton *siguiente = boton(QStringLiteral("Siguiente >"), "btSiguienteAccess", this);
    connect(buscar, &QToolButton::clicked, this, [this] {
        const QString f = DialogoFichero::abrir(this, QStringLiteral("Archivo Access"),
                                                QStringLiteral("Access (*.mdb *.accdb)"));
        if (f.isEmpty())
            return;
        edArchivoAccess_->setText(f);
        try {
            // The typed table name is saved first, so it is restored after the list is refilled
            // with the file's tables.
            const QString actual = edTablaAccess_->currentText();
            edTablaAccess_->clear();
            edTablaAccess_->addItems(listarTablasAccess(f));
            edTablaAccess_->setCurrentText(actual);
        } catch (const ErrorQuelon &) {
            // Se explica al avanzar.
        }
    });
    connect(anterior, &QPushButton::clicked, this, [this] { paginas_->setCurrentIndex(PagTipo); });
    connect(siguiente, &QPushButton::clicked, this, &TFormFuenteDatos::siguienteAccess);
    return pagina(QStringLiteral("Configuración Access"), form, {anterior, siguiente});
}

QWidget *TFormFuenteDatos::crearPaginaOdbc()
{
    auto *form = new QFormLayout;
    auto nuevo = [](const char *nombre) {
        auto *e = new QLineEdit;
        e->setObjectName(QLatin1String(nombre));
        return e;
    };
    edBDOdbc_ = nuevo("edBDOracle");
    edUsuOdbc_ = nuevo("edUsuOracle");
    edPasOdbc_ = nuevo("edPasOracle");
    // The password is never echoed; the note below and verCadenaConexion also keep it out of the
    // visible connection string.
    edPasOdbc_->setEchoMode(QLineEdit::Password);
    edTablaOdbc_ = nuevo("edTablaOracle");
    edCadenaCon_ = nuevo("EdCadenaCon");
    form->addRow(QStringLiteral("Base de Datos :"), edBDOdbc_);
    form->addRow(QStringLiteral("Usuario :"), edUsuOdbc_);
    form->addRow(QStringLiteral("Password :"), edPasOdbc_);
    form->addRow(QStringLiteral("Tabla :"), edTablaOdbc_);
    // This "..." button does not browse for a file: it fills the connection-string box through
    // verCadenaConexion.
    auto *ver = new QToolButton;
    ver->setObjectName(QStringLiteral("SpeedButton2"));
    ver->setText(QStringLiteral("..."));
    ver->setToolTip(QStringLiteral("Ver y modificar la cadena de conexión"));
    form->addRow(QStringLiteral("Cadena de conexión"), filaFichero(edCadenaCon_, ver));
    auto *nota = new QLabel(QStringLiteral("Se conecta por ODBC con el controlador \"%1\"; la contraseña nunca se "
                                           "muestra ni se guarda.").arg(controladorOdbcOracle()));
    nota->setWordWrap(true);
    form->addRow(nota);

    QPushButton *anterior = boton(QStringLiteral("< Anterior"), "btAntOracle", this);
    QPushButton *siguiente = boton(QStringLiteral("Siguiente >"), "btSiguienteOracle", this);
    connect(ver, &QToolButton::clicked, this, &TFormFuenteDatos::verCadenaConexion);
    connect(anterior, &QPushButton::clicked, this, [this] { paginas_->setCurrentIndex(PagTipo); });
    connect(siguiente, &QPushButton::clicked, this, &TFormFuenteDatos::siguienteOdbc);
    return pagina(QStringLiteral("Configuración Oracle"), form, {anterior, siguiente});
}

QWidget *TFormFuenteDatos::crearPaginaCsv()
{
    auto *contenido = new QVBoxLayout;
    panelCsv_ = new PanelCsv;
    contenido->addWidget(panelCsv_, 1);
    QPushButton *anterior = boton(QStringLiteral("< Anterior"), "btAntCsv", this);
    QPushButton *siguiente = boton(QStringLiteral("Siguiente >"), "btSigCsv", this);
    connect(anterior, &QPushButton::clicked, this, [this] { paginas_->setCurrentIndex(PagTipo); });
    connect(siguiente, &QPushButton::clicked, this, &TFormFuenteDatos::siguienteCsv);
    QWidget *p = pagina(QStringLiteral("Configuración CSV"), contenido, {anterior, siguiente});
    // In the page layout, index 2 is the content, after the title (0) and the spacing (1). Giving
    // it stretch 1, equal to the trailing stretch at index 3, lets the CSV panel grow instead of
    // leaving all spare height empty.
    static_cast<QVBoxLayout *>(p->layout())->setStretch(2, 1);
    return p;
}

QWidget *TFormFuenteDatos::crearPaginaFinal()
{
    auto *contenido = new QVBoxLayout;
    // Lo que va a pasar, en palabras; la sentencia, que se puede retocar,
    // solo para quien la pide.
    lbResumenFinal_ = new QLabel;
    lbResumenFinal_->setObjectName(QStringLiteral("lbResumenFinal"));
    lbResumenFinal_->setWordWrap(true);
    lbResumenFinal_->setTextFormat(Qt::PlainText);
    contenido->addWidget(lbResumenFinal_);
    auto *verSentencia = new QCheckBox(QStringLiteral("Ver la sentencia SQL (se puede cambiar para elegir columnas o "
                                                      "registros)"));
    verSentencia->setObjectName(QStringLiteral("chVerSentencia"));
    contenido->addWidget(verSentencia);
    memoSelect_ = new QPlainTextEdit;
    memoSelect_->setObjectName(QStringLiteral("MemoSelect"));
    memoSelect_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Hidden until the check box is ticked; its text is still what sentencia() returns, edits
    // included.
    memoSelect_->setVisible(false);
    connect(verSentencia, &QCheckBox::toggled, memoSelect_, &QWidget::setVisible);
    contenido->addWidget(memoSelect_, 1);
    contenido->addStretch(0);
    QPushButton *anterior = boton(QStringLiteral("< Anterior"), "btAnteriorFinal", this);
    QPushButton *terminar = boton(QStringLiteral("Terminar"), "btTerminar", this);
    // "Back" from the final page runs siguienteTipo. That checks the project name again and
    // returns to the page of the checked type, not to the first page.
    connect(anterior, &QPushButton::clicked, this, &TFormFuenteDatos::siguienteTipo);
    // The final page is reached only after prepararFinal has opened the source, so accepting here
    // leaves origen_ set.
    connect(terminar, &QPushButton::clicked, this, &QDialog::accept);
    QWidget *p = pagina(QStringLiteral("Final"), contenido, {anterior, terminar});
    static_cast<QVBoxLayout *>(p->layout())->setStretch(2, 1);
    return p;
}

void TFormFuenteDatos::elegirProyecto()
{
    const QString ruta = DialogoFichero::guardar(this, QStringLiteral("Nombre del nuevo Proyecto"),
                                                 QStringLiteral("Quelon (*.qln)"), false);
    if (ruta.isEmpty())
        return;
    edAbrir_->setText(ruta);
    // If the user declines to overwrite, the field is cleared, so siguienteTipo stops at the
    // empty-name check.
    if (QFileInfo::exists(ruta) &&
        !CuadroMensaje::preguntar(this, QStringLiteral("El fichero ") + ruta + QStringLiteral(" ya existe, ¿sobrescribir?")))
        edAbrir_->clear();
}

void TFormFuenteDatos::siguienteTipo()
{
    if (edAbrir_->text().trimmed().isEmpty()) {
        CuadroMensaje::informar(this, QStringLiteral("Debe especificar un nombre de proyecto para continuar"));
        paginas_->setCurrentIndex(PagTipo);
        return;
    }
    // The path is rewritten through rutaProyectoConExtension before moving on, so rutaProyecto()
    // and the final summary use that form.
    edAbrir_->setText(rutaProyectoConExtension(edAbrir_->text()));
    // Goes to the page of the first checked button; if none is checked, it reports the missing
    // type and stays on the first page.
    for (int i = 0; i < tipos_.size(); ++i)
        if (tipos_[i]->isChecked()) {
            paginas_->setCurrentIndex(PagDbase + i);
            return;
        }
    CuadroMensaje::informar(this, QStringLiteral("Debe especificar un tipo de archivo para continuar"));
    paginas_->setCurrentIndex(PagTipo);
}

void TFormFuenteDatos::siguienteDbase()
{
    if (recortado(edArchivoDbase_).isEmpty()) {
        CuadroMensaje::informar(this, QStringLiteral("Debe especificar un archivo dBase para continuar"));
        return;
    }
    DescripcionOrigen d;
    d.tipo = TipoOrigen::DBase;
    d.archivo = recortado(edArchivoDbase_);
    // Index 0 is the "use the file's mark" entry, so it produces an empty encoding; any other
    // entry forces its name.
    d.codificacion = cbCodificacion_->currentIndex() > 0 ? cbCodificacion_->currentText() : QString();
    prepararFinal(d);
}

void TFormFuenteDatos::listarHojasDelLibro()
{
    const QString libro = recortado(edArchivoExcel_);
    // libroListado_ is set only after a successful listing. The same workbook is not listed twice,
    // but a workbook that failed to list is tried again.
    if (libro.isEmpty() || libro == libroListado_)
        return;
    // Las hojas del libro para elegir en vez de escribir, con una propuesta
    // que exista: muchos libros no tienen "Hoja1".
    try {
        const QStringList hojas = listarHojas(libro);
        const QString actual = edHoja_->currentText();
        edHoja_->clear();
        edHoja_->addItems(hojas);
        // hojaPropuesta chooses the proposal from the workbook's sheets and the current text; if
        // the workbook has no sheets, the typed text is kept.
        edHoja_->setCurrentText(hojas.isEmpty() ? actual : hojaPropuesta(hojas, actual));
        libroListado_ = libro;
    } catch (const ErrorQuelon &) {
        // El fichero se vuelve a comprobar (y se explica el fallo) al avanzar.
    }
}

void TFormFuenteDatos::siguienteExcel()
{
    if (recortado(edArchivoExcel_).isEmpty()) {
        CuadroMensaje::informar(this, QStringLiteral("Debe especificar un archivo Excel para continuar"));
        return;
    }
    // Makes sure the sheet list belongs to the workbook now in the field before the sheet is read;
    // it returns at once if that workbook is already listed.
    listarHojasDelLibro();
    QString hoja = edHoja_->currentText();
    // A trailing '$' is dropped, so "Hoja1$" and "Hoja1" give the same sheet; a name that is only
    // "$" becomes empty and is rejected below.
    if (hoja.endsWith(QLatin1Char('$')))
        hoja.chop(1);
    if (hoja.isEmpty()) {
        CuadroMensaje::informar(this, QStringLiteral("Debe especificar una hoja Excel para continuar"));
        return;
    }
    DescripcionOrigen d;
    d.tipo = TipoOrigen::Excel;
    d.archivo = recortado(edArchivoExcel_);
    d.hoja = hoja;
    prepararFinal(d);
}

void TFormFuenteDatos::siguienteAccess()
{
    if (edArchivoAccess_->text().isEmpty()) {
        CuadroMensaje::informar(this, QStringLiteral("Debe especificar un archivo Access para continuar"));
        return;
    }
    if (edTablaAccess_->currentText().isEmpty()) {
        CuadroMensaje::informar(this, QStringLiteral("Debe especificar una tabla Access para continuar"));
        return;
    }
    DescripcionOrigen d;
    d.tipo = TipoOrigen::Access;
    d.archivo = edArchivoAccess_->text();
    d.tabla = edTablaAccess_->currentText();
    prepararFinal(d);
}

void TFormFuenteDatos::siguienteOdbc()
{
    // Con una cadena de conexión completa, la base de datos y el usuario
    // van en ella.
    const bool conCadena = !recortado(edCadenaCon_).isEmpty();
    if (!conCadena && recortado(edBDOdbc_).isEmpty()) {
        CuadroMensaje::informar(this, QStringLiteral("Debe especificar una base de datos para continuar"));
        return;
    }
    if (!conCadena && recortado(edUsuOdbc_).isEmpty()) {
        CuadroMensaje::informar(this, QStringLiteral("Debe especificar un usuario para continuar"));
        return;
    }
    if (recortado(edTablaOdbc_).isEmpty()) {
        CuadroMensaje::informar(this, QStringLiteral("Debe especificar una tabla para continuar"));
        return;
    }
    DescripcionOrigen d;
    d.tipo = TipoOrigen::Oracle;
    d.tabla = edTablaOdbc_->text();
    // Holds the real password, either built from the fields or filled into the typed string; it is
    // never shown.
    d.cadenaConexion = cadenaConexion();
    prepararFinal(d);
}

void TFormFuenteDatos::siguienteCsv()
{
    if (panelCsv_->archivo().isEmpty()) {
        CuadroMensaje::informar(this, QStringLiteral("Debe especificar un archivo CSV para continuar"));
        return;
    }
    DescripcionOrigen d;
    d.tipo = TipoOrigen::Csv;
    d.archivo = panelCsv_->archivo();
    try {
        // formato() throws ErrorQuelon if the panel's settings are not valid; the message is shown
        // and the CSV page stays current.
        d.csv = panelCsv_->formato();
    } catch (const ErrorQuelon &e) {
        CuadroMensaje::informar(this, e.mensaje());
        return;
    }
    prepararFinal(d);
}

QString TFormFuenteDatos::cadenaConexion() const
{
    const QString escrita = recortado(edCadenaCon_);
    // With no typed string, the connection string is built from the three fields. Otherwise the
    // Password field fills the masked value of the typed string.
    if (escrita.isEmpty())
        return cadenaConexionOracle(edBDOdbc_->text(), edUsuOdbc_->text(), edPasOdbc_->text());
    return completarPassword(escrita, edPasOdbc_->text());
}

void TFormFuenteDatos::verCadenaConexion()
{
    // La contraseña queda tapada; se pone al conectar.
    edCadenaCon_->setText(
        ocultarPassword(cadenaConexionOracle(edBDOdbc_->text(), edUsuOdbc_->text(), QStringLiteral("x"))));
}

namespace {

// "Se creará el proyecto p.qln con los registros de muestra.dbf: 12 columnas (A, B, ...)."
QString resumenImportacion(const DescripcionOrigen &d, const QList<DefinicionCampo> &campos, const QString &proyecto)
{
    // The summary names the explicit table if there is one, otherwise the file name; Excel adds
    // the sheet.
    QString tabla = d.tabla.isEmpty() ? QFileInfo(d.archivo).fileName() : d.tabla;
    if (!d.hoja.isEmpty())
        tabla += QStringLiteral(", hoja ") + d.hoja;
    // At most 12 names are listed. With 15 columns, the text is the first 12 names followed by " y
    // 3 más".
    constexpr int mostradas = 12;
    QStringList nombres;
    for (const DefinicionCampo &c : campos.mid(0, mostradas))
        nombres << c.nombre;
    QString lista = nombres.join(QLatin1String(", "));
    if (campos.size() > mostradas)
        lista += QStringLiteral(" y %1 más").arg(campos.size() - mostradas);
    return QStringLiteral("Se creará el proyecto %1 con todos los registros de %2, con sus %3 columnas (%4).\n\n"
                          "Pulse «Terminar» para importarlos.")
        .arg(QFileInfo(proyecto).fileName(), tabla)
        .arg(campos.size())
        .arg(lista);
}

} // namespace

void TFormFuenteDatos::prepararFinal(const DescripcionOrigen &descripcion)
{
    try {
        setCursor(Qt::WaitCursor);
        // The earlier source is released before a new one is opened. If abrirOrigen throws,
        // origen_ stays empty and the page does not change.
        origen_.reset();
        origen_ = abrirOrigen(descripcion);
        // The wait cursor is cleared on both the success path and the error path.
        unsetCursor();
    } catch (const ErrorQuelon &e) {
        unsetCursor();
        CuadroMensaje::error(this, e.mensaje());
        return;
    }
    // The statement and the summary both come from the columns of the source that was just opened.
    memoSelect_->setPlainText(sentenciaCrearTemporal1(origen_->campos()));
    lbResumenFinal_->setText(resumenImportacion(descripcion, origen_->campos(), rutaProyecto()));
    paginas_->setCurrentIndex(PagFinal);
}

QString TFormFuenteDatos::sentencia() const
{
    return memoSelect_->toPlainText();
}

QString TFormFuenteDatos::rutaProyecto() const
{
    return edAbrir_->text();
}

std::unique_ptr<OrigenDatos> TFormFuenteDatos::tomarOrigen()
{
    // Moves the source out; a second call, or a call after a failed opening, returns null.
    return std::move(origen_);
}

bool pedirFuenteDatos(QWidget *padre, QString &sentencia, QString &rutaProyecto, std::unique_ptr<OrigenDatos> &origen)
{
    TFormFuenteDatos asistente(padre);
    if (asistente.exec() != QDialog::Accepted)
        return false;
    sentencia = asistente.sentencia();
    rutaProyecto = asistente.rutaProyecto();
    origen = asistente.tomarOrigen();
    // Accepting is not enough; the result is true only if an opened source was handed over.
    return origen != nullptr;
}

} // namespace quelon
