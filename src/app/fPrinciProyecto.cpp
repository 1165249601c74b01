// Ventana principal: rejilla de datos y ficheros de proyecto (abrir, guardar,
// guardar como, compactar, reabrir).

#include "base/configQuelon.h"
#include "app/cuadroMensaje.h"
#include "app/dialogoFichero.h"
#include "app/fPrinci.h"
#include "base/registroActividad.h"
#include "import/FFuenteDatos.h"
#include "import/nuevoProyecto.h"
#include "store/dialectoSQL.h"
#include "store/dmQuelon.h"
#include "store/dlgexpaccesss.h"
#include "store/dlgexpexcel.h"
#include "base/errorQuelon.h"
#include "store/exportar.h"
#include "store/ficheroProyecto.h"
#include "store/utilQuelon.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace quelon {

namespace {

// File filter for "Guardar Proyecto Como". The open dialog passes its own filter text.
const QString filtroProyecto = QStringLiteral("Quelon, qln (*.qln)");

// Las órdenes que trabajan sobre el proyecto avisan si no hay ninguno abierto.
bool hayProyecto(QWidget *padre)
{
    // If a project is open, it returns true without any message.
    if (TDataQuelon::instancia().motor().abierta())
        return true;
    CuadroMensaje::informar(padre, QStringLiteral("No hay ningún proyecto abierto"));
    return false;
}

} // namespace

// Builds the grid tab. The layout is created before crearPanelCodificar, which adds the literal
// panel above the grid through general->layout().
void TFormPrincipal::crearRejilla()
{
    QWidget *general = pageControlGrid_->widget(0);
    auto *caja = new QVBoxLayout(general);
    caja->setContentsMargins(0, 0, 0, 0);
    crearPanelCodificar(general);
    dbGridDatos_ = new QTableView(general);
    dbGridDatos_->setObjectName(QStringLiteral("dbGridDatos"));
    dbGridDatos_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbGridDatos_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // The model belongs to the window and is reused for every table that abrirRejilla opens.
    modeloDatos_ = new QSqlQueryModel(this);
    dbGridDatos_->setModel(modeloDatos_);
    caja->addWidget(dbGridDatos_);
    // Connected after setModel, because setModel replaces the view's selection model.
    connect(dbGridDatos_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFormPrincipal::alCambiarFilaRejilla);
}

void TFormPrincipal::conectarComandos()
{
    // Links a named action to a member command. Each command runs inside protegido, so any error
    // it throws is handled there rather than escaping the slot.
    auto conectar = [this](const char *nombre, void (TFormPrincipal::*orden)()) {
        connect(accion(QLatin1String(nombre)), &QAction::triggered, this, [this, orden] { protegido([&] { (this->*orden)(); }); });
    };
    conectar("MnImportarTabla", &TFormPrincipal::nuevoProyecto);
    conectar("MnAbrirProyecto", &TFormPrincipal::comandoAbrirProyecto);
    conectar("MnGuardar", &TFormPrincipal::comandoGuardar);
    conectar("MnGuardarComo", &TFormPrincipal::comandoGuardarComo);
    conectar("MnCompactar", &TFormPrincipal::comandoCompactar);
    conectar("MnExportarExcel", &TFormPrincipal::exportarExcel);
    conectar("MnExportarAccess", &TFormPrincipal::exportarAccess);
    conectar("MnExportarDbase", &TFormPrincipal::exportarDbase);
    // Buscar y reemplazar llega más adelante: mientras, lo dice en vez de no hacer nada.
    conectar("MnBuscarReemplazar", &TFormPrincipal::procesoNoDisponible);
    // Reabrir is connected only if such an action exists among the window's children.
    if (QAction *reabrir = findChild<QAction *>(QStringLiteral("BtReabrir")))
        connect(reabrir, &QAction::triggered, this, [this] { protegido([this] { comandoReabrir(); }); });
}

// After this call valorEnRejilla returns empty values and the tempMunis checks fail. Callers
// therefore read what they need before closing the grid.
void TFormPrincipal::cerrarRejilla()
{
    modeloDatos_->clear();
    tablaRejilla_.clear();
    columnasRejilla_.clear();
}

