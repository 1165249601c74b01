/*
 * Implements the municipality coding process on top of the shared procesos engine.
 * definicionMunicipios describes the tempMunis work table, built from temporal1 grouped by the
 * input column, the assigned outputs and __EstadoMunic. MotorMunicipios plugs into procesarTodas
 * and procesarFilas: for each key it may skip the call, otherwise it starts an asynchronous
 * codificarMunicipio request and later turns the reply into a state plus output values.
 * crearCliente must run before empezar or recoger, which use the client it stores without checking
 * it. The file also splits candidate lists from a reply and writes a candidate chosen by hand into
 * both tables.
 */
#include "municipality/motorMunicipios.h"

#include "base/configQuelon.h"
#include "services/clienteIni.h"
#include "base/interfazUsuario.h"
#include "base/registroActividad.h"
#include "services/errorServicio.h"
#include "services/codificadorMunicipio.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "base/errorQuelon.h"
#include "store/utilQuelon.h"

namespace quelon {

// The order matters: definicionMunicipios takes everything after the first element as the outputs,
// and recoger fills them in the same C3, C4, LIT order. With cod4 unassigned, the result is {IN,
// C3, LIT}, which gives two outputs.
QStringList ColumnasMunicipio::agrupacion() const
{
    QStringList l{entrada};
    for (const QString &c : {cod3, cod4, literal})
        if (!c.isEmpty())
            l << c;
    return l;
}

// Groups by the input, the assigned outputs and the state column, so each distinct combination
// becomes one tempMunis row. Its row count goes into _frecuencia, and the most frequent rows come
// first.
QString sentenciaTempMunis(const ColumnasMunicipio &columnas)
{
    const QString l = sql::ids(columnas.agrupacion() << columnaEstadoMunicipios);
    return QStringLiteral("select %1, count(*) as _frecuencia from temporal1 group by %1 order by count(*) desc")
        .arg(l);
}

procesos::DefinicionMotor definicionMunicipios(const ColumnasMunicipio &columnas)
{
    procesos::DefinicionMotor d;
    d.tablaTrabajo = tablaTrabajoMunicipios;
    d.columnaEstado = columnaEstadoMunicipios;
    // La condición lleva el literal tal como está guardado: así alcanza a
    // todas sus filas aunque tenga blancos a los lados.
    d.clave = {{columnas.entrada, procesos::Casar::Exacta, {}}};
    d.salidas = columnas.agrupacion().mid(1);
    d.sentenciaTabla = sentenciaTempMunis(columnas);
    d.nombreIndice = QStringLiteral("munic_idx");
    d.columnaFrecuencia = QStringLiteral("_frecuencia");
    // En temporal1 el índice lleva solo la columna de entrada, la de la
    // condición de cada actualización: con las salidas dentro, cada respuesta
    // escrita movería todas sus filas dentro del índice (2,5 veces más lento
    // con un millón de registros).
    d.indiceTrabajo = columnas.agrupacion();
    d.mensajeTodas = d.mensajeFilas = QStringLiteral("Codificando municipios");
    return d;
}

void construirTempMunis(TDataQuelon &datos, const ColumnasMunicipio &columnas)
{
    procesos::construirTablaTrabajo(datos, definicionMunicipios(columnas));
}

QString BalanceMunicipios::mensajeFinal() const
{
    using procesos::conRegistros;
    return procesos::textoFinal(
        QStringLiteral("Fin de la codificación de municipios"),
        QStringLiteral("Registros procesados: %1 \n\nRegistros codificados: %2 \n\nRegistros erróneos: %3 \n"
                       "Registros sin codificar: %4 \n\n")
            .arg(conRegistros(procesados, registros.procesados), conRegistros(codificados, registros.codificados),
                 conRegistros(erroneos, registros.erroneos), conRegistros(sinCodificar, registros.sinCodificar)),
        *this);
}

MotorMunicipios::MotorMunicipios(const ColumnasMunicipio &columnas)
    : Proceso(definicionMunicipios(columnas)), columnas_(columnas)
{
}

void MotorMunicipios::crearCliente(std::shared_ptr<soap::TransporteSoap> transporte, InterfazUsuario &ui)
{
    cliente_ = soap::clienteIni<CodificadorMunicipio>(procesos::avisoPor(ui), std::move(transporte));
}

namespace {

// Trims the first value of the key, then passes it through limpiarTexto. The stored value stays
// untouched, so the exact-match condition still reaches all its rows.
QString literalLimpio(const procesos::Clave &clave)
{
    return limpiarTexto(clave.value(0).toString().trimmed());
}

} // namespace

// An empty Desenlace settles the key without a service call; nullopt lets the engine go on to
// empezar. The edited literal is ignored.
std::optional<procesos::Desenlace> MotorMunicipios::sinLlamada(const procesos::Clave &clave, const QString &)
{
    // Vacío tras limpiar: sus filas quedan sin estado.
    if (literalLimpio(clave).isEmpty())
        return procesos::Desenlace{};
    return std::nullopt;
}

std::unique_ptr<soap::LlamadaEnCurso> MotorMunicipios::empezar(const procesos::Clave &clave, const QString &)
{
    const QString limpio = literalLimpio(clave);
    escribirLog(QStringLiteral("codificarMunicipio: ") + limpio);
    return cliente_->empezarCodificarMunicipio(limpio);
}

procesos::Desenlace MotorMunicipios::recoger(soap::LlamadaEnCurso &llamada, const procesos::Clave &clave)
{
    const ResCodificarMunicipio r = cliente_->recogerCodificarMunicipio(llamada);
    // Van varias peticiones en vuelo: la línea dice a cuál responde.
    escribirLog(QStringLiteral("Respuesta a %1: %2 códigos, %3 %4")
                    .arg(literalLimpio(clave))
                    .arg(r.numeroCodigosDevueltos)
                    .arg(r.codigoMunicipio, r.literalCodificado));
    // Only exactly one code with a non-empty value counts as coded. Zero codes, several
    // candidates, or one empty code all give state 2.
    const bool codificado = r.numeroCodigosDevueltos == 1 && !r.codigoMunicipio.isEmpty();
    procesos::Escritura e{codificado ? estadoCodificado : estadoSinCodificar, {}};
    // Code 1234 gives C3 "123" and C4 "1234". When the literal is not coded, every assigned output
    // is written as an empty string, so values from earlier runs are overwritten.
    const std::pair<const QString &, QString> salidas[] = {{columnas_.cod3, r.codigoMunicipio.left(3)},
                                                           {columnas_.cod4, r.codigoMunicipio},
                                                           {columnas_.literal, r.literalCodificado}};
    for (const auto &[columna, valor] : salidas)
        if (!columna.isEmpty())
            e.salidas << QVariant(codificado ? valor : QStringLiteral(""));
    return {codificado ? procesos::Cuenta::Codificado : procesos::Cuenta::SinCodificar, e, false, {}};
}

namespace {

// Copies the base counters into a BalanceMunicipios, which adds only mensajeFinal, so nothing is
// lost in the slice.
BalanceMunicipios comoBalanceMunicipios(const procesos::BalanceEjecucion &r)
{
    BalanceMunicipios m;
    static_cast<procesos::BalanceEjecucion &>(m) = r;
    return m;
}

} // namespace

QString MotorMunicipios::mensajeFinal(const procesos::BalanceEjecucion &r) const
{
    return comoBalanceMunicipios(r).mensajeFinal();
}

BalanceMunicipios codificarMunicipiosTodos(TDataQuelon &datos, const ColumnasMunicipio &columnas)
{
    MotorMunicipios proceso(columnas);
    return comoBalanceMunicipios(procesos::procesarTodas(datos, proceso));
}

BalanceMunicipios codificarMunicipiosFilas(TDataQuelon &datos, const ColumnasMunicipio &columnas,
                                           const QStringList &literales, qint64 n)
{
    MotorMunicipios proceso(columnas);
    QList<procesos::Clave> claves;
    claves.reserve(literales.size());
    // Each literal becomes a one-value key, matched exactly against the input column as stored.
    for (const QString &l : literales)
        claves.append({l});
    return comoBalanceMunicipios(procesos::procesarFilas(datos, proceso, claves, n));
}

// Worked example: "A, B",C D gives {"A, B", "C", "D"}. Leading and repeated commas or blanks are
// skipped, and an empty or all-blank list gives an empty list.
QStringList partirListaCandidatos(const QString &lista)
{
    QStringList elementos;
    qsizetype i = 0;
    const qsizetype n = lista.size();
    while (i < n) {
        while (i < n && (lista.at(i) == QLatin1Char(' ') || lista.at(i) == QLatin1Char(',')))
            ++i;
        if (i >= n)
            break;
        QString elemento;
        if (lista.at(i) == QLatin1Char('"')) {
            const qsizetype cierre = lista.indexOf(QLatin1Char('"'), i + 1);
            // A quote that is never closed runs to the end of the string; setting i past n then
            // ends the loop.
            const qsizetype fin = cierre < 0 ? n : cierre;
            elemento = lista.mid(i + 1, fin - i - 1);
            i = fin + 1;
        } else {
            const qsizetype inicio = i;
            while (i < n && lista.at(i) != QLatin1Char(',') && lista.at(i) != QLatin1Char(' '))
                ++i;
            elemento = lista.mid(inicio, i - inicio);
        }
        elementos << elemento;
    }
    return elementos;
}

// With exactly one code, a correct reply gives its singular fields and an incorrect one gives the
// plural fields taken whole, without splitting. Zero or fewer codes give no candidates.
QList<CandidatoMunicipio> candidatosMunicipio(const ResCodificarMunicipio &r)
{
    QList<CandidatoMunicipio> lista;
    if (r.numeroCodigosDevueltos == 1) {
        if (r.correcto)
            lista.append({r.codigoMunicipio, r.literalCodificado});
        else
            lista.append({r.codigosMunicipio, r.literalesCodificados});
    } else if (r.numeroCodigosDevueltos >= 2) {
        const QStringList codigos = partirListaCandidatos(r.codigosMunicipio);
        const QStringList nombres = partirListaCandidatos(r.literalesCodificados);
        // The code list decides the count: a missing name becomes an empty string and extra names
        // are dropped.
        for (qsizetype i = 0; i < codigos.size(); ++i)
            lista.append({codigos.at(i), nombres.value(i)});
    }
    return lista;
}

void asignarMunicipioElegido(TDataQuelon &datos, const ColumnasMunicipio &columnas, const QString &literalEntrada,
                             const CandidatoMunicipio &candidato)
{
    QStringList asignaciones;
    QVariantList valores;
    // Only assigned outputs enter the SET list. Each value is trimmed, and the literal also has
    // its quotes removed first.
    const std::pair<QString, QString> salidas[] = {{columnas.cod3, candidato.codigo.left(3)},
                                                   {columnas.cod4, candidato.codigo},
                                                   {columnas.literal, quitarComillas(candidato.literal)}};
    for (const auto &[columna, valor] : salidas) {
        if (columna.isEmpty())
            continue;
        asignaciones << QStringLiteral(" %1=?").arg(sql::id(columna));
        valores << valor.trimmed();
    }
    const QString where = QStringLiteral(" where  %1=?").arg(sql::id(columnas.entrada));
    const QString asignar = asignaciones.join(QLatin1Char(','));
    // The parameters are the output values followed by the input literal for the WHERE
    // placeholder, which matches the literal exactly as stored.
    datos.ejecutarSQL(QStringLiteral("update temporal1 set [__estadoMunic]=2, ") + asignar + where,
                      QVariantList(valores) << literalEntrada);
    // tempMunis keeps its state column and is updated only when some output is assigned.
    if (!asignar.isEmpty())
        datos.ejecutarSQL(QStringLiteral("update tempMunis set ") + asignar + where,
                          QVariantList(valores) << literalEntrada);
}

} // namespace quelon
