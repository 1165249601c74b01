/*
 * Turns Spanish place and street text into uppercase, accent-free words and scores how alike two
 * word lists are. `plegar` runs each character through `letraPlegada` and merges blanks.
 * `palabrasPlegadas` splits the result and expands name abbreviations, and
 * `palabrasSignificativas` then drops particles. `semejanza` pairs each sought word with its best
 * candidate word through `parecidoPalabras`, which tries, in order, equality, a shared `raiz`, a
 * phonetic match (`claveFonetica` plus `distanciaEdicion`) and finally Dice bigrams. The lookup
 * tables are function-local statics built on first use.
 */
#include "servidor/textoVeloria.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace quelon::servidor {

namespace {

// Maps one character to its folded form, or to a blank when it cannot be part of a word. ASCII is
// handled directly. Other letters lose their accent by taking the first character of their
// canonical decomposition, so 'é' becomes 'E'.
QChar letraPlegada(QChar c)
{
    const char16_t u = c.unicode();
    // Checked before the decomposition step because Ñ decomposes canonically to N plus a tilde and
    // would otherwise fold to N.
    if (u == u'ñ' || u == u'Ñ')
        return QChar(u'Ñ');
    if (u == u'º' || u == u'ª')
        return QChar(u' ');
    if (u < 128) {
        if (u >= 'a' && u <= 'z')
            return QChar(char16_t(u - ('a' - 'A')));
        if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
            return c;
        return QChar(u' ');
    }
    if (c.isLetter()) {
        QChar base = c;
        // Only canonical decompositions are used; letters with none, or with another kind of
        // decomposition, are just uppercased.
        if (c.decompositionTag() == QChar::Canonical)
            base = c.decomposition().at(0);
        return base.toUpper();
    }
    if (c.isDigit())
        return c;
    return QChar(u' ');
}

// Keys are already folded words, so a lookup must be done after `plegar`. SEÑORA keeps its Ñ,
// which is consistent with folding.
const QHash<QString, QString> &abreviaturasNombre()
{
    static const QHash<QString, QString> tabla = {
        {QStringLiteral("STA"), QStringLiteral("SANTA")},
        {QStringLiteral("STO"), QStringLiteral("SANTO")},
        {QStringLiteral("GRAL"), QStringLiteral("GENERAL")},
        {QStringLiteral("DR"), QStringLiteral("DOCTOR")},
        {QStringLiteral("DRA"), QStringLiteral("DOCTORA")},
        {QStringLiteral("PDTE"), QStringLiteral("PRESIDENTE")},
        {QStringLiteral("NTRA"), QStringLiteral("NUESTRA")},
        {QStringLiteral("SRA"), QStringLiteral("SEÑORA")},
        {QStringLiteral("PROF"), QStringLiteral("PROFESOR")},
        {QStringLiteral("HNOS"), QStringLiteral("HERMANOS")},
        {QStringLiteral("VGEN"), QStringLiteral("VIRGEN")},
    };
    return tabla;
}

bool esVocal(QChar c)
{
    // Only uppercase vowels are matched, so callers must pass folded text.
    return QStringView(u"AEIOU").contains(c);
}

// Bigramas de Dice: parecido de dos palabras cualesquiera.
double parecidoBigramas(const QString &a, const QString &b)
{
    // A word shorter than two letters has no bigrams, so it scores only on exact equality.
    if (a.size() < 2 || b.size() < 2)
        return a == b ? 1.0 : 0.0;
    QList<QStringView> ba, bb;
    for (qsizetype i = 0; i + 1 < a.size(); ++i)
        ba.append(QStringView(a).mid(i, 2));
    for (qsizetype i = 0; i + 1 < b.size(); ++i)
        bb.append(QStringView(b).mid(i, 2));
    int comunes = 0;
    // Marks each bigram of b as used so it matches at most once. CASA against CASAS: CA, AS, SA
    // against CA, AS, SA, AS gives 3 common, so 2·3/7 ≈ 0.86.
    QList<bool> usado(bb.size(), false);
    for (const QStringView &x : ba)
        for (qsizetype j = 0; j < bb.size(); ++j)
            if (!usado[j] && bb[j] == x) {
                usado[j] = true;
                ++comunes;
                break;
            }
    return 2.0 * comunes / double(ba.size() + bb.size());
}

// Tiered score: the 0.7 factor keeps any bigram score below a phonetic match (0.8), which in turn
// is below a shared root (0.9).
double parecidoPalabras(const QString &a, const QString &b)
{
    if (a == b)
        return 1.0;
    if (raiz(a) == raiz(b))
        return 0.9;
    if (parecidoFonetico(a, b))
        return 0.8;
    return 0.7 * parecidoBigramas(a, b);
}

} // namespace

QString plegar(const QString &texto)
{
    QString r;
    r.reserve(texto.size());
    // Starts as true so leading blanks are dropped; "  Sta. María " folds to "STA MARIA". The dot
    // and the space merge into one blank, and the trailing blank is removed at the end.
    bool blanco = true;
    for (QChar c : texto) {
        const QChar p = letraPlegada(c);
        if (p == QLatin1Char(' ')) {
            if (!blanco)
                r += p;
            blanco = true;
        } else {
            r += p;
            blanco = false;
        }
    }
    if (r.endsWith(QLatin1Char(' ')))
        r.chop(1);
    return r;
}

