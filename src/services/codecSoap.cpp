/*
 * Encodes and decodes SOAP 1.1 RPC-encoded envelopes for the contract operations. Escritor writes
 * an envelope: each operation's parameters go inline, and every referenced bean is queued and
 * emitted afterwards as a multiRef in the Body. Documento parses a whole body into a flat vector
 * of nodes with sibling links and an id index. Its convertir method then walks those nodes, guided
 * by DefPropiedad types, following href references. The public functions pair these two classes
 * for requests, responses and faults. A Fault in the body is always detected before any result is
 * decoded.
 */
#include "services/codecSoap.h"

#include "services/errorServicio.h"

#include <QHash>
#include <QXmlStreamReader>

#include <cstdio>
#include <deque>

namespace quelon::soap {

namespace {

// Only the nil and root attributes are matched by namespace URI; the other attributes are matched
// by local name alone.
constexpr const char *nsCodificacion = "http://schemas.xmlsoap.org/soap/encoding/";
constexpr const char *nsXsi = "http://www.w3.org/2001/XMLSchema-instance";

// ---------------------------------------------------------------- escritura

// Prefijo de cada espacio de nombres de tipos; todos se declaran en el sobre.
QByteArray prefijoTipo(const QString &espacio)
{
    // Any namespace other than espacioBeansMunicipio maps to ns2. Both prefixes are declared by
    // abrirSobre, so they are always bound.
    return espacio == QLatin1String(espacioBeansMunicipio) ? QByteArrayLiteral("ns3") : QByteArrayLiteral("ns2");
}

class Escritor {
public:
    // When nulosComoVacios is true, a null text property is written as a typed string element
    // rather than xsi:nil. Requests pass true; responses and faults pass false.
    Escritor(Juego juego, bool nulosComoVacios) : juego_(juego), nulosComoVacios_(nulosComoVacios)
    {
        out_.reserve(2048);
    }

    void abrirSobre()
    {
        // The declared encoding must match the bytes that texto() produces for the same juego_.
        out_ += "<?xml version=\"1.0\" encoding=\"" + nombreJuego(juego_) + "\"?>";
        out_ += "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\""
                " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
                " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                " xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\""
                " xmlns:ns1=\"";
        out_ += espacioServicios;
        out_ += "\" xmlns:ns2=\"";
        out_ += espacioBeans;
        out_ += "\" xmlns:ns3=\"";
        out_ += espacioBeansMunicipio;
        out_ += "\"><soapenv:Body>";
    }

    void cerrarSobre() { out_ += "</soapenv:Body></soapenv:Envelope>"; }

    void fallo(const QString &codigo, const QString &textoFallo)
    {
        out_ += "<soapenv:Fault><faultcode>";
        texto(codigo);
        out_ += "</faultcode><faultstring>";
        texto(textoFallo);
        out_ += "</faultstring></soapenv:Fault>";
    }

    // The buffer is moved out, so this belongs at the very end; the Escritor is left empty.
    QByteArray resultado() { return std::move(out_); }

    // Elemento de operación (o de respuesta) con sus parámetros, seguido de
    // los beans a los que se refiere, como multiRef en la raíz del cuerpo.
    void operacion(const QString &elemento, const QList<DefPropiedad> &props, const QList<const Valor *> &valores)
    {
        out_ += "<ns1:" + elemento.toLatin1() +
                " soapenv:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";
        // Parameters without a matching argument are written as this null Valor: xsi:nil, or empty
        // text in a request.
        static const Valor nulo;
        for (qsizetype i = 0; i < props.size(); ++i)
            valor(props.at(i).nombre, props.at(i), i < valores.size() ? *valores.at(i) : nulo);
        out_ += "</ns1:" + elemento.toLatin1() + '>';
        // Called after the operation element is closed, so the multiRefs become siblings of it
        // inside Body.
        referencias();
    }

private:
    void referencias()
    {
        // Writing a bean's properties can queue nested beans, so the loop runs until the queue is
        // empty. Nested beans get higher ids and appear later in the output.
        while (!pendientes_.empty()) {
            // Copied rather than bound by reference, because pop_front on the next line would
            // leave a reference dangling.
            const auto [id, v] = pendientes_.front();
            pendientes_.pop_front();
            // Only Objeto values reach this queue, because valor() writes any other value under a
            // Bean property as nil.
            const DefTipo &t = *v->tipo();
            out_ += "<multiRef id=\"id";
            numero(id);
            out_ += "\" soapenc:root=\"0\" soapenv:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\""
                    " xsi:type=\"";
            out_ += prefijoTipo(t.espacio);
            out_ += ':';
            ascii(t.nombre);
            out_ += "\">";
            const auto &props = t.propiedades();
            for (qsizetype i = 0; i < props.size(); ++i)
                valor(props.at(i).nombre, props.at(i), v->hijos()[size_t(i)]);
            out_ += "</multiRef>";
        }
    }

