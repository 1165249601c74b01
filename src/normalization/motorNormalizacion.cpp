/*
 * Normalizes postal addresses. It builds _dirCompleta in temporal1 from the input columns, groups
 * the distinct addresses with their frequency into tempNorma, and runs MotorNormalizacion on the
 * shared procesos engine. For each key the engine first asks sinLlamada, which settles an empty
 * text as state 2 with empty outputs; otherwise empezar sends the text through the QlonApp client
 * and recoger turns the reply into output values with state 1. Output columns and values always
 * follow the order of ColumnasNormalizacion::salidas(), which definicionNormalizacion,
 * sentenciaTempNorma and valoresNormalizados all use. empezar and recoger use the client that
 * crearCliente sets.
 */
#include "normalization/motorNormalizacion.h"

#include "base/configQuelon.h"
#include "services/clienteIni.h"
#include "base/interfazUsuario.h"
#include "base/registroActividad.h"
#include "normalization/procesoNormalizacion.h"
#include "services/qlonApp.h"
#include "store/dialectoSQL.h"
#include "store/columnasNuevas.h"
#include "store/dataQuelon.h"
#include "store/utilQuelon.h"

namespace quelon {

namespace {

// Keeps the non-empty names in the order given, so unassigned columns drop out without leaving
// gaps.
QStringList asignadas(std::initializer_list<QString> columnas)
{
    QStringList l;
    for (const QString &c : columnas)
        if (!c.isEmpty())
            l << c;
    return l;
}

} // namespace

QStringList ColumnasNormalizacion::salidas() const
{
    return asignadas({salTipoVia, salLiteral, salTipoNumero, salNumero, salCalificador, salCompleto, salOtros});
}

QStringList ColumnasNormalizacion::entradas() const
{
    // In single-column form the result is always the one address column, even when it is empty.
    return varias ? asignadas({tipoVia, literalVia, tipoNumero, numero, calificador, otros}) : QStringList{direccion};
}

ColumnasNormalizacion columnasNormalizacion(const ParametrosNormalizacion &p)
{
    // Una salida desmarcada conserva su columna: sigue escribiéndose.
    return {p.dirVariasColumnas,
            p.colDireccion,
            p.colTipoViaEnt,
            p.colLitViaEnt,
            p.colTipoNumEnt,
            p.colNumeroEnt,
            p.colCalificadorEnt,
            p.colOtrosEnt,
            p.colTipoViaSal,
            p.colLitCalleSal,
            p.colTipoNumSal,
            p.colNumeroSal,
            p.colCalificadorSal,
            p.colLitCompletoSal,
            p.colOtrosSal};
}

// With inputs A and B, the SQL is roughly: case when A is null and B is null then null else
// trim(case when A is null then '' else trim(A) || ' ' end || case when B is null ...) end. For
// example, A = " C/ Mayor" and B null give "C/ Mayor".
QString sentenciaDirCompleta(const ColumnasNormalizacion &c)
{
    const QString dir = QStringLiteral("update temporal1 set ") + sql::id(QLatin1String(columnaDirCompleta)) +
                        QStringLiteral(" = ");
    if (!c.varias)
        return dir + QStringLiteral("trim(") + sql::id(c.direccion) + QLatin1Char(')');
    QStringList partes, nulas;
    for (const QString &col : c.entradas()) {
        const QString id = sql::id(col);
        partes << QStringLiteral("case when %1 is null then '' else trim(%1) || ' ' end").arg(id);
        nulas << id + QStringLiteral(" is null");
    }
    // Con todas las partes nulas la dirección es nula, no vacía: no entra en tempNorma.
    return dir + QStringLiteral("case when %1 then null else trim(%2) end")
                     .arg(nulas.join(QStringLiteral(" and ")), partes.join(QStringLiteral(" || ")));
}

// Selects _dirCompleta, the assigned outputs and the status column, and groups by all of them. The
// most frequent addresses come first, and rows whose _dirCompleta is null are left out.
QString sentenciaTempNorma(const ColumnasNormalizacion &c)
{
    const QString k = sql::ids(QStringList{QLatin1String(columnaDirCompleta)} + c.salidas() +
                               QStringList{columnaEstadoNormalizacion});
    return QStringLiteral("select %1, count(*) as _frecuencia from temporal1 where %2 is not null "
                          "group by %1 order by count(*) desc")
        .arg(k, sql::id(QLatin1String(columnaDirCompleta)));
}

procesos::DefinicionMotor definicionNormalizacion(const ColumnasNormalizacion &c)
{
    procesos::DefinicionMotor d;
    d.tablaTrabajo = tablaTrabajoNormalizacion;
    d.columnaEstado = columnaEstadoNormalizacion;
    // _dirCompleta ya está recortada al construirse: casa tal como está guardada.
    d.clave = {{QLatin1String(columnaDirCompleta), procesos::Casar::Exacta, {}}};
    d.salidas = c.salidas();
    d.sentenciaTabla = sentenciaTempNorma(c);
    d.nombreIndice = QStringLiteral("norma_idx");
    d.columnaFrecuencia = QStringLiteral("_frecuencia");
    d.indiceTrabajo = {QLatin1String(columnaDirCompleta)};
    d.mensajeTodas = QStringLiteral("Normalizando direcciones postales");
    d.mensajeFilas = QStringLiteral("Normalizando direcciones postales");
    return d;
}

// The order matters: the column must exist and be filled before construirTablaTrabajo runs
// sentenciaTempNorma on it. The inner block ends the wait indicator once the update finishes.
void construirTempNorma(TDataQuelon &datos, const ColumnasNormalizacion &c)
{
    const QString dir = QLatin1String(columnaDirCompleta);
    anadirColumnaTexto(datos, QStringLiteral("temporal1"), dir, 200);
    {
        EsperaVisible espera(QStringLiteral("Generando tabla ..."));
        datos.ejecutarSQL(sentenciaDirCompleta(c));
    }
    const procesos::DefinicionMotor d = definicionNormalizacion(c);
    procesos::construirTablaTrabajo(datos, d);
    datos.crearIndice(d.tablaTrabajo, QStringLiteral("dircompleta"), false, {dir});
}

QStringList valoresNormalizados(const ColumnasNormalizacion &c, const ResNormalizacion &r)
{
    // The number is formatted to six digits once and used both in its own output and inside the
    // full literal.
    const QString numero = numeroSeisCifras(r.numero);
    // For example, "CALLE", "MAYOR", "", the number, "" and "" are joined with spaces, trimmed
    // only at the ends, and cut to 70 characters.
    const QString completo = QStringList{r.tipoVia, r.literalVia, r.tipoNumero, numero, r.calificador, r.otrosDatos}
                                 .join(QLatin1Char(' '))
                                 .trimmed()
                                 .left(70);
    // The pairs refer to the column names. Only outputs with a column give a value, so the values
    // stay aligned with salidas().
    const std::pair<const QString &, QString> pares[] = {
        {c.salTipoVia, r.tipoVia},
        {c.salLiteral, r.literalVia.left(50)},
        {c.salTipoNumero, r.tipoNumero},
        {c.salNumero, numero},
        {c.salCalificador, r.calificador.left(50).trimmed()},
        {c.salCompleto, completo},
        {c.salOtros, r.otrosDatos.left(50).trimmed()},
    };
    QStringList valores;
    for (const auto &[columna, valor] : pares)
        if (!columna.isEmpty())
            valores << valor;
    return valores;
}

MotorNormalizacion::MotorNormalizacion(const ColumnasNormalizacion &c)
    : Proceso(definicionNormalizacion(c)), columnas_(c)
{
}

void MotorNormalizacion::crearCliente(std::shared_ptr<soap::TransporteSoap> transporte, InterfazUsuario &ui)
{
    cliente_ = soap::clienteIni<QlonApp>(procesos::avisoPor(ui), std::move(transporte));
}

QString MotorNormalizacion::textoAEnviar(const procesos::Clave &clave, const QString &literalEditado)
{
    // An edited literal takes priority over the key's first value.
    return limpiarTexto(literalEditado.isEmpty() ? clave.value(0).toString() : literalEditado);
}

namespace {

procesos::Escritura escritura(int estado, const QStringList &valores)
{
    procesos::Escritura e{estado, {}};
    for (const QString &v : valores)
        e.salidas << QVariant(v);
    return e;
}

} // namespace

// A non-empty text gives nullopt, so the engine goes on to call the service. An empty text writes
// "" to every output with state 2 and counts as blank.
std::optional<procesos::Desenlace> MotorNormalizacion::sinLlamada(const procesos::Clave &clave,
                                                                        const QString &literalEditado)
{
    if (!textoAEnviar(clave, literalEditado).isEmpty())
        return std::nullopt;
    const QStringList vacias(columnas_.salidas().size(), QString(QLatin1String("")));
    return procesos::Desenlace{procesos::Cuenta::EnBlanco, escritura(estadoDireccionVacia, vacias), false, {}};
}

std::unique_ptr<soap::LlamadaEnCurso> MotorNormalizacion::empezar(const procesos::Clave &clave,
                                                                        const QString &literalEditado)
{
    const QString texto = textoAEnviar(clave, literalEditado);
    // The text is written to the log only while logging is active.
    if (logActivo())
        escribirLog(QStringLiteral("quelonceApp: ") + texto);
    return cliente_->empezarQuelonceApp(texto);
}

procesos::Desenlace MotorNormalizacion::recoger(soap::LlamadaEnCurso &llamada, const procesos::Clave &clave)
{
    const ResNormalizacion r = cliente_->recogerQuelonceApp(llamada);
    // Van varias peticiones en vuelo: la línea dice a cuál responde.
    if (logActivo())
        escribirLog(QStringLiteral("Respuesta a ") + textoAEnviar(clave, {}) + QStringLiteral(": ") + r.litNormalizado);
    return {procesos::Cuenta::Codificado, escritura(estadoNormalizada, valoresNormalizados(columnas_, r)), false, {}};
}

QString MotorNormalizacion::mensajeFinal(const procesos::BalanceEjecucion &r) const
{
    using procesos::conRegistros;
    // Each line pairs a count from r with the matching count in r.registros through conRegistros.
    return procesos::textoFinal(
        QStringLiteral("Fin de la normalización de direcciones"),
        QStringLiteral("Registros procesados: %1 \nRegistros en blanco: %2 \nRegistros erróneos: %3 \n\n")
            .arg(conRegistros(r.procesados, r.registros.procesados), conRegistros(r.enBlanco, r.registros.enBlanco),
                 conRegistros(r.erroneos, r.registros.erroneos)),
        r);
}

procesos::BalanceEjecucion normalizarDireccionesTodas(TDataQuelon &datos, const ColumnasNormalizacion &c)
{
    // A fresh motor is built for each run from the given columns.
    MotorNormalizacion proceso(c);
    return procesos::procesarTodas(datos, proceso);
}

procesos::BalanceEjecucion normalizarDireccionesFilas(TDataQuelon &datos, const ColumnasNormalizacion &c,
                                                    const QList<procesos::Clave> &claves, qint64 n,
                                                    const QString &literalEditado)
{
    MotorNormalizacion proceso(c);
    return procesos::procesarFilas(datos, proceso, claves, n, literalEditado);
}

} // namespace quelon
