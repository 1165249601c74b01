#include "services/transporteSoap.h"

#include "base/configQuelon.h"
#include "services/errorServicio.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include <exception>
#include <optional>

namespace quelon::soap {

namespace {

std::optional<TiemposEspera> tiemposFijados;
std::optional<TiemposEspera> tiemposIni;

// Un gestor de red para todo el proceso: las conexiones persistentes se
// reutilizan entre llamadas y entre clientes del mismo servidor.
QNetworkAccessManager &red()
{
    static QPointer<QNetworkAccessManager> gestor;
    if (!gestor) {
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        gestor = new QNetworkAccessManager(QCoreApplication::instance());
    }
    return *gestor;
}

// Cuánto se ha esperado sin avanzar decide el tiempo agotado: al conectar,
// mientras se envía y mientras se recibe, cada fase con su plazo.
class Espera {
public:
    Espera(QNetworkReply *r, ComprobarCancelacion cancelar) : r_(r), cancelar_(std::move(cancelar))
    {
        const TiemposEspera t = tiemposEspera();
        plazo_.setSingleShot(true);
        QObject::connect(&plazo_, &QTimer::timeout, [this] {
            agotado_ = true;
            r_->abort();
        });
        conexiones_ = {
            QObject::connect(r, &QNetworkReply::uploadProgress, [this, t](qint64 enviado, qint64 total) {
                plazo_.start(enviado < total ? t.enviar : t.recibir);
            }),
            QObject::connect(r, &QNetworkReply::downloadProgress, [this, t](qint64, qint64) { plazo_.start(t.recibir); }),
            QObject::connect(r, &QNetworkReply::finished, &bucle_, &QEventLoop::quit)};
        // La cancelación que pasó quien llama corta la espera.
        sondeo_.setInterval(100);
        QObject::connect(&sondeo_, &QTimer::timeout, [this] {
            if (cancelar_()) {
                cancelado_ = true;
                r_->abort();
            }
        });
        plazo_.start(t.conectar);
    }
    ~Espera()
    {
        for (const auto &c : conexiones_)
            QObject::disconnect(c);
    }

    void esperar()
    {
        if (r_->isFinished())
            return;
        // Quien llama pudo estar ocupado desde el envío (sin bucle de eventos
        // no corre el plazo): la fase en curso vuelve a contar desde ahora.
        plazo_.start(plazo_.interval());
        if (cancelar_)
            sondeo_.start();
        bucle_.exec();
        sondeo_.stop();
        plazo_.stop();
    }