    // Los nombres de elementos y tipos de los contratos son ASCII.
    void ascii(const QString &s)
    {
        // Each UTF-16 unit is truncated to one byte. This is correct only for ASCII names and for
        // texto's fast path, where every unit is below the limit; for Latin1 that means 0x80 to
        // 0xFF are copied as Latin-1 bytes.
        const qsizetype antes = out_.size();
        out_.resize(antes + s.size());
        char *d = out_.data() + antes;
        for (QChar c : s)
            *d++ = char(c.unicode());
    }
    void numero(qint64 n)
    {
        // 24 bytes hold any 64-bit decimal value: up to 20 characters including the sign, plus the
        // terminator.
        char b[24];
        out_.append(b, std::snprintf(b, sizeof b, "%lld", static_cast<long long>(n)));
    }
    void abrir(const QString &nombre)
    {
        out_ += '<';
        ascii(nombre);
    }
    void cerrar(const QString &nombre)
    {
        out_ += "</";
        ascii(nombre);
        out_ += '>';
    }

    void valor(const QString &nombre, const DefPropiedad &p, const Valor &v)
    {
        abrir(nombre);
        // Besides a null Valor, a Bean property whose value is not an object, or an Array property
        // whose value is not a list, is written as nil instead of raising an error.
        const bool nulo = v.esNulo() || (p.tipo == TipoXml::Bean && v.clase() != Valor::Clase::Objeto) ||
                          (p.tipo == TipoXml::Array && v.clase() != Valor::Clase::Lista);
        // In a request, a null text property skips this branch and goes on to the Texto case,
        // which writes xsi:type="xsd:string".
        if (nulo && !(p.tipo == TipoXml::Texto && nulosComoVacios_)) {
            out_ += " xsi:nil=\"true\"/>";
            return;
        }
        switch (p.tipo) {
        case TipoXml::Texto:
            out_ += " xsi:type=\"xsd:string\">";
            texto(v.texto());
            break;
        case TipoXml::Entero:
            out_ += " xsi:type=\"xsd:int\">";
            numero(v.entero());
            break;
        case TipoXml::Logico:
            out_ += v.logico() ? " xsi:type=\"xsd:boolean\">true" : " xsi:type=\"xsd:boolean\">false";
            break;
        case TipoXml::Bean:
            // Ids start from ultimoId_ = -1, so the first reference is href="#id0". The pointer to
            // v must stay valid until referencias() runs, which happens within the same operacion
            // call.
            pendientes_.emplace_back(++ultimoId_, &v);
            out_ += " href=\"#id";
            numero(ultimoId_);
            out_ += "\"/>";
            return;
        case TipoXml::Array: {
            const DefTipo &elemento = *p.compuesto->elemento;
            // For example, three ViaBean elements produce soapenc:arrayType="ns2:ViaBean[3]".
            out_ += " xsi:type=\"soapenc:Array\" soapenc:arrayType=\"" + prefijoTipo(elemento.espacio) + ':' +
                    elemento.nombre.toLatin1() + '[' + QByteArray::number(qsizetype(v.hijos().size())) + "]\">";
            // Each element is written as an <item> Bean property, so an empty entry becomes item
            // xsi:nil and a bean entry becomes an href to a multiRef.
            const DefPropiedad item{QStringLiteral("item"), TipoXml::Bean, &elemento};
            for (const Valor &e : v.hijos())
                valor(item.nombre, item, e);
            break;
        }
        case TipoXml::Ninguno:
            break;
        }
        cerrar(nombre);
    }

