/*
 * Assigns coordinates to addresses through the CodificadorNumero service. definicionCoordenadas
 * describes the process to procesos: the tempCoord work table (distinct addresses with their
 * current X, Y, state and frequency), the key columns and the X and Y outputs. construirTempCoord
 * rebuilds that table once X and Y have passed the floating-point check. MotorCoordenadas provides
 * the process hooks. sinLlamada screens out addresses that lack a street code or a number. empezar
 * and recoger handle single calls, and empezarLote and recogerLote handle batches. Every answer
 * becomes a Desenlace carrying state 1, 2 or 999 together with X and Y.
 */
#include "location/motorCoordenadas.h"

#include "base/configQuelon.h"
#include "services/clienteIni.h"
#include "base/errorQuelon.h"
#include "base/registroActividad.h"
#include "location/procesoCoordenadas.h"
#include "services/codificadorNumero.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "store/utilQuelon.h"

#include <cmath>


namespace quelon {

using procesos::Clave;
using procesos::Cuenta;
using procesos::Desenlace;
using procesos::Escritura;

// The order is codVia, then tipoNumero if configured, then numero, then calificador if configured.
// definicionCoordenadas appends its key columns in this same order, and
// MotorCoordenadas::direccion reads them back in this order. For example, with no tipoNumero
// column and calificador "CAL", the list is [codVia, numero, CAL].
QStringList ColumnasCoordenadas::direccion() const
{
    QStringList l{codVia};
    if (!tipoNumero.isEmpty())
        l << tipoNumero;
    l << numero;
    if (!calificador.isEmpty())
        l << calificador;
    return l;
}

ColumnasCoordenadas columnasCoordenadas(const ParametrosCoordenadas &p)
{
    return {p.coColCodVia, p.coColTipoNum, p.coColNumero, p.coColCalificador, p.coColX, p.coColY};
}

QString sentenciaTempCoord(const ColumnasCoordenadas &c)
{
    // X, Y and the state are part of the grouping. As a result, one address that currently has two
    // different coordinate pairs gives two tempCoord rows, and each row's _freq counts only the
    // temporal1 rows with that exact combination. The most frequent combinations come first.
    const QString l = sql::ids(c.direccion() << c.x << c.y << columnaEstadoCoordenadas);
    return QStringLiteral("select %1, count(*) as _freq from temporal1 group by %1 order by count(*) desc").arg(l);
}

procesos::DefinicionMotor definicionCoordenadas(const ColumnasCoordenadas &c)
{
    using procesos::Casar;
    // The key columns are appended in the order direccion() lists them, and the index is built on
    // that same list. The outputs are exactly two values, X then Y, in the order coordenadas()
    // builds them.
    procesos::DefinicionMotor d;
    d.tablaTrabajo = tablaTrabajoCoordenadas;
    d.columnaEstado = columnaEstadoCoordenadas;
    d.clave.append({c.codVia, Casar::VacioEsNulo, {}});
    if (!c.tipoNumero.isEmpty())
        d.clave.append({c.tipoNumero, Casar::VacioEsNulo, {}});
    // El número se compara recortado: "12 " y "12" son el mismo portal.
    d.clave.append({c.numero, Casar::Recortada, {}});
    if (!c.calificador.isEmpty())
        d.clave.append({c.calificador, Casar::VacioEsNulo, {}});
    d.salidas = {c.x, c.y};
    d.sentenciaTabla = sentenciaTempCoord(c);
    d.nombreIndice = QStringLiteral("coord_idx");
    d.indiceTrabajo = c.direccion();
    d.mensajeTodas = d.mensajeFilas = QStringLiteral("Asignando coordenadas");
    // Por lotes solo se escribe temporal1; tempCoord se rehace al acabar.
    d.reagruparTrasTodas = true;
    return d;
}

namespace {

// Afinidad REAL de SQLite: el tipo declarado lleva REAL, FLOA o DOUB.
bool esTipoFlotante(const QString &tipo)
{
    // The type is uppercased so any spelling matches. For example, "double precision" contains
    // DOUB and "Float" contains FLOA, so both count, while "INTEGER" and "TEXT" do not.
    const QString t = tipo.toUpper();
    return t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) ||
           t.contains(QLatin1String("DOUB"));
}

} // namespace