    bool agotado() const { return agotado_; }
    bool cancelado() const { return cancelado_; }

private:
    QNetworkReply *r_;
    ComprobarCancelacion cancelar_;
    QEventLoop bucle_;
    QTimer plazo_;
    QTimer sondeo_;
    std::vector<QMetaObject::Connection> conexiones_;
    bool agotado_ = false;
    bool cancelado_ = false;
};

QString textoEstado(int estado)
{
    return QStringLiteral("El servicio respondió con el error HTTP %1").arg(estado);
}

} // namespace

TiemposEspera tiemposEspera()
{
    if (tiemposFijados)
        return *tiemposFijados;
    if (!tiemposIni) {
        TiemposEspera t;
        bool ok = false;
        const int ms = config::ini().leer(QLatin1String(seccionServicios), QLatin1String(claveTiempoEspera)).toInt(&ok);
        if (ok && ms > 0)
            t = {ms, ms, ms};
        tiemposIni = t;
    }
    return *tiemposIni;
}

void fijarTiemposEspera(const TiemposEspera &t)
{
    tiemposFijados = t;
}

void reiniciarTiemposEspera()
{
    tiemposFijados.reset();
    tiemposIni.reset();
}

TransporteSoap::TransporteSoap()
    : ficheroCA_(config::ini().leer(QLatin1String(seccionServicios), QLatin1String(claveFicheroCA)))
{
}

TransporteSoap::~TransporteSoap() = default;

std::unique_ptr<QNetworkReply> TransporteSoap::publicar(const QString &url, const QByteArray &cuerpo,
                                                       const QByteArray &tipo)
{
    const QUrl destino(url);
    if (!destino.isValid() || (destino.scheme() != QLatin1String("http") && destino.scheme() != QLatin1String("https")))
        throw ErrorServicio(ErrorServicio::Clase::Transporte,
                            QStringLiteral("La dirección del servicio no es válida: \"%1\"").arg(url));
    if (gancho60_)
        fijarTiemposEspera({60000, 60000, 60000});

    QNetworkRequest peticion(destino);
    peticion.setHeader(QNetworkRequest::ContentTypeHeader, tipo);
    peticion.setRawHeader("SOAPAction", "\"\"");
    peticion.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (destino.scheme() == QLatin1String("https") && !ficheroCA_.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(QSslCertificate::fromPath(ficheroCA_));
        peticion.setSslConfiguration(ssl);
    }
    return std::unique_ptr<QNetworkReply>(red().post(peticion, cuerpo));
}

namespace {

// Espera la respuesta de un POST ya enviado. Lanza ErrorServicio.
TransporteSoap::RespuestaHttp recoger(QNetworkReply &r, Espera &espera, const QString &url)
{
    espera.esperar();
    if (espera.cancelado())
        throw ErrorServicio(ErrorServicio::Clase::Cancelado, QStringLiteral("Llamada al servicio cancelada por el usuario"));
    if (espera.agotado())
        throw ErrorServicio(ErrorServicio::Clase::TiempoAgotado,
                            QStringLiteral("Se agotó el tiempo de espera del servicio %1").arg(url));
    TransporteSoap::RespuestaHttp res;
    res.estado = r.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    res.tipoContenido = r.header(QNetworkRequest::ContentTypeHeader).toByteArray();
    res.cuerpo = r.readAll();
    // Con un estado HTTP de error el cuerpo puede traer un Fault: se deja leer.
    if (r.error() != QNetworkReply::NoError && (res.estado == 0 || r.error() < QNetworkReply::ContentAccessDenied)) {
        // Tras un fallo de conexión o de TLS no se reutiliza nada de ella: la
        // siguiente llamada (quizá con otra autoridad en el INI) empieza de cero.
        red().clearConnectionCache();
        throw ErrorServicio(ErrorServicio::Clase::Transporte,
                            QStringLiteral("Error de comunicación con el servicio %1: %2").arg(url, r.errorString()));
    }
    return res;
}

Valor interpretar(const DefOperacion &op, const TransporteSoap::RespuestaHttp &res)
{
    if (res.estado != 200) {
        if (const auto fallo = decodificarFallo(res.cuerpo, res.tipoContenido))
            throw ErrorServicio(ErrorServicio::Clase::Fallo, fallo->texto.isEmpty() ? fallo->codigo : fallo->texto);
        throw ErrorServicio(ErrorServicio::Clase::Http, textoEstado(res.estado));
    }
    return decodificarRespuesta(op, res.cuerpo, res.tipoContenido);
}

} // namespace

struct LlamadaEnCurso::Estado {
    QString url;
    const DefOperacion *op = nullptr;
    std::unique_ptr<QNetworkReply> respuesta;
    std::unique_ptr<Espera> espera;
    std::exception_ptr falloAlEnviar;

