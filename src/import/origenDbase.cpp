// Tablas dBase con shapelib. La página de códigos es la que elija el
// usuario; si no elige, la del fichero .cpg o la del byte LDID de la
// cabecera, y sin ninguna marca CP1252. Un texto que no es válido en la
// página elegida (solo se nota en las de varios bytes, como UTF-8) detiene la
// importación: guardarlo con caracteres de sustitución perdería datos.

#include "import/origenesInternos.h"
#include "base/errorQuelon.h"
#include "store/paginaCodigos.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cstring>
#include <optional>
#include <shapefil.h>

namespace quelon::origenes {

namespace {

struct CampoDbase {
    char tipo;      // 'C', 'N', 'F', 'L', 'D', 'M'...
    int desplazamiento;
    int ancho;
    int decimales;
};

QString leerCpg(const QString &archivo)
{
    QFileInfo fi(archivo);
    for (const QString &ext : {QStringLiteral(".cpg"), QStringLiteral(".CPG")}) {
        QFile f(fi.path() + QLatin1Char('/') + fi.completeBaseName() + ext);
        if (f.open(QIODevice::ReadOnly))
            return QString::fromLatin1(f.read(64));
    }
    return {};
}

// Lee el byte 29 de la cabecera (identificador del controlador de idioma).
int leerLdid(const QString &archivo)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray cabecera = f.read(32);
    return cabecera.size() == 32 ? uchar(cabecera.at(29)) : 0;
}

// Textos de los campos memo, en el fichero .dbt (dBase III y IV) o .fpt
// (FoxPro) que acompaña a la tabla.
class FicheroMemo {
public:
    explicit FicheroMemo(const QString &archivoDbf)
    {
        const QFileInfo fi(archivoDbf);
        for (const char *ext : {".dbt", ".DBT", ".fpt", ".FPT"}) {
            fichero_.setFileName(fi.path() + QLatin1Char('/') + fi.completeBaseName() + QLatin1String(ext));
            if (fichero_.open(QIODevice::ReadOnly))
                break;
        }
        if (!fichero_.isOpen())
            return;
        foxPro_ = fichero_.fileName().endsWith(QLatin1String("fpt"), Qt::CaseInsensitive);
        const QByteArray cabecera = fichero_.read(32);
        if (cabecera.size() < 22)
            return;
        if (foxPro_)
            bloque_ = (uchar(cabecera[6]) << 8) | uchar(cabecera[7]);
        else   // dBase IV guarda el tamaño del bloque; dBase III deja ceros (512)
            bloque_ = uchar(cabecera[20]) | (uchar(cabecera[21]) << 8);
        if (bloque_ <= 0)
            bloque_ = 512;
    }
    bool existe() const { return fichero_.isOpen(); }

    // Bytes del memo del bloque dado (vacíos si no hay); nulo si pasa de
    // `maximo` bytes.
    std::optional<QByteArray> leer(qint64 numeroBloque, qint64 maximo)
    {
        if (!existe() || numeroBloque <= 0 || !fichero_.seek(numeroBloque * bloque_))
            return QByteArray();
        if (foxPro_) {
            const QByteArray c = fichero_.read(8);
            if (c.size() < 8)
                return QByteArray();
            const quint32 n = (uchar(c[4]) << 24) | (uchar(c[5]) << 16) | (uchar(c[6]) << 8) | uchar(c[7]);
            return leerHasta(n, maximo);
        }
        const QByteArray c = fichero_.peek(8);
        if (c.size() == 8 && uchar(c[0]) == 0xFF && uchar(c[1]) == 0xFF && c[2] == 0x08 && c[3] == 0x00) {
            const quint32 n = uchar(c[4]) | (uchar(c[5]) << 8) | (uchar(c[6]) << 16) | (quint32(uchar(c[7])) << 24);
            fichero_.skip(8);
            return leerHasta(n > 8 ? n - 8 : 0, maximo);
        }
        // dBase III: hasta el primer 0x1A.
        QByteArray texto;
        for (;;) {
            const QByteArray trozo = fichero_.read(bloque_);
            const qsizetype fin = trozo.indexOf('\x1A');
            texto += fin >= 0 ? trozo.left(fin) : trozo;
            if (texto.size() > maximo)
                return std::nullopt;
            if (fin >= 0 || trozo.size() < bloque_)
                return texto;
        }
    }

private:
    // Un memo dañado puede declarar cualquier longitud: no se lee más de lo
    // que queda en el fichero.
    std::optional<QByteArray> leerHasta(qint64 declarada, qint64 maximo)
    {
        const qint64 n = std::clamp<qint64>(declarada, 0, fichero_.size() - fichero_.pos());
        if (n > maximo)
            return std::nullopt;
        return fichero_.read(n);
    }

