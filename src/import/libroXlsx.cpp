// Libros .xlsx (Office Open XML) leídos en flujo con libzip y
// QXmlStreamReader: la hoja se recorre fila a fila sin cargarla; solo los
// textos compartidos se guardan, juntos en UTF-8. Se entienden todas las
// formas de celda: textos compartidos (también con formato por tramos),
// textos en línea (los que escriben libxlsxwriter en memoria constante o
// Apache POI en flujo), resultados de fórmula, lógicos, errores, números y
// fechas según el formato de número de su estilo.

#include "import/libroHoja.h"
#include "import/libroZip.h"
#include "base/errorQuelon.h"

#include <QDir>
#include <QHash>

namespace quelon::origenes {

namespace {

// One entry of a .rels part. leerRelaciones resolves destino into a path inside the zip.
struct Relacion {
    QString id;
    QString tipo;
    QString destino;   // ruta de la parte dentro del zip
};

// An absolute target loses its leading slash. A relative one is joined to the source part's folder
// and cleaned: "worksheets/sheet1.xml" from "xl/workbook.xml" gives "xl/worksheets/sheet1.xml",
// and "../media/a.png" from "xl/worksheets/s.xml" gives "xl/media/a.png".
QString resolverDestino(const QString &origen, const QString &destino)
{
    if (destino.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(destino.mid(1));
    return QDir::cleanPath(origen.left(origen.lastIndexOf(QLatin1Char('/')) + 1) + destino);
}

// Relaciones de una parte: las de xl/workbook.xml están en
// xl/_rels/workbook.xml.rels; las del paquete (parte "") en _rels/.rels.
std::vector<Relacion> leerRelaciones(ArchivoZip &zip, const QString &parte)
{
    const qsizetype barra = parte.lastIndexOf(QLatin1Char('/'));
    // For the package part "", barra is -1, so both pieces are empty and rels becomes
    // "_rels/.rels".
    const QString rels = parte.left(barra + 1) + QStringLiteral("_rels/") + parte.mid(barra + 1) + QStringLiteral(".rels");
    std::vector<Relacion> l;
    // A part without a relations file simply has no relations.
    if (!zip.existe(rels))
        return l;
    ParteXml p(zip, rels);
    while (p.siguiente() != QXmlStreamReader::EndDocument) {
        if (!p.empieza(QLatin1String("Relationship")))
            continue;
        const QXmlStreamAttributes a = p.xml().attributes();
        // External targets are not parts of the zip, so they are skipped.
        if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
            continue;
        l.push_back({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(),
                     resolverDestino(parte, a.value(QLatin1String("Target")).toString())});
    }
    return l;
}

QString destinoDeTipo(const std::vector<Relacion> &relaciones, QLatin1String tipo)
{
    // Matching on the end of the type URI ignores whatever namespace comes before it. The first
    // match wins, and an empty string means there was none.
    for (const Relacion &r : relaciones)
        if (r.tipo.endsWith(tipo))
            return r.destino;
    return {};
}

bool esHexadecimal(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Excel escribe como _xHHHH_ los caracteres que el XML no admite (y como
// _x005F_ el guion bajo que empieza una secuencia así).
void decodificarEscapes(QString &t)
{
    // Text without "_x" is returned untouched, with no copy made.
    qsizetype i = t.indexOf(QLatin1String("_x"));
    if (i < 0)
        return;
    QString r;
    r.reserve(t.size());
    qsizetype copiado = 0;
    // Each candidate needs the seven characters _xHHHH_, and copiado marks how much of t is
    // already in r. For "a_x0009_b", the escape at position 1 becomes a tab, giving "a\tb".
    for (; i >= 0 && i + 7 <= t.size(); i = t.indexOf(QLatin1String("_x"), i + 1)) {
        if (t.at(i + 6) != u'_' || !esHexadecimal(t.at(i + 2)) || !esHexadecimal(t.at(i + 3)) ||
            !esHexadecimal(t.at(i + 4)) || !esHexadecimal(t.at(i + 5)))
            continue;
        r += QStringView(t).mid(copiado, i - copiado);
        // The four hex digits become a single UTF-16 code unit.
        r += QChar(char16_t(QStringView(t).mid(i + 2, 4).toUInt(nullptr, 16)));
        copiado = i + 7;
        // Moves past the decoded sequence, so its closing underscore cannot start another one.
        i += 6;
    }
    r += QStringView(t).mid(copiado);
    t = std::move(r);
}

// Texto de un <si> o de un <is>: sus <t>, directos o en tramos <r>; los de
// la guía fonética (<rPh>) no son parte del valor.
void leerTextoRico(ParteXml &p, QString &texto)
{
    // resize(0) empties the buffer but keeps its allocation for the next text.
    texto.resize(0);
    bool enTexto = false;
    // Depth starts at 1 for the already open si or is, and the loop stops at its closing tag.
    for (int profundidad = 1; profundidad > 0;) {
        switch (p.siguiente()) {
        case QXmlStreamReader::StartElement:
            if (p.xml().name() == QLatin1String("rPh")) {
                p.saltarElemento();
            } else {
                ++profundidad;
                // Only character data directly inside a t element is kept; any closing tag ends
                // it.
                enTexto = p.xml().name() == QLatin1String("t");
            }
            break;
        case QXmlStreamReader::EndElement:
            --profundidad;
            enTexto = false;
            break;
        case QXmlStreamReader::Characters:
            if (enTexto)
                p.anadirTexto(texto, p.xml().text());
            break;
        default: break;
        }
    }
    // Escapes are decoded once, over the joined text of all the runs.
    decodificarEscapes(texto);
}

// Los textos compartidos, seguidos en un solo búfer UTF-8: la mitad que en
// UTF-16 y sin una reserva de memoria por texto. Lo que ocupan (textos y
// posiciones) tiene tope: es lo único del libro que se guarda en memoria.
class TextosCompartidos {
public:
    // false si no cabe.
    bool anadir(const QString &t)
    {
        // The limit counts the UTF-8 bytes plus one 32-bit offset per text, and is checked before
        // anything is stored.
        const QByteArray utf8 = t.toUtf8();
        if (ocupado() + utf8.size() + qint64(sizeof(quint32)) > limitesLibro().textosCompartidos)
            return false;
        // inicios_ holds where each text starts, and terminar adds the final end. "ab" and "c"
        // give utf8_ "abc" and offsets 0, 2, 3, so cuantos() is 2 and text 1 is the bytes from 2
        // to 3.
        inicios_.push_back(quint32(utf8_.size()));
        utf8_ += utf8;
        return true;
    }
    void terminar()
    {
        inicios_.push_back(quint32(utf8_.size()));
    }
    // Meant for use after terminar. When there is no shared-strings part, terminar is never called
    // and this gives -1, so every shared reference fails the range check.
    qint64 cuantos() const { return qint64(inicios_.size()) - 1; }
    QString texto(qint64 i) const
    {
        return QString::fromUtf8(utf8_.constData() + inicios_[size_t(i)], inicios_[size_t(i) + 1] - inicios_[size_t(i)]);
    }

private:
    qint64 ocupado() const { return utf8_.size() + qint64(inicios_.size() * sizeof(quint32)); }

    QByteArray utf8_;
    std::vector<quint32> inicios_;   // el tope (muy por debajo de 4 GB) cabe en 32 bits
};

// Columna (desde 0) de una referencia como "AB12"; -1 si no es una referencia.
int columnaDeReferencia(QStringView referencia)
{
    // Reads the leading letters as a bijective base-26 number: "AB12" gives 1*26 + 2 = 28, which
    // the final minus one turns into column 27. A fourth letter, or no letter at all, returns -1.
    int columna = 0, letras = 0;
    for (const QChar ch : referencia) {
        const char16_t u = ch.unicode();
        if (u >= u'A' && u <= u'Z')
            columna = columna * 26 + (u - u'A' + 1);
        else if (u >= u'a' && u <= u'z')
            columna = columna * 26 + (u - u'a' + 1);
        else
            break;
        if (++letras > 3)
            return -1;
    }
    return letras > 0 ? columna - 1 : -1;
}

enum class TipoCelda { Numero, Compartido, EnLinea, Formula, Logico, Error, Fecha };

TipoCelda tipoDe(QStringView t)
{
    // An absent type or "n" means a number. Any type not listed below, "e" among them, is taken as
    // an error.
    if (t.isEmpty() || t == QLatin1String("n"))
        return TipoCelda::Numero;
    if (t == QLatin1String("s"))
        return TipoCelda::Compartido;
    if (t == QLatin1String("inlineStr"))
        return TipoCelda::EnLinea;
    if (t == QLatin1String("str"))
        return TipoCelda::Formula;
    if (t == QLatin1String("b"))
        return TipoCelda::Logico;
    if (t == QLatin1String("d"))
        return TipoCelda::Fecha;
    return TipoCelda::Error;
}

Celda celdaTexto(QString texto)
{
    Celda c;
    c.tipo = Celda::Texto;
    c.texto = std::move(texto);
    return c;
}

// Relationships and the workbook part are read at construction. Styles and shared strings are
// loaded on the first abrirHoja and kept for every sheet. Each abrirHoja opens a new streaming
// reader on that sheet's part.
class LibroXlsx : public Libro {
public:
    explicit LibroXlsx(const QString &archivo) : zip_(archivo, QStringLiteral(".xlsx"))
    {
        // The main part is located through the package relationships, falling back to the usual
        // path when none is named.
        QString libro = destinoDeTipo(leerRelaciones(zip_, QString()), QLatin1String("/officeDocument"));
        if (libro.isEmpty())
            libro = QStringLiteral("xl/workbook.xml");
        // A .bin main part means a binary workbook, which this reader cannot parse.
        if (libro.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive))
            throw ErrorQuelon(QStringLiteral("No se puede leer el libro %1: es un libro binario de Excel (.xlsb). "
                                             "Guárdelo como .xlsx desde Excel.")
                                  .arg(archivo));
        const std::vector<Relacion> relaciones = leerRelaciones(zip_, libro);
        parteCompartidos_ = destinoDeTipo(relaciones, QLatin1String("/sharedStrings"));
        parteEstilos_ = destinoDeTipo(relaciones, QLatin1String("/styles"));
        leerLibro(libro, relaciones);
    }
    QStringList hojas() override { return hojas_; }
    void abrirHoja(int indice) override
    {
        if (!preparado_) {
            leerEstilos();
            leerCompartidos();
            preparado_ = true;
        }
        hoja_ = std::make_unique<ParteXml>(zip_, partesHoja_.at(indice));
        // With fila_ at -1, the first row may carry any row number.
        fila_ = -1;
        terminada_ = false;
    }
    bool siguienteFila(FilaHoja &fila) override
    {
        while (!terminada_) {
            // Reading stops at the end of sheetData, so anything after the cell data is never
            // parsed.
            if (hoja_->siguiente() == QXmlStreamReader::EndDocument || hoja_->termina(QLatin1String("sheetData")))
                break;
            if (!hoja_->empieza(QLatin1String("row")))
                continue;
            const QStringView r = hoja_->xml().attributes().value(QLatin1String("r"));
            // r counts from 1 in the file and from 0 here. A row without r follows the previous
            // one: after r="5" (numero 4), an unnumbered row gets 5.
            const qint64 numero = r.isEmpty() ? fila_ + 1 : r.toLongLong() - 1;
            // Row numbers must strictly increase, so a repeated or descending r is reported as
            // damage.
            if (numero <= fila_)
                zip_.danado(QStringLiteral("las filas de %1 no están en orden (fila %2 tras la %3).")
                                .arg(hoja_->nombre(), r.toString())
                                .arg(fila_ + 1));
            fila_ = numero;
            leerFila(fila.celdas);
            if (fila.celdas.empty())
                continue;   // las vacías de más allá del límite no cuestan nada
            // Only rows with values are checked, so blank rows beyond the limit pass.
            if (numero >= limitesLibro().filas)
                zip_.excesivo(motivoFilas(limitesLibro().filas));
            fila.numero = numero;
            return true;
        }
        terminada_ = true;
        return false;
    }

private:
    void leerLibro(const QString &libro, const std::vector<Relacion> &relaciones)
    {
        ParteXml p(zip_, libro);
        while (p.siguiente() != QXmlStreamReader::EndDocument) {
            const QXmlStreamAttributes a = p.xml().attributes();
            if (p.empieza(QLatin1String("workbookPr"))) {
                // date1904 moves the serial-number origin from the default 1899-12-30 to
                // 1904-01-01.
                const QStringView v = a.value(QLatin1String("date1904"));
                if (v == QLatin1String("1") || v == QLatin1String("true"))
                    origen_ = QDate(1904, 1, 1);
            } else if (p.empieza(QLatin1String("sheet"))) {
                QString id;
                // The relationship id is the namespaced id attribute, found by local name so any
                // prefix works. An id without a namespace is ignored.
                for (const QXmlStreamAttribute &atributo : a)
                    if (atributo.name() == QLatin1String("id") && !atributo.namespaceUri().isEmpty())
                        id = atributo.value().toString();
                const QString nombre = a.value(QLatin1String("name")).toString();
                const auto r = std::find_if(relaciones.begin(), relaciones.end(), [&](const Relacion &x) { return x.id == id; });
                if (r == relaciones.end())
                    zip_.danado(QStringLiteral("la hoja %1 no tiene su parte en el libro.").arg(nombre));
                // hojas_ and partesHoja_ grow together, so one index selects both the name and the
                // part.
                hojas_ << nombre;
                partesHoja_ << r->destino;
            }
        }
    }

    // Qué estilos de celda (índices de cellXfs) tienen formato de fecha.
    void leerEstilos()
    {
        // Without a styles part, estiloFecha_ stays empty and no number is read as a date.
        if (parteEstilos_.isEmpty() || !zip_.existe(parteEstilos_))
            return;
        ParteXml p(zip_, parteEstilos_);
        QHash<int, QString> propios;
        bool enCeldas = false;
        while (p.siguiente() != QXmlStreamReader::EndDocument) {
            const QXmlStreamReader &x = p.xml();
            // Reading stops at the end of cellXfs, so any custom format an xf refers to must
            // already be in propios by then.
            if (p.termina(QLatin1String("cellXfs")))
                break;
            if (!x.isStartElement())
                continue;
            // A missing numFmtId reads as 0, which is not in the date id ranges.
            const int formato = x.attributes().value(QLatin1String("numFmtId")).toInt();
            // xf entries are counted only inside cellXfs and in order, so estiloFecha_[i] belongs
            // to style index i as used by a cell's s attribute.
            if (x.name() == QLatin1String("numFmt"))
                propios.insert(formato, x.attributes().value(QLatin1String("formatCode")).toString());
            else if (x.name() == QLatin1String("cellXfs"))
                enCeldas = true;
            else if (enCeldas && x.name() == QLatin1String("xf"))
                estiloFecha_.push_back(esFormatoFecha(formato, propios.value(formato)));
        }
    }

    void leerCompartidos()
    {
        if (parteCompartidos_.isEmpty() || !zip_.existe(parteCompartidos_))
            return;
        ParteXml p(zip_, parteCompartidos_);
        QString texto;
        while (p.siguiente() != QXmlStreamReader::EndDocument) {
            // Each si is appended in document order, so its position is the index that s-type
            // cells refer to.
            if (p.empieza(QLatin1String("si"))) {
                leerTextoRico(p, texto);
                if (!compartidos_.anadir(texto))
                    zip_.excesivo(QStringLiteral("sus textos compartidos ocupan más de %1")
                                      .arg(textoTamano(limitesLibro().textosCompartidos)));
            }
        }
        // Adds the final end offset that texto() depends on.
        compartidos_.terminar();
    }

    // Celdas con valor de la fila que acaba de empezar, cada una en su columna.
    void leerFila(std::vector<Celda> &celdas)
    {
        celdas.clear();
        // Starting at -1 puts a first cell without r in column 0.
        int columna = -1;
        qint64 texto = 0;
        for (;;) {
            const QXmlStreamReader::TokenType t = hoja_->siguiente();
            // leerCelda reads each c through its own closing tag and other children are skipped
            // whole, so the first end tag seen here is the end of the row.
            if (t == QXmlStreamReader::EndElement)   // </row>: los hijos se leen enteros
                return;
            if (t != QXmlStreamReader::StartElement)
                continue;
            if (hoja_->xml().name() != QLatin1String("c")) {
                hoja_->saltarElemento();
                continue;
            }
            const QXmlStreamAttributes a = hoja_->xml().attributes();
            const QStringView referencia = a.value(QLatin1String("r"));
            // A cell without r takes the column after the previous cell.
            columna = referencia.isEmpty() ? columna + 1 : columnaDeReferencia(referencia);
            if (columna < 0)
                zip_.danado(QStringLiteral("la celda \"%1\" de %2 no tiene una referencia válida.")
                                .arg(referencia.toString(), hoja_->nombre()));
            // The s attribute indexes the date flags; when it is absent, it reads as 0.
            Celda c = leerCelda(tipoDe(a.value(QLatin1String("t"))), a.value(QLatin1String("s")).toInt());
            // Empty cells are dropped before the limits, so blank cells past the last column cost
            // nothing.
            if (c.tipo == Celda::Vacia)
                continue;
            if (columna >= limitesLibro().columnas)
                zip_.excesivo(motivoColumnas(limitesLibro().columnas));
            texto += c.texto.size();
            if (texto > limitesLibro().textoFila)
                zip_.excesivo(motivoTextoFila());
            // Gaps between cells are left as default, empty Celda values.
            if (size_t(columna) >= celdas.size())
                celdas.resize(size_t(columna) + 1);
            celdas[size_t(columna)] = std::move(c);
        }
    }

    Celda leerCelda(TipoCelda tipo, int estilo)
    {
        bool conValor = false, conTexto = false;
        for (;;) {
            const QXmlStreamReader::TokenType t = hoja_->siguiente();
            if (t == QXmlStreamReader::EndElement)   // </c>
                break;
            if (t != QXmlStreamReader::StartElement)
                continue;
            if (hoja_->xml().name() == QLatin1String("v")) {
                // valor_ is reused from cell to cell. conValor records whether this cell set it,
                // because otherwise it still holds an earlier cell's value.
                hoja_->leerTexto(valor_);
                conValor = true;
            } else if (hoja_->xml().name() == QLatin1String("is")) {
                leerTextoRico(*hoja_, texto_);
                conTexto = true;
            } else {
                hoja_->saltarElemento();   // fórmula y extensiones: vale el resultado guardado
            }
        }
        switch (tipo) {
        case TipoCelda::Numero: {
            if (!conValor)
                return {};
            bool ok = false;
            const double n = valor_.toDouble(&ok);
            // A value that does not convert to a number is kept as text.
            if (!ok)
                return celdaTexto(valor_);
            // A style index outside the table, including any index when there is no styles part or
            // a negative one, counts as not a date.
            if (size_t(estilo) < estiloFecha_.size() && estiloFecha_[size_t(estilo)])
                return celdaFecha(n, origen_);
            Celda c;
            c.tipo = Celda::Numero;
            c.numero = n;
            return c;
        }
        case TipoCelda::Compartido: {
            if (!conValor)
                return {};
            bool ok = false;
            const qint64 i = valor_.toLongLong(&ok);
            // The index must be in 0..cuantos()-1. With 3 texts, an index of 3 is reported as
            // damage.
            if (!ok || i < 0 || i >= compartidos_.cuantos())
                zip_.danado(QStringLiteral("una celda de %1 remite al texto compartido %2, que no existe.")
                                .arg(hoja_->nombre(), valor_));
            return celdaTexto(compartidos_.texto(i));
        }
        case TipoCelda::EnLinea:
            if (!conTexto && !conValor)
                return {};
            // Without an is element, the text comes from v, and its escapes are decoded here
            // because leerTextoRico handles only is.
            if (!conTexto) {
                texto_ = valor_;
                decodificarEscapes(texto_);
            }
            return celdaTexto(texto_);
        case TipoCelda::Formula:
            // An empty formula result counts as an empty cell.
            if (valor_.isEmpty() || !conValor)
                return {};
            decodificarEscapes(valor_);
            return celdaTexto(valor_);
        case TipoCelda::Logico: {
            if (!conValor)
                return {};
            Celda c;
            c.tipo = Celda::Logico;
            // Any value other than "1" or "true" is false.
            c.numero = valor_ == QLatin1String("1") || valor_ == QLatin1String("true") ? 1 : 0;
            return c;
        }
        case TipoCelda::Fecha: {
            if (!conValor)
                return {};
            Celda c;
            // Same layout as in .ods: the date is the first 10 characters and the time is
            // characters 11 to 18.
            c.fecha = fechaHora(QDate::fromString(valor_.left(10), Qt::ISODate),
                                valor_.size() > 10 ? QTime::fromString(valor_.mid(11, 8), Qt::ISODate) : QTime(0, 0));
            // A date that does not parse keeps its raw text.
            if (!c.fecha.isValid())
                return celdaTexto(valor_);
            c.tipo = c.fecha.time() == QTime(0, 0) ? Celda::Fecha : Celda::FechaHora;
            return c;
        }
        case TipoCelda::Error: break;   // #N/A, #DIV/0!...: no son datos
        }
        return {};
    }

    ArchivoZip zip_;
    QStringList hojas_;
    QStringList partesHoja_;
    QString parteCompartidos_;
    QString parteEstilos_;
    // Serial 0 maps to this date through addDays. leerLibro may switch it to 1904-01-01.
    QDate origen_ = QDate(1899, 12, 30);
    bool preparado_ = false;
    TextosCompartidos compartidos_;
    std::vector<bool> estiloFecha_;
    std::unique_ptr<ParteXml> hoja_;
    qint64 fila_ = -1;   // última fila leída
    bool terminada_ = true;
    QString valor_;      // búferes reutilizados de celda en celda
    QString texto_;
};

} // namespace

std::unique_ptr<Libro> abrirLibroXlsx(const QString &archivo)
{
    return std::make_unique<LibroXlsx>(archivo);
}

} // namespace quelon::origenes
