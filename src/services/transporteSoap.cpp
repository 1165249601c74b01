/*
 * Carries SOAP calls over EnvioHttp. publicar validates the URL and sends the POST. Espera then
 * runs a nested event loop until the send finishes, the deadline passes or the caller cancels.
 * recoger maps each outcome to an ErrorServicio or returns the raw HTTP response, and interpretar
 * decodes it or its Fault. LlamadaEnCurso holds a sent call so its result can be collected later.
 * ClienteServicio resolves an operation by name and number of arguments and routes it to its
 * transporte.
 */
#include "services/transporteSoap.h"

#include "base/configQuelon.h"
#include "services/errorServicio.h"
#include "services/redHttp.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <optional>

namespace quelon::soap {

namespace {

// fijarTiemposEspera takes priority; otherwise the INI value, cached in tiemposIni after the first
// read.
std::optional<TiemposEspera> tiemposFijados;
std::optional<TiemposEspera> tiemposIni;

// Los tres tiempos son uno solo salvo que se fijen a mano: la llamada entera
// espera como mucho el mayor.
int plazoLlamada(const TiemposEspera &t)
{
    // Example: with conectar 5000, enviar 30000 and recibir 10000, the whole call may take up to
    // 30000 ms.
    return std::max({t.conectar, t.enviar, t.recibir});
}

// Margen para recoger lo que llegó mientras quien llama estaba ocupado tras
// el envío, aunque el plazo ya haya vencido en ese rato.
constexpr int margenRecogidaMs = 1000;

// Espera de un envío. El plazo cuenta desde el envío hasta el último byte,
// de modo que un servicio que gotea no lo alarga.
class Espera {
public:
    // The clock starts at construction, which comes right after the POST is sent, so time spent
    // before esperar counts against the deadline.
    Espera(EnvioHttp &envio, ComprobarCancelacion cancelar)
        : envio_(envio), cancelar_(std::move(cancelar)), plazoMs_(plazoLlamada(tiemposEspera()))
    {
        reloj_.start();
        // Ending the nested loop is the only reaction needed; the results are read from envio
        // afterwards.
        envio.alTerminar([this] { bucle_.quit(); });
        plazo_.setSingleShot(true);
        QObject::connect(&plazo_, &QTimer::timeout, [this] {
            agotado_ = true;
            bucle_.quit();
        });
        // La cancelación que pasó quien llama corta la espera.
        sondeo_.setInterval(100);
        // Every 100 ms the caller's predicate is asked; a true ends the loop with cancelado set.
        QObject::connect(&sondeo_, &QTimer::timeout, [this] {
            if (cancelar_()) {
                cancelado_ = true;
                bucle_.quit();
            }
        });
    }
    // Clears the aviso so a transfer that finishes later does not call quit on this destroyed
    // loop.
    ~Espera() { envio_.alTerminar({}); }

    void esperar()
    {
        // A transfer that finished while the caller was busy is returned at once.
        if (envio_.terminado())
            return;
        // El plazo solo se vigila aquí: mientras quien llama hace otra cosa
        // (y quizá gira el bucle de eventos) la llamada no se corta.
        plazo_.start(int(std::max<qint64>(plazoMs_ - reloj_.elapsed(), std::min(plazoMs_, margenRecogidaMs))));
        if (cancelar_)
            sondeo_.start();
        // Runs a local event loop, so windows keep repainting and other events are still handled
        // while waiting.
        bucle_.exec();
        sondeo_.stop();
        plazo_.stop();
    }

    bool agotado() const { return agotado_; }
    bool cancelado() const { return cancelado_; }

private:
    EnvioHttp &envio_;
    ComprobarCancelacion cancelar_;
    const int plazoMs_;
    QElapsedTimer reloj_;
    QEventLoop bucle_;
    QTimer plazo_;
    QTimer sondeo_;
    bool agotado_ = false;
    bool cancelado_ = false;
};

QString textoEstado(int estado)
{
    return QStringLiteral("El servicio respondió con el error HTTP %1").arg(estado);
}

} // namespace

// A missing, non-numeric or non-positive INI value keeps the default 30000 for all three.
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
    // Clearing both makes the next tiemposEspera read the INI again.
    tiemposFijados.reset();
    tiemposIni.reset();
}

// The CA file is read once per transport and copied into every request it sends.
TransporteSoap::TransporteSoap()
    : ficheroCA_(config::ini().leer(QLatin1String(seccionServicios), QLatin1String(claveFicheroCA)))
{
}

TransporteSoap::~TransporteSoap() = default;

std::unique_ptr<EnvioHttp> TransporteSoap::publicar(const QString &url, const QByteArray &cuerpo,
                                                   const QByteArray &tipo)
{
    const QUrl destino(url);
    // Only http and https URLs pass, which is what EnvioHttp::Peticion expects of its url.
    if (!destino.isValid() || (destino.scheme() != QLatin1String("http") && destino.scheme() != QLatin1String("https")))
        throw ErrorServicio(ErrorServicio::Clase::Transporte,
                            QStringLiteral("La dirección del servicio no es válida: \"%1\"").arg(url));

    EnvioHttp::Peticion peticion;
    peticion.url = destino.toEncoded();
    peticion.cuerpo = cuerpo;
    // SOAPAction is always the empty quoted string, whatever the operation.
    peticion.cabeceras = {"Content-Type: " + tipo, "SOAPAction: \"\""};
    peticion.ficheroCA = ficheroCA_;
    peticion.maximoRespuesta = tamanoMaximoRespuesta;
    return std::make_unique<EnvioHttp>(std::move(peticion));
}

