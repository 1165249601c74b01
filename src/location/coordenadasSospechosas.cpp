#include "location/coordenadasSospechosas.h"

#include "store/dialectoSQL.h"

namespace quelon {

namespace {

// Un nivel de comparación: los puntos de un grupo (la vía, el municipio) se miden contra la mediana de X y de Y del grupo. Lejos es más que
// la distancia mínima y más que "veces" la distancia mediana del grupo a su
// centro: una carretera larga tiene puntos legítimos a varios km del centro.
// Se comparan distancias al cuadrado (SQLite no siempre trae sqrt).
struct Nivel {
    const char *nombre;   // prefijo de sus tablas en la sentencia
    const char *grupo;    // expresión del grupo sobre las columnas via, mun
    double minima;        // metros
    double veces;
    int puntosMinimos;    // con menos puntos el grupo no tiene un centro fiable
};

const Nivel nivelVia{"v", "via", distanciaSospechosa, 3, 3};
const Nivel nivelMunicipio{"m", "mun", distanciaSospechosa, 3, 1};

// La región es la caja de los percentiles 1 y 99 de X y de Y de todos los
// puntos, ensanchada por cada lado la mitad de su tamaño (10 km como poco):
// los municipios apartados quedan dentro y un punto fuera de escala, no.
constexpr int margenRegion = 10000;

// Mediana de una expresión por grupo, con el número de elementos del grupo.
QString mediana(const QString &grupo, const QString &valor, const QString &desde)
{
    return QStringLiteral("select g, avg(v) as m, max(n) as n from (select %1 as g, %2 as v, "
                          "row_number() over (partition by %1 order by %2) as i, "
                          "count(*) over (partition by %1) as n from %3) "
                          "where i in ((n + 1) / 2, (n + 2) / 2) group by g")
        .arg(grupo, valor, desde);
}

// Tablas del nivel: centro (cx, cy), distancia de cada punto (d), mediana de
// las distancias (md) y los puntos lejos (f).
QString tablasNivel(const Nivel &n)
{
    const QString p = QString::fromLatin1(n.nombre), g = QString::fromLatin1(n.grupo);
    const QString limite = QString::number(n.minima * n.minima, 'f', 0);
    const QString veces2 = QString::number(n.veces * n.veces, 'f', 0);
    return p + QStringLiteral("cx as (") + mediana(g, QStringLiteral("x"), QStringLiteral("q")) + QStringLiteral("), ") +
           p + QStringLiteral("cy as (") + mediana(g, QStringLiteral("y"), QStringLiteral("q")) + QStringLiteral("), ") +
           p + QStringLiteral("d as (select q.via, q.x, q.y, %1 as g, (q.x - cx.m) * (q.x - cx.m) + (q.y - cy.m) * (q.y - cy.m) as d2 "
                              "from q join %2cx cx on cx.g = %1 join %2cy cy on cy.g = %1), ").arg(g, p) +
           p + QStringLiteral("md as (") + mediana(QStringLiteral("g"), QStringLiteral("d2"), p + QStringLiteral("d")) +
           QStringLiteral("), ") +
           p + QStringLiteral("f as (select d.via, d.x, d.y from %1d d join %1md md on md.g = d.g "
                              "where md.n >= %2 and d.d2 > max(%3, %4 * md.m))").arg(p).arg(n.puntosMinimos).arg(limite, veces2);
}

// Límites de la región en una coordenada: tabla r<c> con lo (bajo) y hi (alto).
QString cajaRegion(const QString &c)
{
    return QStringLiteral("r%1 as (select lo - max(%2, (hi - lo) / 2) as lo, hi + max(%2, (hi - lo) / 2) as hi from "
                          "(select max(case when i = max(1, n / 100) then v end) as lo, max(case when i = n - n / 100 then v end) as hi "
                          "from (select %1 as v, row_number() over (order by %1) as i, count(*) over () as n from q)))")
        .arg(c).arg(margenRegion);
}

QString enNivel(const Nivel &n)
{
    return QStringLiteral("(p.via, p.x, p.y) in (select via, x, y from %1f)").arg(QString::fromLatin1(n.nombre));
}

} // namespace

QString sentenciaPuntosSospechosos(const ColumnasPuntos &c)
{
    const QString via = sql::id(c.via), x = sql::id(c.x), y = sql::id(c.y);
    // Las vías con pocos puntos no se juzgan: sus puntos se miran en su municipio.
    const QString viaSinCentro = QStringLiteral("p.via not in (select g from vmd where n >= %1)").arg(nivelVia.puntosMinimos);
    return QStringLiteral("with p as (select %1 as via, substr(trim(%1), 1, 3) as mun, %2 as x, %3 as y from %4 "
                          "where %2 is not null and %3 is not null and ifnull(%5, 1) not in (2, 999) group by %1, %2, %3), "
                          "q as (select * from p where x <> 0 and y <> 0), ")
               .arg(via, x, y, sql::id(c.tabla), sql::id(c.estado)) +
           tablasNivel(nivelVia) + QStringLiteral(", ") + tablasNivel(nivelMunicipio) + QStringLiteral(", ") +
           cajaRegion(QStringLiteral("x")) + QStringLiteral(", ") + cajaRegion(QStringLiteral("y")) +
           QStringLiteral(" select via, x, y, motivo from (select p.via, p.x, p.y, case"
                          " when p.x = 0 or p.y = 0 then '%1'"
                          " when %2 then '%3'"
                          " when %4 then '%5'"
                          " when %6 and %7 then '%8' end as motivo from p) where motivo is not null")
               .arg(QString::fromUtf8(motivoCero),
                    QStringLiteral("exists (select 1 from rx, ry where p.x not between rx.lo and rx.hi or p.y not between ry.lo and ry.hi)"),
                    QString::fromUtf8(motivoRegion), enNivel(nivelVia),
                    QString::fromUtf8(motivoVia), viaSinCentro, enNivel(nivelMunicipio), QString::fromUtf8(motivoMunicipio));
}

QString condicionSospechosas(const ColumnasPuntos &c)
{
    return QStringLiteral("(%1, %2, %3) in (select via, x, y from (%4))")
        .arg(sql::id(c.via), sql::id(c.x), sql::id(c.y), sentenciaPuntosSospechosos(c));
}

} // namespace quelon
