// Órdenes de proyecto de la ventana principal: ficheros de proyecto (abrir,
// guardar, guardar como, compactar, reabrir) y exportaciones.

#include "app/comandosProyecto.h"

#include "app/asistente.h"
#include "app/cuadroMensaje.h"
#include "app/dialogoFichero.h"
#include "app/estadoProyecto.h"
#include "app/ordenProtegida.h"
#include "base/errorQuelon.h"
#include "base/interfazUsuario.h"
#include "base/registroActividad.h"
#include "calidad/cifrasInforme.h"
#include "calidad/informeCalidad.h"
#include "calidad/mapaResultados.h"
#include "calidad/puntosMapa.h"
#include "import/formFuenteDatos.h"
#include "import/nuevoProyecto.h"
#include "review/rejillaResultados.h"
#include "store/dlgExportaSqlite.h"
#include "store/dlgExportaCapaGis.h"
#include "store/dlgExportaExcel.h"
#include "store/dataQuelon.h"
#include "store/exportar.h"
#include "store/exportarCsv.h"
#include "store/ficheroProyecto.h"
#include "store/utilQuelon.h"

#include <QDir>
#include <QFileInfo>

namespace quelon {

namespace {

// Filter of the Save As dialog. The open command passes its own filter.
const QString filtroProyecto = QStringLiteral("Quelon, qln (*.qln)");

// Las órdenes que trabajan sobre el proyecto avisan si no hay ninguno abierto.
bool hayProyecto(QWidget *padre)
{
    if (TDataQuelon::instancia().motor().abierta())
        return true;
    CuadroMensaje::informar(padre, QStringLiteral("No hay ningún proyecto abierto"));
    return false;
}

} // namespace

// The main window is the QObject parent, so Qt deletes this object with it. p_ holds raw pointers
// that must stay valid for as long as this object exists.
ComandosProyecto::ComandosProyecto(const Piezas &piezas) : QObject(piezas.ventana), p_(piezas) {}

bool ComandosProyecto::abrirProyecto(const QString &ruta)
{
    // Surrounding spaces are removed once, so the path that is checked, the one stored in
    // rutaProyecto and the one written to the log are the same text.
    const QString limpia = ruta.trimmed();
    // Se comprueba antes de soltar el proyecto abierto: un fichero dañado o
    // ajeno no debe dejar al usuario sin el que tenía.
    const QString problema = comprobarProyecto(limpia);
    if (!problema.isEmpty()) {
        CuadroMensaje::error(p_.ventana, problema);
        return false;
    }
    TDataQuelon &datos = TDataQuelon::instancia();
    // The grid is released before the switch. If opening fails, the grid is reopened on temporal1
    // only when some project is still open, and that reopen runs inside ordenProtegida.
    p_.rejilla->cerrar();
    try {
        // Si otro programa lo tiene abierto, se abre solo para consultarlo.
        datos.abrirProyecto(limpia, TDataQuelon::Acceso::EscrituraSiSePuede);
    } catch (const ErrorQuelon &e) {
        CuadroMensaje::error(p_.ventana, e.mensaje());
        // Sigue abierto el proyecto que lo estaba.
        if (datos.motor().abierta())
            ordenProtegida(p_.ventana, [&] { p_.rejilla->abrir(QStringLiteral("temporal1")); });
        return false;
    }
    // A successful open stores the path and marks the project as named, so comandoGuardar later
    // saves the parameters directly instead of asking for a file.
    p_.proyecto->rutaProyecto = limpia;
    p_.proyecto->proyectoConNombre = true;
    p_.rejilla->abrir(QStringLiteral("temporal1"));
    // Parameters are loaded only after the grid shows temporal1, and proyectoAbierto is emitted
    // after both steps.
    p_.asistente->cargarParametros();
    Q_EMIT proyectoAbierto();
    escribirLog(QStringLiteral("Proyecto abierto: ") + limpia);
    // Avisado al abrir, y no con el error de la primera escritura.
    if (datos.abiertoEnOtroPrograma())
        CuadroMensaje::informar(p_.ventana, textoAbiertoEnOtroPrograma() +
                                                QStringLiteral(": se puede consultar y exportar, pero no guardar cambios "
                                                               "ni resultados mientras siga abierto allí."));
    else if (datos.motor().soloLectura())
        CuadroMensaje::informar(p_.ventana, QStringLiteral("El proyecto %1 es de solo lectura: se puede consultar y "
                                                     "exportar, pero no guardar cambios ni resultados. Para trabajar "
                                                     "en él, guárdelo antes con \"Guardar Proyecto Como ...\".")
                                          .arg(limpia));
    return true;
}

void ComandosProyecto::comandoAbrirProyecto()
{
    const QString ruta = DialogoFichero::abrir(p_.ventana, QStringLiteral("Abrir Proyecto"), QStringLiteral("Quelon (*.qln)"));
    // An empty path means the dialog was cancelled. The wizard goes back to its first page only if
    // the open succeeded.
    if (ruta.isEmpty())
        return;
    if (abrirProyecto(ruta))
        p_.asistente->volverAInicio();
}

void ComandosProyecto::comandoGuardar()
{
    // An unnamed project goes through Save As first. The flag is tested again because the user may
    // cancel that dialog, and then nothing is saved.
    if (!p_.proyecto->proyectoConNombre)
        comandoGuardarComo();
    if (p_.proyecto->proyectoConNombre)
        p_.asistente->guardarParametros();
}

void ComandosProyecto::comandoGuardarComo()
{
    TDataQuelon &datos = TDataQuelon::instancia();
    if (!hayProyecto(p_.ventana))
        return;
    QString destino = DialogoFichero::guardar(p_.ventana, QStringLiteral("Guardar Proyecto Como"), filtroProyecto, false);
    if (destino.trimmed().isEmpty())
        return;
    p_.asistente->guardarParametros();
    // Example: "datos" becomes "datos.qln", while "datos.bak" keeps its own extension.
    if (QFileInfo(destino).suffix().isEmpty())
        destino += QStringLiteral(".qln");
    const QFileInfo info(destino);
    if (info.exists() &&
        !CuadroMensaje::preguntar(p_.ventana, QStringLiteral("El fichero ") + destino + QStringLiteral(" ya existe, ¿sobrescribir?")))
        return;
    // Copying the open file onto itself is skipped. canonicalFilePath resolves links and relative
    // parts of the path, and the comparison is made only when the target exists.
    if (info.exists() && info.canonicalFilePath() == QFileInfo(datos.motor().ruta()).canonicalFilePath())
        return;   // es el mismo proyecto: ya está guardado
    // Parameters were saved before the copy, so the new file carries them. The copy is then opened
    // and replaces the current project, which also updates rutaProyecto.
    copiarProyecto(datos.motor(), destino);
    p_.proyecto->proyectoConNombre = true;
    abrirProyecto(destino);
}

void ComandosProyecto::comandoCompactar()
{
    TDataQuelon &datos = TDataQuelon::instancia();
    if (p_.proyecto->rutaProyecto.isEmpty() || !datos.motor().abierta())
        return;
    // Compactar exige tener el fichero en exclusiva: se suelta la conexión
    // y se vuelve a abrir el proyecto al terminar, haya ido bien o no.
    const QString ruta = p_.proyecto->rutaProyecto;
    // The order matters: the grid and the connection are closed before compactarProyecto.
    // abrirProyecto then runs on both outcomes and checks the file again before reopening it.
    p_.rejilla->cerrar();
    datos.motor().cerrar();
    const QString problema = compactarProyecto(ruta);
    if (!problema.isEmpty()) {
        escribirLog(QStringLiteral("No se ha podido compactar ") + ruta + QStringLiteral(": ") + problema);
        CuadroMensaje::error(p_.ventana, QStringLiteral("No se ha podido compactar la base de datos.\r\n\r\n") + problema);
    }
    abrirProyecto(ruta);
}

void ComandosProyecto::comandoReabrir()
{
    p_.rejilla->refrescar();
}

void ComandosProyecto::nuevoProyecto()
{
    QString sentencia, ruta;
    std::unique_ptr<OrigenDatos> origen;
    // pedirFuenteDatos fills in the SQL statement, the path and the data source. If it returns
    // false, the grid and the open project are left untouched.
    if (!pedirFuenteDatos(p_.ventana, sentencia, ruta, origen))
        return;   // el proyecto abierto sigue como estaba
    ruta = QFileInfo(ruta.trimmed()).absoluteFilePath();
    // La importación cambia de base de trabajo: la rejilla suelta la actual.
    const QString tabla = p_.rejilla->tabla();
    p_.rejilla->cerrar();
    const bool creado = quelon::nuevoProyecto(ruta, sentencia, *origen);
    // The data source is released before the new project is opened.
    origen.reset();
    if (creado && abrirProyecto(ruta)) {
        p_.asistente->volverAInicio();
        return;
    }
    if (TDataQuelon::instancia().motor().abierta() && !tabla.isEmpty())
        p_.rejilla->abrir(tabla);
}

namespace {

// Excel solo se escribe como .xlsx: un nombre sin extensión o con la de los
// libros antiguos la cambia.
QString rutaLibroExcel(const QString &texto)
{
    QString ruta = rutaConExtension(texto, QStringLiteral("xlsx"));
    // This runs after rutaConExtension. A ".xls" suffix, in any case, gets an "x" appended; for
    // example "libro.XLS" becomes "libro.XLSx".
    if (QFileInfo(ruta).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        ruta += QLatin1Char('x');
    return ruta;
}

} // namespace

void ComandosProyecto::exportarExcel()
{
    if (!hayProyecto(p_.ventana))
        return;
    // Each export first sends the wizard back to its first page, and only then shows its dialog.
    p_.asistente->volverAInicio();
    // The dialog is created on first use with the window as parent, and the same instance is
    // reused for later exports.
    if (!dlgExportaExcel_)
        dlgExportaExcel_ = new TDlgExportaExcel(p_.ventana);
    if (dlgExportaExcel_->exec() != QDialog::Accepted || dlgExportaExcel_->archivo().trimmed().isEmpty())
        return;
    const QString hoja = dlgExportaExcel_->hoja().trimmed();
    // A blank sheet name falls back to "hoja1".
    quelon::exportarExcel(TDataQuelon::instancia().motor(), rutaLibroExcel(dlgExportaExcel_->archivo()),
                          hoja.isEmpty() ? QStringLiteral("hoja1") : hoja);
}

void ComandosProyecto::exportarAccess()
{
    if (!hayProyecto(p_.ventana))
        return;
    p_.asistente->volverAInicio();
    if (!dlgExportaSqlite_)
        dlgExportaSqlite_ = new TDlgExportaSqlite(p_.ventana);
    if (dlgExportaSqlite_->exec() != QDialog::Accepted)
        return;
    // After the dialog is accepted, a blank file or table name is reported to the user. The Excel
    // export returns silently in that case.
    if (dlgExportaSqlite_->archivo().trimmed().isEmpty()) {
        CuadroMensaje::informar(p_.ventana, QStringLiteral("Debe seleccionar una base de datos"));
        return;
    }
    if (dlgExportaSqlite_->hoja().trimmed().isEmpty()) {
        CuadroMensaje::informar(p_.ventana, QStringLiteral("Debe seleccionar una tabla"));
        return;
    }
    exportarSQLite(TDataQuelon::instancia().motor(), rutaExportacionAccess(dlgExportaSqlite_->archivo()),
                   dlgExportaSqlite_->hoja().trimmed());
}

void ComandosProyecto::exportarDbase()
{
    if (!hayProyecto(p_.ventana))
        return;
    p_.asistente->volverAInicio();
    const QString ruta = DialogoFichero::guardar(p_.ventana, QStringLiteral("Exportación a dBase"),
                                                 QStringLiteral("Tabla, dbf (*.dbf)"));
    if (ruta.trimmed().isEmpty())
        return;
    // The output path is passed through rutaConExtension with "dbf".
    quelon::exportarDbase(TDataQuelon::instancia().motor(), rutaConExtension(ruta, QStringLiteral("dbf")));
}

void ComandosProyecto::informeCalidad()
{
    if (!hayProyecto(p_.ventana))
        return;
    QString destino = DialogoFichero::guardar(p_.ventana, QStringLiteral("Informe de calidad"),
                                              QStringLiteral("Informe PDF (*.pdf);;Informe HTML (*.html)"));
    if (destino.trimmed().isEmpty())
        return;
    // With no suffix the report is written as PDF. A suffix chosen in the dialog is kept as it is.
    if (QFileInfo(destino).suffix().isEmpty())
        destino += QStringLiteral(".pdf");
    {
        // The wait notice is scoped to this block, so it ends before the final message box
        // appears.
        const EsperaVisible espera(QStringLiteral("Generando informe ..."));
        escribirInforme(reunirCifras(TDataQuelon::instancia()), destino);
    }
    CuadroMensaje::informar(p_.ventana, QStringLiteral("Informe escrito en %1").arg(QDir::toNativeSeparators(destino)));
}

void ComandosProyecto::mapaResultados()
{
    if (!hayProyecto(p_.ventana))
        return;
    const std::optional<FuentePuntos> fuente = fuentePuntos(TDataQuelon::instancia());
    if (!fuente) {
        CuadroMensaje::informar(p_.ventana, QStringLiteral("El proyecto no tiene columnas de coordenadas asignadas"));
        return;
    }
    // A previous map window that is still alive is deleted first. If it was closed, the QPointer
    // is already null and the delete does nothing.
    delete mapa_;
    {
        const EsperaVisible espera(QStringLiteral("Leyendo coordenadas ..."));
        // The window is built inside the wait scope because its constructor reads the coordinates.
        mapa_ = new VentanaMapa(*p_.rejilla, *fuente, p_.ventana);
    }
    // With WA_DeleteOnClose the window frees itself when closed, and mapa_ then reads null, so
    // mapa() returns nullptr after that.
    mapa_->setAttribute(Qt::WA_DeleteOnClose);
    mapa_->show();
    mapa_->raise();
}

VentanaMapa *ComandosProyecto::mapa() const
{
    return mapa_;
}

// Separador del sistema (; con coma decimal) y UTF-8 con BOM: lo que Excel
// abre sin preguntar.
void ComandosProyecto::exportarCsv()
{
    if (!hayProyecto(p_.ventana))
        return;
    p_.asistente->volverAInicio();
    const QString ruta = DialogoFichero::guardar(p_.ventana, QStringLiteral("Exportación a CSV"),
                                                 QStringLiteral("Texto delimitado, csv (*.csv)"));
    if (ruta.trimmed().isEmpty())
        return;
    OpcionesCsv opciones;
    // Only the separator is changed; every other option keeps the value OpcionesCsv gives it.
    opciones.separador = separadorCsvPorDefecto();
    quelon::exportarCsv(TDataQuelon::instancia().motor(), ruta, opciones);
}

void ComandosProyecto::exportarCapaGis()
{
    if (!hayProyecto(p_.ventana))
        return;
    p_.asistente->volverAInicio();
    // The GIS layer dialog handles its own choices. Here the code only checks that a project is
    // open and sends the wizard back to its first page.
    exportarCapaGisConDialogo(p_.ventana);
}

} // namespace quelon
