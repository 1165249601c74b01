// Ficheros de texto delimitados como origen de la importación. Se leen dos
// veces, registro a registro: la primera comprueba que todas las filas tienen
// los mismos campos y deduce el tipo de cada columna; la segunda entrega los
// valores. Nada se guarda aparte: releer un texto cuesta menos que guardarlo.

#include "import/origenCsv.h"

#include "base/errorQuelon.h"
#include "base/paradaOrdenada.h"
#include "import/lectorCsv.h"
#include "import/origenesInternos.h"
#include "store/paginaCodigos.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>

namespace quelon {

namespace origenes {

namespace {

// Checks whether any byte has the high bit set. Bytes below 0x80 mean the same in UTF-8 and in
// every single-byte page, so texto() can decode them as Latin-1 without choosing a codec.
bool soloAscii(const QByteArray &b)
{
    for (const char c : b)
        if (c & 0x80)
            return false;
    return true;
}

// Textos del fichero a QString, en UTF-8 o en una página de un byte.
class Decodificador {
public:
    // The code page is built only when the encoding is not UTF-8, so pagina_ stays null in UTF-8
    // mode and is never used there.
    Decodificador(const QString &codificacion, const QString &archivo) : archivo_(archivo), utf8_(esCodificacionUtf8(codificacion))
    {
        if (!utf8_)
            pagina_ = std::make_unique<PaginaCodigos>(codificacion.trimmed());
    }

    // Pure ASCII skips the decoder. Anything else goes through UTF-8 or the code page, and invalid
    // bytes throw ErrorQuelon naming the line and the encoding.
    QString texto(const QByteArray &b, qint64 linea) const
    {
        if (soloAscii(b))
            return QString::fromLatin1(b);
        bool valido = true;
        QString t;
        if (utf8_) {
            QStringDecoder d(QStringDecoder::Utf8);
            t = d(b);
            valido = !d.hasError();
        } else {
            t = pagina_->decodificar(b.constData(), b.size(), &valido);
        }
        if (!valido)
            noValido(linea);
        return t;
    }

    // El texto en UTF-8 sin pasar por QString: en UTF-8, los mismos bytes
    // (comprobados); en una página de un byte, escrito en `bufer`.
    QByteArrayView utf8(const QByteArray &b, qint64 linea, QByteArray &bufer)
    {
        // In UTF-8 mode the returned view points into `b` itself. In code-page mode it points into
        // `bufer`, so it stays valid only until that buffer is reused.
        if (utf8_) {
            comprobar(b, linea);
            return b;
        }
        bool valido = true;
        const QByteArrayView t = pagina_->aUtf8(b.constData(), b.size(), bufer, &valido);
        if (!valido)
            noValido(linea);
        return t;
    }

    // Lo mismo sin quedarse con el texto (la primera lectura solo comprueba):
    // en UTF-8 se decodifica en un búfer que se reutiliza, sin pedir memoria
    // por campo.
    void comprobar(const QByteArray &b, qint64 linea)
    {
        // A code page has no cheaper check, so it is decoded in full. UTF-8 is decoded into
        // tampon_, which only grows, so once it is big enough no memory is requested per field.
        if (soloAscii(b))
            return;
        if (!utf8_) {
            texto(b, linea);
            return;
        }
        QStringDecoder d(QStringDecoder::Utf8);
        tampon_.resize(d.requiredSpace(b.size()));
        d.appendToBuffer(tampon_.data(), b);
        if (d.hasError())
            noValido(linea);
    }

private:
    // Always throws. The message names the encoding that failed so the user can pick another one.
    [[noreturn]] void noValido(qint64 linea) const
    {
        throw ErrorQuelon(QStringLiteral("No se puede leer %1: la línea %2 no es texto %3 válido. Elija otra "
                                         "codificación (por ejemplo CP1252).")
                              .arg(archivo_)
                              .arg(linea)
                              .arg(utf8_ ? QStringLiteral("UTF-8") : pagina_->nombre()));
    }

