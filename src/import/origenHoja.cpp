// Hojas de cálculo: .xls con FreeXL, .xlsx con liborcus y .ods con libzip. La primera
// fila da los nombres de las columnas; el tipo de cada columna se deduce de
// todas sus celdas (números enteros, números, fechas, lógicos o texto).

#include "import/origenesInternos.h"
#include "store/errorQuelon.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <QXmlStreamReader>
#include <freexl.h>
#include <ixion/cell_access.hpp>
#include <ixion/model_context.hpp>
#include <orcus/format_detection.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>
#include <orcus/spreadsheet/sheet.hpp>
#include <orcus/spreadsheet/styles.hpp>
#include <orcus/stream.hpp>
#include <zip.h>

namespace quelon::origenes {

namespace {

// Una celda leída del libro.
struct Celda {
    enum Tipo { Vacia, Numero, Texto, Logico, Fecha, FechaHora } tipo = Vacia;
    double numero = 0;
    QString texto;
    QDateTime fecha;
};

QString textoDeCelda(const Celda &c)
{
    switch (c.tipo) {
    case Celda::Numero:
        if (std::floor(c.numero) == c.numero && std::fabs(c.numero) < 1e15)
            return QString::number(qint64(c.numero));
        return QString::number(c.numero, 'g', 15);
    case Celda::Logico: return c.numero != 0 ? QStringLiteral("1") : QStringLiteral("0");
    case Celda::Fecha: return c.fecha.date().toString(Qt::ISODate);
    case Celda::FechaHora: return c.fecha.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case Celda::Texto: return c.texto;
    case Celda::Vacia: break;
    }
    return {};
}

// Acceso a una hoja ya cargada, por fila y columna.
class Libro {
public:
    virtual ~Libro() = default;
    virtual QStringList hojas() const = 0;
    virtual void elegirHoja(int indice) = 0;
    virtual int filas() const = 0;
    virtual int columnas() const = 0;
    virtual Celda celda(int fila, int columna) const = 0;
};

class LibroXls : public Libro {
public:
    explicit LibroXls(const QString &archivo)
    {
        const int r = freexl_open(QFile::encodeName(archivo).constData(), &h_);
        if (r != FREEXL_OK) {
            h_ = nullptr;
            throw ErrorQuelon(QStringLiteral("No se puede leer el libro Excel %1: no es un fichero .xls válido (código %2 de FreeXL).")
                                  .arg(archivo).arg(r));
        }
        unsigned int protegido = 0;
        if (freexl_get_info(h_, FREEXL_BIFF_PASSWORD, &protegido) == FREEXL_OK && protegido == FREEXL_BIFF_OBFUSCATED)
            throw ErrorQuelon(QStringLiteral("El libro Excel %1 está protegido con contraseña.").arg(archivo));
    }
    ~LibroXls() override
    {
        if (h_)
            freexl_close(h_);
    }
    QStringList hojas() const override
    {
        QStringList l;
        unsigned int n = 0;
        freexl_get_info(h_, FREEXL_BIFF_SHEET_COUNT, &n);
        for (unsigned int i = 0; i < n; ++i) {
            const char *nombre = nullptr;
            if (freexl_get_worksheet_name(h_, static_cast<unsigned short>(i), &nombre) == FREEXL_OK && nombre)
                l << QString::fromUtf8(nombre);
        }
        return l;
    }
    void elegirHoja(int indice) override
    {
        freexl_select_active_worksheet(h_, static_cast<unsigned short>(indice));
        unsigned int f = 0;
        unsigned short c = 0;
        freexl_worksheet_dimensions(h_, &f, &c);
        filas_ = int(f);
        columnas_ = c;
    }
    int filas() const override { return filas_; }
    int columnas() const override { return columnas_; }
    Celda celda(int fila, int columna) const override
    {
        FreeXL_CellValue v;
        Celda c;
        if (freexl_get_cell_value(h_, unsigned(fila), static_cast<unsigned short>(columna), &v) != FREEXL_OK)
            return c;
        switch (v.type) {
        case FREEXL_CELL_INT: c.tipo = Celda::Numero; c.numero = v.value.int_value; break;
        case FREEXL_CELL_DOUBLE: c.tipo = Celda::Numero; c.numero = v.value.double_value; break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            c.tipo = Celda::Texto;
            c.texto = QString::fromUtf8(v.value.text_value);
            break;
        case FREEXL_CELL_DATE:
            c.tipo = Celda::Fecha;
            c.fecha = QDateTime(QDate::fromString(QString::fromLatin1(v.value.text_value), Qt::ISODate), QTime(0, 0));
            break;
        case FREEXL_CELL_DATETIME:
            c.tipo = Celda::FechaHora;
            c.fecha = QDateTime::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            break;
        case FREEXL_CELL_TIME:
            c.tipo = Celda::Texto;
            c.texto = QString::fromLatin1(v.value.text_value);
            break;
        default: break;
        }
        return c;
    }

private:
    const void *h_ = nullptr;
    int filas_ = 0;
    int columnas_ = 0;
};

// Formatos de número de fecha: los predefinidos de Excel y los que llevan
// día, mes o año fuera de comillas.
bool esFormatoFecha(std::size_t identificador, std::string_view formato)
{
    if ((identificador >= 14 && identificador <= 22) || (identificador >= 45 && identificador <= 47))
        return true;
    // Fuera de comillas, corchetes ([Red], [$-409]) y caracteres escapados.
    bool entreComillas = false, entreCorchetes = false, escapado = false;
    for (char ch : formato) {
        if (escapado)
            escapado = false;
        else if (ch == '\\')
            escapado = true;
        else if (ch == '"')
            entreComillas = !entreComillas;
        else if (!entreComillas && (ch == '[' || ch == ']'))
            entreCorchetes = ch == '[';
        else if (!entreComillas && !entreCorchetes && (ch == 'd' || ch == 'D' || ch == 'y' || ch == 'Y'))
            return true;
    }
    return false;
}

// .ods: content.xml leído con libzip y QXmlStreamReader. (liborcus pierde
// las celdas lógicas de los .ods y no marca sus fechas.)
class LibroOds : public Libro {
public:
    explicit LibroOds(const QString &archivo)
    {
        int error = 0;
        zip_t *zip = zip_open(QFile::encodeName(archivo).constData(), ZIP_RDONLY, &error);
        zip_stat_t st;
        zip_file_t *f = nullptr;
        if (!zip || zip_stat(zip, "content.xml", 0, &st) != 0 || !(f = zip_fopen(zip, "content.xml", 0))) {
            if (zip)
                zip_discard(zip);
            throw ErrorQuelon(QStringLiteral("No se puede leer el libro %1: no es un fichero .ods válido.").arg(archivo));
        }
        contenido_.resize(qsizetype(st.size));
        const zip_int64_t leidos = zip_fread(f, contenido_.data(), st.size);
        zip_fclose(f);
        zip_discard(zip);
        if (leidos != zip_int64_t(st.size))
            throw ErrorQuelon(QStringLiteral("El libro %1 está dañado.").arg(archivo));
        QXmlStreamReader x(contenido_);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("table") && x.prefix() == QLatin1String("table"))
                hojas_ << x.attributes().value(QLatin1String("table:name")).toString();
        }
        if (x.hasError())
            throw ErrorQuelon(QStringLiteral("El libro %1 está dañado: %2").arg(archivo, x.errorString()));
    }
    QStringList hojas() const override { return hojas_; }
    void elegirHoja(int indice) override
    {
        filas_.clear();
        columnas_ = 0;
        QXmlStreamReader x(contenido_);
        int tabla = -1;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("table") && x.prefix() == QLatin1String("table") &&
                ++tabla == indice) {
                leerTabla(x);
                return;
            }
        }
    }
    int filas() const override { return int(filas_.size()); }
    int columnas() const override { return columnas_; }
    Celda celda(int fila, int columna) const override
    {
        const auto &f = filas_[size_t(fila)];
        return size_t(columna) < f.size() ? f[size_t(columna)] : Celda();
    }