// Replaces the driver's header names with the engine's column names, but only when the counts
// match; otherwise the headers stay as they are.
void ponerNombresReales(QSqlQueryModel *modelo, const QStringList &nombres)
{
    if (nombres.size() != modelo->columnCount())
        return;
    for (int i = 0; i < nombres.size(); ++i)
        modelo->setHeaderData(i, Qt::Horizontal, nombres.at(i));
}

// Finds the column by name, ignoring case, and reads that position from the row's record. An
// unknown name gives an invalid QVariant, whose string form is empty.
QVariant TFormPrincipal::valorEnRejilla(int fila, const QString &columna) const
{
    for (int i = 0; i < columnasRejilla_.size(); ++i)
        if (columnasRejilla_.at(i).compare(columna, Qt::CaseInsensitive) == 0)
            return modeloDatos_->record(fila).value(i);
    return {};
}

// Always closes first, so an empty name leaves the grid closed. On a query error it throws with
// tablaRejilla_ still empty.
void TFormPrincipal::abrirRejilla(const QString &tabla)
{
    cerrarRejilla();
    if (tabla.isEmpty())
        return;
    MotorBD &motor = TDataQuelon::instancia().motor();
    modeloDatos_->setQuery(QStringLiteral("select * from ") + sql::id(tabla), motor.bd());
    if (modeloDatos_->lastError().isValid())
        throw ErrorQuelon(modeloDatos_->lastError().text());
    tablaRejilla_ = tabla;
    columnasRejilla_ = motor.nombresColumnas(tabla);
    ponerNombresReales(modeloDatos_, columnasRejilla_);
    // The total comes from count(*) because the model's rowCount only covers the rows fetched so
    // far.
    labRegistros_->setText(QString::number(TDataQuelon::instancia().consultarEntero(
        QStringLiteral("select count(*) from ") + sql::id(tabla))));
    // A newly opened table hides its "__" columns.
    ajustarColumnas(true);
}

// Every column gets a width of 15 average characters plus 8 pixels, so a 7-pixel average gives
// 113. With ocultar true the "__" columns are hidden; with false every column is shown.
void TFormPrincipal::ajustarColumnas(bool ocultar)
{
    const int ancho = fontMetrics().averageCharWidth() * 15 + 8;
    const QSqlRecord registro = modeloDatos_->record();
    for (int i = 0; i < registro.count(); ++i) {
        dbGridDatos_->setColumnWidth(i, ancho);
        dbGridDatos_->setColumnHidden(i, ocultar && registro.fieldName(i).startsWith(QLatin1String("__")));
    }
}

bool TFormPrincipal::abrirProyecto(const QString &ruta)
{
    // The path is trimmed once, and that same text is checked, opened, stored and logged.
    const QString limpia = ruta.trimmed();
    // Se comprueba antes de soltar el proyecto abierto: un fichero dañado o
    // ajeno no debe dejar al usuario sin el que tenía.
    const QString problema = comprobarProyecto(limpia);
    if (!problema.isEmpty()) {
        CuadroMensaje::error(this, problema);
        return false;
    }
    TDataQuelon &datos = TDataQuelon::instancia();
    // The grid's query is dropped before the engine switches to another database.
    cerrarRejilla();
    try {
        // Si otro programa lo tiene abierto, se abre solo para consultarlo.
        datos.abrirProyecto(limpia, TDataQuelon::Acceso::EscrituraSiSePuede);
    } catch (const ErrorQuelon &e) {
        CuadroMensaje::error(this, e.mensaje());
        // Sigue abierto el proyecto que lo estaba.
        if (datos.motor().abierta())
            protegido([this] { abrirRejilla(QStringLiteral("temporal1")); });
        return false;
    }
    // rutaProyecto and the grid change only after the open succeeds.
    rutaProyecto = limpia;
    abrirRejilla(QStringLiteral("temporal1"));
    pageControlGrid_->setVisible(true);
    pageControlGrid_->setEnabled(true);
    pgSolapas_->setVisible(true);
    pgSolapas_->setEnabled(true);
    // A named project lets Guardar save in place without asking for a file name.
    proyectoConNombre = true;
    if (existeTabla(QStringLiteral("parametros"), datos.motor()))
        cargarParametros();
    actualizarTitulo();
    escribirLog(QStringLiteral("Proyecto abierto: ") + limpia);
    // Avisado al abrir, y no con el error de la primera escritura.
    if (datos.abiertoEnOtroPrograma())
        CuadroMensaje::informar(this, textoAbiertoEnOtroPrograma() +
                                          QStringLiteral(": se puede consultar y exportar, pero no guardar cambios ni "
                                                         "resultados mientras siga abierto allí."));
    else if (datos.motor().soloLectura())
        CuadroMensaje::informar(this, QStringLiteral("El proyecto %1 es de solo lectura: se puede consultar y "
                                                     "exportar, pero no guardar cambios ni resultados. Para trabajar "
                                                     "en él, guárdelo antes con \"Guardar Proyecto Como ...\".")
                                          .arg(limpia));
    return true;
}