    QVarLengthArray<QChar, 256> tampon_;
    QString archivo_;
    bool utf8_;
    std::unique_ptr<PaginaCodigos> pagina_;
};

// Result of clasificarNumero. Entero and Decimal fix a column's type; No makes the column text.
enum class ClaseNumero { No, Entero, Decimal };

// Un número escrito sin adornos: signo menos opcional, sin ceros a la
// izquierda (un código como 007 es texto) y, si lleva decimales, punto o
// coma. Los enteros de más de 18 cifras son códigos, no cantidades.
ClaseNumero clasificarNumero(const QByteArray &v, char &marca)
{
    // Traced cases: "-12,5" gives Decimal with marca ','. "0.5" gives Decimal, because a single
    // leading zero is allowed. "007" gives No. "-0" gives No. "12." gives No, because no digit
    // follows the mark. "1e5" gives No.
    const char *p = v.constData();
    const char *const fin = p + v.size();
    if (p < fin && *p == '-')
        ++p;
    const char *const cifras = p;
    while (p < fin && *p >= '0' && *p <= '9')
        ++p;
    const qsizetype enteras = p - cifras;
    if (enteras == 0 || (enteras > 1 && *cifras == '0'))
        return ClaseNumero::No;
    if (p == fin) {
        // The limit of 18 digits keeps every accepted integer within qint64, so entero() cannot
        // overflow.
        if (enteras > 18 || (v.front() == '-' && enteras == 1 && *cifras == '0'))
            return ClaseNumero::No;
        return ClaseNumero::Entero;
    }
    if (*p != '.' && *p != ',')
        return ClaseNumero::No;
    marca = *p++;
    const char *const decimales = p;
    while (p < fin && *p >= '0' && *p <= '9')
        ++p;
    return p == fin && p > decimales ? ClaseNumero::Decimal : ClaseNumero::No;
}

// Lo visto en una columna. Es numérica si todos sus valores son números
// sin comillas (los entrecomillados son texto) con una sola marca decimal.
struct ClaseColumnaCsv {
    // valores records whether any non-empty value was seen. numeros stays true until one value
    // rules out a number. marca is the first decimal mark seen. largo is the longest value in
    // bytes.
    bool valores = false, numeros = true, decimales = false;
    char marca = 0;
    qsizetype largo = 0;

    // Empty values are skipped, so a column of blanks keeps valores false and becomes text of
    // length 0. Once numeros is false, only largo is still updated.
    void anotar(const QByteArray &v, bool comillas)
    {
        if (v.isEmpty())
            return;
        valores = true;
        largo = std::max(largo, v.size());
        if (!numeros)
            return;
        char m = 0;
        const ClaseNumero c = comillas ? ClaseNumero::No : clasificarNumero(v, m);
        // Integers never set marca. As a result, "1,5" followed by "2.5" makes the column text,
        // while "1,5" followed by "3" keeps it as Doble.
        if (c == ClaseNumero::No || (c == ClaseNumero::Decimal && marca != 0 && m != marca)) {
            numeros = false;
            return;
        }
        if (c == ClaseNumero::Decimal) {
            decimales = true;
            marca = m;
        }
    }

    // A column with no values, or with any non-number, becomes text sized by largo. Otherwise it
    // is Entero64, or Doble if any decimal was seen.
    DefinicionCampo campo(const QString &nombre) const
    {
        if (!valores || !numeros)
            return campoTexto(nombre, largo);
        DefinicionCampo d;
        d.nombre = nombre;
        d.tipo = decimales ? TipoCampo::Doble : TipoCampo::Entero64;
        return d;
    }
};

// Only called for values already classified as integers. If from_chars did fail, n would stay 0.
qint64 entero(const QByteArray &v)
{
    qint64 n = 0;
    std::from_chars(v.constData(), v.constData() + v.size(), n);
    return n;
}

double decimal(const QByteArray &v)
{
    // La coma decimal se cambia por punto en una copia que, para un número
    // corriente, queda en la pila: sin pedir memoria por valor.
    QVarLengthArray<char, 64> punto(v.size());
    // from_chars only accepts '.', so ',' is replaced before parsing. For example, "3,25" is
    // parsed as "3.25".
    std::replace_copy(v.begin(), v.end(), punto.begin(), ',', '.');
    double d = 0;
    std::from_chars(punto.data(), punto.data() + punto.size(), d);
    return d;
}

// After opening, a UTF-16 byte-order mark in the first two bytes is rejected with a message,
// because LectorCsv splits on single bytes.
void abrirFichero(QFile &f)
{
    if (!f.open(QIODevice::ReadOnly))
        throw ErrorQuelon(QStringLiteral("No se puede abrir el fichero %1: %2").arg(f.fileName(), f.errorString()));
    const QByteArray inicio = f.peek(2);
    if (inicio == "\xFF\xFE" || inicio == "\xFE\xFF")
        throw ErrorQuelon(QStringLiteral("El fichero %1 está en UTF-16: guárdelo como UTF-8 o como CP1252 (ANSI) "
                                         "para importarlo.")
                              .arg(f.fileName()));
}

// Without a header, every name is an empty string. In both cases the list goes through
// nombresColumnasUnicos.
QStringList nombresDeCabecera(const RegistroCsv &r, const Decodificador &d, bool cabecera)
{
    QStringList nombres;
    for (int i = 0; i < r.n; ++i)
        nombres << (cabecera ? d.texto(r.campos[size_t(i)], r.linea).trimmed() : QString());
    return nombresColumnasUnicos(nombres);
}

class OrigenCsv : public OrigenDatos {
public:
    // The file is read twice. deducirCampos reads it with its own reader to fix the types and
    // count rows, then the file is rewound and a second reader serves siguiente(). With a header,
    // that reader skips the header record once here.
    OrigenCsv(const QString &archivo, const FormatoCsv &formato)
        : formato_(formato), fichero_(archivo), decodificador_(formato.codificacion, archivo)
    {
        abrirFichero(fichero_);
        deducirCampos(archivo);
        if (!fichero_.seek(0))
            throw ErrorQuelon(QStringLiteral("No se puede releer el fichero %1").arg(archivo));
        lector_ = nuevoLector();
        if (formato_.cabecera)
            lector_->siguiente(registro_);
    }