namespace {

// Espera la respuesta de un POST ya enviado. Lanza ErrorServicio.
TransporteSoap::RespuestaHttp recoger(EnvioHttp &envio, Espera &espera, const QString &url)
{
    // Checked in this order: cancellation, then timeout, then excess size, then network failure,
    // so one outcome hides the later ones.
    espera.esperar();
    if (espera.cancelado())
        throw ErrorServicio(ErrorServicio::Clase::Cancelado, QStringLiteral("Llamada al servicio cancelada por el usuario"));
    if (espera.agotado())
        throw ErrorServicio(ErrorServicio::Clase::TiempoAgotado,
                            QStringLiteral("Se agotó el tiempo de espera del servicio %1").arg(url));
    if (envio.excesiva())
        throw ErrorServicio(ErrorServicio::Clase::Respuesta, QStringLiteral("La respuesta del servicio %1 pasa de %2 MB")
                                                                 .arg(url)
                                                                 .arg(tamanoMaximoRespuesta >> 20));
    if (envio.fallida())
        throw ErrorServicio(ErrorServicio::Clase::Transporte,
                            QStringLiteral("Error de comunicación con el servicio %1: %2").arg(url, envio.motivoFallo()));
    // Con un estado HTTP de error el cuerpo puede traer un Fault: se deja leer.
    return {envio.estado(), envio.tipoContenido(), envio.cuerpo()};
}

Valor interpretar(const DefOperacion &op, const TransporteSoap::RespuestaHttp &res)
{
    // A non-200 status with a decodable Fault raises its text, or its code when the text is empty;
    // otherwise only the status is reported.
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
    std::unique_ptr<EnvioHttp> envio;   // destruirlo sin terminar corta la petición
    std::unique_ptr<Espera> espera;
    std::exception_ptr falloAlEnviar;

    // Espera's destructor calls into envio, so it is destroyed first.
    ~Estado() { espera.reset(); }
};

LlamadaEnCurso::LlamadaEnCurso(std::unique_ptr<Estado> estado) : e_(std::move(estado)) {}

LlamadaEnCurso::~LlamadaEnCurso() = default;

Valor LlamadaEnCurso::resultado()
{
    Q_ASSERT(e_);
    // Moving the state out makes this one-shot. On return it is destroyed, which cuts a request
    // still running after a timeout or cancellation.
    const std::unique_ptr<Estado> e = std::move(e_);
    // A failed send left envio and espera null, so the stored exception is raised before they
    // would be used.
    if (e->falloAlEnviar)
        std::rethrow_exception(e->falloAlEnviar);
    return interpretar(*e->op, recoger(*e->envio, *e->espera, e->url));
}

TransporteSoap::RespuestaHttp TransporteSoap::enviar(const QString &url, const QByteArray &cuerpo,
                                                     const QByteArray &tipo)
{
    const std::unique_ptr<EnvioHttp> envio = publicar(url, cuerpo, tipo);
    // Same flow as a SOAP call, but without coding or decoding.
    Espera espera(*envio, cancelar_);
    return recoger(*envio, espera, url);
}

std::unique_ptr<LlamadaEnCurso> TransporteSoap::empezar(const QString &url, const DefOperacion &op,
                                                        const std::vector<Valor> &argumentos)
{
    auto e = std::make_unique<LlamadaEnCurso::Estado>();
    e->url = url;
    e->op = &op;
    // Only ErrorServicio is deferred to resultado; any other exception from coding or sending
    // propagates from here.
    try {
        e->envio = publicar(url, codificarPeticion(op, argumentos, juego_), tipoContenido(juego_));
        e->espera = std::make_unique<Espera>(*e->envio, cancelar_);
    } catch (const ErrorServicio &) {
        e->falloAlEnviar = std::current_exception();
    }
    return std::make_unique<LlamadaEnCurso>(std::move(e));
}

Valor TransporteSoap::llamar(const QString &url, const DefOperacion &op, const std::vector<Valor> &argumentos)
{
    // The temporary LlamadaEnCurso lives until the end of this expression, so resultado can take
    // its state.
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
    // Operations are looked up by name and argument count, so overloads with different arities are
    // distinct.
    const DefOperacion *op = servicio_.operacion(operacion, int(argumentos.size()));
    Q_ASSERT(op && op->parametros.size() == qsizetype(argumentos.size()));
    // In WSDL mode nothing is sent: the call carries only a NoAdmitido error, raised when its
    // result is asked for.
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
    // Turns a well-formed but empty reply into an error that names the service port and the
    // operation.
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
    // The LlamadaEnCurso returned by empezar stays alive until resultadoNoNulo returns.
    return resultadoNoNulo(*empezar(operacion, argumentos), operacion);
}

} // namespace quelon::soap