QString faltaColumnaFlotante(TDataQuelon &datos, const ColumnasCoordenadas &c)
{
    // Columns are looked up in temporal1 by name, ignoring case. A column that is not found counts
    // as not floating-point. X is checked before Y, so when both fail only the X message is
    // returned.
    const QList<DefinicionColumna> columnas = datos.motor().columnas(QStringLiteral("temporal1"));
    const auto flotante = [&](const QString &nombre) {
        for (const DefinicionColumna &d : columnas)
            if (d.nombre.compare(nombre, Qt::CaseInsensitive) == 0)
                return esTipoFlotante(d.tipo);
        return false;
    };
    if (!flotante(c.x))
        return QStringLiteral("El campo Coordenada X debe de ser de tipo FLOAT");
    if (!flotante(c.y))
        return QStringLiteral("El campo Coordenada Y debe de ser de tipo FLOAT");
    return {};
}

void construirTempCoord(TDataQuelon &datos, const ColumnasCoordenadas &c)
{
    // The check runs before the table is rebuilt, so a failing check leaves tempCoord as it was
    // and throws the message.
    if (const QString falta = faltaColumnaFlotante(datos, c); !falta.isEmpty())
        throw ErrorQuelon(falta);
    procesos::construirTablaTrabajo(datos, definicionCoordenadas(c));
}

QString condicionCoordenadasEnBlanco(const ColumnasCoordenadas &c)
{
    const QString x = sql::id(c.x), y = sql::id(c.y);
    // A coordinate counts as blank when it is null or zero, and either axis being blank is enough.
    // For example, a row with X = 0 and Y = 4000000 is selected.
    return QStringLiteral("(%1 is null) or (%1=0) or (%2 is null) or (%2=0)").arg(x, y);
}

// The projection is fixed when the engine is built, from the configured reference system.
// porLotes_ only changes what sinLlamada returns for incomplete addresses.
MotorCoordenadas::MotorCoordenadas(const ColumnasCoordenadas &columnas, bool porLotes)
    : Proceso(definicionCoordenadas(columnas)), columnas_(columnas), porLotes_(porLotes),
      proyeccion_(config::sistemaETRS89() ? QStringLiteral("ETRS89") : QStringLiteral("ED50"))
{
}

MotorCoordenadas::~MotorCoordenadas() = default;

void MotorCoordenadas::crearCliente(std::shared_ptr<soap::TransporteSoap> transporte, InterfazUsuario &ui)
{
    // Every call to the service goes through cliente_, so this must run before empezar, recoger,
    // empezarLote or recogerLote.
    cliente_ = soap::clienteIni<CodificadorNumero>(procesos::avisoPor(ui), std::move(transporte));
}

MotorCoordenadas::Direccion MotorCoordenadas::direccion(const Clave &clave) const
{
    Direccion d;
    int i = 0;
    // The key is read in the order definicionCoordenadas built it. The index advances past
    // tipoNumero and calificador only when those columns are configured, which keeps numero at the
    // right position.
    d.codVia = clave.value(i++).toString();
    if (!columnas_.tipoNumero.isEmpty())
        d.tipoNumero = clave.value(i++).toString();
    d.numero = clave.value(i++).toString();
    if (!columnas_.calificador.isEmpty())
        d.calificador = clave.value(i++).toString();
    return d;
}

namespace {

// Escritura de unas coordenadas con su estado.
Escritura coordenadas(int estado, double x, double y)
{
    // The outputs go in the same order as DefinicionMotor::salidas, X first and Y second.
    return {estado, {QVariant(x), QVariant(y)}};
}

// Una coordenada de la respuesta (texto con punto decimal); vacía, ninguna.
// Un texto que no es un número finito de longitud razonable no es una
// coordenada: la respuesta no es válida y no sustituye a la que hubiera.
std::optional<double> coordenada(const QString &texto, const char *eje)
{
    constexpr qsizetype maximoCaracteres = 32;
    // The text is trimmed first, so an answer made only of blanks counts as no coordinate at all.
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = t.size() <= maximoCaracteres ? t.toDouble(&ok) : 0;
    if (!ok || !std::isfinite(v))
        throw soap::respuestaNoValida(QStringLiteral("la coordenada %1 no es un número (\"%2\")")
                                          .arg(QLatin1String(eje), t.left(maximoCaracteres)));
    return v;
}

// Un calificador "0" es que no hay calificador.
QString calificadorEnviado(const QString &calificador)
{
    const QString c = calificador.trimmed();
    // The value is trimmed before the test, so " 0 " is also sent as empty. Any other value, such
    // as "B", is sent trimmed.
    return c == QLatin1String("0") ? QString() : c;
}

void registrarExcepcion(const soap::ErrorServicio &e)
{
    // A cancelled call is not logged.
    if (!e.cancelado())
        escribirLog(QStringLiteral("Excepción: ") + horaActual() + QLatin1Char(' ') + e.mensaje());
}

// Sin X o sin Y no hay posición: no encontrada, de una en una y por lotes.
Desenlace desenlace(const ResCodificarNumero &r)
{
    // X is read first, so a malformed X throws before Y is looked at. If either axis is empty, the
    // address counts as not encoded and gets state 2 with X = Y = 0.
    const std::optional<double> x = coordenada(r.x, "X"), y = coordenada(r.y, "Y");
    if (!x || !y)
        return {Cuenta::SinCodificar, coordenadas(estadoCoordenadas::sinAsignar, 0, 0), false, {}};
    return {Cuenta::Codificado, coordenadas(estadoCoordenadas::asignadas, *x, *y), false, {}};
}

} // namespace