    const QList<DefinicionCampo> &campos() const override { return campos_; }
    QString nombreFuente() const override { return QStringLiteral("CSV"); }
    qint64 totalFilas() const override { return filas_; }

    // An empty field is null whatever the column type. Typed values come from the bytes with the
    // same rules that chose the type in the first pass.
    bool siguiente(QVariantList &fila) override
    {
        if (!leerFila())
            return false;
        fila.resize(campos_.size());
        for (int i = 0; i < campos_.size(); ++i) {
            const QByteArray &v = registro_.campos[size_t(i)];
            const TipoCampo tipo = campos_.at(i).tipo;
            if (v.isEmpty())
                fila[i] = QVariant();
            else if (tipo == TipoCampo::Entero64)
                fila[i] = entero(v);
            else if (tipo == TipoCampo::Doble)
                fila[i] = decimal(v);
            else
                fila[i] = decodificador_.texto(v, registro_.linea);
        }
        return true;
    }

    // Sin QVariant por valor: los números van tal cual y los textos, ya en
    // UTF-8 (comprobados de nuevo: el fichero pudo cambiar entre las dos
    // lecturas).
    bool siguienteCeldas(std::vector<Celda> &fila) override
    {
        if (!leerFila())
            return false;
        fila.resize(size_t(campos_.size()));
        // Each column keeps its own conversion buffer, so the views stored in the row stay valid
        // until the next call rewrites that column.
        utf8_.resize(size_t(campos_.size()));
        for (int i = 0; i < campos_.size(); ++i) {
            const QByteArray &v = registro_.campos[size_t(i)];
            const TipoCampo tipo = campos_.at(i).tipo;
            Celda &c = fila[size_t(i)];
            if (v.isEmpty()) {
                c.clase = Celda::Clase::Nulo;
            } else if (tipo == TipoCampo::Entero64) {
                c.clase = Celda::Clase::Entero;
                c.entero = entero(v);
            } else if (tipo == TipoCampo::Doble) {
                c.clase = Celda::Clase::Doble;
                c.doble = decimal(v);
            } else {
                c.clase = Celda::Clase::Utf8;
                c.utf8 = decodificador_.utf8(v, registro_.linea, utf8_[size_t(i)]);
            }
        }
        return true;
    }

private:
    // The field count was fixed in the first pass. A record with a different count here means the
    // file changed between the two readings.
    bool leerFila()
    {
        if (!lector_->siguiente(registro_))
            return false;
        if (registro_.n != campos_.size())
            throw ErrorQuelon(QStringLiteral("El fichero %1 ha cambiado mientras se importaba (línea %2).")
                                  .arg(fichero_.fileName())
                                  .arg(registro_.linea));
        return true;
    }

    std::unique_ptr<LectorCsv> nuevoLector()
    {
        return std::make_unique<LectorCsv>(fichero_, fichero_.fileName(), formato_.separador, formato_.comillas);
    }