    // Texto escapado en el juego del sobre; fuera de él, referencias de carácter.
    void texto(const QString &s)
    {
        // Lo normal: nada que escapar y todo en el juego del sobre; se copia de una vez.
        const char16_t limite = juego_ == Juego::Latin1 ? 0x100 : 0x80;
        // The loop scans for anything that forces the slow path: characters above the limit,
        // control characters, or XML special characters.
        bool directo = true;
        for (QChar c : s) {
            const char16_t u = c.unicode();
            if (u >= limite || u < 0x20 || u == '&' || u == '<' || u == '>' || u == '"') {
                directo = false;
                break;
            }
        }
        if (directo) {
            ascii(s);
            return;
        }
        // The slow path walks the UTF-16 units and joins each valid surrogate pair into a single
        // code point before escaping.
        const char16_t *p = reinterpret_cast<const char16_t *>(s.constData());
        const char16_t *fin = p + s.size();
        for (; p < fin; ++p) {
            char32_t c = *p;
            if (QChar::isHighSurrogate(c) && p + 1 < fin && QChar::isLowSurrogate(p[1]))
                c = QChar::surrogateToUcs4(char16_t(c), *++p);
            switch (c) {
            case '&': out_ += "&amp;"; continue;
            case '<': out_ += "&lt;"; continue;
            case '>': out_ += "&gt;"; continue;
            case '"': out_ += "&quot;"; continue;
            // A carriage return goes out as a character reference, because a literal one would be
            // normalised to a newline by the XML parser at the other end.
            case '\r': out_ += "&#13;"; continue;
            default: break;
            }
            // Control characters other than tab and newline are dropped.
            if (c < 0x20 && c != '\t' && c != '\n')
                continue;   // no representable en XML 1.0
            if (c < 0x80) {
                out_ += char(c);
            } else if (juego_ == Juego::Latin1) {
                if (c < 0x100)
                    out_ += char(c);
                else
                    out_ += "&#" + QByteArray::number(uint(c)) + ';';
            } else {
                // In UTF-8, one code point at a time is encoded.
                const char32_t cp[1] = {c};
                out_ += QString::fromUcs4(cp, 1).toUtf8();
            }
        }
    }