QStringList palabrasPlegadas(const QString &texto)
{
    // `SkipEmptyParts` matters only for empty input, since `plegar` leaves no double or edge
    // blanks.
    QStringList palabras = plegar(texto).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &p : palabras)
        p = abreviaturasNombre().value(p, p);
    return palabras;
}

// Expects folded words. The single letters D and L cover elisions, since an apostrophe folds to a
// blank: "d'Or" gives D and OR.
bool esParticula(const QString &p)
{
    static const QSet<QString> particulas = {
        QStringLiteral("EL"), QStringLiteral("LA"), QStringLiteral("LOS"), QStringLiteral("LAS"),
        QStringLiteral("LO"), QStringLiteral("DE"), QStringLiteral("DEL"), QStringLiteral("Y"),
        QStringLiteral("E"), QStringLiteral("A"), QStringLiteral("AL"), QStringLiteral("D"),
        QStringLiteral("L"), QStringLiteral("EN"),
    };
    return particulas.contains(p);
}

QStringList palabrasSignificativas(const QString &texto)
{
    QStringList r;
    for (const QString &p : palabrasPlegadas(texto))
        if (!esParticula(p))
            r.append(p);
    return r;
}

const QList<TipoVia> &tiposVia()
{
    static const QList<TipoVia> tipos = {
        {QStringLiteral("CALLE"), QStringLiteral("CALLE"), {QStringLiteral("CALLE"), QStringLiteral("C"), QStringLiteral("CL"), QStringLiteral("CLL"), QStringLiteral("CLLE"), QStringLiteral("CALL")}},
        {QStringLiteral("AVDA"), QStringLiteral("AVENIDA"), {QStringLiteral("AVENIDA"), QStringLiteral("AV"), QStringLiteral("AVD"), QStringLiteral("AVDA"), QStringLiteral("AVNDA"), QStringLiteral("AVENIDAD")}},
        {QStringLiteral("PLAZA"), QStringLiteral("PLAZA"), {QStringLiteral("PLAZA"), QStringLiteral("PL"), QStringLiteral("PZ"), QStringLiteral("PZA"), QStringLiteral("PLZA"), QStringLiteral("PLZ")}},
        {QStringLiteral("PASEO"), QStringLiteral("PASEO"), {QStringLiteral("PASEO"), QStringLiteral("PS"), QStringLiteral("PSO"), QStringLiteral("PSEO")}},
        {QStringLiteral("CMNO"), QStringLiteral("CAMINO"), {QStringLiteral("CAMINO"), QStringLiteral("CM"), QStringLiteral("CMNO"), QStringLiteral("CNO"), QStringLiteral("CAM")}},
        {QStringLiteral("CTRA"), QStringLiteral("CARRETERA"), {QStringLiteral("CARRETERA"), QStringLiteral("CR"), QStringLiteral("CTRA"), QStringLiteral("CRTA"), QStringLiteral("CARRET")}},
        {QStringLiteral("TRVA"), QStringLiteral("TRAVESIA"), {QStringLiteral("TRAVESIA"), QStringLiteral("TR"), QStringLiteral("TRAV"), QStringLiteral("TRVA"), QStringLiteral("TRV")}},
        {QStringLiteral("RONDA"), QStringLiteral("RONDA"), {QStringLiteral("RONDA"), QStringLiteral("RD"), QStringLiteral("RDA")}},
        {QStringLiteral("GTA"), QStringLiteral("GLORIETA"), {QStringLiteral("GLORIETA"), QStringLiteral("GL"), QStringLiteral("GTA"), QStringLiteral("GLTA")}},
        {QStringLiteral("URB"), QStringLiteral("URBANIZACION"), {QStringLiteral("URBANIZACION"), QStringLiteral("UR"), QStringLiteral("URB"), QStringLiteral("URBANIZ")}},
        {QStringLiteral("CJON"), QStringLiteral("CALLEJON"), {QStringLiteral("CALLEJON"), QStringLiteral("CJ"), QStringLiteral("CJON"), QStringLiteral("CALLEJ")}},
        {QStringLiteral("PJE"), QStringLiteral("PASAJE"), {QStringLiteral("PASAJE"), QStringLiteral("PJ"), QStringLiteral("PJE"), QStringLiteral("PSJE")}},
        {QStringLiteral("CSTA"), QStringLiteral("CUESTA"), {QStringLiteral("CUESTA"), QStringLiteral("CT"), QStringLiteral("CTA"), QStringLiteral("CSTA")}},
    };
    return tipos;
}

QString codigoTipoVia(const QString &escrito)
{
    // Built once. It maps each written form, and the code itself, to the code.
    static const QHash<QString, QString> porForma = [] {
        QHash<QString, QString> h;
        for (const TipoVia &t : tiposVia()) {
            h.insert(t.codigo, t.codigo);
            for (const QString &f : t.formas)
                h.insert(f, t.codigo);
        }
        return h;
    }();
    // Folds the text and then removes every blank, so "Av. da" becomes AVDA and resolves to code
    // AVDA. Unknown text yields an empty string.
    return porForma.value(plegar(escrito).remove(QLatin1Char(' ')));
}

