// Libros .ods de OpenDocument: content.xml leído en flujo. (liborcus pierde
// las celdas lógicas de los .ods y no marca sus fechas.)

#include "import/libroHoja.h"
#include "import/libroZip.h"

namespace quelon::origenes {

namespace {

// Every pass over the workbook streams this part from the start. Listing the sheets reads it once,
// and each abrirHoja opens it again.
const QString contenido = QStringLiteral("content.xml");

// Veces que se repite una fila, celda o blanco. Más allá de `tope` basta con
// saber que lo pasa: se da tope + 1 (así las sumas no se desbordan).
qint64 repeticiones(const ParteXml &p, const char *atributo, qint64 tope)
{
    // A missing or empty attribute means one occurrence.
    const QStringView v = p.xml().attributes().value(QLatin1String(atributo));
    if (v.isEmpty())
        return 1;
    bool ok = false;
    const qulonglong n = v.toULongLong(&ok);
    if (!ok) {
        // When the value does not convert, a string made only of digits is taken as a number too
        // long for 64 bits and capped. Anything else goes to danado.
        const bool soloCifras = std::all_of(v.begin(), v.end(), [](QChar c) { return c.isDigit(); });
        if (!soloCifras)
            p.zip().danado(QStringLiteral("el atributo %1 vale \"%2\", que no es un número.")
                               .arg(QLatin1String(atributo), v.toString()));
        return tope + 1;   // un número más largo de lo que cabe
    }
    // Clamps into 1..tope+1. A declared 0 counts as 1, and with tope 1,048,576 a value of
    // 5,000,000 returns 1,048,577.
    return qint64(std::clamp<qulonglong>(n, 1, qulonglong(tope) + 1));
}

// Matches only table:table, by both local name and prefix.
bool esTabla(const QXmlStreamReader &x)
{
    return x.name() == QLatin1String("table") && x.prefix() == QLatin1String("table");
}

// Keeps one streaming reader over content.xml, positioned inside the selected table. A row with a
// repeat count is read once and then replayed from repetida_ by the following calls.
class LibroOds : public Libro {
public:
    // Checks for content.xml up front, so an archive without it fails when opened and not at the
    // first read.
    explicit LibroOds(const QString &archivo) : zip_(archivo, QStringLiteral(".ods"))
    {
        if (!zip_.existe(contenido))
            zip_.faltaParte(contenido);
    }
    QStringList hojas() override
    {
        // Names are gathered once, skipping each table's contents. An empty result leads to
        // another scan on the next call.
        if (hojas_.isEmpty()) {
            ParteXml p(zip_, contenido);
            while (p.siguiente() != QXmlStreamReader::EndDocument) {
                if (p.xml().isStartElement() && esTabla(p.xml())) {
                    hojas_ << p.xml().attributes().value(QLatin1String("table:name")).toString();
                    p.saltarElemento();
                }
            }
        }
        return hojas_;
    }
    void abrirHoja(int indice) override
    {
        // Replaces any previous reader and resets the row state, so sheets can be opened in any
        // order and more than once. If the index is past the last table, the sheet stays finished
        // and siguienteFila returns false.
        parte_ = std::make_unique<ParteXml>(zip_, contenido);
        numero_ = -1;
        pendientes_ = 0;
        terminada_ = true;
        // tabla starts at -1 so that the first table seen makes it 0.
        for (int tabla = -1; parte_->siguiente() != QXmlStreamReader::EndDocument;) {
            if (parte_->xml().isStartElement() && esTabla(parte_->xml()) && ++tabla == indice) {
                terminada_ = false;
                return;
            }
        }
    }
    bool siguienteFila(FilaHoja &fila) override
    {
        // Replays of a repeated row are given out before any more XML is read, each with the next
        // row number.
        if (pendientes_ > 0) {
            --pendientes_;
            fila.numero = ++numero_;
            fila.celdas = repetida_;
            return true;
        }
        const qint64 filasMaximas = limitesLibro().filas;
        while (!terminada_) {
            QXmlStreamReader &x = parte_->xml();
            if (parte_->siguiente() == QXmlStreamReader::EndDocument || (x.isEndElement() && esTabla(x))) {
                terminada_ = true;
                break;
            }
            if (!parte_->empieza(QLatin1String("table-row")))
                continue;
            // The count is read now, while the row element is still current. leerFila moves the
            // reader past it.
            const qint64 repetida = repeticiones(*parte_, "table:number-rows-repeated", filasMaximas);
            leerFila(fila.celdas);
            if (fila.celdas.empty()) {
                // Empty rows only advance the counter, so a trailing run of a million blank rows
                // yields nothing and does not reach the row limit.
                numero_ += repetida;   // las vacías no cuestan nada, tampoco las del final
                continue;
            }
            // The whole run is checked. If numero_ is 9 and repetida is 3, the run covers rows 10
            // to 12, and it is refused if 12 is at or past filasMaximas.
            if (numero_ + repetida >= filasMaximas)
                parte_->zip().excesivo(motivoFilas(filasMaximas));
            fila.numero = ++numero_;
            // The first copy is returned now, and the other repetida - 1 are counted down at the
            // top of later calls.
            pendientes_ = repetida - 1;
            if (pendientes_ > 0)
                repetida_ = fila.celdas;
            return true;
        }
        return false;
    }

private:
    // Celdas de una fila sin las vacías del final. Se cuentan antes de
    // repetirlas: una celda repetida dos mil millones de veces se rechaza sin
    // haberla copiado.
    void leerFila(std::vector<Celda> &fila)
    {
        const LimitesLibro &limites = limitesLibro();
        fila.clear();
        // Empty cells wait in vaciasPendientes and are written only before a later cell with a
        // value, which drops trailing blanks. texto totals the row's characters, counting every
        // repeat.
        qint64 vaciasPendientes = 0, texto = 0;
        while (!parte_->termina(QLatin1String("table-row"))) {
            parte_->siguiente();
            const QXmlStreamReader &x = parte_->xml();
            // Covered cells also take up column positions.
            if (!x.isStartElement() ||
                (x.name() != QLatin1String("table-cell") && x.name() != QLatin1String("covered-table-cell")))
                continue;
            const qint64 repetida = repeticiones(*parte_, "table:number-columns-repeated", limites.columnas);
            Celda c = leerCelda();
            if (c.tipo == Celda::Vacia) {
                vaciasPendientes += repetida;
                continue;
            }
            // Columns are checked from the counts alone, before anything is copied. With columnas
            // 16,384, a row of 16,380 cells followed by a cell repeated 10 times is refused.
            if (qint64(fila.size()) + vaciasPendientes + repetida > limites.columnas)
                parte_->zip().excesivo(motivoColumnas(limites.columnas));
            // Text is weighed as length times repeats. A 1,000-character cell repeated 100,000
            // times adds 100,000,000, which exceeds the default textoFila of 67,108,864 before any
            // copy is made.
            texto += repetida * c.texto.size();
            if (texto > limites.textoFila)
                parte_->zip().excesivo(motivoTextoFila());
            fila.insert(fila.end(), size_t(vaciasPendientes), Celda());
            vaciasPendientes = 0;
            fila.insert(fila.end(), size_t(repetida), c);
        }
    }

