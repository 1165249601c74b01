/*
 * Builds a repeatable test region from one seed and saves and loads it as tab-separated UTF-8
 * tables in a folder. The region holds municipalities, streets, address points, zone layers and
 * variant sources. generarRegion draws every random value from a single Azar in a fixed order, so
 * the same seed and options give the same region, and any added or reordered draw changes
 * everything drawn after it. Portals refer to their street by list position, while streets refer
 * to municipalities by code, so Region::indexar must run after the lists are built or read and
 * before lookups or codigoZona. Variants added by users go to a separate appended file that is
 * read after the saved ones.
 */
#include "servidor/regionVeloria.h"

#include "servidor/textoVeloria.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>
#include <cmath>

namespace quelon::servidor {

namespace {

// Fixed names used for the first municipalities in order; any index past the end of this list gets
// a name from nombreMunicipioGenerado.
const QStringList &nombresMunicipio()
{
    // Varios comparten palabras para que un literal pueda ser ambiguo.
    static const QStringList nombres = {
        QStringLiteral("Veloria"), QStringLiteral("San Martín de Veloria"), QStringLiteral("Villanueva del Arce"),
        QStringLiteral("Villanueva de la Sierra"), QStringLiteral("Torrealba"), QStringLiteral("Torrealba del Río"),
        QStringLiteral("Santa Eulalia de los Molinos"), QStringLiteral("Molinos de Abajo"), QStringLiteral("Castrejón de la Vega"),
        QStringLiteral("Peñarrubia"), QStringLiteral("Valdelobos"), QStringLiteral("Navalcastro"),
        QStringLiteral("Arenales de San Juan"), QStringLiteral("La Almunia de Veloria"), QStringLiteral("Fuentecilla"),
        QStringLiteral("Robledo del Campo"), QStringLiteral("Aldeaseca"), QStringLiteral("Cañada Honda"),
        QStringLiteral("Los Cerrillos"), QStringLiteral("Villar de Arce"),
    };
    return nombres;
}

// Builds a name for municipality index i by combining a root and a suffix, with k counting from
// the end of the fixed list. The root cycles fastest and the suffix changes every eight; once all
// 80 pairs are used, a number is appended. For example k = 9 gives "Fuente de la Ribera", and k =
// 80 wraps to "Villar del Monte 2".
QString nombreMunicipioGenerado(int i)
{
    static const QStringList raices = {
        QStringLiteral("Villar"), QStringLiteral("Fuente"), QStringLiteral("Torre"), QStringLiteral("Casas"),
        QStringLiteral("Navas"), QStringLiteral("Puebla"), QStringLiteral("Valle"), QStringLiteral("Cabeza")};
    static const QStringList apellidos = {
        QStringLiteral("del Monte"), QStringLiteral("de la Ribera"), QStringLiteral("del Pinar"), QStringLiteral("de Arriba"),
        QStringLiteral("de los Olmos"), QStringLiteral("del Encinar"), QStringLiteral("de San Pedro"), QStringLiteral("de la Cruz"),
        QStringLiteral("del Señor"), QStringLiteral("de Veloria")};
    // Only called with i at or past the end of the fixed list, so k is never negative.
    const int k = i - int(nombresMunicipio().size());
    QString n = raices.at(k % raices.size()) + QLatin1Char(' ') + apellidos.at((k / raices.size()) % apellidos.size());
    if (k >= raices.size() * apellidos.size())
        n += QStringLiteral(" %1").arg(k / (raices.size() * apellidos.size()) + 1);
    return n;
}

// Half of the random street draws take a name straight from this list, in upper case like the rest
// of the street data.
const QStringList &nombresComunes()
{
    static const QStringList nombres = {
        QStringLiteral("MAYOR"), QStringLiteral("REAL"), QStringLiteral("NUEVA"), QStringLiteral("ANCHA"),
        QStringLiteral("DE LA IGLESIA"), QStringLiteral("DEL SOL"), QStringLiteral("DE LA CONSTITUCIÓN"), QStringLiteral("DE ESPAÑA"),
        QStringLiteral("DEL CARMEN"), QStringLiteral("SAN ROQUE"), QStringLiteral("SANTA ANA"), QStringLiteral("SAN PEDRO"),
        QStringLiteral("DE LA PAZ"), QStringLiteral("DE LAS ERAS"), QStringLiteral("DEL HOSPITAL"), QStringLiteral("DE LA FUENTE"),
        QStringLiteral("DEL PILAR"), QStringLiteral("DE LOS HUERTOS"), QStringLiteral("DEL MOLINO"), QStringLiteral("DE LA ESTACIÓN"),
        QStringLiteral("DEL CASTILLO"), QStringLiteral("DE LA ERMITA"), QStringLiteral("DEL PRADO"), QStringLiteral("DE LAS ESCUELAS"),
        QStringLiteral("DEL POZO"), QStringLiteral("DE LA ALAMEDA"), QStringLiteral("DE LOS OLMOS"), QStringLiteral("DE LAS ACACIAS"),
        QStringLiteral("DE LOS ROSALES"), QStringLiteral("DEL ÁLAMO"), QStringLiteral("DE LA RIBERA"), QStringLiteral("DEL CALVARIO"),
        QStringLiteral("DE LA SOLEDAD"), QStringLiteral("DEL COLEGIO"), QStringLiteral("DE LA TEJERA"), QStringLiteral("DE LAS HUERTAS"),
        QStringLiteral("LARGA"), QStringLiteral("ALTA"), QStringLiteral("BAJA"), QStringLiteral("DEL MEDIO"),
        QStringLiteral("DE LA PAJARITA"), QStringLiteral("DEL OLIVAR"), QStringLiteral("DE LOS TRIGALES"), QStringLiteral("DE LA CIGÜEÑA"),
        QStringLiteral("DE LAS VIÑAS"), QStringLiteral("DEL ROBLE"), QStringLiteral("DE LA LAGUNA"), QStringLiteral("DEL ARROYO"),
    };
    return nombres;
}

// First names and trades are combined with a surname into two-word street names. Later
// generarRegion recognises these names by their first word when it plants surname-only variants.
const QStringList &nombresPila()
{
    static const QStringList n = {
        QStringLiteral("JUAN"), QStringLiteral("MIGUEL"), QStringLiteral("ISABEL"), QStringLiteral("ROSA"),
        QStringLiteral("JOAQUÍN"), QStringLiteral("TERESA"), QStringLiteral("FRANCISCO"), QStringLiteral("CARMEN"),
        QStringLiteral("PEDRO"), QStringLiteral("LUCÍA"), QStringLiteral("TOMÁS"), QStringLiteral("ELENA"),
        QStringLiteral("RAMÓN"), QStringLiteral("JULIA"), QStringLiteral("ÁNGEL"), QStringLiteral("PILAR"),
        QStringLiteral("MANUEL"), QStringLiteral("BEATRIZ"), QStringLiteral("GONZALO"), QStringLiteral("INÉS")};
    return n;
}

const QStringList &apellidos()
{
    static const QStringList n = {
        QStringLiteral("ARENAS"), QStringLiteral("BLANCO"), QStringLiteral("CASTRO"), QStringLiteral("DELGADO"),
        QStringLiteral("ESTEBAN"), QStringLiteral("FUERTES"), QStringLiteral("GALLEGO"), QStringLiteral("HIDALGO"),
        QStringLiteral("IGLESIAS"), QStringLiteral("LOZANO"), QStringLiteral("MARÍN"), QStringLiteral("NAVARRO"),
        QStringLiteral("ORTEGA"), QStringLiteral("PRIETO"), QStringLiteral("QUINTANA"), QStringLiteral("ROMERO"),
        QStringLiteral("SALAS"), QStringLiteral("TOLEDO"), QStringLiteral("URRUTIA"), QStringLiteral("VALERO"),
        QStringLiteral("ZAMORA"), QStringLiteral("CABRERA"), QStringLiteral("MORENO"), QStringLiteral("PEÑA"),
        QStringLiteral("MUÑOZ"), QStringLiteral("CORTÉS"), QStringLiteral("BRAVO"), QStringLiteral("MEDINA")};
    return n;
}

// Trades that can precede a surname in a street name; they are treated like first names when
// variants are planted.
const QStringList &oficios()
{
    static const QStringList n = {QStringLiteral("DOCTOR"), QStringLiteral("PINTOR"), QStringLiteral("POETA"),
                                  QStringLiteral("MAESTRO"), QStringLiteral("ESCULTOR"), QStringLiteral("MÚSICO")};
    return n;
}

// Calles fijas de la capital: los ejemplos de los textos de ayuda de los
// métodos de codificación tienen que encontrarse tal como allí se describen.
struct CalleFija {
    const char *tipo;
    const char *nombre;
};
// These streets are added to the first municipality before any random ones, so they always exist
// there; duplicates among them are dropped by the same key used for random streets.
const QList<CalleFija> &callesFijas()
{
    static const QList<CalleFija> c = {
        {"CALLE", "PRÍNCIPE DE VERGARA"}, {"CMNO", "CHARQUILLO"}, {"PLAZA", "DON ANTONIO DE ANDRÉS"},
        {"CALLE", "ANTONIO MEJÍAS BIENVENIDA"}, {"CALLE", "VILLAMALEA"}, {"URB", "NUEVO VERSALLES"},
        {"CALLE", "SAN ISIDRO LABRADOR"}, {"CALLE", "DEL SOL"}, {"PLAZA", "DEL SOL"},
    };
    return c;
}

// Key for detecting duplicate streets within a municipality: the type plus the words
// palabrasSignificativas keeps. Two names that reduce to the same words under the same type count
// as one street, while the same name under CALLE and PLAZA stays distinct.
QString claveVia(const QString &tipo, const QString &nombre)
{
    return tipo + QLatin1Char('|') + palabrasSignificativas(nombre).join(QLatin1Char(' '));
}

// Fixed two-decimal form used for every coordinate written to the tables, so 450000 becomes
// "450000.00".
QString texto2(double v)
{
    return QString::number(v, 'f', 2);
}

} // namespace

// One splitmix64 step: the state advances by a fixed increment, and the result is mixed by
// xor-shifts and multiplications that wrap modulo 2^64.
quint64 Azar::siguiente()
{
    quint64 z = (estado_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Both ends are included: entero(1, 9) takes the next value modulo 9 and adds 1, giving 1 to 9.
int Azar::entero(int desde, int hasta)
{
    const quint64 n = quint64(hasta - desde + 1);
    return desde + int(siguiente() % n);
}

double Azar::real(double desde, double hasta)
{
    // Divides the top 53 bits of the next value by 2^53, which gives a fraction in [0, 1), so the
    // result runs from desde up to but not including hasta.
    return desde + (hasta - desde) * double(siguiente() >> 11) / double(1ULL << 53);
}

bool Azar::probabilidad(double p)
{
    // Because real(0, 1) is always below 1, a p of 1 or more always succeeds and a p of 0 or less
    // never does; each call uses up one value of the sequence.
    return real(0, 1) < p;
}

// Expects two province digits and three municipality digits. Each of the five digits is looked up
// in one of three substitution rows, the results are summed, and the return value is what brings
// the sum up to a multiple of 10. For example a sum of 23 gives (10 - 3) % 10 = 7, and a sum of 30
// gives 0 rather than 10.
int digitoControlMunicipio(const QString &provincia, const QString &municipio)
{
    static const int tablas[3][10] = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
        {0, 3, 8, 2, 7, 4, 1, 5, 9, 6},
        {0, 2, 4, 6, 8, 1, 3, 5, 7, 9},
    };
    // Las cinco cifras se ponderan con las tablas 3, 2, 1, 3, 2.
    static const int orden[5] = {2, 1, 0, 2, 1};
    const QString cinco = provincia + municipio;
    int suma = 0;
    for (int i = 0; i < 5; ++i)
        suma += tablas[orden[i]][cinco.at(i).digitValue()];
    return (10 - suma % 10) % 10;
}

// Collects the leading words of the name that esParticula accepts after plegar, stops at the first
// word it rejects, and joins the collected words with single spaces; a name with no leading
// particle gives an empty string.
QString Via::particula() const
{
    QStringList partes;
    for (const QString &p : nombre.split(QLatin1Char(' '))) {
        if (!esParticula(plegar(p)))
            break;
        partes.append(p);
    }
    return partes.join(QLatin1Char(' '));
}

// Hashes a fixed prefix, the variantero code and the UTF-8 key with SHA-256 and returns lowercase
// hex, so the same key gives a different fingerprint under each variantero code.
QString Variantero::huellaDeClave(int codigo, const QString &clave)
{
    const QByteArray texto = "quelon-variantero:" + QByteArray::number(codigo) + ':' + clave.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(texto, QCryptographicHash::Sha256).toHex());
}

bool Variantero::claveCorrecta(const QString &clave) const
{
    // An empty key is refused before hashing; any other key must hash, under this variantero's
    // code, to the stored fingerprint.
    return !clave.isEmpty() && huellaDeClave(codigo, clave) == huellaClave;
}

// Adds a fixed shift plus a small term proportional to the distance from a reference point. At x =
// 450000 the X shift is exactly 109.4 m; at x = 500000 it becomes 109.4 + 50000 × 0.0000021 =
// 109.505 m.
void etrs89AEd50(double x, double y, double &xEd50, double &yEd50)
{
    // Desplazamiento medio entre ambos marcos en el centro peninsular, con
    // una ligera variación con la posición como la de la rejilla oficial.
    xEd50 = x + 109.4 + (x - 450000.0) * 0.0000021;
    yEd50 = y + 207.6 + (y - 4460000.0) * 0.0000017;
}

// Rebuilds every lookup from scratch from the current lists, so it must run again after
// municipalities, streets or portals are added, removed or reordered. If a code appears twice, the
// last index wins, because QHash::insert replaces the earlier entry.
void Region::indexar()
{
    municipioPorCodigo.clear();
    viaPorCodigo.clear();
    for (int i = 0; i < municipios.size(); ++i)
        municipioPorCodigo.insert(municipios[i].cmun3, i);
    // Sized to the municipality list first so each street can be appended to its municipality's
    // slot by index.
    viasDeMunicipio = QList<QList<int>>(municipios.size());
    for (int i = 0; i < vias.size(); ++i) {
        viaPorCodigo.insert(vias[i].codigo, i);
        viasDeMunicipio[municipioPorCodigo.value(vias[i].cmun3)].append(i);
    }
    // Portals are grouped by their stored street position, not by street code, so the streets must
    // be in the same order as when the portals were built or read.
    portalesDeVia = QList<QList<int>>(vias.size());
    for (int i = 0; i < portales.size(); ++i)
        portalesDeVia[portales[i].via].append(i);
}

// Works on a grid centred on the portal's municipality and shifted by the layer's desfase.
// Districts come from 2500 m squares clamped to a 9 × 9 block and numbered 1 to 81; finer cells
// use the layer's celda clamped to 17 × 17 and are numbered 1 to 289. For example, a portal 3000 m
// east and 1000 m south of the centre with no shift gives ix = 1, iy = -1 and district 1 + 5 + 9 ×
// 3 = 33.
QString Region::codigoZona(const Capa &capa, const Portal &portal) const
{
    const Via &via = vias.at(portal.via);
    const Municipio &m = municipios.at(municipioPorCodigo.value(via.cmun3));
    const auto celda = [&](int lado, int limite, int &ix, int &iy) {
        ix = std::clamp(int(std::floor((portal.x - m.x + capa.desfase) / lado)), -limite, limite);
        iy = std::clamp(int(std::floor((portal.y - m.y + capa.desfase) / lado)), -limite, limite);
    };
    const QString cinco = QLatin1String(codigoProvincia) + m.cmun3;
    int ix = 0, iy = 0;
    // Districts always use 2500 m whatever the layer's celda, so any layers with the same desfase
    // get the same district part.
    celda(2500, 4, ix, iy);
    const int distrito = 1 + (ix + 4) + 9 * (iy + 4);
    if (capa.nombreCampo == QLatin1String("DIST"))
        return cinco + QString::asprintf("%02d", distrito);
    celda(capa.celda, 8, ix, iy);
    const int celdaFina = 1 + (ix + 8) + 17 * (iy + 8);
    if (capa.nombreCampo == QLatin1String("SECC"))
        return cinco + QString::asprintf("%02d%03d", distrito, celdaFina);
    if (capa.nombreCampo == QLatin1String("BARR"))
        return cinco + QString::asprintf("%04d", celdaFina);
    // Health zones ignore the municipality: they use a 50 × 50 grid from a fixed regional corner,
    // clamped at the edges and numbered 1 to 2500 in four digits.
    if (capa.nombreCampo == QLatin1String("ZBS")) {
        const int gx = int(std::floor((portal.x - 380000.0 + capa.desfase) / capa.celda));
        const int gy = int(std::floor((portal.y - 4380000.0 + capa.desfase) / capa.celda));
        return QString::asprintf("%04d", 1 + std::clamp(gx, 0, 49) + 50 * std::clamp(gy, 0, 49));
    }
    // Códigos postales: uno por municipio y distrito.
    const int municipio = municipioPorCodigo.value(via.cmun3);
    // Any other field, such as CPOS, gets the province plus three digits built from the
    // municipality's list position times ten and the district's last digit. Municipality 3 with
    // district 33 gives 33, so the code is "53033"; districts ending in the same digit share a
    // code.
    return QString::asprintf("%s%03d", codigoProvincia, (municipio * 10 + distrito % 10) % 1000);
}

// Builds the municipalities first, then streets and portals one municipality at a time, then zone
// layers, variant sources and starting variants, and indexes the result last.
Region generarRegion(const OpcionesGeneracion &opciones)
{
    Region r;
    r.semilla = opciones.semilla;
    Azar azar(opciones.semilla);

    // Municipios: códigos por orden alfabético con huecos, como los del INE.
    QStringList nombres;
    // At least one municipality is built even when the option is zero or negative.
    for (int i = 0; i < std::max(1, opciones.municipios); ++i)
        nombres.append(i < nombresMunicipio().size() ? nombresMunicipio().at(i) : nombreMunicipioGenerado(i));
    QStringList ordenados = nombres;
    // Sorting by plegar's folded form lets codes follow alphabetical order however plegar treats
    // accents and case.
    std::sort(ordenados.begin(), ordenados.end(), [](const QString &a, const QString &b) { return plegar(a) < plegar(b); });
    QHash<QString, QString> codigoDe;
    int codigo = 0;
    // Codes rise by a random 1 to min(9, paso) per name in sorted order, which leaves gaps while
    // keeping them ordered. With the default 14 municipalities, paso is 70, steps are 1 to 9, and
    // the last code is at most 126.
    const int paso = std::max(1, 990 / int(ordenados.size()));
    for (const QString &n : ordenados) {
        codigo += azar.entero(1, std::min(9, paso));
        codigoDe.insert(n, QString::asprintf("%03d", codigo));
    }
    for (int i = 0; i < nombres.size(); ++i) {
        Municipio m;
        m.nombre = nombres[i];
        // Codes are looked up by name, so the list keeps the unsorted creation order while each
        // code reflects the sorted order.
        m.cmun3 = codigoDe.value(nombres[i]);
        m.cmun4 = m.cmun3 + QString::number(digitoControlMunicipio(QLatin1String(codigoProvincia), m.cmun3));
        // Tries up to 200 random centres until one is more than 7 km from every municipality
        // already placed; if none is, the last one tried is kept.
        for (int intento = 0; intento < 200; ++intento) {
            m.x = std::round(azar.real(400000, 500000));
            m.y = std::round(azar.real(4420000, 4500000));
            bool lejos = true;
            for (const Municipio &o : r.municipios)
                lejos = lejos && std::hypot(o.x - m.x, o.y - m.y) > 7000;
            if (lejos)
                break;
        }
        r.municipios.append(m);
    }

    // Vías de cada municipio.
    for (int mi = 0; mi < r.municipios.size(); ++mi) {
        const Municipio &m = r.municipios[mi];
        // Keys already used in this municipality, so the fixed streets, random streets and roads
        // never repeat one.
        QSet<QString> usadas;
        QList<QPair<QString, QString>> calles;
        const auto anadir = [&](const QString &tipo, const QString &nombre) {
            if (usadas.contains(claveVia(tipo, nombre)))
                return;
            usadas.insert(claveVia(tipo, nombre));
            calles.append({tipo, nombre});
        };
        if (mi == 0)
            for (const CalleFija &c : callesFijas())
                anadir(QString::fromUtf8(c.tipo), QString::fromUtf8(c.nombre));
        // The first municipality aims for twice the option; the others aim for a random count from
        // half to one and a half times it. Fixed streets count toward the target, and the cap of
        // 20 attempts per wanted street ends the loop when new names stop coming.
        const int cuantas = mi == 0 ? 2 * opciones.vias : azar.entero(opciones.vias / 2, opciones.vias * 3 / 2);
        // CALLE appears four times, so it is drawn more often than any other type.
        const QStringList tiposUrbanos = {QStringLiteral("CALLE"), QStringLiteral("CALLE"), QStringLiteral("CALLE"),
                                          QStringLiteral("CALLE"), QStringLiteral("AVDA"), QStringLiteral("PLAZA"),
                                          QStringLiteral("PASEO"), QStringLiteral("TRVA"), QStringLiteral("CMNO"),
                                          QStringLiteral("RONDA"), QStringLiteral("CJON"), QStringLiteral("GTA"),
                                          QStringLiteral("URB"), QStringLiteral("PJE"), QStringLiteral("CSTA")};
        for (int intento = 0; calles.size() < cuantas && intento < cuantas * 20; ++intento) {
            const QString tipo = azar.elegir(tiposUrbanos);
            QString nombre;
            // Draws 0 to 3: two of the four outcomes take a common name, one a first name with a
            // surname, and one a trade with a surname.
            switch (azar.entero(0, 3)) {
            case 0: case 1: nombre = azar.elegir(nombresComunes()); break;
            case 2: nombre = azar.elegir(nombresPila()) + QLatin1Char(' ') + azar.elegir(apellidos()); break;
            default: nombre = azar.elegir(oficios()) + QLatin1Char(' ') + azar.elegir(apellidos()); break;
            }
            anadir(tipo, nombre);
        }
        // Carreteras hacia otros municipios, con puntos kilométricos.
        if (r.municipios.size() > 1)
            for (int k = 0; k < 2; ++k) {
                const int otro = (mi + 1 + k * 3) % int(r.municipios.size());
                if (otro != mi)
                    anadir(QStringLiteral("CTRA"), QStringLiteral("DE ") + r.municipios[otro].nombre.toUpper());
            }

        // Radius in metres around the centre within which each street's start point is drawn; the
        // first municipality gets a wider one.
        const double radio = mi == 0 ? 2200 : 900;
        int numeroVia = 0;
        for (const auto &[tipo, nombre] : calles) {
            Via v;
            // Street numbers rise by a random 1 to 20, so codes stay ordered with gaps; each code
            // is the three-digit municipality plus five digits.
            numeroVia += azar.entero(1, 20);
            v.codigo = m.cmun3 + QString::asprintf("%05d", numeroVia);
            v.cmun3 = m.cmun3;
            v.tipo = tipo;
            v.nombre = nombre;
            const double angulo = azar.real(0, M_PI);
            const bool carretera = tipo == QLatin1String("CTRA");
            const int numMax = carretera ? azar.entero(5, 25) : azar.entero(6, 80);
            // Roads start at the municipality centre and run numMax kilometres; streets run 8 m
            // per number plus 40 m, so 10 numbers make a 120 m street.
            const double largo = carretera ? numMax * 1000.0 : numMax * 8.0 + 40;
            const double cx = m.x + (carretera ? 0 : azar.real(-radio, radio));
            const double cy = m.y + (carretera ? 0 : azar.real(-radio, radio));
            v.x0 = std::round(cx);
            v.y0 = std::round(cy);
            v.x1 = std::round(cx + largo * std::cos(angulo));
            v.y1 = std::round(cy + largo * std::sin(angulo));
            // The street's position is taken before appending, because portals store this index
            // rather than the code.
            const int iv = int(r.vias.size());
            r.vias.append(v);

            // Direction per metre, taken from the rounded endpoints, so it is close to unit
            // length. A portal is placed distancia metres along it and lado metres to the side,
            // with a positive lado on the left of the direction.
            const double dx = (v.x1 - v.x0) / largo, dy = (v.y1 - v.y0) / largo;
            const auto portal = [&](QChar t, int n, const QString &calif, double distancia, double lado) {
                Portal p;
                p.via = iv;
                p.tipo = t;
                p.numero = n;
                p.calificador = calif;
                // Rounded to centimetres, the precision texto2 writes.
                p.x = std::round((v.x0 + dx * distancia - dy * lado) * 100) / 100;
                p.y = std::round((v.y0 + dy * distancia + dx * lado) * 100) / 100;
                r.portales.append(p);
            };
            for (int n = 1; n <= numMax; ++n) {
                if (carretera) {
                    portal(QLatin1Char('K'), n, {}, n * 1000.0, 12);
                    if (azar.probabilidad(0.15)) // la otra margen, con calificador
                        portal(QLatin1Char('K'), n, QStringLiteral("I"), n * 1000.0 + 20, -12);
                    continue;
                }
                // Integer division pairs odd and even numbers at the same distance: 1 and 2 at
                // about 20 m, 3 and 4 at 36 m, 5 and 6 at 52 m, each plus up to 3 m. Odd numbers
                // go about 7.5 m to one side and even ones to the other, jittered by up to 1 m.
                const double distancia = 20 + (n - 1) / 2 * 16.0 + azar.real(0, 3);
                const double lado = (n % 2 ? 7.5 : -7.5) + azar.real(-1, 1);
                portal(QLatin1Char('N'), n, {}, distancia, lado);
                // Extra doorways with qualifiers share the number and side and sit a few metres
                // further along: BIS with probability 0.05, and A and B together with probability
                // 0.04.
                if (azar.probabilidad(0.05))
                    portal(QLatin1Char('N'), n, QStringLiteral("BIS"), distancia + 4, lado);
                if (azar.probabilidad(0.04)) {
                    portal(QLatin1Char('N'), n, QStringLiteral("A"), distancia + 3, lado);
                    portal(QLatin1Char('N'), n, QStringLiteral("B"), distancia + 6, lado);
                }
            }
        }
    }

    // Capas de zonas por año. Las dos primeras (secciones y distritos del
    // último censo completo) son las de la comprobación de servicios.
    struct Clase { const char *campo; const char *descripcion; int longitud; int celda; };
    // Each class gives the field name, description, code length and cell size in metres; the
    // lengths match the code formats built in codigoZona.
    const Clase secc{"SECC", "Secciones censales", 10, 600}, dist{"DIST", "Distritos censales", 7, 2500},
        barr{"BARR", "Barrios", 9, 1200}, zbs{"ZBS", "Zonas básicas de salud", 4, 8000},
        cpos{"CPOS", "Códigos postales", 5, 2500};
    // List order gives the layer codes 1 to 14.
    const QList<QPair<Clase, int>> capas = {
        {secc, 2011}, {dist, 2011}, {secc, 2001}, {dist, 2001}, {secc, 2007}, {dist, 2007}, {barr, 2007},
        {zbs, 2007}, {barr, 2011}, {secc, 2021}, {dist, 2021}, {barr, 2021}, {zbs, 2021}, {cpos, 2021}};
    for (int i = 0; i < capas.size(); ++i) {
        const auto &[clase, anno] = capas[i];
        Capa c;
        c.codigo = i + 1;
        c.anno = QString::number(anno);
        c.descripcion = QString::fromUtf8(clase.descripcion) + QLatin1Char(' ') + c.anno;
        c.nombreCampo = QString::fromUtf8(clase.campo);
        c.longitud = clase.longitud;
        c.celda = clase.celda;
        // Shifts the grid by a multiple of 97 m that depends on the year: 2011 gives 2 × 97 = 194,
        // 2001 gives 582, and 2007 and 2021 both give 485.
        c.desfase = (anno % 7) * 97;
        r.capas.append(c);
    }

    // Claves de prueba de los varianteros, documentadas para los usuarios de
    // la demostración; en los ficheros solo queda su resumen.
    const QList<std::tuple<int, QString, QString>> varianteros = {
        {1, QStringLiteral("General"), QStringLiteral("VELORIA-GENERAL")},
        {2, QStringLiteral("Padrón municipal de habitantes"), QStringLiteral("PADRON-53")},
        {3, QStringLiteral("Reparto postal"), QStringLiteral("CORREOS-53")},
    };
    // Only the SHA-256 fingerprint of each key is stored in the region; the plain keys exist only
    // in this list.
    for (const auto &[codigo, descripcion, clave] : varianteros)
        r.varianteros.append({codigo, descripcion, Variantero::huellaDeClave(codigo, clave)});
    // Variantes de partida: el apellido solo para las calles dedicadas a
    // personas (General) y la forma con una letra perdida (Padrón).
    for (const Via &v : std::as_const(r.vias)) {
        // Names are split on single spaces, so a two-word name is exactly a first name or trade
        // followed by a surname.
        const QStringList partes = v.nombre.split(QLatin1Char(' '));
        // The random draw happens only when the earlier conditions hold, so only matching streets
        // use up values of the sequence. The variant under source 1 maps the bare surname to the
        // street.
        if (partes.size() == 2 && (nombresPila().contains(partes[0]) || oficios().contains(partes[0])) && azar.probabilidad(0.5))
            r.variantes.append({1, v.cmun3, v.tipo, partes[1], v.codigo, QStringLiteral("veloria"), QStringLiteral("2024-01-15")});
        else if (partes.size() == 1 && partes[0].size() > 5 && azar.probabilidad(0.3)) {
            QString errata = partes[0];
            // Removes one character chosen from the second to the next-to-last, so the first and
            // last letters stay. Only names longer than five characters qualify, so there are
            // always at least four positions to choose from.
            errata.remove(azar.entero(1, int(errata.size()) - 2), 1);
            r.variantes.append({2, v.cmun3, v.tipo, errata, v.codigo, QStringLiteral("padron"), QStringLiteral("2024-03-01")});
        }
    }
    // Indexes are built last, once every list is final.
    r.indexar();
    return r;
}

// --- Ficheros ---------------------------------------------------------------

namespace {

// Un valor puede llevar lo que mande un cliente (el literal de una
// variante): el tabulador y los saltos de línea, que separan columnas y
// filas, se escriben \t, \n y \r, y la barra invertida \\.
QByteArray lineaTabla(const QStringList &fila)
{
    // Backslashes are doubled before the other replacements, so a backslash added by those
    // replacements is not doubled again; the fields are then joined by tabs and the line ends in a
    // single newline.
    QStringList campos;
    for (QString c : fila)
        campos << c.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
                      .replace(QLatin1Char('\t'), QLatin1String("\\t"))
                      .replace(QLatin1Char('\n'), QLatin1String("\\n"))
                      .replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return campos.join(QLatin1Char('\t')).toUtf8() + '\n';
}

// Reverses lineaTabla: a backslash followed by a backslash, t, n or r becomes that one character,
// and the pair is consumed. Any other backslash, including one at the very end, is kept as
// written, so a written a\\t reads back as a backslash followed by t, not a tab.
QString campoTabla(const QString &escrito)
{
    QString r;
    r.reserve(escrito.size());
    for (qsizetype i = 0; i < escrito.size(); ++i) {
        const QChar c = escrito.at(i);
        const QChar siguiente = i + 1 < escrito.size() ? escrito.at(i + 1) : QChar();
        if (c != QLatin1Char('\\') || !QStringLiteral("\\tnr").contains(siguiente)) {
            r += c;
            continue;
        }
        r += siguiente == QLatin1Char('t') ? QLatin1Char('\t') : siguiente == QLatin1Char('n') ? QLatin1Char('\n')
             : siguiente == QLatin1Char('r')                    ? QLatin1Char('\r')
                                                                : QLatin1Char('\\');
        ++i;
    }
    return r;
}

// Builds the whole file in memory and writes it through QSaveFile, which replaces the target only
// when commit succeeds, so a failed write leaves any earlier file intact. Returns an empty string
// on success or a message with the path.
QString escribirTabla(const QString &ruta, const QList<QStringList> &filas)
{
    QSaveFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return QStringLiteral("No se puede escribir %1: %2").arg(ruta, f.errorString());
    QByteArray datos;
    for (const QStringList &fila : filas)
        datos += lineaTabla(fila);
    f.write(datos);
    return f.commit() ? QString() : QStringLiteral("No se puede escribir %1: %2").arg(ruta, f.errorString());
}

// Skips the first line as a header and any empty line, including the one after the final newline.
// Every other line must split into exactly columnas tab-separated fields, each unescaped with
// campoTabla. Rows are appended to filas, so one list can collect several files; when obligatorio
// is false a missing file is not an error and leaves filas unchanged.
QString leerTabla(const QString &ruta, int columnas, QList<QStringList> &filas, bool obligatorio = true)
{
    QFile f(ruta);
    if (!f.exists() && !obligatorio)
        return {};
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("No se puede leer %1: %2").arg(ruta, f.errorString());
    int linea = 0;
    for (const QByteArray &l : f.readAll().split('\n')) {
        ++linea;
        if (l.isEmpty() || linea == 1)
            continue; // cabecera
        QStringList campos = QString::fromUtf8(l).split(QLatin1Char('\t'));
        if (campos.size() != columnas)
            return QStringLiteral("%1, línea %2: se esperaban %3 columnas").arg(ruta).arg(linea).arg(columnas);
        for (QString &c : campos)
            c = campoTabla(c);
        filas.append(campos);
    }
    return {};
}

// Table names inside the data folder; the last one holds the variants added by users, kept apart
// from the ones saved with the region.
const char *ficheroMunicipios = "municipios.tsv";
const char *ficheroVias = "vias.tsv";
const char *ficheroPortales = "portales.tsv";
const char *ficheroCapas = "capas.tsv";
const char *ficheroVarianteros = "varianteros.tsv";
const char *ficheroVariantes = "variantes.tsv";
const char *ficheroAltas = "variantes-altas.tsv";

// Column order shared by the variant table and the user additions file; it matches
// cabeceraVariantes and the seven columns leerRegion reads.
QStringList filaVariante(const Variante &v)
{
    return {QString::number(v.variantero), v.cmun3, v.tipo, v.literal, v.codigoVia, v.usuario, v.fecha};
}

const QStringList cabeceraVariantes = {QStringLiteral("variantero"), QStringLiteral("cmun3"), QStringLiteral("tipo"),
                                       QStringLiteral("literal"), QStringLiteral("codvia"), QStringLiteral("usuario"),
                                       QStringLiteral("fecha")};

} // namespace

// Writes six tables, each with its header row, in a fixed order, and stops at the first failure,
// so tables written before it stay replaced. Portals are written with both ETRS89 and derived ED50
// coordinates, though only ETRS89 is read back. At the end the user additions file is removed, so
// variants added against an earlier region are not read with this one.
QString guardarRegion(const Region &region, const QString &carpeta)
{
    const QDir dir(carpeta);
    QList<QStringList> m = {{QStringLiteral("cmun3"), QStringLiteral("cmun4"), QStringLiteral("nombre"), QStringLiteral("x"), QStringLiteral("y")}};
    for (const Municipio &x : region.municipios)
        m.append({x.cmun3, x.cmun4, x.nombre, texto2(x.x), texto2(x.y)});
    QList<QStringList> v = {{QStringLiteral("codvia"), QStringLiteral("cmun3"), QStringLiteral("tipo"), QStringLiteral("nombre"),
                             QStringLiteral("x0"), QStringLiteral("y0"), QStringLiteral("x1"), QStringLiteral("y1")}};
    for (const Via &x : region.vias)
        v.append({x.codigo, x.cmun3, x.tipo, x.nombre, texto2(x.x0), texto2(x.y0), texto2(x.x1), texto2(x.y1)});
    QList<QStringList> p = {{QStringLiteral("codvia"), QStringLiteral("tiponum"), QStringLiteral("numero"), QStringLiteral("calificador"),
                             QStringLiteral("x_etrs89"), QStringLiteral("y_etrs89"), QStringLiteral("x_ed50"), QStringLiteral("y_ed50")}};
    for (const Portal &x : region.portales) {
        double xe = 0, ye = 0;
        etrs89AEd50(x.x, x.y, xe, ye);
        p.append({region.vias[x.via].codigo, QString(x.tipo), QString::number(x.numero), x.calificador, texto2(x.x), texto2(x.y),
                  texto2(xe), texto2(ye)});
    }
    QList<QStringList> c = {{QStringLiteral("codigo"), QStringLiteral("anno"), QStringLiteral("descripcion"), QStringLiteral("campo"),
                             QStringLiteral("longitud"), QStringLiteral("celda"), QStringLiteral("desfase")}};
    for (const Capa &x : region.capas)
        c.append({QString::number(x.codigo), x.anno, x.descripcion, x.nombreCampo, QString::number(x.longitud),
                  QString::number(x.celda), QString::number(x.desfase)});
    QList<QStringList> d = {{QStringLiteral("codigo"), QStringLiteral("descripcion"), QStringLiteral("clave_sha256")}};
    for (const Variantero &x : region.varianteros)
        d.append({QString::number(x.codigo), x.descripcion, x.huellaClave});
    QList<QStringList> va = {cabeceraVariantes};
    for (const Variante &x : region.variantes)
        va.append(filaVariante(x));

    for (const auto &[nombre, filas] : QList<QPair<const char *, QList<QStringList>>>{
             {ficheroMunicipios, m}, {ficheroVias, v}, {ficheroPortales, p}, {ficheroCapas, c},
             {ficheroVarianteros, d}, {ficheroVariantes, va}})
        if (const QString e = escribirTabla(dir.filePath(QString::fromLatin1(nombre)), filas); !e.isEmpty())
            return e;
    QFile::remove(dir.filePath(QString::fromLatin1(ficheroAltas)));
    return {};
}

// Picks distinct urban ('N') portals using its own sequence, seeded from semilla xored with a
// constant so it differs from the generator's sequence for the same seed. It changes their
// coordinates in place and lists them in sospechosas.tsv with the new coordinates and the reason;
// the three reasons rotate with n. If cuantos exceeds the number of urban portals it stops once
// all are used, and with none it writes only the header.
QString plantarSospechosas(Region &region, int cuantos, quint64 semilla, const QString &carpeta)
{
    QList<int> urbanos;
    for (int i = 0; i < region.portales.size(); ++i)
        if (region.portales[i].tipo == QLatin1Char('N'))
            urbanos.append(i);
    Azar azar(semilla ^ 0x50505050ULL);
    QList<QStringList> filas = {{QStringLiteral("codvia"), QStringLiteral("tiponum"), QStringLiteral("numero"),
                                 QStringLiteral("calificador"), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("motivo")}};
    QSet<int> usados;
    for (int n = 0; n < cuantos && usados.size() < urbanos.size(); ++n) {
        int i = azar.elegir(urbanos);
        // Redraws until an unused portal comes up; the loop condition guarantees at least one is
        // unused, so this ends.
        while (usados.contains(i))
            i = azar.elegir(urbanos);
        usados.insert(i);
        Portal &p = region.portales[i];
        QString motivo;
        switch (n % 3) {
        case 0: // a 15 km: lejos de su vía y de su municipio, dentro de la región
            // Moving 12 km east and 9 km south gives a straight-line shift of 15 km.
            p.x += 12000;
            p.y -= 9000;
            motivo = QStringLiteral("lejos");
            break;
        case 1:
            p.x = 0;
            motivo = QStringLiteral("cero");
            break;
        default:
            // 400 km north, beyond the 4420000 to 4500000 band where municipality centres are
            // placed.
            p.y += 400000;
            motivo = QStringLiteral("fuera");
            break;
        }
        filas.append({region.vias[p.via].codigo, QString(p.tipo), QString::number(p.numero), p.calificador, texto2(p.x),
                      texto2(p.y), motivo});
    }
    return escribirTabla(QDir(carpeta).filePath(QStringLiteral("sospechosas.tsv")), filas);
}

// Reads every required table into local lists first, so a missing or malformed table returns
// before r is touched. The user additions file is optional, and its rows follow the saved
// variants. Only then is r reset and filled. Portals are linked to streets through a local code
// lookup because indexar has not run yet. A portal with an unknown street code or a type other
// than one character ends the read with a message, as does a folder with no municipalities.
QString leerRegion(const QString &carpeta, Region &r)
{
    const QDir dir(carpeta);
    const auto ruta = [&](const char *n) { return dir.filePath(QString::fromLatin1(n)); };
    QList<QStringList> m, v, p, c, d, va;
    for (const auto &[nombre, columnas, filas] : QList<std::tuple<const char *, int, QList<QStringList> *>>{
             {ficheroMunicipios, 5, &m}, {ficheroVias, 8, &v}, {ficheroPortales, 8, &p}, {ficheroCapas, 7, &c},
             {ficheroVarianteros, 3, &d}, {ficheroVariantes, 7, &va}})
        if (const QString e = leerTabla(ruta(nombre), columnas, *filas); !e.isEmpty())
            return e;
    if (const QString e = leerTabla(ruta(ficheroAltas), 7, va, false); !e.isEmpty())
        return e;
    r = Region();
    for (const QStringList &f : m)
        r.municipios.append({f[0], f[1], f[2], f[3].toDouble(), f[4].toDouble()});
    for (const QStringList &f : v)
        r.vias.append({f[0], f[1], f[2], f[3], f[4].toDouble(), f[5].toDouble(), f[6].toDouble(), f[7].toDouble()});
    QHash<QString, int> via;
    for (int i = 0; i < r.vias.size(); ++i)
        via.insert(r.vias[i].codigo, i);
    for (const QStringList &f : p) {
        if (!via.contains(f[0]) || f[1].size() != 1)
            return QStringLiteral("%1: portal de una vía desconocida (%2)").arg(ruta(ficheroPortales), f[0]);
        // The ED50 columns are not read; they are recomputed from ETRS89 whenever the region is
        // saved.
        r.portales.append({via.value(f[0]), f[1].at(0), f[2].toInt(), f[3], f[4].toDouble(), f[5].toDouble()});
    }
    for (const QStringList &f : c)
        r.capas.append({f[0].toInt(), f[1], f[2], f[3], f[4].toInt(), f[5].toInt(), f[6].toInt()});
    for (const QStringList &f : d)
        r.varianteros.append({f[0].toInt(), f[1], f[2]});
    for (const QStringList &f : va)
        r.variantes.append({f[0].toInt(), f[1], f[2], f[3], f[4], f[5], f[6]});
    if (r.municipios.isEmpty())
        return QStringLiteral("La carpeta %1 no tiene municipios").arg(carpeta);
    r.indexar();
    return {};
}

// Appends one row to the additions file and writes the header row first only when the file did not
// exist, so leerTabla's first-line skip drops the header and no data. Returns the device error
// text without the path, and reports an error when fewer bytes than the line were written.
QString anotarVarianteUsuario(const QString &carpeta, const Variante &variante)
{
    QFile f(QDir(carpeta).filePath(QString::fromLatin1(ficheroAltas)));
    const bool nuevo = !f.exists();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return f.errorString();
    QByteArray linea;
    if (nuevo)
        linea += lineaTabla(cabeceraVariantes);
    linea += lineaTabla(filaVariante(variante));
    return f.write(linea) == linea.size() ? QString() : f.errorString();
}

} // namespace quelon::servidor
