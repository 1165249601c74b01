/*
 * Gathers the figures for a project's quality report. reunirCifras first reads the service
 * addresses and the coordinate system from the INI. If temporal1 exists, it keeps each registered
 * process whose status column is there with at least one value, loads that process's saved
 * parameters and builds its ProcesoInforme. The list of those processes then drives the
 * municipality table and decides whether suspicious coordinates are counted. The manual-change
 * history is read last.
 */
#include "calidad/cifrasInforme.h"

#include "base/configQuelon.h"
#include "calidad/puntosMapa.h"
#include "procesos/descripcionProceso.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "store/motorBD.h"
#include "store/utilQuelon.h"

#include <QLocale>
#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <memory>
#include <vector>

namespace quelon {

namespace {

// Row label for records whose municipality expression is null or empty; ifnull in the query merges
// both cases into one group.
const QString sinMunicipio = QStringLiteral("(sin municipio)");

// Un proceso que ha trabajado en el proyecto, con sus parámetros guardados
// y el nombre real de su columna de estado en temporal1.
struct ProcesoHecho {
    // Not owned here. p owns the parameters read from the project, and estado is the column name
    // as it exists in temporal1.
    const DescripcionProceso *d;
    std::unique_ptr<ParametrosProceso> p;
    QString estado;
};

// Uses the Spanish locale with one decimal: 25 of 200 gives "12,5 %". A zero total gives "-"
// instead of dividing by zero.
QString porcentaje(qint64 parte, qint64 total)
{
    return total == 0 ? QStringLiteral("-")
                      : QLocale(QLocale::Spanish).toString(100.0 * double(parte) / double(total), 'f', 1) + QStringLiteral(" %");
}

// Expresión del código de municipio de un registro: la columna de municipio
// del primer proceso hecho que la tiene o, si no, las tres primeras cifras
// del código de vía. Vacía si ningún proceso da el municipio.
QString expresionMunicipio(const std::vector<ProcesoHecho> &hechos, const QStringList &columnas)
{
    // A process with its own municipality column is preferred. An empty result from columnaReal
    // means temporal1 lacks that column.
    for (const ProcesoHecho &h : hechos)
        if (const QString c = columnaReal(columnas, h.d->columnaMunicipio(*h.p)); !c.isEmpty())
            return QStringLiteral("trim(%1)").arg(sql::id(c));
    for (const ProcesoHecho &h : hechos) {
        const ColumnasSituacion s = h.d->columnasSituacion(*h.p);
        // The via code is used only when the process marks it as carrying the municipality. A via
        // value " 123456" then groups as "123".
        if (const QString c = columnaReal(columnas, s.via); s.municipioDeLaVia && !c.isEmpty())
            return QStringLiteral("substr(trim(%1), 1, 3)").arg(sql::id(c));
    }
    return {};
}

TablaInforme tablaMunicipios(MotorBD &motor, const std::vector<ProcesoHecho> &hechos, const QString &municipio,
                             const QStringList &columnas)
{
    TablaInforme t;
    // Without a municipality expression the table stays empty. The report leaves the whole section
    // out.
    if (municipio.isEmpty())
        return t;
    t.cabeceras << QStringLiteral("Municipio") << QStringLiteral("Registros");
    QStringList sumas, fallidos;
    for (const ProcesoHecho &h : hechos) {
        t.cabeceras << h.d->nombreCorto() + QStringLiteral(" %");
        // sum(estado = 1) counts the records each process coded in a municipality. The failed
        // conditions are joined with "or", so a record that failed (999) in several processes
        // still counts once.
        sumas << QStringLiteral("sum(%1 = 1)").arg(sql::id(h.estado));
        fallidos << QStringLiteral("%1 = 999").arg(sql::id(h.estado));
    }
    QMap<QString, int> fila;
    // Each result row holds the municipality in column 0 and the record count in column 1. The
    // coded sums for each process come next, in hechos order, and the failed count comes last.
    QSqlQuery q = motor.consultar(QStringLiteral("select ifnull(%1, ''), count(*), %2, sum(%3) from temporal1 group by 1 order by 1")
                                      .arg(municipio, sumas.join(QStringLiteral(", ")), fallidos.join(QStringLiteral(" or "))));
    while (q.next()) {
        const qint64 registros = q.value(1).toLongLong();
        // One percentage per process, against all of that municipality's records: 30 coded out of
        // 120 gives "25,0 %".
        QStringList f{q.value(0).toString().isEmpty() ? sinMunicipio : q.value(0).toString(), QString::number(registros)};
        for (size_t i = 0; i < hechos.size(); ++i)
            f << porcentaje(q.value(int(2 + i)).toLongLong(), registros);
        f << QString::number(q.value(int(2 + hechos.size())).toLongLong());
        // Maps the raw municipality value to its row, so the method counts below can find the row.
        // The empty value maps to the "(sin municipio)" row.
        fila.insert(q.value(0).toString(), int(t.filas.size()));
        t.filas << f;
    }
    // Una columna por método de cada proceso que lo anota, antes de los fallidos.
    for (const ProcesoHecho &h : hechos) {
        const QString metodo = columnaReal(columnas, h.d->columnaMetodo(*h.p));
        if (metodo.isEmpty())
            continue;
        // Counts only records this process has touched (status not null). They are grouped by
        // municipality and by the trimmed, upper-cased method.
        QSqlQuery m = motor.consultar(QStringLiteral("select ifnull(%1, ''), ifnull(upper(trim(%2)), ''), count(*) from temporal1 "
                                                     "where %3 is not null group by 1, 2 order by 2")
                                          .arg(municipio, sql::id(metodo), sql::id(h.estado)));
        // QMap keeps methods in key order, so method columns appear sorted by method code within
        // each process.
        QMap<QString, QMap<QString, qint64>> cuentas;   // método -> municipio -> registros
        while (m.next())
            cuentas[m.value(1).toString()][m.value(0).toString()] = m.value(2).toLongLong();
        for (auto c = cuentas.cbegin(); c != cuentas.cend(); ++c) {
            t.cabeceras << h.d->nombreMetodo(c.key());
            // Every row gets a cell for each method. A municipality that never used a method gets
            // 0 from value().
            for (auto i = fila.cbegin(); i != fila.cend(); ++i)
                t.filas[i.value()].insert(t.filas[i.value()].size(), QString::number(c.value().value(i.key())));
        }
    }
    // The failed count sits after the registros cell and one percentage per process. With two
    // processes and three method columns, a row has eight cells, and the failed cell moves from
    // index 4 to index 7.
    t.cabeceras << QStringLiteral("Fallidos");
    // Los fallidos se calcularon antes que los métodos: al final de la fila.
    for (QStringList &f : t.filas)
        f.move(qsizetype(2 + hechos.size()), f.size() - 1);
    return t;
}

QList<CuentaGrupo> contarSospechosas(MotorBD &motor, const ColumnasPuntos &c)
{
    QMap<QString, qint64> porMotivo;
    // Joins each record to the suspicious-point query on via, x and y, then counts per motive. A
    // record matched under two motives is counted under both.
    QSqlQuery q = motor.consultar(QStringLiteral("select s.motivo, count(*) from temporal1 t join (%1) s on t.%2 = s.via "
                                                 "and t.%3 = s.x and t.%4 = s.y group by s.motivo")
                                      .arg(sentenciaPuntosSospechosos(c), sql::id(c.via), sql::id(c.x), sql::id(c.y)));
    while (q.next())
        porMotivo.insert(q.value(0).toString(), q.value(1).toLongLong());
    QList<CuentaGrupo> r;
    // The four motives always come in this fixed order, with 0 for any motive no record hit.
    for (const char *motivo : {motivoCero, motivoRegion, motivoVia, motivoMunicipio})
        r << CuentaGrupo{QString::fromUtf8(motivo), porMotivo.value(QString::fromUtf8(motivo))};
    return r;
}

TablaInforme tablaHistorial(MotorBD &motor)
{
    TablaInforme t;
    // A project without a historial table returns empty headers, which the report prints as "not
    // stored".
    if (!existeTabla(QStringLiteral("historial"), motor))
        return t;
    t.cabeceras = motor.nombresColumnas(QStringLiteral("historial"));
    // Every column is read back as text, in the table's own column order.
    QSqlQuery q = motor.consultar(QStringLiteral("select * from historial order by rowid"));
    while (q.next()) {
        QStringList f;
        for (int i = 0; i < t.cabeceras.size(); ++i)
            f << q.value(i).toString();
        t.filas << f;
    }
    return t;
}

} // namespace

// Adds the per-motive counts, so a record listed under two motives counts twice.
qint64 CifrasInforme::totalSospechosas() const
{
    qint64 n = 0;
    for (const CuentaGrupo &g : sospechosas)
        n += g.registros;
    return n;
}

CifrasInforme reunirCifras(TDataQuelon &datos)
{
    MotorBD &motor = datos.motor();
    CifrasInforme c;
    c.fecha = QDateTime::currentDateTime();
    c.proyecto = motor.ruta();
    const FicheroIni ini = config::ini();
    // Services are listed in direccionesServicio order with the INI value as written. A key
    // missing from the INI gives an empty address.
    for (const config::DireccionServicio &s : config::direccionesServicio())
        c.servicios << qMakePair(QString::fromLatin1(s.clave),
                                 ini.leer(QLatin1String(config::seccionWsdl), QLatin1String(s.clave)));
    c.sistemaCoordenadas = config::sistemaETRS89() ? QStringLiteral("ETRS89") : QStringLiteral("ED50");
    // Without temporal1 only the header data is filled in: zero records, no processes and empty
    // tables.
    if (!existeTabla(QStringLiteral("temporal1"), motor))
        return c;
    c.registros = motor.valor(QStringLiteral("select count(*) from temporal1")).toLongLong();

    const QStringList columnas = motor.nombresColumnas(QStringLiteral("temporal1"));
    const QList<FilaParametro> filas = leerFilasParametros(datos);
    const QList<UltimaEjecucion> ejecuciones = leerUltimasEjecuciones(motor);
    std::vector<ProcesoHecho> hechos;
    for (const DescripcionProceso *d : procesosRegistrados()) {
        const QString estado = columnaReal(columnas, d->columnaEstado());
        if (estado.isEmpty())
            continue;
        // A process whose status column exists but holds no value at all is also left out of the
        // report.
        const qint64 procesados = motor.valor(QStringLiteral("select count(*) from temporal1 where %1 is not null")
                                                  .arg(sql::id(estado))).toLongLong();
        if (procesados == 0)
            continue;
        ProcesoHecho h{d, d->nuevosParametros(), estado};
        // The parameters come from the rows saved in the project, so the municipality, method and
        // via columns match what the process used.
        h.p->leer(filas);
        ProcesoInforme pi{d->nombreCorto(), d->etiqueta(), procesados, contarEstados(motor, *d, *h.p), {}};
        // Matched by status column name without case. If several executions match, the last one in
        // the list wins.
        for (const UltimaEjecucion &e : ejecuciones)
            if (e.columnaEstado.compare(estado, Qt::CaseInsensitive) == 0)
                pi.ultima = e;
        c.procesos << pi;
        hechos.push_back(std::move(h));
    }
    // Suspicious coordinates are counted only when a point source exists and its coordinates
    // process is among those that worked.
    if (const std::optional<FuentePuntos> puntos = fuentePuntos(datos);
        puntos && std::any_of(hechos.begin(), hechos.end(), [&](const ProcesoHecho &h) { return h.d == puntos->coordenadas; })) {
        c.conCoordenadas = true;
        c.sospechosas = contarSospechosas(motor, puntos->columnas);
    }
    // The municipality expression is taken from hechos, and the first qualifying process in that
    // list decides it.
    c.municipios = tablaMunicipios(motor, hechos, expresionMunicipio(hechos, columnas), columnas);
    c.historial = tablaHistorial(motor);
    return c;
}

} // namespace quelon