void TFormPrincipal::comandoAbrirProyecto()
{
    const QString ruta = DialogoFichero::abrir(this, QStringLiteral("Abrir Proyecto"), QStringLiteral("Quelon (*.qln)"));
    if (ruta.isEmpty())
        return;
    // The project commands are updated only after a successful open.
    if (abrirProyecto(ruta))
        activarComandosProyecto(false);
}

void TFormPrincipal::comandoGuardar()
{
    // An unnamed project goes through "Guardar Como" first. The second check is needed because the
    // user may cancel there, and then nothing is saved.
    if (!proyectoConNombre)
        comandoGuardarComo();
    if (proyectoConNombre)
        guardarParametros();
}

void TFormPrincipal::comandoGuardarComo()
{
    TDataQuelon &datos = TDataQuelon::instancia();
    if (!hayProyecto(this))
        return;
    // A blank answer, including spaces only, cancels.
    QString destino = DialogoFichero::guardar(this, QStringLiteral("Guardar Proyecto Como"), filtroProyecto, false);
    if (destino.trimmed().isEmpty())
        return;
    // The parameters are saved before the copy.
    guardarParametros();
    // The extension is added only when the name has none: "proy" becomes "proy.qln" but "proy.v2"
    // is kept as it is.
    if (QFileInfo(destino).suffix().isEmpty())
        destino += QStringLiteral(".qln");
    const QFileInfo info(destino);
    if (info.exists() &&
        !CuadroMensaje::preguntar(this, QStringLiteral("El fichero ") + destino + QStringLiteral(" ya existe, ¿sobrescribir?")))
        return;
    // canonicalFilePath is empty for a file that does not exist, hence the exists() check in front
    // of it.
    if (info.exists() && info.canonicalFilePath() == QFileInfo(datos.motor().ruta()).canonicalFilePath())
        return;   // es el mismo proyecto: ya está guardado
    // After copying, the copy is opened, so further work goes to the destination file.
    copiarProyecto(datos.motor(), destino);
    proyectoConNombre = true;
    abrirProyecto(destino);
}

void TFormPrincipal::comandoCompactar()
{
    TDataQuelon &datos = TDataQuelon::instancia();
    // Requires both a known file and an open engine.
    if (rutaProyecto.isEmpty() || !datos.motor().abierta())
        return;
    // Compactar exige tener el fichero en exclusiva: se suelta la conexión
    // y se vuelve a abrir el proyecto al terminar, haya ido bien o no.
    const QString ruta = rutaProyecto;
    cerrarRejilla();
    datos.motor().cerrar();
    const QString problema = compactarProyecto(ruta);
    if (!problema.isEmpty()) {
        escribirLog(QStringLiteral("No se ha podido compactar ") + ruta + QStringLiteral(": ") + problema);
        CuadroMensaje::error(this, QStringLiteral("No se ha podido compactar la base de datos.\r\n\r\n") + problema);
    }
    // Called on success and on failure alike. The grid returns to temporal1 rather than to the
    // table it was showing.
    abrirProyecto(ruta);
}

// Runs the current table's query again; with no table open it does nothing.
void TFormPrincipal::comandoReabrir()
{
    if (!tablaRejilla_.isEmpty())
        abrirRejilla(tablaRejilla_);
}

