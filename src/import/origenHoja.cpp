// Hojas de cálculo (.xls, .xlsx, .ods) como origen de la importación. La
// primera fila da los nombres de las columnas; el tipo de cada columna se
// deduce de todas sus celdas (números enteros, números, fechas, lógicos o
// texto). La hoja se lee dos veces, fila a fila: una para deducir los tipos
// y otra para copiar las filas.

#include "import/libroHoja.h"
#include "import/origenesInternos.h"
#include "store/errorQuelon.h"

#include <QFileInfo>
#include <cmath>

namespace quelon::origenes {

namespace {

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

std::unique_ptr<Libro> abrirLibroPorExtension(const QString &archivo)
{
    if (!QFileInfo::exists(archivo))
        throw ErrorQuelon(QStringLiteral("No existe el fichero %1").arg(archivo));
    const QString sufijo = QFileInfo(archivo).suffix().toLower();
    if (sufijo == QLatin1String("xls"))
        return abrirLibroXls(archivo);
    if (sufijo == QLatin1String("ods"))
        return abrirLibroOds(archivo);
    return abrirLibroXlsx(archivo);
}

// Clases de valores vistas en una columna. Como Jet: texto de 255 (memo si
// hay textos más largos), número doble, fecha o lógico; los enteros quedan
// como enteros.
struct ClasesColumna {
    bool numeros = false, decimales = false, textos = false, logicos = false, fechas = false, horas = false;
    qsizetype largo = 0;

    void anotar(const Celda &c)
    {
        switch (c.tipo) {
        case Celda::Vacia: return;
        case Celda::Numero:
            numeros = true;
            decimales = decimales || std::floor(c.numero) != c.numero || std::fabs(c.numero) >= 9.0e15;
            break;
        case Celda::Texto: textos = true; break;
        case Celda::Logico: logicos = true; break;
        case Celda::Fecha: fechas = true; break;
        case Celda::FechaHora: fechas = horas = true; break;
        }
        largo = std::max(largo, c.tipo == Celda::Texto ? c.texto.size() : textoDeCelda(c).size());
    }

    DefinicionCampo campo(const QString &nombre) const
    {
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
};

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
        deducirCampos(indice, hoja);
        libro_->abrirHoja(indice);
    }

    const QList<DefinicionCampo> &campos() const override { return campos_; }
    QString nombreFuente() const override { return QStringLiteral("Excel"); }
    qint64 totalFilas() const override { return filas_ - 1; }

    bool siguiente(QVariantList &fila) override
    {
        if (actual_ >= filas_)
            return false;
        while (leida_.numero < actual_ && libro_->siguienteFila(leida_)) {
        }
        // Las filas vacías de en medio también se copian, vacías.
        const bool conValores = leida_.numero == actual_;
        fila.resize(campos_.size());
        for (int c = 0; c < campos_.size(); ++c)
            fila[c] = conValores && size_t(c) < leida_.celdas.size() ? valor(campos_.at(c), leida_.celdas[size_t(c)])
                                                                    : QVariant();
        ++actual_;
        return true;
    }

private:
    // Primera pasada: nombres de la primera fila, número de filas y
    // columnas, y clases de valores de cada columna.
    void deducirCampos(int indice, const QString &hoja)
    {
        libro_->abrirHoja(indice);
        QStringList cabecera;
        std::vector<ClasesColumna> clases;
        FilaHoja fila;
        while (libro_->siguienteFila(fila)) {
            filas_ = fila.numero + 1;
            if (clases.size() < fila.celdas.size())
                clases.resize(fila.celdas.size());
            if (fila.numero == 0) {
                for (const Celda &c : fila.celdas)
                    cabecera << textoDeCelda(c).trimmed();
                continue;
            }
            for (size_t c = 0; c < fila.celdas.size(); ++c)
                clases[c].anotar(fila.celdas[c]);
        }
        if (filas_ < 1)
            throw ErrorQuelon(QStringLiteral("La hoja %1 está vacía: su primera fila debe llevar los nombres de las columnas.").arg(hoja));
        while (cabecera.size() < qsizetype(clases.size()))
            cabecera << QString();
        const QStringList nombres = nombresColumnasHoja(cabecera);
        for (size_t c = 0; c < clases.size(); ++c)
            campos_.append(clases[c].campo(nombres.at(qsizetype(c))));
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
    qint64 filas_ = 0;     // con la de los nombres
    qint64 actual_ = 1;
    FilaHoja leida_;       // la última fila leída del libro en la segunda pasada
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