std::optional<Desenlace> MotorCoordenadas::sinLlamada(const Clave &clave, const QString &literalEditado)
{
    // Se comprueba el número que se enviaría: el corregido, si lo hay.
    const Direccion d = direccion(clave);
    // When a corrected number was typed, it replaces the stored one for this check. The call goes
    // ahead (nullopt) only if both the street code and the number have something other than
    // blanks.
    const QString numero = literalEditado.isEmpty() ? d.numero : literalEditado;
    if (!d.codVia.trimmed().isEmpty() && !numero.trimmed().isEmpty())
        return std::nullopt;
    // Por lotes solo se cuenta; de una en una queda sin asignar con X = Y = 0.
    if (porLotes_)
        return Desenlace{Cuenta::SinCodificar, std::nullopt, false, {}};
    return Desenlace{Cuenta::SinCodificar, coordenadas(estadoCoordenadas::sinAsignar, 0, 0), false, {}};
}

std::unique_ptr<soap::LlamadaEnCurso> MotorCoordenadas::empezar(const Clave &clave, const QString &literalEditado)
{
    const Direccion d = direccion(clave);
    // The same replacement applies here. The number is trimmed and then passed through
    // limpiarTexto. The qualifier is sent after calificadorEnviado.
    const QString numero = limpiarTexto((literalEditado.isEmpty() ? d.numero : literalEditado).trimmed());
    return cliente_->empezarCodificarNumero(d.codVia, numero, calificadorEnviado(d.calificador), d.tipoNumero,
                                            proyeccion_);
}

Desenlace MotorCoordenadas::recoger(soap::LlamadaEnCurso &llamada, const Clave &)
{
    ResCodificarNumero r;
    // A service error is logged and then rethrown unchanged, so this method writes nothing for a
    // failed call.
    try {
        r = cliente_->recogerCodificarNumero(llamada);
    } catch (const soap::ErrorServicio &e) {
        registrarExcepcion(e);
        throw;
    }
    return desenlace(r);
}

NumeroBean MotorCoordenadas::peticionLote(const Clave &clave, qsizetype posicion) const
{
    const Direccion d = direccion(clave);
    NumeroBean b;
    b.codigoVia = d.codVia;
    // The request's position in the batch becomes its claveFich, the only link between an answer
    // and its request.
    b.claveFich = procesos::claveLote(posicion);
    // When no number-type column is configured, the batch always sends "N". Unlike the single
    // call, the number is sent exactly as stored, without trimming or cleaning.
    b.tipoNumero = columnas_.tipoNumero.isEmpty() ? QStringLiteral("N") : mayusculasAcentuadas(d.tipoNumero);
    b.numero = d.numero;
    b.calificador = mayusculasAcentuadas(calificadorEnviado(d.calificador));
    b.proyeccion = proyeccion_;
    return b;
}

QString MotorCoordenadas::lineaPeticion(const Clave &clave) const
{
    // Position 0 is used only to build the text, and claveFich is not part of it. With no
    // number-type column, the second field is always N.
    const NumeroBean b = peticionLote(clave, 0);
    return QStringLiteral("[%1-%2-%3-%4]").arg(b.codigoVia, b.tipoNumero, b.numero, b.calificador);
}

