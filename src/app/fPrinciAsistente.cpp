// Ventana principal: paso entre páginas del asistente, parámetros guardados
// en el proyecto y resumen de acciones.

#include "procesos/PasaParam.h"
#include "app/cuadroMensaje.h"
#include "app/fPrinci.h"
#include "municipality/columnasProceso.h"
#include "municipality/dlgcampos.h"
#include "store/dmQuelon.h"
#include "base/errorQuelon.h"
#include "store/utilQuelon.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

namespace quelon {

namespace {

// Indexed by process code 1 to 5; for example "3" opens PagCodLitCall. Entry 0 is never used
// because empezarProceso rejects codes below 1.
const char *const primeraPagina[] = {"", "PagCodLitMun", "pagNorDirPos1", "PagCodLitCall", "PagCoordenadas", "PagUnEst"};
// The position of the first checked button is the index passed to nivelCodificacion.
const char *const botonesCertidumbre[] = {"RbCodMuySegura", "RbCodSegura", "RbCod3", "RbCod4"};

// Desmarca un botón aunque pertenezca a un grupo exclusivo.
void desmarcar(QAbstractButton *b)
{
    // An already unchecked button is left alone, so its exclusivity settings are never touched.
    if (!b->isChecked())
        return;
    QButtonGroup *grupo = b->group();
    // An exclusive group or auto-exclusive button refuses to uncheck its checked member.
    // Exclusivity is switched off just for the uncheck and then restored to its previous state.
    const bool exclusivo = grupo ? grupo->exclusive() : b->autoExclusive();
    if (grupo)
        grupo->setExclusive(false);
    else
        b->setAutoExclusive(false);
    b->setChecked(false);
    if (grupo)
        grupo->setExclusive(exclusivo);
    else
        b->setAutoExclusive(exclusivo);
}

// Controles del asistente por su nombre en minúsculas: los nombres guardados
// no siempre tienen las mayúsculas de los controles.
QHash<QString, QWidget *> controlesPorNombre(QWidget *asistente)
{
    QHash<QString, QWidget *> controles;
    // findChildren is recursive and unnamed widgets are skipped. When two names differ only in
    // case, the later widget in the list replaces the earlier one.
    for (QWidget *w : asistente->findChildren<QWidget *>())
        if (!w->objectName().isEmpty())
            controles.insert(w->objectName().toLower(), w);
    return controles;
}

} // namespace

void TFormPrincipal::irAPagina(const QString &nombre)
{
    mostrarPagina(pagina(nombre));
}

void TFormPrincipal::empezarProceso(const QString &codigo)
{
    // New and Open are disabled even when the code is rejected. Only mostrarPagina on PagInicio
    // enables them again.
    accion(QStringLiteral("MnImportarTabla"))->setEnabled(false);
    accion(QStringLiteral("MnAbrirProyecto"))->setEnabled(false);
    // A code that is not a number converts to 0 and is rejected with the message below.
    const int n = codigo.toInt();
    if (n < 1 || n > 5) {
        CuadroMensaje::informar(this, QStringLiteral("Seleccione una opción"));
        return;
    }
    pasaParam_.codigoProceso = codigo;
    irAPagina(QLatin1String(primeraPagina[n]));
}

void TFormPrincipal::alCambiarPagina(int indice)
{
    QWidget *actual = pgSolapas_->widget(indice);
    if (!actual)
        return;
    const int relacionados = pgSolapas_->indexOf(pagina(QStringLiteral("pagRelacionados")));
    // Called on every page change, with true only when the related records page itself becomes
    // current.
    alCambiarPaginaRelacionados(indice == relacionados);
    // On the summary, the text is rebuilt and the related tab is shown. On the related page,
    // visibility is left unchanged. Any other page hides the related tab.
    if (actual->objectName() == QLatin1String("pagResumen")) {
        construirResumen();
        pgSolapas_->setTabVisible(relacionados, true);
    } else if (indice != relacionados) {
        pgSolapas_->setTabVisible(relacionados, false);
    }
}

QString TFormPrincipal::nivelCodificacionMarcado() const
{
    // The first checked of the four buttons decides the level. When none is checked, the result is
    // an empty string.
    for (int i = 0; i < 4; ++i)
        if (auto *b = pgSolapas_->findChild<QRadioButton *>(QLatin1String(botonesCertidumbre[i])); b && b->isChecked())
            return nivelCodificacion(i);
    return {};
}

void TFormPrincipal::construirResumen()
{
    auto *resumen = pgSolapas_->findChild<QPlainTextEdit *>(QStringLiteral("edResumen"));
    resumen->setPlainText(quelon::construirResumen(pasaParam_, nivelCodificacionMarcado()).join(QLatin1Char('\n')));
}

void TFormPrincipal::irAResumen()
{
    construirResumen();
    mostrarPagina(pagina(QStringLiteral("pagResumen")));
    // On the summary page, compacting and search-and-replace are disabled; volverAInicio enables
    // them again.
    activarComandosProyecto(true);
}

void TFormPrincipal::volverAInicio()
{
    mostrarPagina(pagina(QStringLiteral("PagInicio")));
    pageControlGrid_->setTabVisible(1, false);
    panelCodificar_->hide();
    alCambiarPaginaRelacionados(false);
    // The grid is reopened on temporal1 only when the database is open and that table exists.
    if (TDataQuelon::instancia().motor().abierta() && existeTabla(QStringLiteral("temporal1"), TDataQuelon::instancia().motor()))
        abrirRejilla(QStringLiteral("temporal1"));
    activarComandosProyecto(false);
}

void TFormPrincipal::activarComandosProyecto(bool resumen)
{
    accion(QStringLiteral("MnCompactar"))->setEnabled(!resumen);
    accion(QStringLiteral("MnBuscarReemplazar"))->setEnabled(!resumen);
}

void TFormPrincipal::guardarSiConNombre()
{
    // Only a project with a name is saved. Errors are shown by protegido instead of propagating to
    // the caller.
    if (proyectoConNombre)
        protegido([this] { guardarParametros(); });
}

QString TFormPrincipal::elegirColumna(const QString &propuesta, int ancho)
{
    if (!fCampos_)
        fCampos_ = new TFCampos(this);
    // El selector puede añadir columnas: la rejilla suelta la tabla mientras tanto.
    const QString tabla = tablaRejilla_.isEmpty() ? QStringLiteral("temporal1") : tablaRejilla_;
    // The grid is closed while the selector runs. Because protegido catches ErrorQuelon, the grid
    // is still reopened after a failed selection.
    cerrarRejilla();
    QString elegida;
    protegido([&] { elegida = fCampos_->elegirColumna(tabla, propuesta, ancho); });
    abrirRejilla(tabla);
    return elegida;
}

void TFormPrincipal::repintarRejilla()
{
    dbGridDatos_->viewport()->update();
}

bool TFormPrincipal::anadirColumnaTexto(QLineEdit *cuadro, int ancho, const QString &nombre)
{
    // The box shows the name before the attempt and is cleared if the column cannot be added. The
    // column always goes into temporal1, while the grid reopens on the table it showed before.
    cuadro->setText(nombre);
    const QString tabla = tablaRejilla_;
    cerrarRejilla();
    bool anadida = false;
    try {
        anadida = quelon::anadirColumnaTexto(QStringLiteral("temporal1"), nombre, ancho);
    } catch (const ErrorQuelon &) {
        cuadro->clear();
        CuadroMensaje::informar(this, QStringLiteral("No se ha podido añadir la columna ") + nombre);
    }
    abrirRejilla(tabla);
    return anadida;
}

bool TFormPrincipal::anadirColumnaDoble(QLineEdit *cuadro, const QString &nombre)
{
    cuadro->setText(nombre);
    const QString tabla = tablaRejilla_;
    cerrarRejilla();
    bool anadida = false;
    try {
        anadida = quelon::anadirColumnaDoble(QStringLiteral("temporal1"), nombre);
    } catch (const ErrorQuelon &) {
        cuadro->clear();
        CuadroMensaje::informar(this, QStringLiteral("No se ha podido añadir la columna ") + nombre);
    }
    abrirRejilla(tabla);
    return anadida;
}

void TFormPrincipal::procesoNoDisponible()
{
    CuadroMensaje::informar(this, QStringLiteral("Esta parte del proceso todavía no está disponible en esta versión "
                                                 "de Quelon."));
}

void TFormPrincipal::guardarParametros()
{
    TDataQuelon &datos = TDataQuelon::instancia();
    if (!existeTabla(QStringLiteral("parametros"), datos.motor()))
        datos.crearTablaParametros();
    const QHash<QString, QWidget *> controles = controlesPorNombre(pgSolapas_);
    // All values are written in one transaction. Any exception rolls it back and is rethrown to
    // the caller.
    datos.motor().empezarTransaccion();
    try {
        for (const ControlGuardado &c : controlesGuardados()) {
            const QString nombre = QLatin1String(c.nombre);
            const QString tipo = QLatin1String(c.tipo);
            // A name with no matching control gives nullptr, which falls through to the last
            // branch and stores "N".
            QWidget *w = controles.value(nombre.toLower());
            QString valor;
            if (auto *cuadro = qobject_cast<QLineEdit *>(w))
                valor = cuadro->text();
            else if (auto *etiqueta = qobject_cast<QLabel *>(w))
                valor = etiqueta->text();
            else
                valor = qobject_cast<QAbstractButton *>(w) && qobject_cast<QAbstractButton *>(w)->isChecked()
                            ? QStringLiteral("S")
                            : QStringLiteral("N");
            datos.guardarParametro(nombre, valor, tipo);
        }
        datos.motor().confirmar();
    } catch (...) {
        datos.motor().deshacer();
        throw;
    }
}

void TFormPrincipal::cargarParametros()
{
    const QHash<QString, QWidget *> controles = controlesPorNombre(pgSolapas_);
    // The stored type, compared in lowercase, decides how the value is applied: ed for line edits,
    // ch or rb for checkable buttons, lb for labels. Unknown types and missing or mismatched
    // controls are skipped.
    for (const TDataQuelon::Parametro &p : TDataQuelon::instancia().leerParametros()) {
        QWidget *w = controles.value(p.nombre.toLower());
        const QString tipo = p.tipo.toLower();
        if (tipo == QLatin1String("ed")) {
            if (auto *cuadro = qobject_cast<QLineEdit *>(w))
                cuadro->setText(p.valor);
        } else if (tipo == QLatin1String("ch") || tipo == QLatin1String("rb")) {
            if (auto *boton = qobject_cast<QAbstractButton *>(w); boton && boton->isCheckable()) {
                // "S" checks the button. Any other value unchecks it through desmarcar, so radio
                // buttons in exclusive groups can be cleared as well.
                if (p.valor == QLatin1String("S"))
                    boton->setChecked(true);
                else
                    desmarcar(boton);
            }
        } else if (tipo == QLatin1String("lb")) {
            if (auto *etiqueta = qobject_cast<QLabel *>(w))
                etiqueta->setText(p.valor);
        }
    }
}

} // namespace quelon