    Juego juego_;
    bool nulosComoVacios_;
    QByteArray out_;
    int ultimoId_ = -1;
    // Beans referenced by an href but not yet written, in first-reference order, each paired with
    // its id.
    std::deque<std::pair<int, const Valor *>> pendientes_;
};

// ---------------------------------------------------------------- lectura

[[noreturn]] void noValida(const QString &detalle)
{
    // Every decoding failure in this file raises ErrorServicio with Clase::Respuesta, using this
    // shared prefix.
    throw ErrorServicio(ErrorServicio::Clase::Respuesta,
                        QStringLiteral("La respuesta del servicio no es válida: ") + detalle);
}

// Hijos enlazados en vez de una lista por nodo: un sobre con cien beans
// tiene miles de nodos y así no se reserva memoria por cada uno.
struct Nodo {
    // The element's local name, with any namespace prefix removed.
    QString local;
    QString id;
    QString href;
    QString tipoMatriz;   // soapenc:arrayType
    QString texto;
    bool nil = false;
    // Set by soapenc:root="0", which marks body elements that principal() must skip.
    bool raizCero = false;
    // The links below are indices into the same node vector, with -1 meaning none.
    int primero = -1;     // primer hijo
    int ultimo = -1;      // último hijo
    int siguiente = -1;   // siguiente hermano
    int cuantos = 0;      // número de hijos
};

// El documento entero en nodos planos, para resolver href en cualquier orden.
// Memoria de nodos que se reutiliza entre lecturas del mismo hilo: pedirla
// y devolverla en cada respuesta grande cuesta más que leerla.
struct ReservaNodos {
    // A reusable vector, one per thread. enUso marks it as borrowed, so a second Documento alive
    // in the same thread falls back to its own vector.
    std::vector<Nodo> nodos;
    bool enUso = false;
};
thread_local ReservaNodos reservaNodos;

// Un sobre de verdad, aun con un lote de mil beans, no llega a treinta mil
// nodos ni trae textos de más de unos KB. Los topes impiden que un cuerpo de
// elementos diminutos (dentro del tamaño máximo de respuesta caben por
// millones) o un texto descomunal cuesten cientos de megas al leerlos.
constexpr size_t maxNodos = 250000;
// The limit is 1 Mi UTF-16 units of text per element.
constexpr qsizetype maxTexto = qsizetype(1) << 20;
// Pasado esto, la reserva se devuelve al sistema en vez de guardarse.
constexpr size_t nodosReutilizables = 65536;

class Documento {
public:
    // prestados_ is initialised before nodos_ because it is declared earlier, and propios_ is
    // already constructed by the time nodos_ may bind to it.
    Documento(const QByteArray &cuerpo, const QByteArray &tipoContenido)
        : prestados_(!reservaNodos.enUso), nodos_(prestados_ ? reservaNodos.nodos : propios_)
    {
        if (prestados_)
            reservaNodos.enUso = true;
        // The destructor does not run when a constructor throws, so the borrowed vector is
        // released here before the exception is rethrown.
        try {
            if (cuerpo.trimmed().isEmpty())
                noValida(QStringLiteral("viene vacía"));
            leer(cuerpo, tipoContenido);
        } catch (...) {
            devolver();
            throw;
        }
    }

    ~Documento() { devolver(); }
    Documento(const Documento &) = delete;
    Documento &operator=(const Documento &) = delete;

    const Nodo &nodo(int i) const { return nodos_[size_t(i)]; }
    int raiz() const { return raiz_; }

    // Sigue href="#id" hasta el nodo con el valor.
    int resolver(int i) const
    {
        // At most eight hops are followed, so a cycle such as a to b to a ends in an error instead
        // of looping.
        for (int saltos = 0; saltos < 8; ++saltos) {
            const Nodo &n = nodo(i);
            if (n.href.isEmpty())
                return i;
            // The href is accepted with or without the leading '#'.
            const QString id = n.href.startsWith(QLatin1Char('#')) ? n.href.mid(1) : n.href;
            const auto it = ids_.constFind(id);
            if (it == ids_.cend())
                noValida(QStringLiteral("la referencia %1 no tiene destino").arg(n.href));
            i = *it;
        }
        noValida(QStringLiteral("referencias encadenadas sin fin"));
    }

    // Los hijos de un nodo, en orden.
    std::vector<int> hijos(int i) const
    {
        // Copies the child indices into a vector; the loop follows the links set up by leer().
        std::vector<int> v;
        v.reserve(size_t(nodo(i).cuantos));
        for (int h = nodo(i).primero; h >= 0; h = nodo(h).siguiente)
            v.push_back(h);
        return v;
    }

    // Hijos del cuerpo (Body) del sobre.
    std::vector<int> cuerpo() const
    {
        const Nodo &sobre = nodo(raiz_);
        // Only the local name is checked, so any namespace prefix on Envelope is accepted.
        if (sobre.local != QLatin1String("Envelope"))
            noValida(QStringLiteral("no es un sobre SOAP"));
        for (int h = sobre.primero; h >= 0; h = nodo(h).siguiente)
            if (nodo(h).local == QLatin1String("Body"))
                return hijos(h);
        noValida(QStringLiteral("el sobre SOAP no tiene cuerpo"));
    }

