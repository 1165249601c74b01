/*
 * Builds the tempCalles work table of distinct streets from temporal1 and runs street coding on
 * the common procesos engine. definicionCalles binds the column roles to that engine: the input
 * columns form the key that matches every temporal1 row of a street, and the assigned output
 * columns receive the answer. MotorCalles turns each key into a ViaBean and sends it either singly
 * (empezar, then recoger) or in batches (empezarLote, then recogerLote and desenlaceLote per row).
 * Each answer becomes a Desenlace: coded (state 1), not coded (state 2) or failed (999). The free
 * entry functions build the engine and its filter, run procesarTodas or procesarFilas and wrap the
 * balance as BalanceVias; limpiarCodificacionVia reuses the engine through a subclass that never
 * calls the service.
 */
#include "streets/motorCalles.h"

#include "base/configQuelon.h"
#include "services/clienteIni.h"
#include "base/interfazUsuario.h"
#include "base/registroActividad.h"
#include "procesos/escrituraValores.h"
#include "services/errorServicio.h"
#include "services/codificadorVia.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "store/historial.h"
#include "store/utilQuelon.h"
#include "streets/procesoCalles.h"

#include <QDateTime>

namespace quelon {

// The type is skipped when unassigned, so the list has two or three names: with tipo empty it is
// {municipio, literal}. Municipio is added even if empty.
QStringList ColumnasCalle::entrada() const
{
    QStringList l{municipio};
    if (!tipo.isEmpty())
        l << tipo;
    return l << literal;
}

// Only assigned outputs are appended, always in the order tipoCod, literalCod, codigo, metodo.
// sentenciaTempCalles uses this one list as both the select list and the group by, so the two
// always match.
QStringList ColumnasCalle::agrupacion() const
{
    QStringList l = entrada();
    for (const QString &c : {tipoCod, literalCod, codigo, metodo})
        if (!c.isEmpty())
            l << c;
    return l;
}

// The parameters map to roles by position in ColumnasCalle's member order: municipio, tipo,
// literal, tipoCod, literalCod, codigo, metodo.
ColumnasCalle columnasCalle(const ParametrosCalles &p)
{
    return {p.colMunicipio,     p.colTipoVia,   p.colLiteralVia, p.colTipoViaCod,
            p.colLiteralViaCod, p.colCodigoVia, p.colMetodo};
}

// Municipio always leads. Literal and then type are appended only when assigned, each passed
// through sql::id. With no type this gives " order by M,L".
QString ordenCalles(const ColumnasCalle &c)
{
    QString orden = QStringLiteral(" order by ") + sql::id(c.municipio);
    if (!c.literal.isEmpty())
        orden += QLatin1Char(',') + sql::id(c.literal);
    if (!c.tipo.isEmpty())
        orden += QStringLiteral(", ") + sql::id(c.tipo);
    return orden;
}

// %1 is used in both the select list and the group by. Each distinct combination of grouping
// columns plus the current state becomes one row, with its number of temporal1 rows in _freq. Rows
// whose literal is null or empty are left out.
QString sentenciaTempCalles(const ColumnasCalle &c)
{
    const QString l = sql::ids(c.agrupacion());
    const QString lit = sql::id(c.literal);
    return QStringLiteral("select %1, [__estadocalle], count(*) as _freq from temporal1 where %2 is not null "
                          " and %2 <> '' group by %1, [__estadocalle] %3")
        .arg(l, lit, ordenCalles(c));
}

namespace {

// This one description is shared by construirTempCalles, MotorCalles and LimpiadorVia, so
// building, coding and clearing all match rows the same way.
procesos::DefinicionMotor definicionCalles(const ColumnasCalle &c)
{
    procesos::DefinicionMotor d;
    d.tablaTrabajo = tablaTrabajoCalles;
    d.columnaEstado = columnaEstadoCalles;
    // Los valores van como están guardados (las filas de tempCalles salen de
    // temporal1), así alcanzan a todas las filas de la calle; un vacío casa
    // con nulo y con vacío.
    for (const QString &col : c.entrada())
        d.clave.append({col, procesos::Casar::VacioEsNulo, {}});
    // The order here (codigo, tipoCod, literalCod, metodo) is the order in which
    // escrituraCodificada and escrituraSinCodigo push their values. Both skip the same unassigned
    // columns, so each value lands in its own column.
    for (const QString &col : {c.codigo, c.tipoCod, c.literalCod, c.metodo})
        if (!col.isEmpty())
            d.salidas << col;
    d.sentenciaTabla = sentenciaTempCalles(c);
    d.nombreIndice = QStringLiteral("calles_idx");
    // The work index uses the same input columns that the key matches on.
    d.indiceTrabajo = c.entrada();
    d.mensajeTodas = d.mensajeFilas = QStringLiteral("Codificando vías");
    // Tras una ejecución por lotes la tabla de calles se rehace.
    d.reagruparTrasTodas = true;
    return d;
}

// "V" in either case marks a street found through the variantero.
bool esVariantero(const QString &tipoCodif)
{
    return tipoCodif.compare(QLatin1String("V"), Qt::CaseInsensitive) == 0;
}

// Only a single character from '0' to '3' counts as a level, so "10" or an empty string do not.
bool esNivel(const QString &tipoCodif)
{
    return tipoCodif.size() == 1 && tipoCodif.at(0) >= QLatin1Char('0') && tipoCodif.at(0) <= QLatin1Char('3');
}

// Una respuesta que no es ninguna de las del contrato (un tipo de
// codificación desconocido, una calle codificada sin código) no sustituye
// lo que la calle ya tenía: es una llamada fallida.
void comprobarRespuesta(const ResCodificarVia &r)
{
    // The accepted answers are a level, "V", "E" or "N". A level or "V" must also carry a
    // non-blank code. An unknown type is quoted in the error cut to 20 characters.
    const bool codificada = esNivel(r.tipoCodif) || esVariantero(r.tipoCodif);
    if (!codificada && r.tipoCodif != QLatin1String("E") && r.tipoCodif != QLatin1String("N"))
        throw soap::respuestaNoValida(
            QStringLiteral("tipo de codificación desconocido \"%1\"").arg(r.tipoCodif.left(20)));
    if (codificada && r.codigoVia.trimmed().isEmpty())
        throw soap::respuestaNoValida(QStringLiteral("calle codificada sin código de vía"));
}

// La calle de una petición en el registro de actividad: municipio-tipo-literal.
QString textoCalle(const ViaBean &v)
{
    return v.cmun + QLatin1Char('-') + v.tipoVia + QLatin1Char('-') + v.literalVia;
}

QString ahora()
{
    // This timestamp is used only in the log lines for batch failures.
    return QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// El tipo de vía en la traza de un lote: cortado o rellenado a 5 caracteres.
QString cincoCaracteres(const QString &t)
{
    // For example, "CL" becomes "CL   " and "AVENIDA" becomes "AVENI", which keeps the trace
    // columns aligned.
    return t.left(5).leftJustified(5, QLatin1Char(' '));
}

} // namespace

// The select is logged before the table is rebuilt with the same description that MotorCalles
// uses.
void construirTempCalles(TDataQuelon &datos, const ColumnasCalle &c)
{
    escribirLog(QStringLiteral("Generando tabla TempCalles: ") + sentenciaTempCalles(c));
    procesos::construirTablaTrabajo(datos, definicionCalles(c));
}

// "v" and "V" both count under "V", and '0' to '3' count under themselves. Any other type gives an
// empty name, which recoger and desenlaceLote read as not coded.
QString contadorNivel(const QString &tipoCodif)
{
    if (esVariantero(tipoCodif))
        return QStringLiteral("V");
    return esNivel(tipoCodif) ? tipoCodif : QString();
}

// Five lines are built: levels 0 to 3, then the variantero. Each line pairs the record count and
// the row count of the same counter, and a counter that was never set reads as its default.
QStringList BalanceVias::lineasPorNivel() const
{
    QStringList l;
    const auto linea = [&](const QString &texto, const QString &contador) -> QString {
        return texto + procesos::conRegistros(contadores.value(contador), contadoresRegistros.value(contador)) +
               QLatin1Char(' ');
    };
    for (int nivel = 0; nivel < 4; ++nivel)
        l << linea(QStringLiteral("Registros codificados por metodo %1: ").arg(nivel), QString::number(nivel));
    return l << linea(QStringLiteral("Registros codificados por variantero: "), QStringLiteral("V"));
}

// Batch runs leave out the per-level lines.
QString BalanceVias::mensajeFinal() const
{
    QString cuentas = procesos::lineasCuentas(*this);
    if (!porLotes)
        cuentas += lineasPorNivel().join(QLatin1Char('\n')) + QStringLiteral("\n\n");
    return procesos::textoFinal(QStringLiteral("Fin de la codificación de vías"), cuentas, *this);
}

// GrabarEnAccess is read once, when the engine is built. Any value other than exactly "N" means
// results are written.
MotorCalles::MotorCalles(const ColumnasCalle &columnas, const OpcionesVia &opciones, bool porLotes)
    : Proceso(definicionCalles(columnas)), columnas_(columnas), opciones_(opciones), porLotes_(porLotes),
      grabarResultados_(config::ini().leer(QStringLiteral("BD"), QStringLiteral("GrabarEnAccess")) != QLatin1String("N"))
{
}

// The no-write warning is logged only for batch runs with GrabarEnAccess=N, the same case in which
// avisos() reports it.
void MotorCalles::crearCliente(std::shared_ptr<soap::TransporteSoap> transporte, InterfazUsuario &ui)
{
    cliente_ = soap::clienteIni<CodificadorVia>(procesos::avisoPor(ui), std::move(transporte));
    if (!grabarResultados_ && porLotes_)
        escribirLog(QString::fromUtf8(avisoSinGrabar));
}

QStringList MotorCalles::avisos() const
{
    if (!grabarResultados_ && porLotes_)
        return {QString::fromUtf8(avisoSinGrabar)};
    return {};
}

// An empty variantero is sent as "-1".
QString MotorCalles::variantero() const
{
    return opciones_.variantero.isEmpty() ? QStringLiteral("-1") : opciones_.variantero;
}

// Key positions follow ColumnasCalle::entrada: 0 is municipio, 1 is the type if assigned, and the
// literal is at 1 or 2. An edited literal replaces the stored one only in what is sent. The key is
// unchanged, so the answer is written to the stored street's rows.
ViaBean MotorCalles::bean(const procesos::Clave &clave, const QString &literalEditado) const
{
    const bool conTipo = !columnas_.tipo.isEmpty();
    ViaBean v;
    // De una en una el municipio se rellena dos veces: un valor con blancos
    // dentro ("5 ") queda entonces en tres cifras.
    v.cmun = rellenarMunicipio(clave.value(0).toString());
    if (!porLotes_)
        v.cmun = rellenarMunicipio(v.cmun);
    v.tipoVia = conTipo ? normalizarLiteral(clave.value(1).toString()) : QString();
    v.literalVia = limpiarTexto(literalEditado.isEmpty() ? clave.value(conTipo ? 2 : 1).toString() : literalEditado);
    // The chosen certainty level goes as the requested codification type.
    v.tipoCodif = opciones_.nivel;
    v.diccionario = QLatin1String(diccionarioCalles);
    return v;
}

std::unique_ptr<soap::LlamadaEnCurso> MotorCalles::empezar(const procesos::Clave &clave,
                                                                 const QString &literalEditado)
{
    // The request is logged, then only started here; recoger collects it.
    const ViaBean v = bean(clave, literalEditado);
    escribirLog(QStringLiteral("Procesando: ") + textoCalle(v) + QStringLiteral(" Metodo: ") + opciones_.nivel +
                QStringLiteral(" Variantero: ") + opciones_.variantero);
    return cliente_->empezarCodificarViaV2(v.cmun, v.tipoVia, v.literalVia, v.tipoCodif, v.diccionario, variantero());
}

procesos::Escritura MotorCalles::escrituraCodificada(const ResCodificarVia &r) const
{
    // The coded state goes with values in the order of d_.salidas. A null answer field is written
    // as an empty string, not as null.
    procesos::Escritura e{estadoCalleCodificada, {}};
    const std::pair<const QString &, const QString &> salidas[] = {{columnas_.codigo, r.codigoVia},
                                                                   {columnas_.tipoCod, r.tipoViaOfi},
                                                                   {columnas_.literalCod, r.literalViaOfi},
                                                                   {columnas_.metodo, r.tipoCodif}};
    for (const auto &[columna, valor] : salidas)
        if (!columna.isEmpty())
            e.salidas << QVariant(valor.isNull() ? QStringLiteral("") : valor);
    return e;
}

std::optional<procesos::Escritura> MotorCalles::escrituraSinCodigo(const QVariant &estado) const
{
    if (!grabarResultados_)
        return std::nullopt;
    procesos::Escritura e{estado, {}};
    // Every output column is emptied except the method column, which gets a single blank.
    for (const QString &columna : d_.salidas)
        e.salidas << QVariant(columna == columnas_.metodo ? QStringLiteral(" ") : QStringLiteral(""));
    return e;
}

procesos::Desenlace MotorCalles::sinCodigo(procesos::Cuenta cuenta, int estado) const
{
    return {cuenta, escrituraSinCodigo(estado), false, {}};
}

procesos::Desenlace MotorCalles::sinRespuesta() const
{
    return {procesos::Cuenta::Erroneo, escrituraSinCodigo(estadoCalleErronea), true, {}};
}

bool MotorCalles::esErrorDelServicio(const ResCodificarVia &r)
{
    if (r.tipoCodif != QLatin1String("E"))
        return false;
    escribirLog(QStringLiteral("Excepción WebService tipo E: ") + r.mensajeError);
    return true;
}

procesos::Desenlace MotorCalles::recoger(soap::LlamadaEnCurso &llamada, const procesos::Clave &clave)
{
    const ResCodificarVia r = cliente_->recogerCodificarViaV2(llamada);
    // Van varias peticiones en vuelo: la línea dice a cuál responde.
    escribirLog(QStringLiteral("Resultado (") + textoCalle(bean(clave, {})) + QStringLiteral("): ") + r.codigoVia +
                QLatin1Char(' ') + r.tipoViaOfi + QLatin1Char(' ') + r.literalViaOfi + QStringLiteral(" Metodo: ") +
                r.tipoCodif + QLatin1Char(' ') + r.mensajeError);
    comprobarRespuesta(r);
    // Un "E" es un error del servicio con esa calle, no una respuesta: como
    // cualquier fallo, no borra lo que la calle ya tenía.
    if (esErrorDelServicio(r))
        return sinRespuesta();
    // A valid "N" answer lands here. It writes state 2 with emptied outputs, unless
    // GrabarEnAccess=N.
    const QString contador = contadorNivel(r.tipoCodif);
    if (contador.isEmpty())
        return sinCodigo(procesos::Cuenta::SinCodificar, estadoCalleSinCodigo);
    // Una calle encontrada se escribe siempre, diga lo que diga GrabarEnAccess.
    return {procesos::Cuenta::Codificado, escrituraCodificada(r), false, contador};
}

// Each street gets procesos::claveLote(j), built from its position j in claves, as its claveFich.
// recogerLote hands each answer's claveFich back to the engine.
std::unique_ptr<soap::LlamadaEnCurso> MotorCalles::empezarLote(const QList<procesos::Clave> &claves, int numero)
{
    ListaViasBean lista;
    lista.listaVias.reserve(claves.size());
    for (qsizetype j = 0; j < claves.size(); ++j) {
        ViaBean v = bean(claves.at(j), {});
        v.claveFich = procesos::claveLote(j);
        lista.listaVias << v;
    }
    escribirLog(QStringLiteral("Procesando Lote %1 por el método %2 Variantero: %3")
                    .arg(numero)
                    .arg(opciones_.nivel, opciones_.variantero));
    // The per-street trace is built only while logging is active.
    if (logActivo())
        for (const std::optional<ViaBean> &v : std::as_const(lista.listaVias))
            escribirLog(QStringLiteral("Munic: ") + v->cmun + QStringLiteral(" TipoVia: ") + cincoCaracteres(v->tipoVia) +
                        QStringLiteral(" LitVia: ") + v->literalVia);
    return cliente_->empezarCodificarListaViasV2(lista, variantero());
}

// These are the same three values sent for the street, in the same order as the echo each batch
// result carries.
QStringList MotorCalles::ecoPeticion(const procesos::Clave &clave) const
{
    const ViaBean v = bean(clave, {});
    return {v.cmun, v.tipoVia, v.literalVia};
}

QList<std::optional<procesos::ResultadoLote>> MotorCalles::recogerLote(soap::LlamadaEnCurso &llamada,
                                                                             const QList<procesos::Clave> &)
{
    const Lista<ResCodificarVia> respuesta = cliente_->recogerCodificarListaViasV2(llamada);
    escribirLog(QStringLiteral("WebService Ok"));
    QList<std::optional<procesos::ResultadoLote>> resultados;
    resultados.reserve(respuesta.size());
    // A null entry in the answer list stays a null result at the same position.
    for (const std::optional<ResCodificarVia> &r : respuesta) {
        if (!r) {
            resultados << std::nullopt;
            continue;
        }
        // The Desenlace is deferred: the lambda holds a copy of the answer, and checking and
        // logging happen in desenlaceLote only when it is called with a key.
        resultados << procesos::ResultadoLote{
            r->claveFich, {r->cmun, r->tipoVia, r->literalVia}, [this, r = *r](const procesos::Clave &clave) {
                return desenlaceLote(r, clave);
            }};
    }
    escribirLog(QStringLiteral("Grabar datos en temporal 1: Ok"));
    return resultados;
}

// Unlike recoger, a coded answer here obeys GrabarEnAccess=N by returning an empty Desenlace. An
// answer without a municipio counts as not coded but still names its level counter.
procesos::Desenlace MotorCalles::desenlaceLote(const ResCodificarVia &r, const procesos::Clave &clave) const
{
    comprobarRespuesta(r);
    if (esErrorDelServicio(r))
        return sinRespuesta();
    const QString contador = contadorNivel(r.tipoCodif);
    if (contador.isEmpty()) {
        escribirLog(QStringLiteral("No codificado"));
        return sinCodigo(procesos::Cuenta::SinCodificar, estadoCalleSinCodigo);
    }
    escribirLog(QStringLiteral("Resultado (") + textoCalle(bean(clave, {})) + QStringLiteral("): ") + r.codigoVia +
                QLatin1Char('-') + r.tipoViaOfi + QLatin1Char('-') + r.literalViaOfi + QStringLiteral("- ") +
                r.tipoCodif);
    // Con GrabarEnAccess=N no se escribe nada y no se cuenta como codificada.
    if (!grabarResultados_)
        return {};
    // Sin municipio en la respuesta no hay nada que escribir.
    if (r.cmun.isEmpty())
        return {procesos::Cuenta::SinCodificar, std::nullopt, false, contador};
    return {procesos::Cuenta::Codificado, escrituraCodificada(r), false, contador};
}

// The key is unused. Batch failures carry a timestamp in the log; single-call failures use a
// different prefix and no time.
procesos::Desenlace MotorCalles::fallo(const procesos::Clave &, const soap::ErrorServicio *error)
{
    if (error)
        escribirLog((porLotes_ ? QStringLiteral("Excepción WebService: ") + ahora() + QLatin1Char(' ')
                               : QStringLiteral("Error en WebService: ")) +
                    error->mensaje());
    // Un fallo no borra lo que la calle ya tenía codificado o asignado a mano.
    return sinRespuesta();
}

namespace {

// The common balance is copied into the base part and the mode is set, so mensajeFinal knows
// whether to add the per-level lines.
BalanceVias comoBalanceVias(const procesos::BalanceEjecucion &r, bool porLotes)
{
    BalanceVias v;
    static_cast<procesos::BalanceEjecucion &>(v) = r;
    v.porLotes = porLotes;
    return v;
}

// Condición de las calles cuyo código está vacío.
QString codigoEnBlanco(const ColumnasCalle &c)
{
    // Null and empty both count as blank, with the quoted code column in place of %1.
    const QString codigo = sql::id(c.codigo);
    return QStringLiteral("(%1 IS NULL) or (%1='')").arg(codigo);
}

// Borra la codificación sin llamar al servicio: la escritura va por el
// motor común, con su misma forma de casar las filas de la calle.
class LimpiadorVia : public MotorCalles {
public:
    using MotorCalles::MotorCalles;
    // No client is created, so this subclass never reaches the service.
    void crearCliente(std::shared_ptr<soap::TransporteSoap>, InterfazUsuario &) override {}
    // Every street is answered without a call: a null state and emptied outputs, counted under
    // Ninguna. With GrabarEnAccess=N, escrituraSinCodigo gives nothing to write.
    std::optional<procesos::Desenlace> sinLlamada(const procesos::Clave &, const QString &) override
    {
        return procesos::Desenlace{procesos::Cuenta::Ninguna, escrituraSinCodigo(QVariant()), false, {}};
    }
};

} // namespace

QString MotorCalles::mensajeFinal(const procesos::BalanceEjecucion &r) const
{
    return comoBalanceVias(r, porLotes_).mensajeFinal();
}

BalanceVias codificarViasTodas(TDataQuelon &datos, const ColumnasCalle &columnas, const OpcionesViasTodas &opciones,
                               InterfazUsuario &ui)
{
    // Batch mode needs both the flag and a batch size above 1. For example, porLotes with lote 1
    // runs one street at a time.
    const bool porLotes = opciones.porLotes && opciones.lote > 1;
    MotorCalles proceso(columnas, opciones, porLotes);
    QStringList condiciones;
    QVariantList parametros;
    // La ejecución de una en una codifica todas las calles, filtre lo que
    // filtre la rejilla.
    if (porLotes && !opciones.condicionFiltro.isEmpty()) {
        condiciones << QStringLiteral("(%1)").arg(opciones.condicionFiltro);
        parametros = opciones.parametrosFiltro;
    }
    // The blank-code condition applies in both modes and is joined to any filter with " and ".
    if (opciones.soloEnBlanco)
        condiciones << QStringLiteral("(%1)").arg(codigoEnBlanco(columnas));
    const procesos::OpcionesTodas todas{porLotes ? opciones.lote : 1, condiciones.join(QStringLiteral(" and ")),
                                        parametros};
    return comoBalanceVias(procesos::procesarTodas(datos, proceso, todas, ui), porLotes);
}

BalanceVias codificarViasFilas(TDataQuelon &datos, const ColumnasCalle &columnas, const OpcionesVia &opciones,
                               const QList<procesos::Clave> &claves, qint64 n, const QString &literalEditado,
                               InterfazUsuario &ui)
{
    // Row runs always make single calls, never batches.
    MotorCalles proceso(columnas, opciones, false);
    return comoBalanceVias(procesos::procesarFilas(datos, proceso, claves, n, literalEditado, ui), false);
}

void limpiarCodificacionVia(TDataQuelon &datos, const ColumnasCalle &columnas, const procesos::Clave &clave)
{
    // The options are empty because LimpiadorVia never builds a request.
    LimpiadorVia limpiador(columnas, {});
    const procesos::DefinicionMotor &d = limpiador.definicion();
    QStringList calle;
    // The key values, joined with spaces, name the change in the history.
    for (const QVariant &v : clave)
        calle << v.toString();
    // Con la transacción del historial abierta, el motor escribe en ella.
    hacerCambioManual(datos.motor(), cambio::limpiarCalle,
                      QStringLiteral("Limpiar la calle %1").arg(calle.join(QLatin1Char(' '))),
                      {procesos::filasDeClave(d, d.tablaTrabajo, clave),
                       procesos::filasDeClave(d, QStringLiteral("temporal1"), clave)},
                      [&] { procesos::procesarFilas(datos, limpiador, {clave}, 1); });
}

} // namespace quelon
