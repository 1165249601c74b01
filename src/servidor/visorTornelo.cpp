/*
 * Builds, once per region, a self-contained HTML page with an inline SVG map and serves it as
 * fixed bytes. `extension` bounds every municipality centre and street endpoint, and `termino`
 * cuts that box into Voronoi cells. `centroide` places each name label, and `Lienzo` turns metres
 * into drawing units with y flipped. The embedded script reads the URL fragment, shows the
 * requested layers and highlights the element whose id is `via-` or `mun-` plus the searched code.
 * `atender` returns the page for GET and HEAD on the viewer paths only.
 */
#include "servidor/visorTornelo.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <cmath>

namespace quelon::servidor {

namespace {

using Poligono = QList<QPointF>;

// Borde alrededor de la región, en metros.
constexpr double margen = 5000;

QRectF extension(const Region &r)
{
    QRectF caja;
    // Each point is added as a 1×1 rectangle so that `united` grows the box even from a single
    // point. The default empty rectangle is replaced by the first one added.
    const auto anadir = [&caja](double x, double y) { caja = caja.united(QRectF(x, y, 1, 1)); };
    for (const Municipio &m : r.municipios)
        anadir(m.x, m.y);
    for (const Via &v : r.vias) {
        anadir(v.x0, v.y0);
        anadir(v.x1, v.y1);
    }
    // With no municipalities or streets the box is only the margin around the origin.
    return caja.adjusted(-margen, -margen, margen, margen);
}

// Término municipal: la celda de Voronoi del centro del municipio dentro de
// la extensión (la parte del plano más cerca de él que de ningún otro).
Poligono termino(const Region &r, int i, const QRectF &caja)
{
    // Starts from the whole box and clips it by one half-plane per other municipality, following
    // Sutherland–Hodgman against a single line each time.
    Poligono celda{caja.topLeft(), caja.topRight(), caja.bottomRight(), caja.bottomLeft()};
    const QPointF c(r.municipios[i].x, r.municipios[i].y);
    // Stops early once clipping has emptied the cell.
    for (int j = 0; j < r.municipios.size() && !celda.isEmpty(); ++j) {
        if (j == i)
            continue;
        const QPointF o(r.municipios[j].x, r.municipios[j].y);
        // Semiplano n·p <= k, con n = o - c y k en la mediatriz.
        const QPointF n = o - c;
        // Points nearer c than o satisfy n·p ≤ (o·o − c·c)/2. For c=(0,0) and o=(10,0) this gives
        // 10x ≤ 50, so x ≤ 5, the perpendicular bisector. If two centres coincide, n is zero and 0
        // ≤ 0 keeps the cell whole.
        const double k = (QPointF::dotProduct(o, o) - QPointF::dotProduct(c, c)) / 2;
        const auto dentro = [&](const QPointF &p) { return QPointF::dotProduct(n, p) <= k; };
        Poligono recortada;
        for (qsizetype a = 0; a < celda.size(); ++a) {
            // The modulo closes the polygon by pairing the last vertex with the first.
            const QPointF p = celda[a], q = celda[(a + 1) % celda.size()];
            if (dentro(p))
                recortada << p;
            if (dentro(p) != dentro(q)) {
                // Solves n·(p + t(q − p)) = k. The denominator is non-zero because p and q lie on
                // opposite sides.
                const double t = (k - QPointF::dotProduct(n, p)) / QPointF::dotProduct(n, q - p);
                recortada << p + t * (q - p);
            }
        }
        celda = recortada;
    }
    return celda;
}

// Centro de gravedad de la superficie del término: ahí va su rótulo. El
// centro del municipio puede quedar junto al borde y pisar el rótulo vecino.
QPointF centroide(const Poligono &p)
{
    // Shoelace formula. `area` sums twice the signed area, so dividing by 3·area is the usual
    // 1/(6A). The sign cancels, so either winding works.
    double area = 0, cx = 0, cy = 0;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QPointF a = p[i], b = p[(i + 1) % p.size()];
        const double cruz = a.x() * b.y() - b.x() * a.y();
        area += cruz;
        cx += (a.x() + b.x()) * cruz;
        cy += (a.y() + b.y()) * cruz;
    }
    // A degenerate polygon falls back to its first vertex, or to the origin when it is empty.
    if (std::abs(area) < 1e-9)
        return p.value(0);
    return {cx / (3 * area), cy / (3 * area)};
}

class Lienzo {
public:
    // Coordinates are rounded to whole metres. x is measured from the box's left edge and y from
    // its bottom edge, so north is up.
    explicit Lienzo(const QRectF &caja) : caja_(caja) {}
    // Metros de la región a unidades del dibujo: origen arriba a la izquierda, y hacia abajo.
    QString x(double v) const { return QString::number(std::lround(v - caja_.left())); }
    QString y(double v) const { return QString::number(std::lround(caja_.bottom() - v)); }
    QString puntos(const Poligono &p) const
    {
        QStringList l;
        for (const QPointF &q : p)
            l << x(q.x()) + QLatin1Char(',') + y(q.y());
        return l.join(QLatin1Char(' '));
    }
    QString vista() const
    {
        // Matches the ranges produced by x() and y(), so the whole box fills the view.
        return QStringLiteral("0 0 %1 %2").arg(std::lround(caja_.width())).arg(std::lround(caja_.height()));
    }

private:
    QRectF caja_;
};

// The `resaltado` rules override the base ones for the found element. `non-scaling-stroke` keeps
// line widths constant on screen when the script zooms the viewBox.
const char *estilo = R"(
body { margin: 0; font-family: "DejaVu Sans", sans-serif; background: #f4f4f0; color: #222; }
header { background: #24506e; color: #fff; padding: 8px 14px; display: flex; gap: 18px; align-items: baseline; }
header h1 { font-size: 20px; margin: 0; }
header span { font-size: 13px; opacity: .85; }
#resultado { margin: 8px 14px; font-size: 15px; }
#resultado.encontrado { color: #1b5e20; font-weight: bold; }
#resultado.sin-resultado { color: #b00020; }
#mapa { display: block; width: calc(100vw - 28px); height: calc(100vh - 110px); margin: 0 14px;
        background: #dbe8f0; border: 1px solid #9aa; }
.municipio { fill: #eef3e2; stroke: #7d8f5c; stroke-width: 1px; vector-effect: non-scaling-stroke; }
.municipio.resaltado { fill: #ffd54f; stroke: #c62828; stroke-width: 3px; }
.via { stroke: #6d6d6d; stroke-width: 1.5px; vector-effect: non-scaling-stroke; stroke-linecap: round; }
.via.carretera { stroke: #c58a2a; stroke-width: 2.5px; }
.via.resaltado { stroke: #d50000; stroke-width: 7px; }
.rotulo { fill: #37474f; text-anchor: middle; paint-order: stroke; stroke: #fff; stroke-width: 2px;
          vector-effect: non-scaling-stroke; }
)";

// Lee la búsqueda de la dirección (tras "#", "...?layers=...&search=TEXTO,TIPO[,...]"),
// muestra las capas pedidas y resalta y centra lo encontrado.
const char *guion = R"(
(function () {
  var mapa = document.getElementById('mapa');
  var vistaCompleta = mapa.getAttribute('viewBox').split(' ').map(Number);
  function parametros() {
    var h = window.location.hash, i = h.indexOf('?'), r = {};
    if (i < 0) return r;
    h.substring(i + 1).split('&').forEach(function (par) {
      var k = par.indexOf('='), n = k < 0 ? par : par.substring(0, k), v = k < 0 ? '' : par.substring(k + 1);
      try { v = decodeURIComponent(v); } catch (e) {}
      r[n] = v;
    });
    return r;
  }
  function caja(el) {
    var xs = [], ys = [];
    if (el.tagName === 'line') {
      xs = [+el.getAttribute('x1'), +el.getAttribute('x2')];
      ys = [+el.getAttribute('y1'), +el.getAttribute('y2')];
    } else {
      el.getAttribute('points').split(' ').forEach(function (p) {
        var c = p.split(','); xs.push(+c[0]); ys.push(+c[1]);
      });
    }
    var x0 = Math.min.apply(null, xs), y0 = Math.min.apply(null, ys);
    var ancho = Math.max.apply(null, xs) - x0, alto = Math.max.apply(null, ys) - y0;
    // Alrededor, lo bastante para reconocer el sitio.
    var borde = Math.max(800, Math.max(ancho, alto) * 1.2);
    return [x0 - borde, y0 - borde, ancho + 2 * borde, alto + 2 * borde];
  }
  function ver(v) {
    mapa.setAttribute('viewBox', v.join(' '));
    document.getElementById('rotulos').setAttribute('font-size', Math.round(v[2] / 70));
  }
  function mostrar() {
    Array.prototype.forEach.call(document.querySelectorAll('.resaltado'), function (e) {
      e.classList.remove('resaltado');
    });
    var p = parametros();
    var capas = p.layers ? p.layers.split(',') : null;
    Array.prototype.forEach.call(document.querySelectorAll('[data-capa]'), function (g) {
      g.style.display = !capas || capas.indexOf(g.getAttribute('data-capa')) >= 0 ? '' : 'none';
    });
    var busqueda = (p.search || '').split(','), texto = busqueda[0] || '', tipo = busqueda[1] || '';
    var el = null;
    if (tipo === 'buscaCalle') el = document.getElementById('via-' + texto);
    else if (tipo === 'buscaDelimitacion') el = document.getElementById('mun-' + texto);
    var resultado = document.getElementById('resultado');
    if (el) {
      el.classList.add('resaltado');
      el.parentNode.appendChild(el);
      ver(caja(el));
      resultado.textContent = el.getAttribute('data-descripcion');
      resultado.className = 'encontrado';
    } else {
      ver(vistaCompleta);
      var que = tipo === 'buscaCalle' ? 'la vía' : 'el municipio';
      resultado.textContent = texto ? 'No se ha encontrado ' + que + ' "' + texto + '"'
                                    : 'La búsqueda no lleva ' + (tipo ? 'código' : 'nada que buscar') + ': se muestra toda la región';
      resultado.className = 'sin-resultado';
    }
  }
  window.addEventListener('hashchange', mostrar);
  mostrar();
})();
)";

QByteArray construirPagina(const Region &r)
{
    const QRectF caja = extension(r);
    const Lienzo l(caja);
    // Lets each street's description name its municipality; an unknown code yields an empty name.
    QHash<QString, QString> nombreMunicipio;
    for (const Municipio &m : r.municipios)
        nombreMunicipio.insert(m.cmun3, m.nombre);

    QString svg;
    svg += QStringLiteral("<svg id=\"mapa\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%1\" "
                          "preserveAspectRatio=\"xMidYMid meet\">\n")
               .arg(l.vista());
    svg += QStringLiteral("<g id=\"municipios\" data-capa=\"ref_trnl_municipio\">\n");
    QString rotulos;
    for (int i = 0; i < r.municipios.size(); ++i) {
        const Municipio &m = r.municipios[i];
        const Poligono celda = termino(r, i, caja);
        // %2 appears twice, filling both `data-descripcion`, which the script copies into the
        // result line, and the hover title. The id `mun-<cmun3>` is what the script looks up for
        // `buscaDelimitacion`.
        svg += QStringLiteral("<polygon id=\"mun-%1\" class=\"municipio\" data-descripcion=\"%2\" points=\"%3\">"
                              "<title>%2</title></polygon>\n")
                   .arg(m.cmun3, QStringLiteral("Municipio %1: %2").arg(m.cmun3, m.nombre).toHtmlEscaped(),
                        l.puntos(celda));
        // An emptied cell falls back to the municipality centre for its label.
        const QPointF centro = celda.isEmpty() ? QPointF(m.x, m.y) : centroide(celda);
        rotulos += QStringLiteral("<text class=\"rotulo\" x=\"%1\" y=\"%2\">%3</text>\n")
                       .arg(l.x(centro.x()), l.y(centro.y()), m.nombre.toHtmlEscaped());
    }
    svg += QStringLiteral("</g>\n<g id=\"callejero\" data-capa=\"ref_trnl_callejero_cache\">\n");
    for (const Via &v : r.vias) {
        const QString descripcion =
            QStringLiteral("Vía %1: %2 %3 (%4)").arg(v.codigo, v.tipo, v.nombre, nombreMunicipio.value(v.cmun3));
        // The id `via-<codigo>` is what the script looks up for `buscaCalle`. Type CTRA adds the
        // `carretera` class and its wider orange stroke.
        svg += QStringLiteral("<line id=\"via-%1\" class=\"via%2\" data-descripcion=\"%3\" x1=\"%4\" y1=\"%5\" "
                              "x2=\"%6\" y2=\"%7\"><title>%3</title></line>\n")
                   .arg(v.codigo, v.tipo == QLatin1String("CTRA") ? QStringLiteral(" carretera") : QString(),
                        descripcion.toHtmlEscaped(), l.x(v.x0), l.y(v.y0), l.x(v.x1), l.y(v.y1));
    }
    // Labels go last so they are painted over polygons and streets. They share the municipality
    // layer name, so hiding that layer hides the names too. The script sets this group's font size
    // from the zoom.
    svg += QStringLiteral("</g>\n<g id=\"rotulos\" data-capa=\"ref_trnl_municipio\">\n") + rotulos;
    svg += QStringLiteral("</g>\n</svg>\n");

    QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n"
                                  "<title>Tornelo - Comunidad de Veloria</title>\n<style>");
    html += QString::fromUtf8(estilo);
    html += QStringLiteral("</style>\n</head>\n<body>\n<header><h1>Tornelo</h1>"
                           "<span>Callejero de la Comunidad de Veloria (datos de prueba)</span></header>\n"
                           "<p id=\"resultado\"></p>\n");
    html += svg;
    html += QStringLiteral("<script>");
    html += QString::fromUtf8(guion);
    html += QStringLiteral("</script>\n</body>\n</html>\n");
    // Encoded as UTF-8 to match the page's `meta` charset and the response's content type.
    return html.toUtf8();
}

} // namespace

// The page is built once; every request returns the same bytes.
VisorTornelo::VisorTornelo(const Region &region) : pagina_(construirPagina(region)) {}

// Matches the whole `/tornelo_web/` subtree so such requests come here, and `atender` answers 404
// to any path other than the three it serves.
bool VisorTornelo::esRutaVisor(const QByteArray &ruta)
{
    return ruta == "/tornelo_web" || ruta.startsWith("/tornelo_web/");
}

RespuestaHttp VisorTornelo::atender(const PeticionHttp &p) const
{
    if (p.metodo != "GET" && p.metodo != "HEAD")
        return {405, "text/plain; charset=utf-8", "Solo se admite GET\n"};
    if (p.ruta != "/tornelo_web" && p.ruta != "/tornelo_web/" && p.ruta != "/tornelo_web/index.html")
        return {404, "text/plain; charset=utf-8", "No existe " + p.ruta + "\n"};
    // HEAD gets the same status and type as GET but an empty body.
    return {200, "text/html; charset=utf-8", p.metodo == "HEAD" ? QByteArray() : pagina_};
}

} // namespace quelon::servidor