    // El elemento principal del cuerpo: el primero que no es un multiRef.
    int principal() const
    {
        for (int h : cuerpo()) {
            const Nodo &n = nodo(h);
            // Elements marked root="0" and multiRef elements are skipped, so the operation element
            // is found even if it is not the first child of Body.
            if (!n.raizCero && n.local != QLatin1String("multiRef"))
                return h;
        }
        noValida(QStringLiteral("el cuerpo SOAP está vacío"));
    }

    Valor convertir(int i, const DefPropiedad &p, int profundidad = 0) const
    {
        // Depth is counted per convertir call, bounding nested beans and arrays at 32 levels.
        if (profundidad > 32)
            noValida(QStringLiteral("anidamiento excesivo"));
        // The href is resolved before the nil check, so a reference to a nil multiRef also gives a
        // null Valor.
        i = resolver(i);
        const Nodo &n = nodo(i);
        if (n.nil)
            return {};
        switch (p.tipo) {
        case TipoXml::Texto:
            // Un elemento vacío es un texto vacío, no nulo.
            return Valor(n.texto.isNull() ? QStringLiteral("") : n.texto);
        case TipoXml::Entero: {
            const QString t = n.texto.trimmed();
            // An empty or whitespace-only integer gives a null Valor, not zero.
            if (t.isEmpty())
                return {};
            bool ok = false;
            // toInt applies the qint32 range, so "2147483648" fails and raises an error.
            const qint32 v = t.toInt(&ok);
            if (!ok)
                noValida(QStringLiteral("%1 no es un entero (%2)").arg(n.local, t));
            return Valor(v);
        }
        case TipoXml::Logico: {
            const QString t = n.texto.trimmed();
            if (t.isEmpty())
                return {};
            // Only the lowercase words and the digits are accepted; "TRUE" is rejected.
            if (t == QLatin1String("true") || t == QLatin1String("1"))
                return Valor(true);
            if (t == QLatin1String("false") || t == QLatin1String("0"))
                return Valor(false);
            noValida(QStringLiteral("%1 no es un valor lógico (%2)").arg(n.local, t));
        }
        case TipoXml::Bean: {
            const DefTipo &t = *p.compuesto;
            Valor v = Valor::objeto(t);
            const auto &props = t.propiedades();
            for (int h = n.primero; h >= 0; h = nodo(h).siguiente) {
                // Child elements whose name is not a property are ignored. Properties with no
                // element keep the defaults set by Valor::objeto.
                const int k = t.indice(nodo(h).local);
                if (k >= 0)
                    v.hijos()[size_t(k)] = convertir(h, props.at(k), profundidad + 1);
            }
            return v;
        }
        case TipoXml::Array: {
            // Each child is converted as a bean of the element type, whatever its element name.
            const DefPropiedad item{QString(), TipoXml::Bean, p.compuesto->elemento};
            std::vector<Valor> elementos;
            elementos.reserve(size_t(n.cuantos));
            for (int h = n.primero; h >= 0; h = nodo(h).siguiente)
                elementos.push_back(convertir(h, item, profundidad + 1));
            // The declared length is checked after conversion, against the number of child
            // elements found.
            comprobarLongitud(n, elementos.size());
            return Valor::lista(*p.compuesto, std::move(elementos));
        }
        case TipoXml::Ninguno:
            break;
        }
        return {};
    }

private:
    // soapenc:arrayType="ns2:Tipo[N]": N debe ser el número de elementos.
    static void comprobarLongitud(const Nodo &n, size_t elementos)
    {
        // For "ns2:ViaBean[3]", a is 11 and mid(12, 1) gives "3". A value that does not parse,
        // such as "[2,3]", skips the check.
        const qsizetype a = n.tipoMatriz.lastIndexOf(QLatin1Char('['));
        if (a < 0 || !n.tipoMatriz.endsWith(QLatin1Char(']')))
            return;
        bool ok = false;
        const qsizetype declarados = n.tipoMatriz.mid(a + 1, n.tipoMatriz.size() - a - 2).toLongLong(&ok);
        if (ok && declarados != qsizetype(elementos))
            noValida(QStringLiteral("la matriz %1 declara %2 elementos y trae %3")
                         .arg(n.local)
                         .arg(declarados)
                         .arg(elementos));
    }

