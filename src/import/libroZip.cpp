#include "import/libroZip.h"
#include "base/errorQuelon.h"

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

// La parte comprimida como dispositivo de solo lectura, sin búfer propio:
// QXmlStreamReader ya lee por bloques.
class ParteXml::Entrada : public QIODevice {
public:
    explicit Entrada(zip_file_t *f) : f_(f) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    ~Entrada() override { zip_fclose(f_); }
    bool isSequential() const override { return true; }
    const QString &fallo() const { return fallo_; }

protected:
    qint64 readData(char *datos, qint64 maximo) override
    {
        const zip_int64_t leidos = zip_fread(f_, datos, zip_uint64_t(maximo));
        if (leidos < 0)
            fallo_ = QString::fromUtf8(zip_file_strerror(f_));
        return leidos;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_file_t *f_;
    QString fallo_;
};

ParteXml::ParteXml(const ArchivoZip &zip, const QString &parte) : zip_(zip), parte_(parte)
{
    zip_file_t *f = zip_fopen(zip.zip(), parte.toUtf8().constData(), ZIP_FL_NOCASE);
    if (!f)
        zip.faltaParte(parte);
    entrada_ = std::make_unique<Entrada>(f);
    xml_.setDevice(entrada_.get());
}

ParteXml::~ParteXml() = default;

QXmlStreamReader::TokenType ParteXml::siguiente()
{
    const QXmlStreamReader::TokenType t = xml_.readNext();
    if (Q_UNLIKELY(t == QXmlStreamReader::Invalid))
        error();
    return t;
}

void ParteXml::saltarElemento()
{
    xml_.skipCurrentElement();
    if (Q_UNLIKELY(xml_.hasError()))
        error();
}

void ParteXml::leerTexto(QString &texto)
{
    texto.resize(0);
    for (int profundidad = 1; profundidad > 0;) {
        switch (siguiente()) {
        case QXmlStreamReader::StartElement: ++profundidad; break;
        case QXmlStreamReader::EndElement: --profundidad; break;
        case QXmlStreamReader::Characters: texto += xml_.text(); break;
        case QXmlStreamReader::EndDocument: error();
        default: break;
        }
    }
}

void ParteXml::error()
{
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