    // Throws on an empty file. The first record gives the names and the column count. Every later
    // record must have that same count, or the error quotes both line numbers. Each field updates
    // its column's class and is checked against the encoding.
    void deducirCampos(const QString &archivo)
    {
        const auto lector = nuevoLector();
        if (!lector->siguiente(registro_))
            throw ErrorQuelon(QStringLiteral("El fichero %1 está vacío.").arg(archivo));
        const QStringList nombres = nombresDeCabecera(registro_, decodificador_, formato_.cabecera);
        const int columnas = registro_.n;
        const qint64 primera = registro_.linea;
        std::vector<ClaseColumnaCsv> clases(static_cast<size_t>(columnas));
        // Without a header, the first record already read is also the first data row. leido makes
        // the loop take it before reading further.
        bool leido = !formato_.cabecera;
        while (leido || lector->siguiente(registro_)) {
            leido = false;
            // Checked once per record, so a stop request can interrupt a long first pass.
            comprobarParada(textoImportacionInterrumpida);
            if (registro_.n != columnas)
                throw ErrorQuelon(QStringLiteral("No se puede leer %1: la línea %2 tiene %3 campos y la línea %4 tiene "
                                                 "%5. Revise el separador y las comillas, o corrija esa línea.")
                                      .arg(archivo)
                                      .arg(registro_.linea)
                                      .arg(registro_.n)
                                      .arg(primera)
                                      .arg(columnas));
            for (int i = 0; i < columnas; ++i) {
                const QByteArray &v = registro_.campos[size_t(i)];
                clases[size_t(i)].anotar(v, registro_.entreComillas[size_t(i)]);
                decodificador_.comprobar(v, registro_.linea);   // una codificación equivocada se dice ya
            }
            // Counts data rows only. This is what totalFilas() reports.
            ++filas_;
        }
        for (int i = 0; i < columnas; ++i)
            campos_.append(clases[size_t(i)].campo(nombres.at(i)));
    }