    // El cuerpo se da al lector a trozos: entero de una vez, lo pasaría
    // completo a UTF-16 (el doble de memoria) antes de empezar.
    void leer(const QByteArray &cuerpo, const QByteArray &tipoContenido)
    {
        // Sin declaración XML, el juego lo da la cabecera HTTP.
        const bool latin1 = !cuerpo.trimmed().startsWith("<?xml") &&
                            (tipoContenido.toLower().contains("iso-8859-1") || tipoContenido.toLower().contains("latin1"));
        // The body is fed to the reader in 64 KiB pieces.
        constexpr qsizetype trozo = 64 * 1024;
        qsizetype leidos = 0;
        QXmlStreamReader r;
        const auto alimentar = [&] {
            const QByteArray siguiente = cuerpo.mid(leidos, trozo);
            leidos += siguiente.size();
            // Latin-1 is one byte per character, so converting each piece separately cannot split
            // a character; other bytes are handed over as they are, for the reader to decode.
            if (latin1)
                r.addData(QString::fromLatin1(siguiente));
            else
                r.addData(siguiente);
        };
        alimentar();
        // The reservation estimates one node per 48 bytes plus 16, capped at maxNodos; for
        // example, a 480,000-byte body reserves 10,016 nodes.
        nodos_.reserve(std::min(size_t(cuerpo.size() / 48 + 16), maxNodos));
        std::vector<int> pila;
        for (;;) {
            // A premature-end error with input still left just means the reader needs more data.
            // Once everything has been fed, the loop stops and that error is reported after it.
            if (r.atEnd()) {
                if (r.error() != QXmlStreamReader::PrematureEndOfDocumentError || leidos == cuerpo.size())
                    break;
                alimentar();
            }
            switch (r.readNext()) {
            case QXmlStreamReader::StartElement: {
                // Checked before adding a node, so the vector never holds more than maxNodos
                // nodes.
                if (nodos_.size() == maxNodos)
                    noValida(QStringLiteral("tiene más de %1 elementos").arg(maxNodos));
                const int i = int(nodos_.size());
                nodos_.emplace_back();
                Nodo &n = nodos_.back();
                n.local = r.name().toString();
                const QXmlStreamAttributes atributos = r.attributes();   // constante: sin copia
                for (const QXmlStreamAttribute &a : atributos) {
                    const QStringView nombre = a.name();
                    if (nombre == QLatin1String("href"))
                        n.href = a.value().toString();
                    else if (nombre == QLatin1String("id"))
                        n.id = a.value().toString();
                    else if (nombre == QLatin1String("nil") && a.namespaceUri() == QLatin1String(nsXsi))
                        n.nil = a.value() == QLatin1String("true") || a.value() == QLatin1String("1");
                    else if (nombre == QLatin1String("arrayType"))
                        n.tipoMatriz = a.value().toString();
                    else if (nombre == QLatin1String("root") && a.namespaceUri() == QLatin1String(nsCodificacion))
                        n.raizCero = a.value() == QLatin1String("0");
                }
                if (!n.id.isEmpty())
                    ids_.insert(n.id, i);
                if (pila.empty()) {
                    raiz_ = i;
                } else {
                    // The child is appended in O(1) by way of the parent's ultimo link.
                    Nodo &padre = nodos_[size_t(pila.back())];
                    if (padre.ultimo < 0)
                        padre.primero = i;
                    else
                        nodos_[size_t(padre.ultimo)].siguiente = i;
                    padre.ultimo = i;
                    ++padre.cuantos;
                }
                pila.push_back(i);
                break;
            }
            case QXmlStreamReader::EndElement:
                pila.pop_back();
                break;
            case QXmlStreamReader::Characters:
                // El texto entre elementos hijos (sangrías) no es un valor.
                if (!pila.empty() && nodos_[size_t(pila.back())].primero < 0) {
                    QString &texto = nodos_[size_t(pila.back())].texto;
                    if (texto.size() + r.text().size() > maxTexto)
                        noValida(QStringLiteral("tiene un valor de más de %1 MB").arg(maxTexto >> 20));
                    texto += r.text();
                }
                break;
            case QXmlStreamReader::EntityReference:
                // Una entidad que el lector no resuelve dejaría el texto sin ese trozo.
                noValida(QStringLiteral("trae una entidad sin resolver: &%1;").arg(r.name()));
            default:
                break;
            }
        }
        // El texto del error de QXmlStreamReader va en inglés: basta el sitio.
        if (r.hasError())
            noValida(QStringLiteral("no es un XML bien formado (línea %1, columna %2)")
                         .arg(r.lineNumber())
                         .arg(r.columnNumber()));
        // Reports a body that has no elements at all.
        if (raiz_ < 0)
            noValida(QStringLiteral("viene vacía"));
    }