    Celda leerCelda()
    {
        Celda c;
        const QXmlStreamAttributes a = parte_->xml().attributes();
        const QStringView tipo = a.value(QLatin1String("office:value-type"));
        // Percentage and currency cells are read as plain numbers from office:value.
        if (tipo == QLatin1String("float") || tipo == QLatin1String("percentage") || tipo == QLatin1String("currency")) {
            c.tipo = Celda::Numero;
            c.numero = a.value(QLatin1String("office:value")).toDouble();
        } else if (tipo == QLatin1String("boolean")) {
            c.tipo = Celda::Logico;
            c.numero = a.value(QLatin1String("office:boolean-value")) == QLatin1String("true") ? 1 : 0;
        } else if (tipo == QLatin1String("date")) {
            const QString v = a.value(QLatin1String("office:date-value")).toString();
            // The first 10 characters give the date and characters 11 to 18 the time. Anything
            // after that, such as fractions of a second, is ignored.
            c.fecha = fechaHora(QDate::fromString(v.left(10), Qt::ISODate),
                                v.size() > 10 ? QTime::fromString(v.mid(11, 8), Qt::ISODate) : QTime(0, 0));
            // A date that does not parse leaves the cell Vacia, so the check below may turn it
            // into text.
            c.tipo = !c.fecha.isValid() ? Celda::Vacia : c.fecha.time() == QTime(0, 0) ? Celda::Fecha : Celda::FechaHora;
        }
        const QString texto = leerTextoCelda();
        // The paragraph text is always read, which also moves the reader past the cell. It becomes
        // the value only when no typed value was recognised. A cell with an unrecognised
        // value-type and no text becomes an empty text.
        if (c.tipo == Celda::Vacia && (!tipo.isEmpty() || !texto.isEmpty())) {
            c.tipo = Celda::Texto;
            c.texto = texto;
        }
        return c;
    }

