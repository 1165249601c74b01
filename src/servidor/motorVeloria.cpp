/*
 * Reference geocoding engine for the generated region. It codes municipality names, splits
 * free-text addresses into type, name, number, qualifier and other data, and codes street names
 * through a ladder of matching methods. It also resolves house numbers to coordinates, assigns
 * layer zones and records new user variants. The constructor precomputes, parallel to region_'s
 * lists, each street's type with its sorted significant words, roots and phonetic keys, each
 * municipality's exact forms and words, and each variant's words. Requests go through
 * prepararConsulta so they are prepared the same way as the stored keys. altaVariante is the only
 * method that changes the engine after construction.
 */
#include "servidor/motorVeloria.h"

#include "servidor/textoVeloria.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>

namespace quelon::servidor {

namespace {

// Sorted copies let word lists be compared with == regardless of the order in which they were
// written.
QStringList ordenadas(QStringList l)
{
    std::sort(l.begin(), l.end());
    return l;
}

// Sorted again, since the roots of sorted words need not themselves be in order.
QStringList raices(const QStringList &palabras)
{
    QStringList r;
    for (const QString &p : palabras)
        r.append(raiz(p));
    return ordenadas(r);
}

// Todas las palabras buscadas están en la candidata (que puede tener más).
bool contenidas(const QStringList &buscadas, const QStringList &candidata)
{
    // Each candidate word can satisfy only one searched word, so repeats must repeat: [SAN, SAN]
    // is not contained in [JUAN, SAN].
    QStringList resto = candidata;
    for (const QString &b : buscadas)
        if (!resto.removeOne(b))
            return false;
    return true;
}

// Counts searched words found in the candidate, using each candidate word at most once: [MAYOR,
// PLAZA] against [MAYOR, PLAZO] gives 1.
int coincidenciasExactas(const QStringList &buscadas, const QStringList &candidata)
{
    QStringList resto = candidata;
    int n = 0;
    for (const QString &b : buscadas)
        n += resto.removeOne(b) ? 1 : 0;
    return n;
}

// Keeps positions: element i is the phonetic key of word i, which parecidasUnaAUna relies on when
// it indexes both lists together.
QStringList foneticas(const QStringList &palabras)
{
    QStringList r;
    for (const QString &p : palabras)
        r.append(claveFonetica(p));
    return r;
}

// True when both lists have the same length and every searched word pairs with a distinct
// candidate word judged phonetically similar. Pairing is greedy: each searched word takes the
// first unused candidate that matches.
bool parecidasUnaAUna(const QStringList &buscadas, const QStringList &clavesBuscadas, const QStringList &candidata,
                      const QStringList &clavesCandidata)
{
    if (buscadas.size() != candidata.size())
        return false;
    QList<bool> usada(candidata.size(), false);
    for (qsizetype i = 0; i < buscadas.size(); ++i) {
        bool hallada = false;
        for (qsizetype j = 0; j < candidata.size() && !hallada; ++j)
            if (!usada[j] && parecidoFonetico(buscadas[i], clavesBuscadas[i], candidata[j], clavesCandidata[j]))
                usada[j] = hallada = true;
        if (!hallada)
            return false;
    }
    return true;
}

QString textoCoordenada(double v)
{
    return QString::number(v, 'f', 2);
}

QString entrecomillar(const QString &t)
{
    return QLatin1Char('"') + t + QLatin1Char('"');
}

} // namespace

// A request's street words, prepared like each street's stored ClaveVia so the two can be compared
// field by field.
struct MotorVeloria::Consulta {
    QString tipo;          // código oficial; vacío si no se dio o no se conoce
    bool tipoEscrito = false;
    QStringList palabras;  // significativas, ordenadas
    QStringList raices;
    QStringList foneticas;
};

// claves_, palabrasMunicipio_, formasMunicipio_ and palabrasVariante_ are filled parallel to
// region_'s vias, municipios and variantes, so the same index selects the same item.
MotorVeloria::MotorVeloria(Region region, QString carpeta) : region_(std::move(region)), carpeta_(std::move(carpeta))
{
    for (const Via &v : std::as_const(region_.vias)) {
        const QStringList p = ordenadas(palabrasSignificativas(v.nombre));
        claves_.append({v.tipo, p, raices(p), foneticas(p)});
    }
    for (const Municipio &m : std::as_const(region_.municipios)) {
        palabrasMunicipio_.append(palabrasSignificativas(m.nombre));
        // Exacto es también "ALMUNIA DE VELORIA, LA" y el propio código.
        const QString plegado = plegar(m.nombre);
        // Forms that count as an exact match: the folded name and both codes.
        QStringList formas = {plegado, m.cmun3, m.cmun4};
        QStringList partes = plegado.split(QLatin1Char(' '));
        // When the first word is a particle it is moved to the end, so "LA ALMUNIA" also gives
        // "ALMUNIA LA".
        if (partes.size() > 1 && esParticula(partes.first())) {
            partes.append(partes.takeFirst());
            formas.append(partes.join(QLatin1Char(' ')));
        }
        formasMunicipio_.append(formas);
    }
    // Las palabras de una variante, como las de la petición que debe
    // encontrarla: sin el tipo que venga delante en el literal.
    for (const Variante &v : std::as_const(region_.variantes))
        palabrasVariante_.append(prepararConsulta(v.tipo, v.literal).palabras);
}

// Reduces a municipality code to three characters. A five-character code starting with
// codigoProvincia loses its first two characters. A shorter one is left-padded with zeros, so "7"
// gives "007". Anything else keeps its first three, and empty input stays empty.
QString MotorVeloria::municipioTres(const QString &cmun)
{
    const QString c = cmun.trimmed();
    if (c.size() == 5 && c.startsWith(QLatin1String(codigoProvincia)))
        return c.mid(2);
    if (c.size() < 3 && !c.isEmpty())
        return QString(3 - c.size(), QLatin1Char('0')) + c;
    return c.left(3);
}

// Value of the leading digits, or -1 when there are none or more than nine, which keeps toInt
// within int range: "12B" gives 12 and "S/N" gives -1.
int MotorVeloria::numeroEscrito(const QString &numero)
{
    const QString t = numero.trimmed();
    qsizetype i = 0;
    while (i < t.size() && t.at(i).isDigit())
        ++i;
    if (i == 0 || i > 9)
        return -1;
    return t.left(i).toInt();
}

// --- Municipios --------------------------------------------------------------

ResultadoMunicipio MotorVeloria::codificarMunicipio(const QString &literal) const
{
    ResultadoMunicipio r;
    // Exact matching compares the folded literal with every prepared form of each municipality.
    const QString buscado = plegar(literal);
    if (buscado.isEmpty()) {
        r.mensaje = QStringLiteral("Literal de municipio vacío");
        return r;
    }
    QList<int> exactos;
    for (int i = 0; i < region_.municipios.size(); ++i)
        if (formasMunicipio_[i].contains(buscado))
            exactos.append(i);
    // Only a single exact match codes the municipality; two or more fall through to the word
    // search below.
    if (exactos.size() == 1) {
        const Municipio &m = region_.municipios[exactos.first()];
        r.numero = 1;
        r.correcto = true;
        r.codigo = m.cmun4;
        r.literal = m.nombre.toUpper();
        r.codigos = m.cmun4;
        r.literales = entrecomillar(r.literal);
        r.mensaje = QStringLiteral("Codificación correcta");
        return r;
    }
    // Posibles: los que contienen todas las palabras buscadas; si no hay
    // ninguno, los que las contienen por parecido fonético.
    const QStringList palabras = palabrasSignificativas(literal);
    QList<int> posibles;
    // Pass 0 needs each searched word among the municipality's words. Pass 1 also accepts phonetic
    // similarity and runs only if pass 0 found none. With no significant words neither pass runs
    // and the result is not found. This path never sets correcto or codigo, even for a single
    // candidate.
    for (int pasada = 0; pasada < 2 && posibles.isEmpty() && !palabras.isEmpty(); ++pasada)
        for (int i = 0; i < region_.municipios.size(); ++i) {
            const QStringList &suyas = palabrasMunicipio_[i];
            const bool todas = std::all_of(palabras.begin(), palabras.end(), [&](const QString &p) {
                return std::any_of(suyas.begin(), suyas.end(), [&](const QString &s) {
                    return s == p || (pasada == 1 && parecidoFonetico(s, p));
                });
            });
            if (todas)
                posibles.append(i);
        }
    QStringList codigos, literales;
    for (int i : std::as_const(posibles)) {
        codigos.append(region_.municipios[i].cmun4);
        literales.append(entrecomillar(region_.municipios[i].nombre.toUpper()));
    }
    r.numero = int(posibles.size());
    r.codigos = codigos.join(QLatin1Char(','));
    r.literales = literales.join(QLatin1Char(','));
    r.mensaje = posibles.isEmpty() ? QStringLiteral("Municipio no encontrado")
                                   : QStringLiteral("Municipio no codificado: %1 municipios posibles").arg(posibles.size());
    return r;
}

// --- Normalización -----------------------------------------------------------

namespace {

// Decimales del kilómetro tras la coma ("KM 12,5"); "2º" tras la coma es un piso.
bool esEntero(const QString &ficha)
{
    // An empty token would count as whole, but split with SkipEmptyParts produces none.
    return std::all_of(ficha.begin(), ficha.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

DireccionNormalizada MotorVeloria::normalizar(const QString &cadena) const
{
    DireccionNormalizada d;
    // Fichas en mayúsculas con acentos; la coma separa como un blanco pero
    // corta el calificador, y "C/MAYOR" son dos fichas.
    // Lo que va entre paréntesis no es parte del nombre: "SAN ROQUE (CENTRO), 27".
    QString texto = cadena.toUpper();
    QStringList entreParentesis;
    // Each innermost parenthesised group is kept, brackets included, for otrosDatos and replaced
    // by a comma so it separates name parts like one: "SAN ROQUE (CENTRO), 27" keeps "(CENTRO)".
    static const QRegularExpression parentesis(QStringLiteral("\\(([^()]*)\\)"));
    for (auto it = parentesis.globalMatch(texto); it.hasNext();)
        entreParentesis.append(it.next().captured(0));
    texto.replace(parentesis, QStringLiteral(" , "));
    // "C/MAYOR" becomes "C/ MAYOR", and each comma becomes its own token.
    texto.replace(QLatin1Char('/'), QStringLiteral("/ ")).replace(QLatin1Char(','), QStringLiteral(" , "));
    QStringList fichas = texto.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A trailing dot is dropped from abbreviations such as "AVDA."; lone dots and dashes are
    // discarded.
    for (QString &f : fichas)
        if (f.size() > 1 && f.endsWith(QLatin1Char('.')))
            f.chop(1);
    fichas.removeAll(QStringLiteral("."));
    fichas.removeAll(QStringLiteral("-"));
    qsizetype i = 0;
    // The first token is a type only if it maps to a type code and another token follows that is
    // not a comma, so a one-word address is all name.
    if (fichas.size() > 1) {
        // "S/ N" no es un tipo de vía: la barra sola solo acompaña a C/.
        const QString tipo = codigoTipoVia(fichas[0]);
        if (!tipo.isEmpty() && fichas[1] != QLatin1String(",")) {
            d.tipoVia = tipo;
            i = 1;
        }
    }
    // SN counts as no number at the end, before a comma or before a digit; S followed by a
    // separate N also counts. Tokens are non-empty, so front() always has a character.
    const auto esSinNumero = [&](qsizetype k) {
        const QString f = plegar(fichas[k]).remove(QLatin1Char(' '));
        // "SN" seguido de más nombre es "San" abreviado, no "sin número".
        const bool alFinal = k + 1 >= fichas.size() || fichas[k + 1] == QLatin1String(",") || fichas[k + 1].front().isDigit();
        return (f == QLatin1String("SN") && alFinal)
               || (f == QLatin1String("S") && k + 1 < fichas.size() && plegar(fichas[k + 1]) == QLatin1String("N"));
    };
    // A kilometre or number marker counts only when the next token starts with a digit; otherwise
    // the word stays in the name.
    const auto esMarcaKm = [&](qsizetype k) {
        const QString f = plegar(fichas[k]);
        return (f == QLatin1String("KM") || f == QLatin1String("K") || f == QLatin1String("PK") || f == QLatin1String("KILOMETRO"))
               && k + 1 < fichas.size() && fichas[k + 1].front().isDigit();
    };
    const auto esMarcaNumero = [&](qsizetype k) {
        const QString f = plegar(fichas[k]);
        return (f == QLatin1String("N") || f == QLatin1String("NUM") || f == QLatin1String("NUMERO") || f == QLatin1String("NO"))
               && k + 1 < fichas.size() && fichas[k + 1].front().isDigit();
    };
    QStringList nombre;
    while (i < fichas.size()) {
        const QString &f = fichas[i];
        // Numbers are recognised only after at least one name word, so "7 DE JULIO 12" keeps "7 DE
        // JULIO" as the name and takes 12 as the number. Commas are skipped.
        const bool numero = !nombre.isEmpty() && (f.front().isDigit() || esSinNumero(i) || esMarcaKm(i) || esMarcaNumero(i));
        if (numero)
            break;
        if (f != QLatin1String(","))
            nombre.append(f);
        ++i;
    }
    QString pegadoAOtros;
    if (i < fichas.size()) {
        QString escrito;
        if (esSinNumero(i)) {
            d.tipoNumero = QStringLiteral("N");
            d.numero = QStringLiteral("S/N");
            // SN is one token and S N is two.
            i += plegar(fichas[i]) == QLatin1String("S") ? 2 : 1;
        } else {
            d.tipoNumero = esMarcaKm(i) ? QStringLiteral("K") : QStringLiteral("N");
            if (esMarcaKm(i) || esMarcaNumero(i))
                ++i;
            // The number token starts with a digit here, so c is at least 1 and leading zeros are
            // dropped: "007B" gives the number "7" with "B" attached.
            escrito = fichas[i++];
            qsizetype c = 0;
            while (c < escrito.size() && escrito.at(c).isDigit())
                ++c;
            d.numero = QString::number(escrito.left(c).toLongLong());
            QString pegado = escrito.mid(c);
            // Los decimales del kilómetro no cuentan: "KM 3.5", "KM 3,5".
            if (d.tipoNumero == QLatin1String("K") && pegado.startsWith(QLatin1Char('.')))
                pegado.clear();
            // "KM 3,5" splits into "3", "," and "5", and the comma and the whole decimal token are
            // skipped. "KM 3, 2º" keeps "2º" for otrosDatos.
            if (d.tipoNumero == QLatin1String("K") && pegado.isEmpty() && i + 1 < fichas.size() && fichas[i] == QLatin1String(",")
                && esEntero(fichas[i + 1]))
                i += 2;
            // Letras pegadas al número ("12B", "5BIS"): calificador. Lo demás
            // ("12-14", "3º") va a otros datos.
            const QString letras = plegar(pegado);
            const bool soloLetras = !letras.isEmpty() && std::all_of(letras.begin(), letras.end(), [](QChar ch) {
                return (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) || ch == QChar(u'Ñ');
            });
            // Attached text becomes the qualifier only if folding leaves it all letters A–Z or Ñ
            // with the same length; "12-14" sends "-14" to otrosDatos.
            if (soloLetras && letras.size() == pegado.size())
                d.calificador = letras;
            else if (!pegado.isEmpty())
                pegadoAOtros = pegado;
        }
        // A separate qualifier token, as in "12 BIS" or "12 B"; a one-letter token counts only if
        // it was a single character before folding too.
        if (d.calificador.isEmpty() && i < fichas.size()) {
            const QString f = plegar(fichas[i]);
            const bool letra = f.size() == 1 && f.front().isLetter() && fichas[i].size() == 1;
            if (f == QLatin1String("BIS") || f == QLatin1String("TER") || f == QLatin1String("DUP") || letra) {
                d.calificador = f;
                ++i;
            }
        }
    }
    // Other data goes in this order: parenthesised groups, text attached to the number, then every
    // remaining token except commas.
    QStringList otros = entreParentesis;
    if (!pegadoAOtros.isEmpty())
        otros.append(pegadoAOtros);
    for (; i < fichas.size(); ++i)
        if (fichas[i] != QLatin1String(","))
            otros.append(fichas[i]);
    // A name word is replaced by its expansion only when palabrasPlegadas gives exactly one word
    // that differs from the plain folded form.
    for (QString &p : nombre)
        if (const QStringList desarrollada = palabrasPlegadas(p); desarrollada.size() == 1 && desarrollada.first() != plegar(p))
            p = desarrollada.first();
    d.literalVia = nombre.join(QLatin1Char(' '));
    d.otrosDatos = otros.join(QLatin1Char(' '));
    QStringList partes, estructura;
    const auto parte = [&](const QString &valor, const char *clave) {
        if (!valor.isEmpty()) {
            partes.append(valor);
            estructura.append(QString::fromLatin1(clave));
        }
    };
    parte(d.tipoVia, "TV");
    parte(d.literalVia, "LV");
    parte(d.tipoNumero, "TN");
    const int n = numeroEscrito(d.numero);
    // Numbers are zero-padded to six digits (12 gives 000012) and S/N is kept as written.
    // estructura names each non-empty part in the same order, e.g. "TV LV TN NU CA" for a typed
    // street with a number and a qualifier.
    parte(n >= 0 ? QString::asprintf("%06d", n) : d.numero, "NU");
    parte(d.calificador, "CA");
    parte(d.otrosDatos, "OD");
    d.litNormalizado = partes.join(QLatin1Char(' '));
    d.estructura = estructura.join(QLatin1Char(' '));
    return d;
}

// --- Vías ---------------------------------------------------------------------

MotorVeloria::Consulta MotorVeloria::prepararConsulta(const QString &tipoVia, const QString &literal) const
{
    Consulta c;
    QStringList palabras = palabrasSignificativas(literal);
    // A written type sets tipoEscrito even when codigoTipoVia does not know it, leaving tipo
    // empty. Without one, a leading type word is taken out of the words, but only if other words
    // remain.
    if (!tipoVia.trimmed().isEmpty()) {
        c.tipoEscrito = true;
        c.tipo = codigoTipoVia(tipoVia);
    } else if (palabras.size() > 1 && !codigoTipoVia(palabras.first()).isEmpty()) {
        // Sin tipo, pero el literal empieza por uno: "AVDA DEL SOL".
        c.tipoEscrito = true;
        c.tipo = codigoTipoVia(palabras.takeFirst());
    }
    c.palabras = ordenadas(palabras);
    c.raices = raices(c.palabras);
    c.foneticas = foneticas(c.palabras);
    return c;
}

// Streets reached through variants of the municipality whose sorted words equal the request's.
// Variantero 1 entries serve every requester and others serve only the matching code. The type is
// compared only when both sides have one. Each street appears once, in the order first found, and
// variants with unknown street codes are skipped.
QList<int> MotorVeloria::buscarVariantes(const QString &cmun3, const Consulta &c, int variantero) const
{
    QList<int> vias;
    for (qsizetype i = 0; i < region_.variantes.size(); ++i) {
        const Variante &v = region_.variantes[i];
        if (v.cmun3 != cmun3 || (v.variantero != 1 && v.variantero != variantero) || palabrasVariante_[i] != c.palabras)
            continue;
        if (c.tipoEscrito && !v.tipo.isEmpty() && codigoTipoVia(v.tipo) != c.tipo)
            continue;
        const int via = region_.viaPorCodigo.value(v.codigoVia, -1);
        if (via >= 0 && !vias.contains(via))
            vias.append(via);
    }
    return vias;
}

ResultadoVia MotorVeloria::codificarVia(const PeticionVia &p) const
{
    ResultadoVia r;
    r.cmun = municipioTres(p.cmun);
    const QString nivelTexto = p.tipoCodif.trimmed();
    // The level must be a single digit from 0 to 3; "", "10" or "4" give tipoCodif E.
    const int nivel = nivelTexto.size() == 1 && nivelTexto.front().isDigit() ? nivelTexto.toInt() : -1;
    if (nivel < 0 || nivel > 3) {
        r.tipoCodif = QStringLiteral("E");
        r.mensaje = QStringLiteral("Tipo de codificación no válido: %1").arg(p.tipoCodif);
        return r;
    }
    // N marks a valid request that was not coded; it is replaced only on success.
    r.tipoCodif = QStringLiteral("N");
    const int municipio = region_.municipioPorCodigo.value(r.cmun, -1);
    if (municipio < 0) {
        r.mensaje = QStringLiteral("Municipio inexistente: %1").arg(p.cmun);
        return r;
    }
    const Consulta c = prepararConsulta(p.tipoVia, p.literalVia);
    if (c.palabras.isEmpty()) {
        r.mensaje = QStringLiteral("Literal de vía vacío");
        return r;
    }
    bool okVariantero = false;
    // The variant method runs only when this parses to a non-negative number.
    const int variantero = p.codVariantero.trimmed().toInt(&okVariantero);

    using Prueba = std::function<bool(const ClaveVia &)>;
    const int n = int(c.palabras.size());
    struct Metodo {
        int nivel;
        const char *nombre;
        Prueba prueba;
        bool conTipo;
        bool mismasPalabras;
    };
    // Methods are tried in this order, and the first that finds any street decides: one street
    // codes it, while several return an ambiguous result without trying later methods. Levels
    // ascend apart from the variant entry. That entry has no test or level check, so it runs at
    // every level whenever a usable code is given.
    const QList<Metodo> metodos = {
        {0, "Método 0: palabras exactas y tipo de vía", [&](const ClaveVia &v) { return v.tipo == c.tipo && v.palabras == c.palabras; }, true, true},
        {-1, "Variantero", nullptr, false, true},
        {1, "Método 1: palabras exactas sin tipo de vía", [&](const ClaveVia &v) { return v.palabras == c.palabras; }, false, true},
        {2, "Método 2A: todas las palabras, con más en la vía", [&](const ClaveVia &v) { return v.tipo == c.tipo && contenidas(c.palabras, v.palabras); }, true, false},
        {2, "Método 2B: palabras por su raíz", [&](const ClaveVia &v) { return v.tipo == c.tipo && v.raices == c.raices; }, true, true},
        {2, "Método 2C: palabras por parecido fonético", [&](const ClaveVia &v) { return parecidasUnaAUna(c.palabras, c.foneticas, v.palabras, v.foneticas); }, false, true},
        {3, "Método 3A: palabras por su raíz sin tipo de vía", [&](const ClaveVia &v) { return v.raices == c.raices; }, false, true},
        {3, "Método 3B: todas las palabras menos una, con tipo de vía", [&](const ClaveVia &v) {
             // With n = 3, [ALTA, MOLINO, ROSAL] matches a same-type street [ALTA, MOLINOS,
             // ROSAL], since 2 exact words reach n - 1. One-word requests never match here.
             return n >= 2 && v.tipo == c.tipo && v.palabras.size() == n && coincidenciasExactas(c.palabras, v.palabras) >= n - 1;
         }, true, true},
    };
    const QList<int> &vias = region_.viasDeMunicipio[municipio];
    for (const Metodo &m : metodos) {
        QList<int> halladas;
        if (!m.prueba) {
            if (!okVariantero || variantero < 0)
                continue;
            halladas = buscarVariantes(r.cmun, c, variantero);
        } else {
            // The first method above the requested level ends the search; level 1, for instance,
            // tries method 0, the variants and method 1.
            if (m.nivel > nivel)
                break;
            for (int v : vias)
                if (m.prueba(claves_[v]))
                    halladas.append(v);
        }
        if (halladas.isEmpty())
            continue;
        r.posibles = int(halladas.size());
        r.literalMetodo = QString::fromUtf8(m.nombre);
        if (halladas.size() > 1) {
            r.mensaje = QStringLiteral("Vía no codificada: %1 vías posibles").arg(halladas.size());
            return r;
        }
        r.via = halladas.first();
        // tipoCodif becomes the level digit of the matching method, or V for a variant.
        r.tipoCodif = m.prueba ? QString::number(m.nivel) : QStringLiteral("V");
        r.mensaje = QStringLiteral("Codificación correcta");
        // The quality fields compare the request with the chosen street even when a variant found
        // it.
        r.score = semejanza(c.palabras, claves_[r.via].palabras);
        r.conTipoVia = claves_[r.via].tipo == c.tipo;
        r.conMismasPalabras = claves_[r.via].palabras.size() == c.palabras.size();
        return r;
    }
    r.mensaje = QStringLiteral("Vía no encontrada");
    return r;
}

// Ranks streets by word similarity for suggestions. A blank cmun searches the whole region, and an
// unknown one yields nothing.
QList<Candidata> MotorVeloria::viasPosibles(const QString &cmun, const QString &tipoVia, const QString &literal, int maximo,
                                            const QString &codVariantero) const
{
    const Consulta c = prepararConsulta(tipoVia, literal);
    QList<Candidata> r;
    if (c.palabras.isEmpty())
        return r;
    const QString cmun3 = municipioTres(cmun);
    QList<int> vias;
    if (cmun3.isEmpty()) {
        for (int i = 0; i < region_.vias.size(); ++i)
            vias.append(i);
    } else if (const int m = region_.municipioPorCodigo.value(cmun3, -1); m >= 0) {
        vias = region_.viasDeMunicipio[m];
    }
    QHash<int, int> mejor;
    for (int v : std::as_const(vias)) {
        int s = semejanza(c.palabras, claves_[v].palabras);
        // A matching written type adds 5, capped at 100.
        if (c.tipoEscrito && claves_[v].tipo == c.tipo)
            s = std::min(100, s + 5);
        mejor.insert(v, s);
    }
    bool ok = false;
    const int variantero = codVariantero.trimmed().toInt(&ok);
    // A variant may raise a street's score to its own similarity but never adds a street outside
    // the searched set.
    if (ok && variantero >= 0)
        for (qsizetype i = 0; i < region_.variantes.size(); ++i) {
            const Variante &va = region_.variantes[i];
            const int v = region_.viaPorCodigo.value(va.codigoVia, -1);
            if (v < 0 || !mejor.contains(v) || (va.variantero != 1 && va.variantero != variantero))
                continue;
            const int s = semejanza(c.palabras, palabrasVariante_[i]);
            mejor[v] = std::max(mejor[v], s);
        }
    // Scores under 25 are dropped.
    for (auto it = mejor.cbegin(); it != mejor.cend(); ++it)
        if (it.value() >= 25)
            r.append({it.key(), it.value()});
    // Highest score first; equal scores are ordered by street code, so the QHash iteration order
    // does not reach the result.
    std::sort(r.begin(), r.end(), [this](const Candidata &a, const Candidata &b) {
        return a.score != b.score ? a.score > b.score : region_.vias[a.via].codigo < region_.vias[b.via].codigo;
    });
    // A maximo of zero or less means no limit.
    if (maximo > 0 && r.size() > maximo)
        r.resize(maximo);
    return r;
}

// --- Números y coordenadas -----------------------------------------------------

ResultadoNumero MotorVeloria::codificarNumero(const QString &codigoVia, const QString &numero, const QString &calificador,
                                              const QString &tipoNumero, const QString &proyeccion) const
{
    ResultadoNumero r;
    // A blank projection means the default; only ETRS89 and ED50 are accepted, in any letter case.
    const QString sistema = proyeccion.trimmed().isEmpty() ? proyeccionPorDefecto() : proyeccion.trimmed().toUpper();
    if (sistema != QLatin1String("ETRS89") && sistema != QLatin1String("ED50")) {
        r.mensaje = QStringLiteral("Proyección no válida: %1").arg(proyeccion);
        return r;
    }
    const int via = region_.viaPorCodigo.value(codigoVia.trimmed(), -1);
    if (via < 0) {
        r.mensaje = QStringLiteral("Código de vía inexistente: %1").arg(codigoVia);
        return r;
    }
    const int n = numeroEscrito(numero);
    if (n < 0) {
        r.mensaje = QStringLiteral("Número no válido: %1").arg(numero);
        return r;
    }
    // The type is the first letter of tipoNumero, or N when it is blank.
    const QChar tipo = tipoNumero.trimmed().isEmpty() ? QLatin1Char('N') : tipoNumero.trimmed().toUpper().front();
    QString calif = plegar(calificador).remove(QLatin1Char(' '));
    // A qualifier of "0" means none.
    if (calif == QLatin1String("0"))
        calif.clear();
    int sinCalificador = -1, proximo = -1, distancia = 0;
    for (int i : region_.portalesDeVia[via]) {
        const Portal &p = region_.portales[i];
        if (p.tipo != tipo)
            continue;
        if (p.numero == n && p.calificador == calif) {
            r.portal = i;
            r.exacto = true;
            break;
        }
        if (p.numero == n && p.calificador.isEmpty())
            sinCalificador = i;
        // El más próximo, de la misma acera en los números de portal.
        const int d = std::abs(p.numero - n) * 2 + (tipo == QLatin1Char('N') && (p.numero - n) % 2 ? 1000 : 0);
        if (p.calificador.isEmpty() && (proximo < 0 || d < distancia)) {
            proximo = i;
            distancia = d;
        }
    }
    // Exact and unqualified matches get coordinates. The nearest portal is returned without them,
    // and no portal is set when the street has no numbers of this type.
    if (r.exacto) {
        r.mensaje = QStringLiteral("Codificación correcta");
    } else if (sinCalificador >= 0) {
        r.portal = sinCalificador;
        r.mensaje = QStringLiteral("Calificador inexistente: se asigna el número sin calificador");
    } else if (proximo >= 0) {
        // Sin coordenadas: las del portal más próximo no son las de esta
        // dirección. Las unidades sí lo usan, marcadas como aproximadas.
        r.portal = proximo;
        r.mensaje = QStringLiteral("Número inexistente: el más próximo es el %1").arg(region_.portales[proximo].numero);
        return r;
    } else {
        r.mensaje = QStringLiteral("La vía no tiene números de tipo %1").arg(tipo);
        return r;
    }
    const Portal &p = region_.portales[r.portal];
    double x = p.x, y = p.y;
    // Stored coordinates are ETRS89; ED50 is converted only for output.
    if (sistema == QLatin1String("ED50"))
        etrs89AEd50(p.x, p.y, x, y);
    r.x = textoCoordenada(x);
    r.y = textoCoordenada(y);
    return r;
}

// Up to 20 portals of the given type on the street, nearest number first. An unreadable number
// counts as 0, and stable_sort keeps portalesDeVia order among ties.
QList<int> MotorVeloria::numerosPosibles(const QString &codigoVia, const QString &numero, const QString &tipoNumero) const
{
    const int via = region_.viaPorCodigo.value(codigoVia.trimmed(), -1);
    if (via < 0)
        return {};
    const int n = std::max(0, numeroEscrito(numero));
    const QChar tipo = tipoNumero.trimmed().isEmpty() ? QLatin1Char('N') : tipoNumero.trimmed().toUpper().front();
    QList<int> r;
    for (int i : region_.portalesDeVia[via])
        if (region_.portales[i].tipo == tipo)
            r.append(i);
    std::stable_sort(r.begin(), r.end(), [&](int a, int b) {
        return std::abs(region_.portales[a].numero - n) < std::abs(region_.portales[b].numero - n);
    });
    if (r.size() > 20)
        r.resize(20);
    return r;
}

// --- Capas --------------------------------------------------------------------

QList<Capa> MotorVeloria::listaCapas(const QString &anno) const
{
    // A blank year returns every layer; otherwise the year must match after trimming.
    QList<Capa> r;
    for (const Capa &c : region_.capas)
        if (anno.trimmed().isEmpty() || c.anno == anno.trimmed())
            r.append(c);
    return r;
}

// Locates the portal in ETRS89, then returns one entry per comma-separated layer code, in request
// order. An entry is empty when the code does not parse, no layer has it, or codificarNumero gave
// no portal. A nearest or unqualified portal still yields zones, marked with #. For "3,x,5" there
// are three entries and the middle one is empty.
QString MotorVeloria::codificarCapas(const QString &codigoVia, const QString &tipoNumero, const QString &numero,
                                     const QString &calificador, const QString &capas) const
{
    const ResultadoNumero portal = codificarNumero(codigoVia, numero, calificador, tipoNumero, QStringLiteral("ETRS89"));
    QStringList codigos;
    for (const QString &texto : capas.split(QLatin1Char(','))) {
        bool ok = false;
        const int codigo = texto.trimmed().toInt(&ok);
        QString zona;
        if (ok && portal.portal >= 0)
            for (const Capa &c : region_.capas)
                if (c.codigo == codigo) {
                    // "#" marca la zona de un portal aproximado.
                    zona = region_.codigoZona(c, region_.portales[portal.portal]) + (portal.exacto ? QString() : QStringLiteral("#"));
                    break;
                }
        codigos.append(zona);
    }
    return codigos.join(QLatin1Char(','));
}

// --- Varianteros ----------------------------------------------------------------

ResultadoAlta MotorVeloria::altaVariante(const QString &codVariantero, const QString &muni3, const QString &tipo,
                                         const QString &literal, const QString &codigoVia, const QString &usuario,
                                         const QString &clave)
{
    // The flags report each check. The key is accepted if any variantero with that code accepts
    // it, and an unparsable code never does. Insertion stops at a failed check, an empty literal
    // or a duplicate.
    ResultadoAlta r;
    bool ok = false;
    const int variantero = codVariantero.trimmed().toInt(&ok);
    for (const Variantero &v : std::as_const(region_.varianteros))
        if (ok && v.codigo == variantero && v.claveCorrecta(clave.trimmed()))
            r.claveCorrecta = true;
    const QString cmun3 = municipioTres(muni3);
    const int via = region_.viaPorCodigo.value(codigoVia.trimmed(), -1);
    r.viaCodiCorrecto = via >= 0 && region_.vias[via].cmun3 == cmun3;
    const QStringList forma = prepararConsulta(tipo, literal).palabras;
    if (!r.claveCorrecta || !r.viaCodiCorrecto || forma.isEmpty())
        return r;
    for (qsizetype i = 0; i < region_.variantes.size(); ++i) {
        const Variante &v = region_.variantes[i];
        // A duplicate has the same variantero, municipality, street code, type code and sorted
        // words.
        if (v.variantero == variantero && v.cmun3 == cmun3 && v.codigoVia == codigoVia.trimmed()
            && codigoTipoVia(v.tipo) == codigoTipoVia(tipo) && palabrasVariante_[i] == forma)
            r.existeRegistro = true;
    }
    if (r.existeRegistro)
        return r;
    const Variante nueva{variantero, cmun3, tipo.trimmed(), literal.trimmed(), codigoVia.trimmed(), usuario.trimmed(),
                         QDate::currentDate().toString(Qt::ISODate)};
    // With a data folder the variant is written to disk first, and if that fails nothing is added
    // in memory. Without a folder it lives only in memory.
    if (!carpeta_.isEmpty() && !anotarVarianteUsuario(carpeta_, nueva).isEmpty())
        return r;
    region_.variantes.append(nueva);
    // Kept parallel to region_.variantes, which buscarVariantes and viasPosibles index together.
    palabrasVariante_.append(forma);
    r.inserccionCorrecta = true;
    return r;
}

} // namespace quelon::servidor
