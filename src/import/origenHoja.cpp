// Hojas de cálculo (.xls, .xlsx, .ods) como origen de la importación. La
// primera fila da los nombres de las columnas; el tipo de cada columna se
// deduce de todas sus celdas (números enteros, números, fechas, lógicos o
// texto). La hoja se lee una vez, fila a fila, para deducir los tipos; las
// filas quedan en un fichero temporal del que se copian después.

#include "import/libroHoja.h"
#include "import/origenesInternos.h"
#include "base/errorQuelon.h"
#include "base/paradaOrdenada.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cmath>
#include <cstring>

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
        else
            return campoTexto(nombre, largo);
        return d;
    }
};

// Las filas de la primera pasada, guardadas en binario para la segunda:
// volver a descomprimir y analizar el XML costaría tanto como la primera, y
// tenerlas en memoria no cabe con un millón de filas. Cada fila es un
// registro precedido de su longitud.
class FilasGuardadas {
public:
    FilasGuardadas() : fichero_(QDir::tempPath() + QStringLiteral("/quelon-hoja-XXXXXX.tmp"))
    {
        if (!fichero_.open())
            throw ErrorQuelon(QStringLiteral("No se puede crear un fichero temporal en %1: %2")
                                  .arg(QDir::tempPath(), fichero_.errorString()));
    }

    void guardar(const FilaHoja &fila)
    {
        registro_.resize(0);
        poner(fila.numero);
        poner(quint32(fila.celdas.size()));
        for (const Celda &c : fila.celdas) {
            poner(quint8(c.tipo));
            switch (c.tipo) {
            case Celda::Numero:
            case Celda::Logico: poner(c.numero); break;
            case Celda::Fecha:
            case Celda::FechaHora: poner(c.fecha.toMSecsSinceEpoch()); break;
            case Celda::Texto: {
                const QByteArray utf8 = c.texto.toUtf8();
                poner(quint32(utf8.size()));
                registro_ += utf8;
                break;
            }
            case Celda::Vacia: break;
            }
        }
        const quint32 largo = quint32(registro_.size());
        if (fichero_.write(reinterpret_cast<const char *>(&largo), sizeof largo) != sizeof largo ||
            fichero_.write(registro_) != registro_.size())
            throw ErrorQuelon(QStringLiteral("No se puede escribir el fichero temporal %1: %2")
                                  .arg(fichero_.fileName(), fichero_.errorString()));
    }

    void empezarLectura()
    {
        if (!fichero_.flush() || !fichero_.seek(0))
            throw ErrorQuelon(QStringLiteral("No se puede escribir el fichero temporal %1: %2")
                                  .arg(fichero_.fileName(), fichero_.errorString()));
    }

    bool leer(FilaHoja &fila)
    {
        quint32 largo = 0;
        if (fichero_.read(reinterpret_cast<char *>(&largo), sizeof largo) != sizeof largo)
            return false;
        registro_.resize(qsizetype(largo));
        if (fichero_.read(registro_.data(), largo) != qint64(largo))
            throw ErrorQuelon(QStringLiteral("No se puede leer el fichero temporal %1").arg(fichero_.fileName()));
        lectura_ = registro_.constData();
        fila.numero = tomar<qint64>();
        fila.celdas.resize(tomar<quint32>());
        for (Celda &c : fila.celdas) {
            c = Celda();
            c.tipo = Celda::Tipo(tomar<quint8>());
            switch (c.tipo) {
            case Celda::Numero:
            case Celda::Logico: c.numero = tomar<double>(); break;
            case Celda::Fecha:
            case Celda::FechaHora: c.fecha = QDateTime::fromMSecsSinceEpoch(tomar<qint64>(), Qt::UTC); break;
            case Celda::Texto: {
                const quint32 n = tomar<quint32>();
                c.texto = QString::fromUtf8(lectura_, qsizetype(n));
                lectura_ += n;
                break;
            }
            case Celda::Vacia: break;
            }
        }
        return true;
    }

private:
    template <typename T> void poner(T v) { registro_.append(reinterpret_cast<const char *>(&v), sizeof v); }
    template <typename T> T tomar()
    {
        T v;
        std::memcpy(&v, lectura_, sizeof v);
        lectura_ += sizeof v;
        return v;
    }