    void devolver()
    {
        // prestados_ is cleared so that a second call does nothing. clear() keeps the capacity for
        // the next reading in this thread unless it exceeds nodosReutilizables.
        if (prestados_) {
            nodos_.clear();
            if (nodos_.capacity() > nodosReutilizables)
                std::vector<Nodo>().swap(nodos_);
            reservaNodos.enUso = false;
            prestados_ = false;
        }
    }

    std::vector<Nodo> propios_;
    bool prestados_;
    std::vector<Nodo> &nodos_;
    // Maps each id attribute value to the index of its node, for resolver().
    QHash<QString, int> ids_;
    int raiz_ = -1;
};

// El texto de un Fault llega al usuario en una línea de un mensaje: sin
// saltos y acotado, por largo que lo mande el servicio.
QString enUnaLinea(QString texto)
{
    // A longer text is cut to 299 characters plus an ellipsis, 300 in total. Control characters
    // are replaced with spaces before trimming.
    constexpr qsizetype maximo = 300;
    for (QChar &c : texto)
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    texto = texto.trimmed();
    if (texto.size() > maximo)
        texto = texto.left(maximo - 1) + QChar(0x2026);
    return texto;
}

std::optional<Fallo> falloDe(const Documento &d)
{
    // Only the first Fault among Body's children is read; faultcode and faultstring are looked up
    // by local name.
    for (int h : d.cuerpo()) {
        const Nodo &n = d.nodo(h);
        if (n.local != QLatin1String("Fault"))
            continue;
        Fallo f;
        for (int c = n.primero; c >= 0; c = d.nodo(c).siguiente) {
            const Nodo &hijo = d.nodo(c);
            if (hijo.local == QLatin1String("faultcode"))
                f.codigo = enUnaLinea(hijo.texto);
            else if (hijo.local == QLatin1String("faultstring"))
                f.texto = enUnaLinea(hijo.texto);
        }
        return f;
    }
    return std::nullopt;
}

} // namespace

QByteArray nombreJuego(Juego juego)
{
    return juego == Juego::Latin1 ? QByteArrayLiteral("ISO-8859-1") : QByteArrayLiteral("UTF-8");
}

QByteArray tipoContenido(Juego juego)
{
    // For example, Juego::Latin1 gives "text/xml; charset=ISO-8859-1".
    return "text/xml; charset=" + nombreJuego(juego);
}

QByteArray codificarPeticion(const DefOperacion &op, const std::vector<Valor> &argumentos, Juego juego)
{
    // A request writes null text arguments as empty strings rather than nil.
    Escritor e(juego, true);
    e.abrirSobre();
    QList<const Valor *> valores;
    for (const Valor &v : argumentos)
        valores << &v;
    e.operacion(op.nombre, op.parametros, valores);
    e.cerrarSobre();
    return e.resultado();
}

Valor decodificarRespuesta(const DefOperacion &op, const QByteArray &cuerpo, const QByteArray &tipoContenido)
{
    const Documento d(cuerpo, tipoContenido);
    // A fault is reported with its faultstring, or with its faultcode when the string is empty.
    if (const auto f = falloDe(d))
        throw ErrorServicio(ErrorServicio::Clase::Fallo, f->texto.isEmpty() ? f->codigo : f->texto);
    const Nodo &respuesta = d.nodo(d.principal());
    // La respuesta de otra operación se leería como un resultado vacío y
    // borraría lo que ya había: no es una respuesta a esta petición.
    if (respuesta.local.compare(op.elementoRespuesta(), Qt::CaseInsensitive) != 0)
        throw respuestaNoValida(QStringLiteral("es de otra operación, %1 (se esperaba %2)")
                                    .arg(respuesta.local.left(80), op.elementoRespuesta()));
    // For an operation with no result, the response's children are not examined.
    if (op.resultado.tipo == TipoXml::Ninguno)
        return {};
    // El retorno es el primer hijo, se llame como se llame.
    if (respuesta.primero < 0)
        noValida(QStringLiteral("%1 no trae resultado").arg(respuesta.local));
    return d.convertir(respuesta.primero, op.resultado);
}

// Any parse error yields nullopt, so a caller can try this on any body without a try block.
std::optional<Fallo> decodificarFallo(const QByteArray &cuerpo, const QByteArray &tipoContenido)
{
    try {
        return falloDe(Documento(cuerpo, tipoContenido));
    } catch (const ErrorServicio &) {
        return std::nullopt;
    }
}

Peticion decodificarPeticion(const DefServicio &servicio, const QByteArray &cuerpo, const QByteArray &tipoContenido)
{
    const Documento d(cuerpo, tipoContenido);
    const int principal = d.principal();
    const Nodo &n = d.nodo(principal);
    const std::vector<int> hijos = d.hijos(principal);
    Peticion p;
    // The operation is chosen by element name together with the number of child elements.
    p.operacion = servicio.operacion(n.local, int(hijos.size()));
    if (!p.operacion)
        throw ErrorServicio(ErrorServicio::Clase::Respuesta,
                            QStringLiteral("No existe la operación %1 en el servicio %2").arg(n.local, servicio.interfaz));
    const auto &params = p.operacion->parametros;
    auto esParametro = [&](const QString &nombre) {
        for (const DefPropiedad &q : params)
            if (q.nombre == nombre)
                return true;
        return false;
    };
    // Parameters that no child matches stay as null Valor values.
    p.argumentos.resize(size_t(params.size()));
    for (qsizetype i = 0; i < params.size(); ++i) {
        int elegido = -1;
        for (int h : hijos)
            if (d.nodo(h).local == params.at(i).nombre) {
                elegido = h;
                break;
            }
        // Otros clientes llaman a los parámetros arg0, in0...: por posición.
        if (elegido < 0 && size_t(i) < hijos.size() && !esParametro(d.nodo(hijos[size_t(i)]).local))
            elegido = hijos[size_t(i)];
        if (elegido >= 0)
            p.argumentos[size_t(i)] = d.convertir(elegido, params.at(i));
    }
    return p;
}

QByteArray codificarRespuesta(const DefOperacion &op, const Valor &resultado, Juego juego)
{
    // A response keeps null text as xsi:nil.
    Escritor e(juego, false);
    e.abrirSobre();
    if (op.resultado.tipo == TipoXml::Ninguno)
        e.operacion(op.elementoRespuesta(), {}, {});
    else
        e.operacion(op.elementoRespuesta(), {op.resultado}, {&resultado});
    e.cerrarSobre();
    return e.resultado();
}

QByteArray codificarFallo(const QString &codigo, const QString &texto, Juego juego)
{
    // The Fault is the only child of Body, with its code and text escaped the same way as any
    // other text.
    Escritor e(juego, false);
    e.abrirSobre();
    e.fallo(codigo, texto);
    e.cerrarSobre();
    return e.resultado();
}

} // namespace quelon::soap
