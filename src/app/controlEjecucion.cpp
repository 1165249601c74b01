/*
 * Connects the summary page, the grid tabs, the candidates page and the related-records page to
 * the run commands of the chosen process, and carries those commands out. Each write follows one
 * pattern: read the grid view or filter, close the grid (and the related page) so the engine can
 * write the work table, run the process, then restore the grid or reopen it with the same filter,
 * also on exception. Service calls hold a BloqueoComandos guard so the window's commands stay
 * disabled meanwhile. The conexionFallida flag collects failed service calls, and
 * avisarConexionFallida reports it once after the guard is released.
 */
#include "app/controlEjecucion.h"

#include "app/asistente.h"
#include "app/bloqueoComandos.h"
#include "app/cuadroMensaje.h"
#include "app/ordenProtegida.h"
#include "app/pagResumen.h"
#include "app/paginaPosibles.h"
#include "procesos/parametrosAsistente.h"
#include "review/panelCodificar.h"
#include "review/rejillaResultados.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "store/motorBD.h"

#include <QApplication>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>

namespace quelon {

namespace {

// Las grandes cantidades se procesan mejor con "todos".
constexpr int registrosMuchos = 5000;

// Dereferences without a check: it assumes the wizard parameters hold an entry for the process
// code.
const ParametrosProceso &parametros(Asistente &a, const DescripcionProceso &d)
{
    return *a.param().de(d.codigo());
}

} // namespace

// The three processing slots catch their own errors. Every other action is wrapped in
// ordenProtegida, so its errors are handled there.
ControlEjecucion::ControlEjecucion(const Piezas &piezas) : QObject(piezas.ventana), p_(piezas)
{
    PaginaResumen *resumen = p_.asistente->resumen();
    connect(resumen, &PaginaResumen::procesarUnaFila, this, &ControlEjecucion::procesarUnaFila);
    connect(resumen, &PaginaResumen::procesarVariasFilas, this, &ControlEjecucion::procesarVariasFilas);
    connect(resumen, &PaginaResumen::procesarTodasFilas, this, &ControlEjecucion::procesarTodasFilas);
    connect(resumen, &PaginaResumen::limpiarFila, this, [this] { ordenProtegida(p_.ventana, [this] { limpiarFila(); }); });
    // Any tab change hides the related page's assign button. Index 1 is the candidates tab, and
    // moving to it starts a candidate search for the current row.
    connect(p_.pestanasRejilla, &QTabWidget::currentChanged, this, [this](int indice) {
        p_.asistente->relacionados()->mostrarAsignar(false);
        if (indice == 1)
            ordenProtegida(p_.ventana, [this] { mostrarPosibles(); });
    });
    connect(p_.posibles, &PaginaPosibles::asignar, this,
            [this] { ordenProtegida(p_.ventana, [this] { asignarPosible(); }); });
    connect(p_.posibles, &PaginaPosibles::alta, this, [this] { ordenProtegida(p_.ventana, [this] { altaPosible(); }); });
    connect(p_.asistente->relacionados(), &PaginaRelacionados::asignar, this,
            [this] { ordenProtegida(p_.ventana, [this] { asignarARelacionado(); }); });
}

const DescripcionProceso *ControlEjecucion::procesoEjecutable()
{
    // Returns null when no process is chosen, when the process is unavailable (after saying so),
    // or, silently, when the grid is not showing a work table.
    const DescripcionProceso *d = p_.asistente->procesoElegido();
    if (!d)
        return nullptr;
    if (!d->disponible()) {
        p_.asistente->procesoNoDisponible();
        return nullptr;
    }
    return p_.asistente->tablaTrabajoEnRejilla().isEmpty() ? nullptr : d;
}

void ControlEjecucion::avisarConexionFallida()
{
    // The flag is reported once and then cleared, so the next command starts clean.
    if (conexionFallida) {
        CuadroMensaje::informar(p_.ventana, QStringLiteral("Conexión fallida, no se ha completado el proceso"));
        conexionFallida = false;
    }
}

QList<QVariantList> ControlEjecucion::clavesDesdeFilaActual(const QStringList &columnas, qint64 n) const
{
    // Collects the key values of up to n grid rows, starting at the current row; no current row
    // (-1) counts as row 0. Example: current row 7, n = 3 and 8 rows gives hasta = min(8, 10) = 8,
    // so only row 7 is read.
    const int desde = std::max(p_.rejilla->filaActual(), 0);
    QList<QVariantList> claves;
    const qint64 hasta = std::min<qint64>(p_.rejilla->modelo()->rowCount(), desde + n);
    for (qint64 fila = desde; fila < hasta; ++fila) {
        QVariantList valores;
        for (const QString &c : columnas)
            valores << p_.rejilla->valor(int(fila), c);
        claves << valores;
    }
    return claves;
}

ResultadoEjecucion ControlEjecucion::procesarFilas(const DescripcionProceso &d, qint64 n, const QString &literal)
{
    const ParametrosProceso &p = parametros(*p_.asistente, d);
    // The keys are read before the grid closes, because they come from the grid.
    const PeticionFilas peticion{n, clavesDesdeFilaActual(d.columnasClave(p), n), literal};
    RejillaResultados::Vista vista = p_.rejilla->vista();
    // El motor escribe en la tabla de trabajo: la rejilla no la tiene abierta mientras.
    p_.rejilla->cerrar();
    p_.asistente->relacionados()->cerrar();
    ResultadoEjecucion r;
    try {
        r = d.ejecutarFilas(TDataQuelon::instancia(), p, peticion);
    } catch (...) {
        p_.rejilla->restaurar(vista);
        throw;
    }
    // Como un cursor que avanza tras cada registro: queda en el siguiente.
    vista.fila += int(r.procesados);
    p_.rejilla->restaurar(vista);
    return r;
}

void ControlEjecucion::procesarUnaFila()
{
    {
        // The guard lives in an inner block, so it is released before avisarConexionFallida shows
        // its message, with the commands enabled again.
        const BloqueoComandos::Guardia guardia = p_.bloqueo->ocupar();
        try {
            if (const DescripcionProceso *d = procesoEjecutable()) {
                const int fila = p_.rejilla->filaActual();
                // The row's literal and keys are captured before procesarFilas closes the grid;
                // the status text needs them afterwards.
                const QString literalFila = p_.rejilla->valor(fila, d->columnaLiteral(parametros(*p_.asistente, *d))).toString();
                const QVariantList claves = clavesDesdeFilaActual(d->columnasClave(parametros(*p_.asistente, *d)), 1).value(0);
                const QString literal = p_.panel->literal();
                // The panel's literal is sent only when the process uses the modified literal;
                // otherwise an empty string is sent.
                const ResultadoEjecucion r = procesarFilas(*d, 1, d->usaLiteralModificado() ? literal : QString());
                // Sin servicio el registro queda con 999: que el usuario sepa por qué.
                conexionFallida = conexionFallida || r.conexionFallida;
                Q_EMIT mensajeEstado(textoUnRegistro(*d, r, claves, literalFila, literal));
                p_.asistente->actualizarGrafico();
            }
        } catch (const ErrorQuelon &e) {
            // Termina igual con cualquier respuesta: solo había un registro.
            CuadroMensaje::preguntar(p_.ventana,
                                     QStringLiteral("Se ha producido un error al procesar el registro\n\nError: ") +
                                         e.mensaje() + QStringLiteral("\n\n") +
                                         QStringLiteral("¿Quiere continuar procesando el resto de registros?"));
        }
    }
    avisarConexionFallida();
}

QString ControlEjecucion::textoUnRegistro(const DescripcionProceso &d, const ResultadoEjecucion &r,
                                          const QVariantList &claves, const QString &literalFila,
                                          const QString &literalModificado)
{
    QString texto;
    // Three cases: the call was cancelled, nothing was sent because the literal was empty, or the
    // result is read back from the work table.
    if (r.cancelado) {
        texto = QStringLiteral("Llamada al servicio cancelada: el registro actual queda como estaba.");
    } else if (r.primerEnviado.isEmpty()) {
        texto = QStringLiteral("El registro actual no se ha mandado al servicio: su literal está vacío.");
    } else {
        // Se lee de la tabla de trabajo por las claves de la fila: la rejilla,
        // abierta de nuevo con su filtro y su orden, puede tenerla ya en otro
        // sitio o no tenerla.
        const ParametrosProceso &p = parametros(*p_.asistente, d);
        const QStringList columnasClave = d.columnasClave(p);
        const QStringList salidasProceso = d.columnasSalida(TDataQuelon::instancia(), p);
        QStringList condiciones;
        for (const QString &c : columnasClave)
            condiciones << sql::id(c) + QStringLiteral(" is ?");
        QSqlQuery q = TDataQuelon::instancia().motor().consultar(
            QStringLiteral("select ") + sql::ids(QStringList{d.columnaEstado()} + salidasProceso) +
                QStringLiteral(" from ") + sql::id(d.tablaTrabajo()) + QStringLiteral(" where ") +
                condiciones.join(QLatin1String(" and ")) + QStringLiteral(" limit 1"),
            claves);
        // The state column is selected first and the outputs after it, so value(0) is the state
        // and value(i + 1) is the i-th output.
        q.next();
        const QVariant estado = q.value(0);
        QString significado = QStringLiteral("sin estado");
        if (!estado.isNull()) {
            significado = QStringLiteral("estado ") + estado.toString();
            // Every entry of estados() whose value equals the state is appended. For example,
            // state 2 with one matching entry gives "estado 2 (text of that entry)".
            for (const SignificadoEstado &s : d.estados())
                if (s.valor == estado.toInt())
                    significado += QStringLiteral(" (") + s.texto + QLatin1Char(')');
        }
        QStringList salidas;
        for (int i = 0; i < salidasProceso.size(); ++i)
            salidas << salidasProceso.at(i) + QStringLiteral(" = ") + q.value(i + 1).toString().trimmed();
        texto = QStringLiteral("Enviado: «%1». Respuesta: %2").arg(r.primerEnviado, significado);
        if (!salidas.isEmpty())
            texto += QStringLiteral("; ") + salidas.join(QLatin1String(", "));
        texto += QLatin1Char('.');
    }
    // The note is added when the process ignores the modified literal but the user's literal
    // differs from the row's.
    if (!d.usaLiteralModificado() && literalModificado != literalFila)
        texto += QStringLiteral(" «Modificar Literal» solo sirve para buscar posibles.");
    return texto;
}

void ControlEjecucion::procesarVariasFilas()
{
    // A block size of 0 means no count was given.
    const int n = p_.asistente->resumen()->bloque();
    if (n == 0) {
        CuadroMensaje::informar(p_.ventana, QStringLiteral("Indique el número de registros a procesar"));
        return;
    }
    // From 5000 records upward the user must confirm; answering no stops the command.
    if (n >= registrosMuchos &&
        !CuadroMensaje::preguntar(p_.ventana, QStringLiteral("Para procesar una gran cantidad de registros es "
                                                             "conveniente usar el botón de procesar todos. ¿Desea "
                                                             "continuar?")))
        return;
    QString comoAcabo;
    {
        const BloqueoComandos::Guardia guardia = p_.bloqueo->ocupar();
        // Runs pending events, such as repainting the controls that were just disabled, before the
        // long call starts.
        QApplication::processEvents();
        try {
            if (const DescripcionProceso *d = procesoEjecutable()) {
                // An empty outcome text leads to the plain "Proceso finalizado" notice below.
                comoAcabo = desenlace(procesarFilas(*d, n, {}));
                p_.asistente->actualizarGrafico();
            }
        } catch (const ErrorQuelon &e) {
            CuadroMensaje::error(p_.ventana, e.mensaje());
            // On an error the command returns from inside the guard block: the guard is released,
            // but neither the final notice nor the connection warning is shown.
            return;
        }
        // The columns are adjusted while keeping internal columns as they are.
        p_.rejilla->ajustarColumnas(RejillaResultados::Internas::ComoEstan);
    }
    // Un solo aviso: terminado, o cómo acabó (que ya dice si faltó el servicio).
    CuadroMensaje::informar(p_.ventana, comoAcabo.isEmpty() ? QStringLiteral("Proceso finalizado") : comoAcabo);
    avisarConexionFallida();
}

void ControlEjecucion::procesarTodasFilas()
{
    {
        // Mientras dura no se puede lanzar otra ejecución, cambiar de página
        // ni abrir otro proyecto: el motor escribe en el abierto.
        const BloqueoComandos::Guardia guardia = p_.bloqueo->ocupar();
        // The whole run sits inside ordenProtegida, which handles its errors. The guard outside
        // keeps the commands disabled until the run ends.
        ordenProtegida(p_.ventana, [this] {
            const DescripcionProceso *d = procesoEjecutable();
            if (!d)
                return;
            const ParametrosProceso &p = parametros(*p_.asistente, *d);
            // The batch size comes from the summary page's spin box, and porLotes decides from it
            // whether to work in batches.
            const int lote = p_.asistente->resumen()->spinEdLotes()->value();
            // El filtro de la rejilla limita la pasada por lotes; se lee antes de soltarla.
            const RejillaResultados::Filtro filtro = p_.rejilla->filtro();
            p_.asistente->relacionados()->cerrar();
            p_.rejilla->cerrar();
            TDataQuelon &datos = TDataQuelon::instancia();
            try {
                d->ejecutarTodas(datos, p,
                                 {.lote = lote,
                                  .porLotes = porLotes(lote),
                                  .condicionFiltro = filtro.condicion,
                                  .parametrosFiltro = filtro.parametros,
                                  .soloEnBlanco = p_.asistente->resumen()->soloEnBlanco()});
            } catch (...) {
                // If the run fails, the grid is reopened on the work table with the same filter
                // before the exception goes on to ordenProtegida.
                p_.rejilla->abrir(d->tablaTrabajo(), filtro);
                throw;
            }
            // El mensaje final del motor ya ha dicho si faltó el servicio.
            p_.asistente->actualizarGrafico();
            p_.rejilla->abrir(d->tablaTrabajo(), filtro);
            // Whether internal columns are hidden after a full run depends on the process. The
            // cursor then goes to the first row.
            p_.rejilla->ajustarColumnas(d->ocultarInternasTrasTodas() ? RejillaResultados::Internas::Ocultas
                                                                       : RejillaResultados::Internas::Visibles);
            p_.rejilla->irAFila(0);
        });
    }
    avisarConexionFallida();
}

void ControlEjecucion::mostrarPosibles()
{
    const DescripcionProceso *d = p_.asistente->procesoElegido();
    // Nothing happens unless the process offers candidates and the grid shows a work table.
    if (!d || !d->conPosibles() || p_.asistente->tablaTrabajoEnRejilla().isEmpty())
        return;
    const ParametrosProceso &p = parametros(*p_.asistente, *d);
    const QVariantList claves = clavesDesdeFilaActual(d->columnasClave(p), 1).value(0);
    const QString literal = p_.panel->literal();
    // The label is computed before the search so the error notice can show it.
    const QString rotulo = d->literalACodificar(p, claves, literal);
    ListaPosibles lista;
    try {
        // The guard covers only the service call and is released before any message box is shown.
        const BloqueoComandos::Guardia guardia = p_.bloqueo->ocupar();
        lista = d->buscarPosibles(p_.clientes(), p, claves, literal);
    } catch (const ErrorQuelon &e) {
        // A failed search only sets the flag. It is reported by the next command that calls
        // avisarConexionFallida.
        conexionFallida = true;
        p_.posibles->avisar(rotulo, QStringLiteral("No se ha podido consultar el servicio: ") + e.mensaje());
        if (const QString aviso = d->avisoFalloPosibles(e.mensaje()); !aviso.isEmpty())
            CuadroMensaje::informar(p_.ventana, aviso);
        return;
    }
    if (lista.filas.isEmpty()) {
        // When the list is empty the grid tab is shown again, along with the process's own "no
        // candidates" message.
        p_.pestanasRejilla->setCurrentIndex(0);
        CuadroMensaje::informar(p_.ventana, d->sinPosibles());
        return;
    }
    p_.posibles->mostrar(rotulo, lista);
    const PaginasProceso *paginas = p_.asistente->paginasElegidas();
    // The add button is shown only when the chosen process pages allow adding a candidate.
    p_.posibles->mostrarAlta(paginas && paginas->conAltaPosible());
    p_.pestanasRejilla->setTabVisible(1, true);
    p_.pestanasRejilla->setCurrentIndex(1);
    p_.asistente->relacionados()->mostrarAsignar(d->asignaARelacionado());
}

QStringList ControlEjecucion::candidatoElegido()
{
    // An empty result means no candidate is selected; the user is told so.
    const QStringList candidato = p_.posibles->elegido();
    if (candidato.isEmpty())
        CuadroMensaje::informar(p_.ventana, QStringLiteral("Seleccione un candidato de la lista"));
    return candidato;
}

// Shared write for one row: the grid reopens one row further on success, or at the same view
// before an exception is rethrown.
template <class F>
void ControlEjecucion::escribirEnFilaActual(F escribir)
{
    RejillaResultados::Vista vista = p_.rejilla->vista();
    p_.rejilla->cerrar();
    p_.asistente->relacionados()->cerrar();
    try {
        escribir();
    } catch (...) {
        p_.rejilla->restaurar(vista);
        throw;
    }
    vista.fila += 1;
    p_.rejilla->restaurar(vista);
}

void ControlEjecucion::asignarPosible()
{
    // The related page's assign button is hidden before the checks below run.
    p_.asistente->relacionados()->mostrarAsignar(false);
    const DescripcionProceso *d = p_.asistente->procesoElegido();
    // Requires a chosen process, a work table in the grid and at least one row.
    if (!d || p_.asistente->tablaTrabajoEnRejilla().isEmpty() || p_.rejilla->modelo()->rowCount() == 0)
        return;
    const QStringList candidato = candidatoElegido();
    if (candidato.isEmpty())
        return;
    const ParametrosProceso &p = parametros(*p_.asistente, *d);
    const QVariantList claves = clavesDesdeFilaActual(d->columnasClave(p), 1).value(0);
    escribirEnFilaActual([&] { d->asignarPosible(TDataQuelon::instancia(), p, claves, candidato); });
    p_.asistente->actualizarGrafico();
    // Goes back to the grid tab after assigning.
    p_.pestanasRejilla->setCurrentIndex(0);
}

void ControlEjecucion::asignarARelacionado()
{
    const DescripcionProceso *d = p_.asistente->procesoElegido();
    if (!d || !d->asignaARelacionado())
        return;
    PaginaRelacionados *relacionados = p_.asistente->relacionados();
    // A null key means no related row is selected.
    const QVariant clave = relacionados->clavePrimariaActual();
    if (clave.isNull()) {
        CuadroMensaje::informar(p_.ventana, QStringLiteral("Seleccione un registro relacionado"));
        return;
    }
    const QStringList candidato = candidatoElegido();
    if (candidato.isEmpty())
        return;
    // Writes to the related record while the main grid stays open; only the related page is
    // refreshed.
    d->asignarARelacionado(TDataQuelon::instancia(), parametros(*p_.asistente, *d), clave, candidato);
    relacionados->refrescar();
    p_.asistente->actualizarGrafico();
}

void ControlEjecucion::altaPosible()
{
    PaginasProceso *paginas = p_.asistente->paginasElegidas();
    const DescripcionProceso *d = p_.asistente->procesoElegido();
    if (!paginas || !d || p_.asistente->tablaTrabajoEnRejilla().isEmpty() || p_.rejilla->modelo()->rowCount() == 0)
        return;
    const QStringList candidato = candidatoElegido();
    if (candidato.isEmpty())
        return;
    const QVariantList claves = clavesDesdeFilaActual(d->columnasClave(parametros(*p_.asistente, *d)), 1).value(0);
    // A false return means nothing was added, so the row is not processed again.
    if (!paginas->altaPosible({p_.ventana, *p_.bloqueo, claves, candidato}))
        return;
    // La forma nueva ya está en el variantero: la fila se codifica otra vez.
    procesarUnaFila();
    // Goes back to the grid tab after the row has been processed again.
    p_.pestanasRejilla->setCurrentIndex(0);
}

void ControlEjecucion::limpiarFila()
{
    // procesoEjecutable may report that the process is unavailable. An empty grid stops the
    // command silently.
    const DescripcionProceso *d = procesoEjecutable();
    if (!d || p_.rejilla->modelo()->rowCount() == 0)
        return;
    const ParametrosProceso &p = parametros(*p_.asistente, *d);
    const QVariantList claves = clavesDesdeFilaActual(d->columnasClave(p), 1).value(0);
    // Same write pattern as for assignments: the grid reopens on the next row.
    escribirEnFilaActual([&] { d->limpiarFila(TDataQuelon::instancia(), p, claves); });
    p_.asistente->actualizarGrafico();
}

} // namespace quelon