    ~Estado()
    {
        espera.reset();
        if (respuesta && !respuesta->isFinished())
            respuesta->abort();
    }
};

LlamadaEnCurso::LlamadaEnCurso(std::unique_ptr<Estado> estado) : e_(std::move(estado)) {}

LlamadaEnCurso::~LlamadaEnCurso() = default;

Valor LlamadaEnCurso::resultado()
{
    Q_ASSERT(e_);
    const std::unique_ptr<Estado> e = std::move(e_);
    if (e->falloAlEnviar)
        std::rethrow_exception(e->falloAlEnviar);
    return interpretar(*e->op, recoger(*e->respuesta, *e->espera, e->url));
}

TransporteSoap::RespuestaHttp TransporteSoap::enviar(const QString &url, const QByteArray &cuerpo,
                                                     const QByteArray &tipo)
{
    const std::unique_ptr<QNetworkReply> r = publicar(url, cuerpo, tipo);
    Espera espera(r.get(), cancelar_);
    return recoger(*r, espera, url);
}

std::unique_ptr<LlamadaEnCurso> TransporteSoap::empezar(const QString &url, const DefOperacion &op,
                                                        const std::vector<Valor> &argumentos)
{
    auto e = std::make_unique<LlamadaEnCurso::Estado>();
    e->url = url;
    e->op = &op;
    try {
        e->respuesta = publicar(url, codificarPeticion(op, argumentos, juego_), tipoContenido(juego_));
        e->espera = std::make_unique<Espera>(e->respuesta.get(), cancelar_);
    } catch (const ErrorServicio &) {
        e->falloAlEnviar = std::current_exception();
    }
    return std::make_unique<LlamadaEnCurso>(std::move(e));
}

Valor TransporteSoap::llamar(const QString &url, const DefOperacion &op, const std::vector<Valor> &argumentos)
{
    return empezar(url, op, argumentos)->resultado();
}

std::shared_ptr<TransporteSoap> transporteConvenio()
{
    auto t = std::make_shared<TransporteSoap>();
    t->fijarJuego(Juego::Latin1);
    return t;
}

QString direccionPorDefecto(const DefServicio &servicio, bool usarWsdl)
{
    return config::servidorPorDefecto() + servicio.ruta() + (usarWsdl ? QStringLiteral("?wsdl") : QString());
}

ClienteServicio::ClienteServicio(const DefServicio &servicio, bool usarWsdl, const QString &direccion,
                                 std::shared_ptr<TransporteSoap> transporte)
    : servicio_(servicio), usarWsdl_(usarWsdl),
      direccion_(direccion.isEmpty() ? direccionPorDefecto(servicio, usarWsdl) : direccion),
      transporte_(transporte ? std::move(transporte) : std::make_shared<TransporteSoap>())
{
}

std::unique_ptr<LlamadaEnCurso> ClienteServicio::empezar(const QString &operacion, const std::vector<Valor> &argumentos)
{
    const DefOperacion *op = servicio_.operacion(operacion, int(argumentos.size()));
    Q_ASSERT(op && op->parametros.size() == qsizetype(argumentos.size()));
    if (usarWsdl_) {
        auto e = std::make_unique<LlamadaEnCurso::Estado>();
        e->op = op;
        e->falloAlEnviar = std::make_exception_ptr(
            ErrorServicio(ErrorServicio::Clase::NoAdmitido,
                          QStringLiteral("Este cliente no localiza los servicios por su WSDL; indique en el "
                                         "fichero INI la dirección del servicio %1")
                              .arg(servicio_.puerto)));
        return std::make_unique<LlamadaEnCurso>(std::move(e));
    }
    return transporte_->empezar(direccion_, *op, argumentos);
}

Valor ClienteServicio::resultadoNoNulo(LlamadaEnCurso &llamada, const QString &operacion)
{
    Valor v = llamada.resultado();
    if (v.esNulo())
        throw ErrorServicio(ErrorServicio::Clase::Respuesta,
                            QStringLiteral("El servicio %1 no devolvió respuesta a %2").arg(servicio_.puerto, operacion));
    return v;
}

Valor ClienteServicio::llamar(const QString &operacion, const std::vector<Valor> &argumentos)
{
    return empezar(operacion, argumentos)->resultado();
}

Valor ClienteServicio::llamarConResultado(const QString &operacion, const std::vector<Valor> &argumentos)
{
    return resultadoNoNulo(*empezar(operacion, argumentos), operacion);
}

} // namespace quelon::soap