private:
    static int repeticiones(const QXmlStreamReader &x, const char *atributo)
    {
        return std::max(1, x.attributes().value(QLatin1String(atributo)).toInt());
    }

    void leerTabla(QXmlStreamReader &x)
    {
        int filasVaciasPendientes = 0;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isEndElement() && x.name() == QLatin1String("table"))
                return;
            if (!x.isStartElement() || x.name() != QLatin1String("table-row"))
                continue;
            const int repetida = repeticiones(x, "table:number-rows-repeated");
            std::vector<Celda> fila = leerFila(x);
            if (fila.empty()) {
                filasVaciasPendientes += repetida;
                continue;
            }
            for (; filasVaciasPendientes > 0; --filasVaciasPendientes)
                filas_.emplace_back();
            columnas_ = std::max(columnas_, int(fila.size()));
            for (int i = 0; i < repetida; ++i)
                filas_.push_back(fila);
        }
    }

    // Celdas de una fila sin las vacías del final.
    static std::vector<Celda> leerFila(QXmlStreamReader &x)
    {
        std::vector<Celda> fila;
        int vaciasPendientes = 0;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isEndElement() && x.name() == QLatin1String("table-row"))
                break;
            if (!x.isStartElement() ||
                (x.name() != QLatin1String("table-cell") && x.name() != QLatin1String("covered-table-cell")))
                continue;
            const int repetida = repeticiones(x, "table:number-columns-repeated");
            const Celda c = leerCelda(x);
            if (c.tipo == Celda::Vacia) {
                vaciasPendientes += repetida;
                continue;
            }
            fila.insert(fila.end(), size_t(vaciasPendientes), Celda());
            vaciasPendientes = 0;
            fila.insert(fila.end(), size_t(repetida), c);
        }
        return fila;
    }

    static Celda leerCelda(QXmlStreamReader &x)
    {
        Celda c;
        const QXmlStreamAttributes a = x.attributes();
        const QStringView tipo = a.value(QLatin1String("office:value-type"));
        if (tipo == QLatin1String("float") || tipo == QLatin1String("percentage") || tipo == QLatin1String("currency")) {
            c.tipo = Celda::Numero;
            c.numero = a.value(QLatin1String("office:value")).toDouble();
        } else if (tipo == QLatin1String("boolean")) {
            c.tipo = Celda::Logico;
            c.numero = a.value(QLatin1String("office:boolean-value")) == QLatin1String("true") ? 1 : 0;
        } else if (tipo == QLatin1String("date")) {
            const QString v = a.value(QLatin1String("office:date-value")).toString();
            c.fecha = v.size() > 10 ? QDateTime::fromString(v.left(19), Qt::ISODate)
                                    : QDateTime(QDate::fromString(v, Qt::ISODate), QTime(0, 0));
            c.tipo = !c.fecha.isValid() ? Celda::Vacia : c.fecha.time() == QTime(0, 0) ? Celda::Fecha : Celda::FechaHora;
        }
        const QString texto = leerTextoCelda(x);
        if (c.tipo == Celda::Vacia && (!tipo.isEmpty() || !texto.isEmpty())) {
            c.tipo = Celda::Texto;
            c.texto = texto;
        }
        return c;
    }

    // Texto de los párrafos de la celda, con los blancos, tabuladores y
    // saltos codificados; las notas se saltan.
    static QString leerTextoCelda(QXmlStreamReader &x)
    {
        QString t;
        int parrafos = 0;
        int profundidad = 1;
        while (profundidad > 0 && !x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                ++profundidad;
                const QStringView n = x.name();
                if (n == QLatin1String("annotation")) {
                    x.skipCurrentElement();
                    --profundidad;
                } else if (n == QLatin1String("p") && parrafos++ > 0) {
                    t += QLatin1Char('\n');
                } else if (n == QLatin1String("s")) {
                    t += QString(repeticiones(x, "text:c"), QLatin1Char(' '));
                } else if (n == QLatin1String("tab")) {
                    t += QLatin1Char('\t');
                } else if (n == QLatin1String("line-break")) {
                    t += QLatin1Char('\n');
                }
            } else if (x.isEndElement()) {
                --profundidad;
            } else if (x.isCharacters()) {
                t += x.text();
            }
        }
        return t;
    }

    QByteArray contenido_;
    QStringList hojas_;
    std::vector<std::vector<Celda>> filas_;
    int columnas_ = 0;
};