    QFile fichero_;
    bool foxPro_ = false;
    int bloque_ = 512;
};

class OrigenDbase : public OrigenDatos {
public:
    OrigenDbase(const QString &archivo, const QString &codificacionElegida) : memo_(archivo)
    {
        h_ = DBFOpen(QFile::encodeName(archivo).constData(), "rb");
        if (!h_)
            throw ErrorQuelon(QStringLiteral("No se puede abrir la tabla dBase %1: el fichero no existe o no es una tabla dBase.")
                                  .arg(archivo));
        QString pagina = codificacionElegida.trimmed();
        if (pagina.isEmpty())
            pagina = paginaDeCpg(leerCpg(archivo));
        if (pagina.isEmpty())
            pagina = paginaDeLdid(leerLdid(archivo));
        if (pagina.isEmpty())
            pagina = QLatin1String(codificacionDbasePorDefecto);
        pagina_ = std::make_unique<PaginaCodigos>(pagina);

        const int n = DBFGetFieldCount(h_);
        QStringList nombres;
        for (int i = 0; i < n; ++i) {
            char nombre[XBASE_FLDNAME_LEN_READ + 1] = {};
            DBFGetFieldInfo(h_, i, nombre, nullptr, nullptr);
            nombres << texto(nombre, qstrlen(nombre), [i] { return QStringLiteral("el nombre del campo %1").arg(i + 1); })
                           .trimmed();
        }
        // Como en las hojas: un nombre vacío o repetido no debe llegar a la
        // sentencia que crea la tabla.
        nombres = nombresColumnasUnicos(nombres);
        int desplazamiento = 1;   // el primer byte marca los registros borrados
        for (int i = 0; i < n; ++i) {
            int ancho = 0, decimales = 0;
            DBFGetFieldInfo(h_, i, nullptr, &ancho, &decimales);
            const char tipo = DBFGetNativeFieldType(h_, i);
            DefinicionCampo d;
            d.nombre = nombres.at(i);
            d.longitud = ancho;
            d.decimales = decimales;
            d.tipo = tipoDe(tipo, ancho, decimales);
            if (tipo == 'M' && !memo_.existe())
                avisos_ << QStringLiteral("El campo %1 es de tipo memo y falta su fichero .dbt: su contenido no se importa.")
                               .arg(d.nombre);
            campos_.append(d);
            internos_.push_back({tipo, desplazamiento, ancho, decimales});
            desplazamiento += ancho;
        }
        total_ = DBFGetRecordCount(h_);
        // Los registros se leen por bloques: DBFReadTuple hace un fseek por
        // registro y eso es la mitad del tiempo en una tabla grande.
        longitudRegistro_ = h_->nRecordLength;
        datos_.setFileName(archivo);
        if (!datos_.open(QIODevice::ReadOnly) || !datos_.seek(h_->nHeaderLength) || longitudRegistro_ < desplazamiento)
            throw ErrorQuelon(QStringLiteral("La tabla dBase %1 está dañada.").arg(archivo));
    }

    ~OrigenDbase() override
    {
        if (h_)
            DBFClose(h_);
    }

    const QList<DefinicionCampo> &campos() const override { return campos_; }
    QString nombreFuente() const override { return QStringLiteral("dBase"); }
    QStringList avisos() const override { return avisos_; }
    qint64 totalFilas() const override { return total_; }

    bool siguiente(QVariantList &fila) override
    {
        const char *registro = siguienteVivo();
        if (!registro)
            return false;
        fila.resize(campos_.size());
        for (qsizetype i = 0; i < campos_.size(); ++i)
            fila[i] = valor(i, registro);
        return true;
    }

