/*
 * Keeps the registry of process descriptions and the shared helpers around them. RegistroProceso
 * objects fill a static map through registrarProceso, and procesosRegistrados and proceso read it
 * back. The file also gives the base-class defaults, which throw for the two executions and do
 * nothing for the rest, and turns an execution balance into a ResultadoEjecucion and one closing
 * sentence. It also reads the batch options and pre-fills a process's parameters with its default
 * output columns and with inputs proposed from other processes' outputs.
 */
#include "procesos/descripcionProceso.h"

#include "base/configQuelon.h"
#include "base/errorQuelon.h"
#include "base/interfazUsuario.h"
#include "procesos/parametrosAsistente.h"
#include "procesos/motorValores.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "store/utilQuelon.h"

#include <algorithm>
#include <map>

namespace quelon {

QList<ColorColumna> coloresAsignados(const QList<ColorColumna> &papeles)
{
    QList<ColorColumna> r;
    for (const ColorColumna &c : papeles)
        if (!c.columna.isEmpty())
            r << c;
    return r;
}

QString condicionSinValor(const QString &columna)
{
    // Quotes the column with sql::id on both sides, so a NULL cell and an empty-string cell both
    // match.
    return sql::id(columna) + QStringLiteral(" is null or ") + sql::id(columna) + QStringLiteral(" = ''");
}

QString condicionEstado(const QString &columnaEstado, int estado)
{
    // For example, condicionEstado("estado", 999) gives the quoted column, then " = 999".
    return sql::id(columnaEstado) + QStringLiteral(" = ") + QString::number(estado);
}

QList<EleccionRejilla> filtrosPorEstado(const QString &columnaEstado)
{
    return {{QStringLiteral("Filtrar por estado: llamada fallida (999)"), condicionEstado(columnaEstado, 999)},
            {QStringLiteral("Filtrar por estado: no encontrado (2)"), condicionEstado(columnaEstado, 2)}};
}

namespace {

// Por código: la página de procesos los muestra en ese orden.
std::map<QString, std::unique_ptr<DescripcionProceso>> &registro()
{
    // A function-local static is built on first use, so static RegistroProceso objects in other
    // files can register whatever their initialisation order. std::map orders by the QString code,
    // which gives the page its order.
    static std::map<QString, std::unique_ptr<DescripcionProceso>> r;
    return r;
}

ErrorQuelon sinMotor(const DescripcionProceso &d)
{
    return ErrorQuelon(QStringLiteral("El proceso \"%1\" todavía no está disponible en esta versión de Quelon.")
                           .arg(d.etiqueta()));
}

} // namespace

QList<const DescripcionProceso *> procesosRegistrados()
{
    QList<const DescripcionProceso *> lista;
    for (const auto &[codigo, d] : registro())
        lista << d.get();
    return lista;
}

const DescripcionProceso *proceso(const QString &codigo)
{
    const auto i = registro().find(codigo);
    // An unknown code gives nullptr, so callers must check the result.
    return i == registro().end() ? nullptr : i->second.get();
}

void registrarProceso(std::unique_ptr<DescripcionProceso> descripcion)
{
    // The code is read before the move because descripcion is empty afterwards. A second
    // description with the same code replaces the first.
    const QString codigo = descripcion->codigo();
    registro()[codigo] = std::move(descripcion);
}

ResultadoEjecucion resultadoDe(const procesos::BalanceEjecucion &r)
{
    // A single failed connection already sets conexionFallida; sinRespuesta comes from
    // ningunaLlamadaBien.
    return {.procesados = r.procesados,
            .conexionFallida = r.fallosConexion > 0,
            .cancelado = r.cancelado,
            .sinRespuesta = r.ningunaLlamadaBien(),
            .servicioParado = r.servicioSinRespuesta,
            .falloGuardar = r.falloGuardar};
}

QString desenlace(const ResultadoEjecucion &r)
{
    const QString loHecho = QStringLiteral(" Lo hecho hasta entonces queda guardado en el proyecto; el resto de los "
                                           "registros, como estaba.");
    // Only the first matching case is reported, in this priority: save failure, cancel, no
    // response at all, service stopped, some connection failures. For example, a cancelled run
    // that also had failed calls reports only the cancel.
    if (!r.falloGuardar.isEmpty())
        return QStringLiteral("No se ha podido guardar en el proyecto: %1. La ejecución se ha parado; el resumen "
                              "cuenta solo lo que ha quedado guardado.")
            .arg(r.falloGuardar);
    if (r.cancelado)
        return QStringLiteral("Proceso cancelado por el usuario.") + loHecho;
    if (r.sinRespuesta)
        return QStringLiteral("No se ha podido conectar con el servicio: no ha contestado bien a ninguna llamada.");
    if (r.servicioParado)
        return QStringLiteral("El servicio ha dejado de responder y el proceso se ha parado.") + loHecho;
    if (r.conexionFallida)
        return QStringLiteral("Conexión fallida, no se ha completado el proceso: algunas llamadas no han llegado al "
                              "servicio y sus registros quedan como erróneos.");
    return {};
}

QList<OpcionEjecucionLote> opcionesLoteYEnBlanco()
{
    // "--lote" carries the usage text "N", so conValor() is true. "--solo-en-blanco" has an empty
    // value, so it is a plain flag.
    return {{QStringLiteral("--lote"), QStringLiteral("N")}, {QStringLiteral("--solo-en-blanco"), {}}};
}

void aplicarLoteYEnBlanco(PeticionTodas &peticion, const QMap<QString, QString> &valores)
{
    bool ok = true;
    // Without --lote, the value comes from key "lote" in section "procesoporlotes" of the INI.
    const QString lote = valores.value(QStringLiteral("--lote"),
                                       config::ini().leer(QStringLiteral("procesoporlotes"), QStringLiteral("lote")));
    // An empty value means a batch of 1. Text that is not a number clears ok and throws. "0" is
    // accepted, and porLotes(0) is false. For example, "25" gives lote 25 and porLotes true.
    peticion.lote = lote.isEmpty() ? 1 : lote.toInt(&ok);
    if (!ok || peticion.lote < 0)
        throw ErrorQuelon(QStringLiteral("Tamaño de lote no válido: %1").arg(lote));
    peticion.porLotes = porLotes(peticion.lote);
    // The flag counts by presence alone, whatever value it carries.
    peticion.soloEnBlanco = valores.contains(QStringLiteral("--solo-en-blanco"));
}

ResultadoEjecucion DescripcionProceso::ejecutarFilas(TDataQuelon &, const ParametrosProceso &, const PeticionFilas &) const
{
    // Processes without their own engine reach this default and get an explicit "not available"
    // error naming their label.
    throw sinMotor(*this);
}

ResultadoEjecucion DescripcionProceso::ejecutarTodas(TDataQuelon &, const ParametrosProceso &, const PeticionTodas &) const
{
    throw sinMotor(*this);
}

ListaPosibles DescripcionProceso::buscarPosibles(ClientesPrincipales &, const ParametrosProceso &,
                                                 const QVariantList &, const QString &) const
{
    // By default there are no candidates, and the assignment and clearing hooks below do nothing.
    return {};
}

void DescripcionProceso::asignarARelacionado(TDataQuelon &, const ParametrosProceso &, const QVariant &,
                                             const QStringList &) const
{
}

void DescripcionProceso::limpiarFila(TDataQuelon &, const ParametrosProceso &, const QVariantList &) const
{
}

void DescripcionProceso::asignarPosible(TDataQuelon &, const ParametrosProceso &, const QVariantList &,
                                        const QStringList &) const
{
}

void asignarColumnasDefecto(const DescripcionProceso &d, ParametrosProceso &p)
{
    QList<FilaParametro> nuevas;
    for (const ColumnaDefecto &c : d.columnasDefecto()) {
        // The box is filled only when empty, but a process's option checkbox is set to "S" either
        // way. All changes go into p in one leer call after the loop.
        if (valorFila(p, c.filaCuadro).isEmpty())
            nuevas.append({c.filaCuadro, c.nombre, textoClase(ClaseControl::Cuadro)});
        if (!c.filaOpcion.isEmpty())
            nuevas.append({c.filaOpcion, QStringLiteral("S"), textoClase(ClaseControl::Casilla)});
    }
    p.leer(nuevas);
}

namespace {

QString valorEnFilas(const QList<FilaParametro> &filas, const QString &nombre)
{
    // The first row whose name matches, ignoring case, wins, and its value is trimmed.
    for (const FilaParametro &f : filas)
        if (f.nombre.compare(nombre, Qt::CaseInsensitive) == 0)
            return f.valor.trimmed();
    return {};
}

// Nombre por defecto de la salida que llena esa fila, en cualquier proceso.
QString columnaDefectoDeFila(const QString &fila)
{
    // Searches every registered process in code order and returns the first default column whose
    // box row matches.
    for (const DescripcionProceso *d : procesosRegistrados())
        for (const ColumnaDefecto &c : d->columnasDefecto())
            if (c.filaCuadro.compare(fila, Qt::CaseInsensitive) == 0)
                return c.nombre;
    return {};
}

} // namespace

void proponerEntradas(const DescripcionProceso &d, ParametrosProceso &p, const QList<FilaParametro> &todas,
                      const QStringList &columnas)
{
    QList<FilaParametro> propuestas;
    for (const EntradaPropuesta &e : d.entradasPropuestas()) {
        // Inputs the user has already filled are left untouched.
        if (!valorFila(p, e.filaCuadro).trimmed().isEmpty())
            continue;
        QString columna = valorEnFilas(todas, e.filaSalida);
        if (columna.isEmpty())
            columna = columnaDefectoDeFila(e.filaSalida);
        // Con el nombre tal como lo tiene temporal1.
        const auto i = std::find_if(columnas.begin(), columnas.end(),
                                    [&](const QString &c) { return c.compare(columna, Qt::CaseInsensitive) == 0; });
        // The proposal keeps the spelling found in temporal1. For example, an output "CodMun" with
        // a temporal1 column "CODMUN" proposes "CODMUN". A name that temporal1 lacks proposes
        // nothing.
        if (!columna.isEmpty() && i != columnas.end())
            propuestas.append({e.filaCuadro, *i, textoClase(ClaseControl::Cuadro)});
    }
    p.leer(propuestas);
}

Resumen::Resumen(const QString &titulo)
{
    // Every summary starts with these three lines: title, 61 dashes and a blank line.
    lineas_ << titulo << QString(61, QLatin1Char('-')) << QString();
}

void Resumen::item(const QString &etiqueta, const QString &valor, bool siempre)
{
    // An empty value drops the whole line unless siempre is set.
    if (siempre || !valor.isEmpty())
        lineas_ << etiqueta + QStringLiteral(" : ") + valor;
}

} // namespace quelon