class LibroOrcus : public Libro {
public:
    explicit LibroOrcus(const QString &archivo)
        : doc_(orcus::spreadsheet::range_size_t{1048576, 16384}), fabrica_(doc_)
    {
        const QByteArray ruta = QFile::encodeName(archivo);
        try {
            orcus::file_content contenido(ruta.constData());
            const std::string_view bytes = contenido.str();
            const orcus::format_t formato =
                orcus::detect(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
            fabrica_.set_recalc_formula_cells(false);
            if (formato == orcus::format_t::xlsx) {
                orcus::orcus_xlsx lector(&fabrica_);
                lector.read_stream(contenido.str());
            } else {
                throw ErrorQuelon(QStringLiteral("El fichero %1 no es un libro .xlsx.").arg(archivo));
            }
        } catch (const ErrorQuelon &) {
            throw;
        } catch (const std::exception &e) {
            throw ErrorQuelon(QStringLiteral("No se puede leer el libro %1: %2").arg(archivo, QString::fromUtf8(e.what())));
        }
        const auto origen = doc_.get_origin_date();
        origen_ = QDate(origen.year, origen.month, origen.day);
        if (!origen_.isValid())
            origen_ = QDate(1899, 12, 30);
    }
    QStringList hojas() const override
    {
        QStringList l;
        for (std::size_t i = 0; i < doc_.get_sheet_count(); ++i) {
            const std::string_view n = doc_.get_sheet_name(orcus::spreadsheet::sheet_t(i));
            l << QString::fromUtf8(n.data(), qsizetype(n.size()));
        }
        return l;
    }
    void elegirHoja(int indice) override
    {
        hoja_ = doc_.get_sheet(orcus::spreadsheet::sheet_t(indice));
        const ixion::abs_range_t r = hoja_->get_data_range();
        if (r.valid()) {
            filas_ = r.last.row + 1;
            columnas_ = r.last.column + 1;
        } else {
            filas_ = columnas_ = 0;
        }
    }
    int filas() const override { return filas_; }
    int columnas() const override { return columnas_; }
    Celda celda(int fila, int columna) const override
    {
        Celda c;
        const ixion::abs_address_t dir(hoja_->get_index(), fila, columna);
        const ixion::cell_access acceso = doc_.get_model_context().get_cell_access(dir);
        switch (acceso.get_value_type()) {
        case ixion::cell_value_t::numeric:
            c.numero = acceso.get_numeric_value();
            c.tipo = Celda::Numero;
            if (esFecha(fila, columna)) {
                const double dias = std::floor(c.numero);
                const qint64 segundos = qint64(std::llround((c.numero - dias) * 86400.0));
                c.fecha = QDateTime(origen_.addDays(qint64(dias)), QTime(0, 0)).addSecs(segundos);
                c.tipo = segundos == 0 ? Celda::Fecha : Celda::FechaHora;
            }
            break;
        case ixion::cell_value_t::string: {
            const std::string_view s = acceso.get_string_value();
            c.tipo = Celda::Texto;
            c.texto = QString::fromUtf8(s.data(), qsizetype(s.size()));
            break;
        }
        case ixion::cell_value_t::boolean:
            c.tipo = Celda::Logico;
            c.numero = acceso.get_boolean_value() ? 1 : 0;
            break;
        default: break;
        }
        return c;
    }

private:
    bool esFecha(int fila, int columna) const
    {
        const auto &estilos = doc_.get_styles();
        const auto *formato = estilos.get_cell_format(hoja_->get_cell_format(fila, columna));
        if (!formato)
            return false;
        // En los .xlsx el formato de la celda lleva el numFmtId, no la posición.
        const std::size_t id = formato->number_format;
        for (std::size_t i = 0; i < estilos.get_number_format_count(); ++i) {
            const auto *numero = estilos.get_number_format(i);
            if (numero && numero->identifier == id)
                return esFormatoFecha(id, numero->format_string);
        }
        return esFormatoFecha(id, {});
    }

    orcus::spreadsheet::document doc_;
    orcus::spreadsheet::import_factory fabrica_;
    const orcus::spreadsheet::sheet *hoja_ = nullptr;
    QDate origen_;
    int filas_ = 0;
    int columnas_ = 0;
};

std::unique_ptr<Libro> abrirLibroPorExtension(const QString &archivo)
{
    if (!QFileInfo::exists(archivo))
        throw ErrorQuelon(QStringLiteral("No existe el fichero %1").arg(archivo));
    const QString sufijo = QFileInfo(archivo).suffix().toLower();
    if (sufijo == QLatin1String("xls"))
        return std::make_unique<LibroXls>(archivo);
    if (sufijo == QLatin1String("ods"))
        return std::make_unique<LibroOds>(archivo);
    return std::make_unique<LibroOrcus>(archivo);
}

class OrigenHoja : public OrigenDatos {
public:
    OrigenHoja(const QString &archivo, const QString &hojaPedida) : libro_(abrirLibroPorExtension(archivo))
    {
        QString hoja = hojaPedida.trimmed();
        if (hoja.endsWith(QLatin1Char('$')))
            hoja.chop(1);
        const QStringList hojas = libro_->hojas();
        int indice = -1;
        for (int i = 0; i < hojas.size() && indice < 0; ++i)
            if (hojas.at(i).compare(hoja, Qt::CaseInsensitive) == 0)
                indice = i;
        if (indice < 0)
            throw ErrorQuelon(QStringLiteral("El libro %1 no tiene la hoja %2. Sus hojas son: %3")
                                  .arg(archivo, hoja, hojas.join(QLatin1String(", "))));
        libro_->elegirHoja(indice);
        if (libro_->filas() < 1 || libro_->columnas() < 1)
            throw ErrorQuelon(QStringLiteral("La hoja %1 está vacía: su primera fila debe llevar los nombres de las columnas.").arg(hoja));
        QStringList cabecera;
        for (int c = 0; c < libro_->columnas(); ++c)
            cabecera << textoDeCelda(libro_->celda(0, c)).trimmed();
        const QStringList nombres = nombresColumnasHoja(cabecera);
        for (int c = 0; c < libro_->columnas(); ++c)
            campos_.append(deducirCampo(nombres.at(c), c));
    }