    // Los textos pasan de la página de códigos a UTF-8 sin QString, y los
    // números sin QVariant: es lo que más cuesta en una tabla grande.
    bool siguienteCeldas(std::vector<Celda> &fila) override
    {
        const char *registro = siguienteVivo();
        if (!registro)
            return false;
        fila.resize(size_t(campos_.size()));
        utf8_.resize(size_t(campos_.size()));
        for (qsizetype i = 0; i < campos_.size(); ++i) {
            Celda &c = fila[size_t(i)];
            if (!esTexto(i)) {
                leerCelda(i, registro, c);
                continue;
            }
            const auto [p, n] = textoSinRelleno(i, registro);
            bool valido = true;
            c.utf8 = pagina_->aUtf8(p, n, utf8_[size_t(i)], &valido);
            if (!valido)
                throw textoNoValido(dondeValor(i));
            c.clase = c.utf8.isEmpty() ? Celda::Clase::Nulo : Celda::Clase::Utf8;
        }
        return true;
    }

private:
    // El registro siguiente que no está borrado; nulo al acabar.
    const char *siguienteVivo()
    {
        while (actual_ < total_) {
            const char *registro = siguienteRegistro();
            ++actual_;
            if (registro[0] != '*')
                return registro;
        }
        return nullptr;
    }

    const char *siguienteRegistro()
    {
        if (posBloque_ + longitudRegistro_ > bloque_.size()) {
            const qint64 registros = std::min<qint64>(std::max(1, bloqueLectura / longitudRegistro_), total_ - actual_);
            // El mismo búfer bloque tras bloque: sin reservar memoria en cada lectura.
            bloque_.resize(registros * longitudRegistro_);
            bloque_.resize(std::max<qint64>(0, datos_.read(bloque_.data(), bloque_.size())));
            posBloque_ = 0;
            if (bloque_.size() < longitudRegistro_)
                throw ErrorQuelon(QStringLiteral("La tabla dBase está dañada: no se puede leer el registro %1 de %2.")
                                      .arg(actual_ + 1)
                                      .arg(total_));
        }
        const char *r = bloque_.constData() + posBloque_;
        posBloque_ += longitudRegistro_;
        return r;
    }

    static TipoCampo tipoDe(char tipo, int ancho, int decimales)
    {
        switch (tipo) {
        case 'C': return TipoCampo::TextoFijo;
        case 'N':
        case 'F':
            if (decimales > 0 || ancho > 18)
                return TipoCampo::Doble;
            return ancho <= 4 ? TipoCampo::Entero16 : ancho <= 9 ? TipoCampo::Entero32 : TipoCampo::Entero64;
        case 'L': return TipoCampo::Logico;
        case 'D': return TipoCampo::Fecha;
        case 'M': return TipoCampo::Memo;
        default: return TipoCampo::TextoFijo;
        }
    }

    // Texto en la página de códigos; uno que no es válido en ella detiene la
    // importación. Dónde está solo se compone si hace falta decirlo: hacerlo
    // en cada celda costaba más que leerla.
    template <typename Donde>
    QString texto(const char *p, qsizetype n, Donde donde) const
    {
        bool valido = true;
        QString t = pagina_->decodificar(p, n, &valido);
        if (!valido)
            throw textoNoValido(donde());
        return t;
    }

    ErrorQuelon textoNoValido(const QString &donde) const
    {
        return ErrorQuelon(QStringLiteral("%1 no es texto válido en la página de códigos %2: la tabla no está "
                                          "escrita en ella. Elija la página de códigos de la tabla (por ejemplo, "
                                          "CP1252 o CP850).")
                               .arg(donde, pagina_->nombre()));
    }

    // Texto de la tabla: ni número, ni lógico, ni fecha, ni memo.
    bool esTexto(qsizetype campo) const
    {
        switch (internos_[size_t(campo)].tipo) {
        case 'N': case 'F': case 'L': case 'D': case 'M': return false;
        default: return true;
        }
    }

    // Los dBase rellenan los textos con blancos a la derecha. Se quitan de
    // ocho en ocho bytes (blanco y cero solo difieren en el bit 0x20): los
    // campos anchos son casi todo relleno.
    std::pair<const char *, int> textoSinRelleno(qsizetype campo, const char *registro) const
    {
        const CampoDbase &c = internos_[size_t(campo)];
        const char *p = registro + c.desplazamiento;
        int n = c.ancho;
        for (quint64 ocho = 0; n >= 8; n -= 8) {
            std::memcpy(&ocho, p + n - 8, 8);
            if ((ocho & 0xDFDFDFDFDFDFDFDFull) != 0)
                break;
        }
        while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
            --n;
        return {p, n};
    }

    QString dondeValor(qsizetype campo) const
    {
        return QStringLiteral("El valor del campo %1 en el registro %2").arg(campos_.at(campo).nombre).arg(actual_);
    }