// Strips a plural ending and then one final vowel, with minimum lengths that protect short words.
// NUEVAS becomes NUEVA and then NUEV, and NUEVO becomes NUEV, so both share a root. MES is left
// alone.
QString raiz(const QString &p)
{
    QString r = p;
    if (r.size() >= 5 && r.endsWith(QLatin1String("ES")))
        r.chop(2);
    else if (r.size() >= 4 && r.endsWith(QLatin1Char('S')))
        r.chop(1);
    if (r.size() >= 4 && esVocal(r.back()))
        r.chop(1);
    return r;
}

QString claveFonetica(const QString &p)
{
    QString r;
    r.reserve(p.size());
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p.at(i);
        // A null QChar past the end makes every lookahead test fail.
        const QChar sig = i + 1 < p.size() ? p.at(i + 1) : QChar();
        const bool sigEI = sig == QLatin1Char('E') || sig == QLatin1Char('I');
        QChar s = c;
        // Spanish spelling rules: H is silent, V and W sound as B, C and G soften before E or I,
        // CH and LL become one sound, and U after Q or in GUE/GUI is skipped. CHAVEZ gives XABES,
        // and GUERRA gives GERA.
        switch (c.toLatin1()) {
        case 'H': continue;
        case 'V': case 'W': s = QLatin1Char('B'); break;
        case 'Z': s = QLatin1Char('S'); break;
        case 'C':
            if (sig == QLatin1Char('H')) { s = QLatin1Char('X'); ++i; }
            else s = sigEI ? QLatin1Char('S') : QLatin1Char('K');
            break;
        case 'Q': s = QLatin1Char('K'); if (sig == QLatin1Char('U')) ++i; break;
        case 'G':
            if (sigEI) s = QLatin1Char('J');
            else if (sig == QLatin1Char('U') && i + 2 < p.size() && (p.at(i + 2) == QLatin1Char('E') || p.at(i + 2) == QLatin1Char('I'))) ++i;
            break;
        case 'L':
            if (sig == QLatin1Char('L')) { s = QLatin1Char('Y'); ++i; }
            break;
        // A final Y sounds as I, so REY and REI share a key.
        case 'Y': s = i + 1 == p.size() ? QLatin1Char('I') : QLatin1Char('Y'); break;
        default: break;
        }
        // Merges repeated sounds, so RR and R give the same key.
        if (r.isEmpty() || r.back() != s)
            r += s;
    }
    return r;
}

int distanciaEdicion(const QString &a, const QString &b)
{
    // Levenshtein con trasposición de dos letras vecinas (la errata más común).
    QList<int> antes(b.size() + 1), previa(b.size() + 1), actual(b.size() + 1);
    // Row 0 is the cost of building each prefix of b by insertions.
    for (qsizetype j = 0; j <= b.size(); ++j)
        previa[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        actual[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            // Diagonal step: free when the letters agree, otherwise one substitution.
            const int cambio = previa[j - 1] + (a.at(i - 1) == b.at(j - 1) ? 0 : 1);
            actual[j] = std::min({previa[j] + 1, actual[j - 1] + 1, cambio});
            // A swap of two neighbouring letters costs 1, taken from the row two back. AB against
            // BA gives 1, not 2.
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                actual[j] = std::min(actual[j], antes[j - 2] + 1);
        }
        // Shifts the rows down. The old `previa` array becomes `actual` and is overwritten next
        // pass, so the answer is left in `previa`. An empty a returns b's length.
        antes = previa;
        std::swap(previa, actual);
    }
    return previa[b.size()];
}

bool parecidoFonetico(const QString &a, const QString &b)
{
    // Computes both keys. The four-argument form lets callers reuse keys they have already
    // computed.
    return parecidoFonetico(a, claveFonetica(a), b, claveFonetica(b));
}

bool parecidoFonetico(const QString &a, const QString &ka, const QString &b, const QString &kb)
{
    if (ka == kb)
        return true;
    // Una letra de diferencia solo en palabras largas: en las cortas sería
    // otra palabra (NUEVA y NUEVO se resuelven por la raíz, no por el sonido).
    return std::min(a.size(), b.size()) >= 6 && std::abs(ka.size() - kb.size()) <= 1 && distanciaEdicion(ka, kb) <= 1;
}

int semejanza(const QStringList &buscadas, const QStringList &candidata)
{
    if (buscadas.isEmpty() || candidata.isEmpty())
        return 0;
    double suma = 0;
    for (const QString &b : buscadas) {
        double mejor = 0;
        for (const QString &c : candidata)
            mejor = std::max(mejor, parecidoPalabras(b, c));
        suma += mejor;
    }
    return int(100.0 * 2.0 * suma / double(buscadas.size() + candidata.size()) + 0.5);
}

} // namespace quelon::servidor