std::unique_ptr<soap::LlamadaEnCurso> MotorCoordenadas::empezarLote(const QList<Clave> &claves, int numero)
{
    escribirLog(QStringLiteral("Ejecutando WebService listaNumerosAsignar | Número de Lote: %1").arg(numero));
    ListaNumerosBean lista;
    lista.listaNumeros.reserve(claves.size());
    // The loop index i becomes each request's batch position, so the order of claves matters. Each
    // request is logged as it is added.
    for (qsizetype i = 0; i < claves.size(); ++i) {
        lista.listaNumeros.append(peticionLote(claves.at(i), i));
        escribirLog(QStringLiteral("Coordenadas a ") + lineaPeticion(claves.at(i)));
    }
    return cliente_->empezarCodificarListaNumeros(lista);
}

QStringList MotorCoordenadas::ecoPeticion(const Clave &clave) const
{
    // Returns the same street code and number pair that recogerLote stores in each ResultadoLote.
    const NumeroBean b = peticionLote(clave, 0);
    return {b.codigoVia, b.numero};
}

QList<std::optional<procesos::ResultadoLote>> MotorCoordenadas::recogerLote(soap::LlamadaEnCurso &llamada,
                                                                                  const QList<Clave> &claves)
{
    Lista<ResCodificarNumero> respuestas;
    try {
        respuestas = cliente_->recogerCodificarListaNumeros(llamada);
    } catch (const soap::ErrorServicio &e) {
        // If the batch call fails, every request in it is logged before the error is rethrown, so
        // the log shows which addresses were lost.
        registrarExcepcion(e);
        for (const Clave &clave : claves)
            escribirLog(QStringLiteral("Coordenadas a ") + lineaPeticion(clave));
        throw;
    }
    escribirLog(QStringLiteral("WebService Ok"));
    escribirLog(QStringLiteral("GrabarDatosEnTemporal1:"));
    QList<std::optional<procesos::ResultadoLote>> resultados;
    for (const std::optional<ResCodificarNumero> &r : std::as_const(respuestas)) {
        // An answer that is missing from the list becomes an empty entry, keeping its place in the
        // result list.
        if (!r) {
            resultados << std::nullopt;
            continue;
        }
        // The lambda keeps its own copy of the answer, so it can run after the loop ends. It logs
        // the request and computes the Desenlace only when it is called with the matched key, and
        // at that point coordenada can still throw on a malformed answer.
        const auto desenlaceDe = [this, r = *r](const Clave &clave) {
            escribirLog(QStringLiteral("%1 X: %2 | Y: %3 Resultado: %4")
                            .arg(lineaPeticion(clave), r.x, r.y, r.mensajeError));
            return desenlace(r);
        };
        resultados << procesos::ResultadoLote{r->claveFich, {r->codigoVia, r->numero}, desenlaceDe};
    }
    escribirLog(QStringLiteral("GrabarDatosEnTemporal1: Ok"));
    return resultados;
}

Desenlace MotorCoordenadas::fallo(const Clave &, const soap::ErrorServicio *)
{
    // De una en una y por lotes: 999 solo donde aún no había respuesta.
    return {Cuenta::Erroneo, coordenadas(estadoCoordenadas::erroneo, 0, 0), true, {}};
}

QString MotorCoordenadas::mensajeFinal(const procesos::BalanceEjecucion &r) const
{
    return procesos::textoFinal(QStringLiteral("Fin de la asignación de coordenadas"), procesos::lineasCuentas(r), r);
}

procesos::BalanceEjecucion asignarCoordenadasTodas(TDataQuelon &datos, const ColumnasCoordenadas &c, int lote,
                                                 bool soloEnBlanco, InterfazUsuario &ui)
{
    // A lot size above 1 selects batch mode. A lot size of 1, 0 or a negative number runs one
    // address at a time.
    MotorCoordenadas proceso(c, lote > 1);
    // When soloEnBlanco is false the condition is an empty string.
    const QString condicion = soloEnBlanco ? condicionCoordenadasEnBlanco(c) : QString();
    return procesos::procesarTodas(datos, proceso, {lote > 1 ? lote : 1, condicion}, ui);
}

procesos::BalanceEjecucion asignarCoordenadasFilas(TDataQuelon &datos, const ColumnasCoordenadas &c,
                                                 const QList<Clave> &claves, qint64 n, const QString &literal,
                                                 InterfazUsuario &ui)
{
    // Explicit rows always go one at a time, using the corrected literal.
    MotorCoordenadas proceso(c, false);
    return procesos::procesarFilas(datos, proceso, claves, n, literal, ui);
}

} // namespace quelon