    QVariant valor(qsizetype campo, const char *registro)
    {
        if (esTexto(campo)) {
            const auto [p, n] = textoSinRelleno(campo, registro);
            return texto(p, n, [&] { return dondeValor(campo); });
        }
        Celda c;
        leerCelda(campo, registro, c);
        switch (c.clase) {
        case Celda::Clase::Entero: return c.entero;
        case Celda::Clase::Doble: return c.doble;
        case Celda::Clase::Variante: return c.variante;
        default: return {};
        }
    }

    // Un campo que no es de texto: número, lógico, fecha o memo.
    void leerCelda(qsizetype campo, const char *registro, Celda &celda)
    {
        const CampoDbase &c = internos_[size_t(campo)];
        const char *p = registro + c.desplazamiento;
        int n = c.ancho;
        celda.clase = Celda::Clase::Nulo;
        switch (c.tipo) {
        case 'N':
        case 'F': {
            while (n > 0 && (*p == ' ' || *p == '\0')) { ++p; --n; }
            while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0')) --n;
            if (n == 0 || *p == '*')
                return;
            if (c.decimales == 0 && c.ancho <= 18) {
                const auto r = std::from_chars(p, p + n, celda.entero);
                if (r.ec == std::errc() && r.ptr == p + n) {
                    celda.clase = Celda::Clase::Entero;
                    return;
                }
            }
            if (std::from_chars(p, p + n, celda.doble).ec == std::errc())
                celda.clase = Celda::Clase::Doble;
            return;
        }
        case 'L':
            switch (*p) {
            case 'T': case 't': case 'Y': case 'y': celda.variante = true; break;
            case 'F': case 'f': case 'N': case 'n': celda.variante = false; break;
            default: return;
            }
            celda.clase = Celda::Clase::Variante;
            return;
        case 'D': {
            // AAAAMMDD; blancos o ceros: sin fecha.
            int partes[3] = {0, 0, 0};
            const int anchos[3] = {4, 2, 2};
            for (int k = 0, pos = 0; k < 3; pos += anchos[k++])
                if (n < 8 || std::from_chars(p + pos, p + pos + anchos[k], partes[k]).ptr != p + pos + anchos[k])
                    return;
            const QDate f(partes[0], partes[1], partes[2]);
            if (f.isValid()) {
                celda.clase = Celda::Clase::Variante;
                celda.variante = f;
            }
            return;
        }
        default: {   // 'M'
            // Número de bloque: en texto, o binario de 4 bytes en Visual FoxPro.
            qint64 numero = 0;
            if (n == 4) {
                numero = uchar(p[0]) | (uchar(p[1]) << 8) | (uchar(p[2]) << 16) | (qint64(uchar(p[3])) << 24);
            } else {
                while (n > 0 && *p == ' ') { ++p; --n; }
                while (n > 0 && p[n - 1] == ' ') --n;
                std::from_chars(p, p + n, numero);
            }
            const std::optional<QByteArray> bytes = memo_.leer(numero, memoMaximo);
            if (!bytes)
                throw ErrorQuelon(QStringLiteral("%1 es un memo de más de 32 MB: no se puede importar.").arg(dondeValor(campo)));
            if (!bytes->isEmpty()) {
                celda.clase = Celda::Clase::Variante;
                celda.variante = texto(bytes->constData(), bytes->size(), [&] { return dondeValor(campo); });
            }
        }
        }
    }

    static constexpr qint64 memoMaximo = qint64(32) << 20;
    // Bytes que se leen de una vez: bastan para no hacer una lectura por
    // registro y no pesan en la memoria del programa.
    static constexpr int bloqueLectura = 256 << 10;

    DBFHandle h_ = nullptr;
    FicheroMemo memo_;
    std::unique_ptr<PaginaCodigos> pagina_;
    QList<DefinicionCampo> campos_;
    std::vector<CampoDbase> internos_;
    QStringList avisos_;
    QFile datos_;
    QByteArray bloque_;
    std::vector<QByteArray> utf8_;   // bufer de cada campo para sus textos en UTF-8
    qsizetype posBloque_ = 0;
    int longitudRegistro_ = 0;
    int total_ = 0;
    int actual_ = 0;
};

} // namespace

std::unique_ptr<OrigenDatos> abrirDbase(const QString &archivo, const QString &codificacion)
{
    return std::make_unique<OrigenDbase>(archivo, codificacion);
}

} // namespace quelon::origenes
