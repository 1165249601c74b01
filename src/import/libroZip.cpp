#include "import/libroZip.h"
#include "base/errorQuelon.h"
#include "import/libroHoja.h"

#include <QFile>
#include <QIODevice>
#include <zip.h>

namespace quelon::origenes {

namespace {

// Cabecera de los ficheros compuestos de Microsoft: un .xls o un libro
// cifrado con contraseña, que Excel guarda así aunque se llame .xlsx.
bool esFicheroCompuesto(const QString &archivo)
{
    QFile f(archivo);
    return f.open(QIODevice::ReadOnly) && f.read(8) == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
}

} // namespace

ArchivoZip::ArchivoZip(const QString &archivo, const QString &formato) : archivo_(archivo), formato_(formato)
{
    int error = 0;
    zip_ = zip_open(QFile::encodeName(archivo).constData(), ZIP_RDONLY, &error);
    if (zip_)
        return;
    if (esFicheroCompuesto(archivo))
        throw ErrorQuelon(QStringLiteral("No se puede leer el libro %1: no es un fichero %2. O está protegido con "
                                         "contraseña (guárdelo sin ella) o es un libro .xls con otra extensión.")
                              .arg(archivo, formato));
    throw ErrorQuelon(QStringLiteral("No se puede leer el libro %1: no es un fichero %2 válido.").arg(archivo, formato));
}

ArchivoZip::~ArchivoZip()
{
    if (zip_)
        zip_discard(zip_);
}

bool ArchivoZip::existe(const QString &parte) const
{
    return zip_name_locate(zip_, parte.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

void ArchivoZip::danado(const QString &detalle) const
{
    throw ErrorQuelon(QStringLiteral("El libro %1 está dañado: %2").arg(archivo_, detalle));
}

void ArchivoZip::faltaParte(const QString &parte) const
{
    throw ErrorQuelon(QStringLiteral("No se puede leer el libro %1: le falta la parte %2, no es un fichero %3 válido.")
                          .arg(archivo_, parte, formato_));
}

void ArchivoZip::excesivo(const QString &motivo) const
{
    libroExcesivo(archivo_, motivo);
}

void ArchivoZip::anotarParte(const QString &parte, qint64 bytes)
{
    // Una parte que se lee dos veces (la lista de hojas y luego la hoja)
    // cuenta una sola.
    if (partesLeidas_.contains(parte))
        return;
    partesLeidas_.insert(parte);
    descomprimido_ += bytes;
    if (descomprimido_ > limitesLibro().descomprimido)
        excesivo(QStringLiteral("descomprimido ocuparía más de %1").arg(textoTamano(limitesLibro().descomprimido)));
}

// La parte comprimida como dispositivo de solo lectura, sin búfer propio:
// QXmlStreamReader ya lee por bloques. Corta la lectura cuando la parte da
// más de lo que declara o cuando un solo dato del XML (lo que va de un
// elemento al siguiente) pasa del tamaño de una celda: QXmlStreamReader lo
// juntaría entero en memoria.
class ParteXml::Entrada : public QIODevice {
public:
    Entrada(zip_file_t *f, qint64 tamano) : f_(f), tamano_(tamano) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    ~Entrada() override { zip_fclose(f_); }
    bool isSequential() const override { return true; }
    const QString &fallo() const { return fallo_; }
    bool datoExcesivo() const { return datoExcesivo_; }
    // Un dato del XML acaba de terminar.
    void marcar() { marca_ = leidos_; }

protected:
    qint64 readData(char *datos, qint64 maximo) override
    {
        const zip_int64_t leidos = zip_fread(f_, datos, zip_uint64_t(maximo));
        if (leidos < 0) {
            fallo_ = QString::fromUtf8(zip_file_strerror(f_));
            return -1;
        }
        leidos_ += leidos;
        if (leidos_ > tamano_) {
            fallo_ = QStringLiteral("da más datos de los que declara");
            return -1;
        }
        // Margen para las etiquetas y atributos que rodean al texto de la celda.
        if (leidos_ - marca_ > limitesLibro().textoCelda + (qint64(1) << 20)) {
            datoExcesivo_ = true;
            return -1;
        }
        return leidos;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_file_t *f_;
    qint64 tamano_;
    qint64 leidos_ = 0;
    qint64 marca_ = 0;
    bool datoExcesivo_ = false;
    QString fallo_;
};

ParteXml::ParteXml(ArchivoZip &zip, const QString &parte) : zip_(zip), parte_(parte)
{
    const QByteArray nombre = parte.toUtf8();
    zip_stat_t estado;
    zip_stat_init(&estado);
    if (zip_stat(zip.zip(), nombre.constData(), ZIP_FL_NOCASE, &estado) != 0)
        zip.faltaParte(parte);
    // Sin tamaño declarado, lo que se lea tiene el tope de todo el libro.
    qint64 tamano = limitesLibro().descomprimido;
    if (estado.valid & ZIP_STAT_SIZE) {
        tamano = qint64(std::min<zip_uint64_t>(estado.size, zip_uint64_t(tamano) + 1));
        zip.anotarParte(parte, tamano);
    }
    zip_file_t *f = zip_fopen(zip.zip(), nombre.constData(), ZIP_FL_NOCASE);
    if (!f)
        zip.faltaParte(parte);
    entrada_ = std::make_unique<Entrada>(f, tamano);
    xml_.setDevice(entrada_.get());
}

ParteXml::~ParteXml() = default;

QXmlStreamReader::TokenType ParteXml::siguiente()
{
    const QXmlStreamReader::TokenType t = xml_.readNext();
    if (Q_UNLIKELY(t == QXmlStreamReader::Invalid))
        error();
    entrada_->marcar();
    return t;
}

void ParteXml::saltarElemento()
{
    // Dato a dato (y no con skipCurrentElement) para que cada uno pase por
    // el tope de tamaño.
    for (int profundidad = 1; profundidad > 0;) {
        switch (siguiente()) {
        case QXmlStreamReader::StartElement: ++profundidad; break;
        case QXmlStreamReader::EndElement: --profundidad; break;
        case QXmlStreamReader::EndDocument: error();
        default: break;
        }
    }
}

void ParteXml::leerTexto(QString &texto)
{
    texto.resize(0);
    for (int profundidad = 1; profundidad > 0;) {
        switch (siguiente()) {
        case QXmlStreamReader::StartElement: ++profundidad; break;
        case QXmlStreamReader::EndElement: --profundidad; break;
        case QXmlStreamReader::Characters: anadirTexto(texto, xml_.text()); break;
        case QXmlStreamReader::EndDocument: error();
        default: break;
        }
    }
}

void ParteXml::anadirTexto(QString &texto, QStringView trozo) const
{
    if (Q_UNLIKELY(texto.size() + trozo.size() > limitesLibro().textoCelda))
        zip_.excesivo(motivoTextoCelda());
    texto += trozo;
}

void ParteXml::error()
{
    if (entrada_->datoExcesivo())
        zip_.excesivo(QStringLiteral("tiene en %1 una celda o un dato de más de %2")
                          .arg(parte_, textoTamano(limitesLibro().textoCelda)));
    if (!entrada_->fallo().isEmpty())
        zip_.danado(QStringLiteral("no se pueden descomprimir los datos de %1 (%2).").arg(parte_, entrada_->fallo()));
    if (xml_.hasError())
        zip_.danado(QStringLiteral("la parte %1 no es un XML válido (línea %2, columna %3).")
                        .arg(parte_)
                        .arg(xml_.lineNumber())
                        .arg(xml_.columnNumber()));
    zip_.danado(QStringLiteral("la parte %1 está incompleta.").arg(parte_));
}

} // namespace quelon::origenes