void TFormPrincipal::nuevoProyecto()
{
    QString sentencia, ruta;
    std::unique_ptr<OrigenDatos> origen;
    if (!pedirFuenteDatos(this, sentencia, ruta, origen))
        return;   // el proyecto abierto sigue como estaba
    // The path is made absolute, and that same path is used for creating and then opening the
    // project.
    ruta = QFileInfo(ruta.trimmed()).absoluteFilePath();
    // La importación cambia de base de trabajo: la rejilla suelta la actual.
    const QString tabla = tablaRejilla_;
    cerrarRejilla();
    // Qualified with the namespace because the member has the same name.
    const bool creado = quelon::nuevoProyecto(ruta, sentencia, *origen);
    // The source is released before the new project is opened.
    origen.reset();
    if (creado && abrirProyecto(ruta)) {
        mostrarPagina(pagina(QStringLiteral("PagInicio")));
        activarComandosProyecto(false);
        return;
    }
    // If creating or opening fails, the grid returns to the table it showed, provided a project is
    // still open.
    if (TDataQuelon::instancia().motor().abierta() && !tabla.isEmpty())
        abrirRejilla(tabla);
}

namespace {

// Excel solo se escribe como .xlsx: un nombre sin extensión o con la de los
// libros antiguos la cambia.
QString rutaLibroExcel(const QString &texto)
{
    QString ruta = rutaConExtension(texto, QStringLiteral("xlsx"));
    // The check ignores case, so "libro.xls" becomes "libro.xlsx" and "LIBRO.XLS" becomes
    // "LIBRO.XLSx".
    if (QFileInfo(ruta).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        ruta += QLatin1Char('x');
    return ruta;
}

} // namespace

void TFormPrincipal::exportarExcel()
{
    if (!hayProyecto(this))
        return;
    volverAInicio();
    // The dialog is created on first use and then kept, so later exports reuse the same instance.
    if (!dlgExportaExcel_)
        dlgExportaExcel_ = new TDlgExportaExcel(this);
    if (dlgExportaExcel_->exec() != QDialog::Accepted || dlgExportaExcel_->archivo().trimmed().isEmpty())
        return;
    const QString hoja = dlgExportaExcel_->hoja().trimmed();
    // A blank sheet name is exported as "hoja1".
    quelon::exportarExcel(TDataQuelon::instancia().motor(), rutaLibroExcel(dlgExportaExcel_->archivo()),
                          hoja.isEmpty() ? QStringLiteral("hoja1") : hoja);
}

void TFormPrincipal::exportarAccess()
{
    if (!hayProyecto(this))
        return;
    volverAInicio();
    if (!dlgExportaAccess_)
        dlgExportaAccess_ = new TDlgExportaAccess(this);
    if (dlgExportaAccess_->exec() != QDialog::Accepted)
        return;
    // Both fields are checked only after the dialog is accepted, and each gets its own message.
    if (dlgExportaAccess_->archivo().trimmed().isEmpty()) {
        CuadroMensaje::informar(this, QStringLiteral("Debe seleccionar una base de datos"));
        return;
    }
    if (dlgExportaAccess_->hoja().trimmed().isEmpty()) {
        CuadroMensaje::informar(this, QStringLiteral("Debe seleccionar una tabla"));
        return;
    }
    exportarSQLite(TDataQuelon::instancia().motor(), rutaExportacionAccess(dlgExportaAccess_->archivo()),
                   dlgExportaAccess_->hoja().trimmed());
}

void TFormPrincipal::exportarDbase()
{
    if (!hayProyecto(this))
        return;
    volverAInicio();
    const QString ruta = DialogoFichero::guardar(this, QStringLiteral("Exportación a dBase"),
                                                 QStringLiteral("Tabla, dbf (*.dbf)"));
    if (ruta.trimmed().isEmpty())
        return;
    // The ".dbf" extension goes through rutaConExtension, the same helper used for the Excel path.
    quelon::exportarDbase(TDataQuelon::instancia().motor(), rutaConExtension(ruta, QStringLiteral("dbf")));
}

} // namespace quelon