    const QList<DefinicionCampo> &campos() const override { return campos_; }
    QString nombreFuente() const override { return QStringLiteral("Excel"); }
    qint64 totalFilas() const override { return libro_->filas() - 1; }

    bool siguiente(QVariantList &fila) override
    {
        if (actual_ >= libro_->filas())
            return false;
        fila.resize(campos_.size());
        for (int c = 0; c < campos_.size(); ++c)
            fila[c] = valor(campos_.at(c), libro_->celda(actual_, c));
        ++actual_;
        return true;
    }

private:
    // Como Jet: texto de 255 (memo si hay textos más largos), número doble,
    // fecha o lógico; los enteros quedan como enteros.
    DefinicionCampo deducirCampo(const QString &nombre, int columna) const
    {
        bool numeros = false, decimales = false, textos = false, logicos = false, fechas = false, horas = false;
        qsizetype largo = 0;
        for (int f = 1; f < libro_->filas(); ++f) {
            const Celda c = libro_->celda(f, columna);
            switch (c.tipo) {
            case Celda::Vacia: continue;
            case Celda::Numero:
                numeros = true;
                decimales = decimales || std::floor(c.numero) != c.numero || std::fabs(c.numero) >= 9.0e15;
                break;
            case Celda::Texto: textos = true; break;
            case Celda::Logico: logicos = true; break;
            case Celda::Fecha: fechas = true; break;
            case Celda::FechaHora: fechas = horas = true; break;
            }
            largo = std::max(largo, textoDeCelda(c).size());
        }
        DefinicionCampo d;
        d.nombre = nombre;
        const int clases = int(numeros) + int(textos) + int(logicos) + int(fechas);
        if (clases == 1 && numeros)
            d.tipo = decimales ? TipoCampo::Doble : TipoCampo::Entero64;
        else if (clases == 1 && logicos)
            d.tipo = TipoCampo::Logico;
        else if (clases == 1 && fechas)
            d.tipo = horas ? TipoCampo::FechaHora : TipoCampo::Fecha;
        else if (largo > 255)
            d.tipo = TipoCampo::Memo;
        else
            d.longitud = 255;
        return d;
    }

