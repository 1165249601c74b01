/*
 * Assigns statistical-unit codes to addresses through the AsignarUnidadesTerritoriales service.
 * The chosen layers decide both the codes requested and the temporal1 text columns that receive
 * them. definicionUnidades describes the tempUnEst work table and its key to procesos.
 * construirTempUnEst first adds the layer columns and then builds that table. MotorUnidades sends
 * only the first three characters of the municipality code. Each answer's resulCodif, a
 * comma-separated list of codes, is split one code per layer. The result is state asignadas,
 * enParte or sinAsignar depending on how many codes are empty, while failures get erroneo without
 * touching the codes.
 */
#include "location/motorUnidades.h"

#include "base/configQuelon.h"
#include "services/clienteIni.h"
#include "base/errorQuelon.h"
#include "base/registroActividad.h"
#include "location/procesoUnidades.h"
#include "services/transporteSoap.h"
#include "services/asignarUnidadesTerritoriales.h"
#include "store/dialectoSQL.h"
#include "store/columnasNuevas.h"
#include "store/dataQuelon.h"
#include "store/utilQuelon.h"

#include <QElapsedTimer>

#include <algorithm>

namespace quelon {

using procesos::Clave;
using procesos::Cuenta;
using procesos::Desenlace;
using procesos::Escritura;

QStringList ColumnasUnidades::direccion() const
{
    // This order differs from the coordinate process: codMun, codVia and numero come first, then
    // tipoNumero and calificador if configured. definicionUnidades and MotorUnidades::direccion
    // both depend on this order.
    QStringList l{codMun, codVia, numero};
    if (!tipoNumero.isEmpty())
        l << tipoNumero;
    if (!calificador.isEmpty())
        l << calificador;
    return l;
}

ColumnasUnidades columnasUnidades(const ParametrosUnidades &p)
{
    return {p.ueColCodMun, p.ueColCodVia, p.ueColNumero, p.ueColTipoNum, p.ueColCalificador};
}

QStringList partirResultadoCapas(const QString &resulCodif, qsizetype capas)
{
    QString limpio = resulCodif;
    // Every '#' is removed before splitting on commas. Exactly capas values are returned: missing
    // ones are empty strings and extra ones are dropped. For example, "#A1,B2#" with capas 3 gives
    // ["A1", "B2", ""], and with capas 1 it gives ["A1"].
    limpio.remove(QLatin1Char('#'));
    const QStringList partes = limpio.split(QLatin1Char(','));
    QStringList valores;
    for (qsizetype i = 0; i < capas; ++i)
        valores << partes.value(i).trimmed();
    return valores;
}

QString sentenciaTempUnEst(const ColumnasUnidades &c, const CapasSeleccionadas &capas)
{
    // The grouping also covers the state and the layer columns, so rows of one address that
    // already hold different codes end up as separate tempUnEst rows.
    QStringList s{c.codMun, c.codVia, c.numero};
    QString l = sql::ids(s) + QStringLiteral(", ") + sql::id(columnaEstadoUnidades);
    QStringList resto;
    if (!c.tipoNumero.isEmpty())
        resto << c.tipoNumero;
    if (!c.calificador.isEmpty())
        resto << c.calificador;
    resto << capas.campos;
    if (!resto.isEmpty())
        l += QStringLiteral(", ") + sql::ids(resto);
    return QStringLiteral("select %1, count(*) as _freq from temporal1 group by %1 order by count(*) desc").arg(l);
}

procesos::DefinicionMotor definicionUnidades(const ColumnasUnidades &c, const CapasSeleccionadas &capas)
{
    using procesos::Casar;
    procesos::DefinicionMotor d;
    d.tablaTrabajo = tablaTrabajoUnidades;
    d.columnaEstado = columnaEstadoUnidades;
    // Por lotes el municipio casa por sus tres primeras cifras, las que viajan.
    d.clave.append({c.codMun, Casar::VacioEsNulo, Casar::TresPrimeros});
    d.clave.append({c.codVia, Casar::VacioEsNulo, {}});
    d.clave.append({c.numero, Casar::Recortada, {}});
    if (!c.tipoNumero.isEmpty())
        d.clave.append({c.tipoNumero, Casar::VacioEsNulo, {}});
    if (!c.calificador.isEmpty())
        d.clave.append({c.calificador, Casar::VacioEsNulo, {}});
    d.salidas = capas.campos;
    d.sentenciaTabla = sentenciaTempUnEst(c, capas);
    d.nombreIndice = QStringLiteral("unest_idx");
    // La vía delante: por lotes el municipio se compara por sus tres
    // primeras cifras, que no pueden usar el índice; la vía sí.
    QStringList indice = c.direccion();
    // For example, [mun, via, num, tipo] becomes [via, mun, num, tipo]. Only the index changes;
    // the key order is left as it was.
    indice.swapItemsAt(0, 1);
    d.indiceTrabajo = indice;
    d.mensajeTodas = QStringLiteral("Asignando Unidades Estadísticas");
    d.mensajeFilas = QStringLiteral("Generando unidades estadísticas");
    d.reagruparTrasTodas = true;
    return d;
}

void construirTempUnEst(TDataQuelon &datos, const ColumnasUnidades &c, const CapasSeleccionadas &capas)
{
    for (qsizetype i = 0; i < capas.campos.size(); ++i)
        anadirColumnaTexto(datos, QStringLiteral("temporal1"), capas.campos.at(i), std::max(1, capas.longitudes.value(i)));
    procesos::construirTablaTrabajo(datos, definicionUnidades(c, capas));
}

MotorUnidades::MotorUnidades(const ColumnasUnidades &columnas, const CapasSeleccionadas &capas)
    : Proceso(definicionUnidades(columnas, capas)), columnas_(columnas), capas_(capas)
{
}

MotorUnidades::~MotorUnidades() = default;

void MotorUnidades::crearCliente(std::shared_ptr<soap::TransporteSoap> transporte, InterfazUsuario &ui)
{
    cliente_ = soap::clienteIni<AsignarUnidadesTerritoriales>(procesos::avisoPor(ui), std::move(transporte));
}

MotorUnidades::Direccion MotorUnidades::direccion(const Clave &clave) const
{
    Direccion d;
    int i = 0;
    // The key is read in the order of ColumnasUnidades::direccion. Optional columns consume a
    // position only when they are configured.
    d.codMun = clave.value(i++).toString();
    d.codVia = clave.value(i++).toString();
    d.numero = clave.value(i++).toString();
    if (!columnas_.tipoNumero.isEmpty())
        d.tipoNumero = clave.value(i++).toString();
    if (!columnas_.calificador.isEmpty())
        d.calificador = clave.value(i++).toString();
    return d;
}

namespace {

bool incompleta(const QString &mun, const QString &via, const QString &numero)
{
    // A field made only of blanks counts as missing.
    return mun.trimmed().isEmpty() || via.trimmed().isEmpty() || numero.trimmed().isEmpty();
}

} // namespace

std::optional<Desenlace> MotorUnidades::sinLlamada(const Clave &clave, const QString &literalEditado)
{
    // Una dirección incompleta no viaja, ni de una en una ni por lotes: queda
    // sin asignar. Se comprueba el número que se enviaría, el corregido si lo hay.
    const Direccion d = direccion(clave);
    // Unlike the coordinate process, both modes return the same result here: state sinAsignar with
    // no output values.
    if (!incompleta(d.codMun, d.codVia, literalEditado.isEmpty() ? d.numero : literalEditado))
        return std::nullopt;
    return Desenlace{Cuenta::SinCodificar, Escritura{estadoUnidades::sinAsignar, {}}, false, {}};
}

std::unique_ptr<soap::LlamadaEnCurso> MotorUnidades::empezar(const Clave &clave, const QString &literalEditado)
{
    const Direccion d = direccion(clave);
    // The number goes through the same replacement, trimming and cleaning as for coordinates. Only
    // the first three characters of the municipality are sent, while the log shows the full code.
    const QString numero = limpiarTexto((literalEditado.isEmpty() ? d.numero : literalEditado).trimmed());
    escribirLog(QStringLiteral("Ejecutando:  Cdmun: %1 | codvia: %2 | tiponum: %3 | número: %4 | calificador: %5 | "
                               "capas: %6")
                    .arg(d.codMun, d.codVia, d.tipoNumero, numero, d.calificador, capas_.codigos));
    return cliente_->empezarCodificarCapas(d.codMun.left(3), d.codVia, d.tipoNumero, numero, d.calificador,
                                           capas_.codigos);
}

Desenlace MotorUnidades::desenlace(const QString &resulCodif) const
{
    // Más códigos que capas pedidas: no se sabe cuál es de cada capa.
    const QStringList todos = partirResultadoCapas(resulCodif, resulCodif.count(QLatin1Char(',')) + 1);
    if (std::any_of(todos.begin() + std::min(todos.size(), capas_.campos.size()), todos.end(),
                    [](const QString &codigo) { return !codigo.isEmpty(); }))
        throw soap::respuestaNoValida(QStringLiteral("más códigos que capas pedidas (%1): \"%2\"")
                                          .arg(capas_.campos.size())
                                          .arg(resulCodif.left(80)));
    const QStringList valores = partirResultadoCapas(resulCodif, capas_.campos.size());
    Escritura e{estadoUnidades::asignadas, {}};
    for (const QString &v : valores) {
        // A single empty code makes the state enParte. The empty code is still written, so that
        // layer column gets an empty string.
        if (v.isEmpty())
            e.estado = estadoUnidades::enParte;
        e.salidas << QVariant(v);
    }
    // Ninguna capa con código: la dirección no se ha encontrado.
    if (std::all_of(valores.begin(), valores.end(), [](const QString &v) { return v.isEmpty(); })) {
        e.estado = estadoUnidades::sinAsignar;
        return {Cuenta::SinCodificar, e, false, {}};
    }
    return {Cuenta::Codificado, e, false, {}};
}

Desenlace MotorUnidades::recoger(soap::LlamadaEnCurso &llamada, const Clave &clave)
{
    QElapsedTimer reloj;
    // The timer starts when the answer is collected, not when the request was sent. Its value, in
    // milliseconds, appears only in the error log.
    reloj.start();
    try {
        const ResCodificarCapa r = cliente_->recogerCodificarCapas(llamada);
        const Direccion d = direccion(clave);
        // Van varias peticiones en vuelo: la línea dice a cuál responde.
        escribirLog(QStringLiteral("hecho (%1-%2-%3): ").arg(d.codMun, d.codVia, d.numero) + r.resulCodif);
        return desenlace(r.resulCodif);
    } catch (const soap::ErrorServicio &e) {
        const Direccion d = direccion(clave);
        // A cancelled call is rethrown without being logged.
        if (!e.cancelado())
            escribirLog(QStringLiteral("WEB SERVICE ERROR: %1\n Cdmun: %2 | codvia: %3 | tiponum: %4 | número: %5 | "
                                       "calificador: %6 | capas: %7 (%8)")
                            .arg(e.mensaje(), d.codMun, d.codVia, d.tipoNumero, d.numero, d.calificador,
                                 capas_.codigos)
                            .arg(reloj.elapsed()));
        throw;
    }
}

FiltroCapasBean MotorUnidades::peticionLote(const Clave &clave, qsizetype posicion) const
{
    const Direccion d = direccion(clave);
    FiltroCapasBean b;
    // Batch requests take the number as stored, trimmed and cleaned, and ignore any corrected
    // literal. The municipality is cut to three characters, as in the single call.
    b.cmun = d.codMun.left(3);
    b.cvia = d.codVia;
    b.TNumero = d.tipoNumero;
    b.numero = limpiarTexto(d.numero.trimmed());
    b.calif = d.calificador;
    b.capasAcodif = capas_.codigos;
    b.claveFich = procesos::claveLote(posicion);
    return b;
}

std::unique_ptr<soap::LlamadaEnCurso> MotorUnidades::empezarLote(const QList<Clave> &claves, int numero)
{
    escribirLog(QStringLiteral("Procesando Lote %1").arg(numero));
    ListaFiltroCapasBean lista;
    lista.listaFiltroCapas.reserve(claves.size());
    // The loop index becomes each request's claveFich, which is how answers are matched back to
    // their requests.
    for (qsizetype i = 0; i < claves.size(); ++i) {
        const FiltroCapasBean b = peticionLote(claves.at(i), i);
        escribirLog(QStringLiteral("Capas a codificar: municipio: %1 codvia: %2 número: %3 tiponum: %4 calif: %5")
                        .arg(b.cmun, b.cvia, b.numero, b.TNumero, b.calif));
        lista.listaFiltroCapas.append(b);
    }
    return cliente_->empezarCodificarListaCapas(lista);
}

QList<std::optional<procesos::ResultadoLote>> MotorUnidades::recogerLote(soap::LlamadaEnCurso &llamada,
                                                                            const QList<Clave> &)
{
    Lista<ResCodificarCapa> respuestas;
    try {
        respuestas = cliente_->recogerCodificarListaCapas(llamada);
    } catch (const soap::ErrorServicio &e) {
        if (!e.cancelado())
            escribirLog(QStringLiteral("Excepción WebService: ") + horaActual() + QLatin1Char(' ') + e.mensaje());
        throw;
    }
    escribirLog(QStringLiteral("WebService Ok"));
    escribirLog(QStringLiteral("GrabarDatosEnTemporal1:"));
    QList<std::optional<procesos::ResultadoLote>> resultados;
    for (const std::optional<ResCodificarCapa> &r : std::as_const(respuestas)) {
        if (!r) {
            resultados << std::nullopt;
            continue;
        }
        // The lambda copies resulCodif so it can outlive the loop. When called, it logs the
        // matched address and may throw through desenlace.
        const auto desenlaceDe = [this, resulCodif = r->resulCodif](const Clave &clave) {
            const FiltroCapasBean b = peticionLote(clave, 0);
            escribirLog(QStringLiteral("[%1-%2-%3-%4-%5] ").arg(b.cmun, b.cvia, b.numero, b.TNumero, b.calif) +
                        resulCodif);
            return desenlace(resulCodif);
        };
        // El resultado no devuelve la dirección: solo su clave.
        resultados << procesos::ResultadoLote{r->claveFich, {}, desenlaceDe};
    }
    escribirLog(QStringLiteral("Grabar datos en temporal 1: Ok"));
    return resultados;
}

Desenlace MotorUnidades::fallo(const Clave &, const soap::ErrorServicio *)
{
    // De una en una y por lotes: 999 solo donde aún no había respuesta, sin
    // tocar los códigos.
    return {Cuenta::Erroneo, Escritura{estadoUnidades::erroneo, {}}, true, {}};
}

QString MotorUnidades::mensajeFinal(const procesos::BalanceEjecucion &r) const
{
    return procesos::textoFinal(QStringLiteral("Fin de la asignación de Unidades estadísticas"),
                                procesos::lineasCuentas(r), r);
}

procesos::BalanceEjecucion asignarUnidadesTodas(TDataQuelon &datos, const ColumnasUnidades &c,
                                              const CapasSeleccionadas &capas, int lote, InterfazUsuario &ui)
{
    // With no layers selected, nothing is built or called and an empty balance is returned.
    if (capas.vacia())
        return {};
    MotorUnidades proceso(c, capas);
    // A lot size of 1 or less runs one address at a time.
    return procesos::procesarTodas(datos, proceso, {lote > 1 ? lote : 1, {}}, ui);
}

procesos::BalanceEjecucion asignarUnidadesFilas(TDataQuelon &datos, const ColumnasUnidades &c,
                                              const CapasSeleccionadas &capas, const QList<Clave> &claves, qint64 n,
                                              const QString &literal, InterfazUsuario &ui)
{
    if (capas.vacia())
        return {};
    MotorUnidades proceso(c, capas);
    // Explicit rows always run one address at a time, using the corrected literal.
    return procesos::procesarFilas(datos, proceso, claves, n, literal, ui);
}

} // namespace quelon