    FormatoCsv formato_;
    QFile fichero_;
    Decodificador decodificador_;
    std::unique_ptr<LectorCsv> lector_;
    RegistroCsv registro_;
    std::vector<QByteArray> utf8_;   // un búfer por columna para los textos convertidos
    QList<DefinicionCampo> campos_;
    qint64 filas_ = 0;
};

// Registros completos del principio de un texto; si `cortado`, el último
// puede estar a medias y no cuenta.
QList<RegistroCsv> registrosDeMuestra(const QByteArray &muestra, char separador, bool cortado, int maximo)
{
    // The copy gives QBuffer its own data to read from. The reader always uses '"' for quotes,
    // whatever the user chose later.
    QByteArray copia = muestra;
    QBuffer b(&copia);
    b.open(QIODevice::ReadOnly);
    LectorCsv lector(b, QString(), separador, '"');
    QList<RegistroCsv> registros;
    try {
        RegistroCsv r;
        while (registros.size() < maximo && lector.siguiente(r))
            registros << r;
    } catch (const ErrorQuelon &) {
        // If a read error occurs, the records parsed so far are still a usable sample.
        return registros;   // p. ej. unas comillas que siguen tras la muestra
    }
    // When the sample was cut and fewer than `maximo` records came out, the last one may have been
    // cut mid-record, so it is dropped.
    if (cortado && registros.size() < maximo && !registros.isEmpty())
        registros.removeLast();
    return registros;
}

// El separador con más campos entre los que dan los mismos en todas las
// filas de la muestra.
char separadorDeMuestra(const QByteArray &muestra, bool cortado, char preferido)
{
    // campos starts at 1, so a separator is chosen only if it gives at least two fields with the
    // same count in every sampled row. Otherwise `preferido` is kept. Ties keep the earlier
    // candidate. For example, if ';' gives 3 fields everywhere and ',' gives 4 everywhere, ','
    // wins.
    char mejor = preferido;
    int campos = 1;
    for (const char s : {';', ',', '\t', '|'}) {
        const QList<RegistroCsv> rs = registrosDeMuestra(muestra, s, cortado, 50);
        if (rs.isEmpty())
            continue;
        const int n = rs.first().n;
        const bool iguales = std::all_of(rs.begin(), rs.end(), [n](const RegistroCsv &r) { return r.n == n; });
        if (iguales && n > campos) {
            mejor = s;
            campos = n;
        }
    }
    return mejor;
}

} // namespace

std::unique_ptr<OrigenDatos> abrirCsv(const QString &archivo, const FormatoCsv &formato)
{
    return std::make_unique<OrigenCsv>(archivo, formato);
}

} // namespace origenes

using namespace origenes;

// Reads at most 64 KiB. If decoding that sample as UTF-8 reports an error, CP1252 is proposed. The
// separator defaults to tab for .tsv files and to ';' otherwise.
FormatoCsv detectarFormatoCsv(const QString &archivo)
{
    QFile f(archivo);
    abrirFichero(f);
    constexpr qint64 tamanoMuestra = 64 * 1024;
    const QByteArray muestra = f.read(tamanoMuestra);
    // If the sample did not reach the end of the file, its last record may be incomplete.
    const bool cortado = !f.atEnd();
    FormatoCsv formato;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decodificada = utf8(muestra);
    formato.codificacion = utf8.hasError() ? QStringLiteral("CP1252") : QStringLiteral("UTF-8");
    const char preferido = QFileInfo(archivo).suffix().compare(QLatin1String("tsv"), Qt::CaseInsensitive) == 0 ? '\t' : ';';
    formato.separador = separadorDeMuestra(muestra, cortado, preferido);
    // Una primera fila con algún número sin comillas es de datos.
    const QList<RegistroCsv> rs = registrosDeMuestra(muestra, formato.separador, cortado, 1);
    // The header flag starts true and is cleared if any unquoted field of the first record
    // classifies as a number.
    if (!rs.isEmpty()) {
        const RegistroCsv &r = rs.first();
        for (int i = 0; i < r.n; ++i) {
            char marca = 0;
            if (!r.entreComillas[size_t(i)] && clasificarNumero(r.campos[size_t(i)], marca) != ClaseNumero::No)
                formato.cabecera = false;
        }
    }
    return formato;
}

// The returned list holds the names first, then up to `filas` data rows. With filas = 5, rows are
// added while the list has at most 5 entries, which gives 6 entries in all.
QList<QStringList> primerasFilasCsv(const QString &archivo, const FormatoCsv &formato, int filas)
{
    QFile f(archivo);
    abrirFichero(f);
    const Decodificador decodificador(formato.codificacion, archivo);
    LectorCsv lector(f, archivo, formato.separador, formato.comillas);
    RegistroCsv r;
    QList<QStringList> resultado;
    if (!lector.siguiente(r))
        return resultado;
    resultado << nombresDeCabecera(r, decodificador, formato.cabecera);
    // Without a header, the first record gives blank names and is also shown as the first data
    // row.
    bool leido = !formato.cabecera;
    while (resultado.size() <= filas && (leido || lector.siguiente(r))) {
        leido = false;
        QStringList fila;
        for (int i = 0; i < r.n; ++i)
            fila << decodificador.texto(r.campos[size_t(i)], r.linea);
        resultado << fila;
    }
    return resultado;
}

QStringList codificacionesCsv()
{
    // The encodings offered for CSV files. Decodificador treats every one except UTF-8 as a
    // single-byte code page.
    return {QStringLiteral("UTF-8"), QStringLiteral("CP1252"), QStringLiteral("ISO-8859-15"), QStringLiteral("ISO-8859-1"),
            QStringLiteral("CP850")};
}

QStringList separadoresCsv()
{
    return {QStringLiteral(";"), QStringLiteral(","), QStringLiteral("tab"), QStringLiteral("|")};
}

QString nombreSeparadorCsv(char separador)
{
    // The inverse of separadorCsvDeTexto for the tab, which has no visible form.
    return separador == '\t' ? QStringLiteral("tab") : QString(QLatin1Char(separador));
}

char separadorCsvDeTexto(const QString &texto)
{
    if (texto.compare(QLatin1String("tab"), Qt::CaseInsensitive) == 0 || texto == QLatin1String("\\t") ||
        texto == QLatin1String("\t"))
        return '\t';
    // The accepted range is 0x21 to 0x7E, so a space is rejected, and '"' is rejected because it
    // is the usual quote character.
    if (texto.size() == 1 && texto.at(0).unicode() > 0x20 && texto.at(0).unicode() < 0x7F && texto.at(0) != QLatin1Char('"'))
        return char(texto.at(0).unicode());
    throw ErrorQuelon(QStringLiteral("El separador \"%1\" no vale: debe ser un carácter ASCII visible (como ; , |) o "
                                     "\"tab\" para el tabulador.")
                          .arg(texto));
}

char comillasCsvDeTexto(const QString &texto)
{
    // An empty text gives '\0', which FormatoCsv reads as fields without quotes.
    if (texto.isEmpty())
        return '\0';
    if (texto == QLatin1String("\"") || texto == QLatin1String("'"))
        return char(texto.at(0).unicode());
    throw ErrorQuelon(QStringLiteral("Las comillas \"%1\" no valen: deben ser \" o '.").arg(texto));
}

} // namespace quelon