    // Texto de los párrafos de la celda, con los blancos, tabuladores y
    // saltos codificados; las notas se saltan.
    QString leerTextoCelda()
    {
        QString t;
        int parrafos = 0;
        // Depth starts at 1 for the open cell, and the loop ends at that cell's closing tag.
        for (int profundidad = 1; profundidad > 0;) {
            const QXmlStreamReader &x = parte_->xml();
            switch (parte_->siguiente()) {
            case QXmlStreamReader::StartElement: {
                const QStringView n = x.name();
                if (n == QLatin1String("annotation")) {
                    parte_->saltarElemento();
                    break;
                }
                ++profundidad;
                // A newline goes between paragraphs but not before the first. Each text:s stands
                // for text:c spaces (1 when the attribute is absent), with the count capped just
                // above the cell limit so that anadirBlancos can refuse it.
                if (n == QLatin1String("p") && parrafos++ > 0)
                    parte_->anadirTexto(t, u"\n");
                else if (n == QLatin1String("s"))
                    anadirBlancos(t, repeticiones(*parte_, "text:c", limitesLibro().textoCelda));
                else if (n == QLatin1String("tab"))
                    parte_->anadirTexto(t, u"\t");
                else if (n == QLatin1String("line-break"))
                    parte_->anadirTexto(t, u"\n");
                break;
            }
            case QXmlStreamReader::EndElement: --profundidad; break;
            case QXmlStreamReader::Characters: parte_->anadirTexto(t, x.text()); break;
            case QXmlStreamReader::EndDocument: return t;
            default: break;
            }
        }
        return t;
    }

    void anadirBlancos(QString &t, qint64 n)
    {
        // Checked before allocating, so a huge space count fails without building the string.
        if (t.size() + n > limitesLibro().textoCelda)
            parte_->zip().excesivo(motivoTextoCelda());
        t += QString(qsizetype(n), QLatin1Char(' '));
    }

    ArchivoZip zip_;
    QStringList hojas_;
    std::unique_ptr<ParteXml> parte_;
    qint64 numero_ = -1;          // última fila recorrida
    qint64 pendientes_ = 0;       // repeticiones que faltan de repetida_
    std::vector<Celda> repetida_;
    // True until abrirHoja finds its table, and true again once the table or the document ends.
    bool terminada_ = true;
};

} // namespace

std::unique_ptr<Libro> abrirLibroOds(const QString &archivo)
{
    return std::make_unique<LibroOds>(archivo);
}

} // namespace quelon::origenes