    static QVariant valor(const DefinicionCampo &d, const Celda &c)
    {
        if (c.tipo == Celda::Vacia)
            return {};
        switch (d.tipo) {
        case TipoCampo::Entero64: return qint64(c.numero);
        case TipoCampo::Doble: return c.numero;
        case TipoCampo::Logico: return c.numero != 0;
        case TipoCampo::Fecha: return c.fecha.date();
        case TipoCampo::FechaHora: return c.fecha;
        default: return textoDeCelda(c);
        }
    }

    std::unique_ptr<Libro> libro_;
    QList<DefinicionCampo> campos_;
    int actual_ = 1;
};

} // namespace

QStringList nombresColumnasHoja(const QStringList &cabecera)
{
    QStringList nombres;
    for (int i = 0; i < cabecera.size(); ++i) {
        const QString base = cabecera.at(i).isEmpty() ? QStringLiteral("F%1").arg(i + 1) : cabecera.at(i);
        QString nombre = base;
        for (int n = 1; nombres.contains(nombre, Qt::CaseInsensitive); ++n)
            nombre = base + QString::number(n);
        nombres << nombre;
    }
    return nombres;
}

std::unique_ptr<OrigenDatos> abrirLibro(const QString &archivo, const QString &hoja)
{
    return std::make_unique<OrigenHoja>(archivo, hoja);
}

QStringList hojasLibro(const QString &archivo)
{
    return abrirLibroPorExtension(archivo)->hojas();
}

} // namespace quelon::origenes