    QTemporaryFile fichero_;
    QByteArray registro_;
    const char *lectura_ = nullptr;
};

class OrigenHoja : public OrigenDatos {
public:
    OrigenHoja(const QString &archivo, const QString &hojaPedida) : archivo_(archivo), libro_(abrirLibroPorExtension(archivo))
    {
        QString hoja = hojaPedida.trimmed();
        if (hoja.endsWith(QLatin1Char('$')))
            hoja.chop(1);
        const QStringList hojas = libro_->hojas();
        // Todo libro de verdad tiene al menos una hoja: sin ninguna, el
        // fichero está dañado (p. ej. un .xls con unas dimensiones imposibles).
        if (hojas.isEmpty())
            throw ErrorQuelon(QStringLiteral("No se puede leer el libro %1: no tiene ninguna hoja legible, "
                                             "está dañado.")
                                  .arg(archivo));
        int indice = -1;
        for (int i = 0; i < hojas.size() && indice < 0; ++i)
            if (hojas.at(i).compare(hoja, Qt::CaseInsensitive) == 0)
                indice = i;
        if (indice < 0)
            throw ErrorQuelon(QStringLiteral("El libro %1 no tiene la hoja %2. Sus hojas son: %3")
                                  .arg(archivo, hoja, hojas.join(QLatin1String(", "))));
        deducirCampos(indice, hoja);
        libro_.reset();   // libera los textos compartidos de un .xlsx
        guardadas_.empezarLectura();
    }

    const QList<DefinicionCampo> &campos() const override { return campos_; }
    QString nombreFuente() const override { return QStringLiteral("Excel"); }
    qint64 totalFilas() const override { return filas_ - 1; }

    bool siguiente(QVariantList &fila) override
    {
        if (actual_ >= filas_)
            return false;
        while (leida_.numero < actual_ && guardadas_.leer(leida_)) {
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
    // Nombres de la primera fila, número de filas y columnas y clases de
    // valores de cada columna; las filas de datos se guardan.
    void deducirCampos(int indice, const QString &hoja)
    {
        libro_->abrirHoja(indice);
        QStringList cabecera;
        std::vector<ClasesColumna> clases;
        FilaHoja fila;
        qint64 texto = 0;
        while (libro_->siguienteFila(fila)) {
            comprobarParada(textoImportacionInterrumpida);
            // Las filas repetidas de un .ods llegan una a una: lo que suman
            // tiene tope para que el fichero temporal no llene el disco.
            for (const Celda &c : fila.celdas)
                texto += c.texto.size();
            if (texto > limitesLibro().textoHoja)
                libroExcesivo(archivo_, QStringLiteral("su texto pasa de %1").arg(textoTamano(limitesLibro().textoHoja)));
            filas_ = fila.numero + 1;
            if (fila.numero > 0)
                guardadas_.guardar(fila);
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
        const QStringList nombres = nombresColumnasUnicos(cabecera);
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

    QString archivo_;
    std::unique_ptr<Libro> libro_;
    FilasGuardadas guardadas_;
    QList<DefinicionCampo> campos_;
    qint64 filas_ = 0;     // con la de los nombres
    qint64 actual_ = 1;
    FilaHoja leida_;       // la última fila guardada que se ha leído
};

} // namespace

DefinicionCampo campoTexto(const QString &nombre, qsizetype largo)
{
    DefinicionCampo d;
    d.nombre = nombre;
    if (largo > 255)
        d.tipo = TipoCampo::Memo;
    else
        d.longitud = 255;
    return d;
}

QStringList nombresColumnasUnicos(const QStringList &cabecera)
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
