/*
 * Runs every HTTP POST of the process through one curl multi handle driven by the Qt event loop.
 * EnvioHttp builds an easy handle from its Peticion and hands it to the Red singleton. Red learns
 * from curl's socket and timer callbacks what to watch, and turns Qt notifier and timer signals
 * into curl_multi_socket_action. For each finished transfer, Red removes the handle and calls
 * Estado::terminar. alRecibir grows the body and drops it once it passes the limit; the getters
 * read the outcome afterwards.
 */
#include "services/redHttp.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>

#include <map>

namespace quelon::soap {

// Shared between EnvioHttp and Red through CURLOPT_PRIVATE and CURLOPT_WRITEDATA, so its address
// must stay fixed while the handle lives; it is kept behind a unique_ptr for that reason.
struct EnvioHttp::Estado {
    CURL *curl = nullptr;
    curl_slist *cabeceras = nullptr;
    Peticion peticion;   // curl no copia el cuerpo
    QByteArray cuerpo;
    // Set either by alRecibir or by curl refusing an announced size; when true, the transfer
    // counts as too large, not as failed.
    bool excesiva = false;
    bool terminado = false;
    CURLcode resultado = CURLE_OK;
    std::function<void()> aviso;

    void terminar(CURLcode r)
    {
        terminado = true;
        resultado = r;
        // Keeps a true already set by alRecibir, whose refusal curl reports as a different code.
        excesiva = excesiva || r == CURLE_FILESIZE_EXCEEDED;
        if (aviso)
            aviso();
    }
};

namespace {

// Todas las transferencias del proceso en un multi de curl. curl dice qué
// sockets vigilar y cuándo despertarlo; Qt le avisa desde su bucle.
class Red : public QObject {
public:
    static Red &instancia()
    {
        // Created lazily on the first send, parented to the application so it is destroyed with
        // it; the QPointer then becomes null.
        if (!unica)
            unica = new Red(QCoreApplication::instance());
        return *unica;
    }
    // Se va con la aplicación; lo que quede después ya no tiene red.
    static inline QPointer<Red> unica;

    ~Red() override { curl_multi_cleanup(multi_); }

    void anadir(EnvioHttp::Estado &e)
    {
        // Applies only to the first handle added after a failure; the flag is cleared at once, so
        // later requests may reuse connections again.
        if (empezarDeCero_)
            curl_easy_setopt(e.curl, CURLOPT_FRESH_CONNECT, 1L);
        empezarDeCero_ = false;
        curl_multi_add_handle(multi_, e.curl);
        // Kicks curl with a timeout action so the new transfer starts now, which is how a request
        // on a reused connection goes out before the EnvioHttp constructor returns.
        accion(CURL_SOCKET_TIMEOUT, 0);
    }

    void quitar(EnvioHttp::Estado &e) { curl_multi_remove_handle(multi_, e.curl); }

private:
    struct Vigia {
        QSocketNotifier *lectura = nullptr;
        QSocketNotifier *escritura = nullptr;
    };

    // Registers both callbacks with this object as their user data; the single-shot timer is what
    // curl reprograms through alReloj.
    explicit Red(QObject *padre) : QObject(padre)
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
        curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Red::alSocket);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Red::alReloj);
        curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
        reloj_.setSingleShot(true);
        connect(&reloj_, &QTimer::timeout, this, [this] { accion(CURL_SOCKET_TIMEOUT, 0); });
    }

    static int alSocket(CURL *, curl_socket_t s, int que, void *red, void *)
    {
        static_cast<Red *>(red)->vigilar(s, que);
        return 0;
    }

    static int alReloj(CURLM *, long ms, void *red)
    {
        QTimer &reloj = static_cast<Red *>(red)->reloj_;
        // A negative value means curl wants no timer. Zero starts a timer that fires on the next
        // pass of the event loop.
        if (ms < 0)
            reloj.stop();
        else
            reloj.start(int(ms));
        return 0;
    }

    void vigilar(curl_socket_t s, int que)
    {
        // curl is done with this socket: both notifiers are retired and the entry is dropped, so
        // the socket can reappear later with fresh notifiers.
        if (que == CURL_POLL_REMOVE) {
            const auto it = vigias_.find(s);
            if (it != vigias_.end()) {
                apagar(it->second);
                vigias_.erase(it);
            }
            return;
        }
        // The first sighting of a socket creates one read and one write notifier. Later calls only
        // switch them on or off; CURL_POLL_NONE leaves both disabled.
        Vigia &v = vigias_[s];
        if (!v.lectura) {
            v.lectura = new QSocketNotifier(qintptr(s), QSocketNotifier::Read, this);
            v.escritura = new QSocketNotifier(qintptr(s), QSocketNotifier::Write, this);
            connect(v.lectura, &QSocketNotifier::activated, this, [this, s] { accion(s, CURL_CSELECT_IN); });
            connect(v.escritura, &QSocketNotifier::activated, this, [this, s] { accion(s, CURL_CSELECT_OUT); });
        }
        v.lectura->setEnabled(que == CURL_POLL_IN || que == CURL_POLL_INOUT);
        v.escritura->setEnabled(que == CURL_POLL_OUT || que == CURL_POLL_INOUT);
    }

    // Puede ocurrir dentro de la señal del propio vigía: se borra después.
    static void apagar(Vigia &v)
    {
        // deleteLater instead of delete, because the activated signal of one of these notifiers
        // may still be on the stack.
        for (QSocketNotifier *n : {v.lectura, v.escritura}) {
            n->setEnabled(false);
            n->deleteLater();
        }
    }

    void accion(curl_socket_t s, int eventos)
    {
        int enCurso = 0;
        // Lets curl progress the given socket, or its timers when s is CURL_SOCKET_TIMEOUT. The
        // loop then collects every transfer that finished in that step.
        curl_multi_socket_action(multi_, s, eventos, &enCurso);
        int quedan = 0;
        while (CURLMsg *m = curl_multi_info_read(multi_, &quedan)) {
            if (m->msg != CURLMSG_DONE)
                continue;
            EnvioHttp::Estado *e = nullptr;
            curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &e);
            const CURLcode resultado = m->data.result;   // m deja de valer al quitar el envío
            // The handle is removed before terminar, so the aviso can end the caller's wait and
            // the EnvioHttp destructor will not remove it a second time.
            curl_multi_remove_handle(multi_, m->easy_handle);
            e->terminar(resultado);
            // Tras un fallo de conexión o de TLS no se reutiliza nada: la
            // siguiente llamada (quizá con otra autoridad en el INI) abre otra.
            if (resultado != CURLE_OK && !e->excesiva)
                empezarDeCero_ = true;
        }
    }

    CURLM *multi_ = nullptr;
    QTimer reloj_;
    std::map<curl_socket_t, Vigia> vigias_;
    bool empezarDeCero_ = false;
};

// curl always passes 1 as the item size, so n is the byte count. Example: with 64 MiB as the
// limit, 67108800 bytes held and a 100-byte chunk, 67108900 exceeds it. The body is emptied and 0
// is returned.
size_t alRecibir(char *datos, size_t, size_t n, void *estado)
{
    auto &e = *static_cast<EnvioHttp::Estado *>(estado);
    if (e.cuerpo.size() + qint64(n) > e.peticion.maximoRespuesta) {
        e.excesiva = true;
        e.cuerpo = {};
        return 0;   // curl corta la transferencia
    }
    e.cuerpo.append(datos, qsizetype(n));
    return n;
}

// Turns the common curl codes into user-facing Spanish text. Any other code is shown by number
// with curl's own description.
QString motivo(CURLcode c)
{
    switch (c) {
    case CURLE_COULDNT_RESOLVE_HOST: return QStringLiteral("no se encuentra el servidor");
    case CURLE_COULDNT_RESOLVE_PROXY: return QStringLiteral("no se encuentra el proxy");
    case CURLE_COULDNT_CONNECT: return QStringLiteral("no se pudo conectar con el servidor");
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("el certificado del servidor no es de una autoridad de confianza o no es de ese servidor");
    case CURLE_SSL_CONNECT_ERROR: return QStringLiteral("no se pudo establecer la conexión segura");
    case CURLE_SSL_CACERT_BADFILE: return QStringLiteral("no se puede leer el fichero de autoridades del INI");
    case CURLE_GOT_NOTHING: return QStringLiteral("el servidor cerró la conexión sin responder");
    case CURLE_PARTIAL_FILE: return QStringLiteral("la respuesta llegó incompleta");
    case CURLE_RECV_ERROR: return QStringLiteral("la conexión se cortó al recibir");
    case CURLE_SEND_ERROR: return QStringLiteral("la conexión se cortó al enviar");
    case CURLE_BAD_CONTENT_ENCODING: return QStringLiteral("la respuesta comprimida está dañada");
    case CURLE_WEIRD_SERVER_REPLY: return QStringLiteral("la respuesta no es HTTP");
    default: return QStringLiteral("error de red %1 (%2)").arg(int(c)).arg(QLatin1String(curl_easy_strerror(c)));
    }
}

} // namespace

// Headers are appended to a curl list owned by Estado and freed in the destructor.
EnvioHttp::EnvioHttp(Peticion peticion) : e_(std::make_unique<Estado>())
{
    Estado &e = *e_;
    e.peticion = std::move(peticion);
    for (const QByteArray &c : std::as_const(e.peticion.cabeceras))
        e.cabeceras = curl_slist_append(e.cabeceras, c.constData());
    // Sin "Expect: 100-continue": un lote grande no espera permiso para salir.
    e.cabeceras = curl_slist_append(e.cabeceras, "Expect:");

    e.curl = curl_easy_init();
    CURL *c = e.curl;
    // Lets Red get back to this Estado from the bare easy handle in accion.
    curl_easy_setopt(c, CURLOPT_PRIVATE, &e);
    curl_easy_setopt(c, CURLOPT_URL, e.peticion.url.constData());
    // Restricts the handle, including redirects, to HTTP and HTTPS, and fixes HTTP/1.1.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // Stops curl from using signals, which matters in a process with its own event loop.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, e.peticion.cuerpo.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(e.peticion.cuerpo.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, e.cabeceras);
    // Asks for compressed responses. alRecibir receives decoded bytes, so the limit applies to the
    // decompressed size.
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    // Makes curl reject a response whose announced size is already over the limit, ending with
    // CURLE_FILESIZE_EXCEEDED.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(e.peticion.maximoRespuesta));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &alRecibir);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &e);
    // Se suma a las del sistema, que siguen en su carpeta (CAPATH).
    if (!e.peticion.ficheroCA.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, QFile::encodeName(e.peticion.ficheroCA).constData());
    // Must come last: from here curl may already call alRecibir and terminar on this Estado.
    Red::instancia().anadir(e);
}

EnvioHttp::~EnvioHttp()
{
    // Only an unfinished transfer is still in the multi handle. If Red is gone with the
    // application, there is nothing to remove it from.
    if (!e_->terminado && Red::unica)
        Red::unica->quitar(*e_);
    curl_easy_cleanup(e_->curl);
    curl_slist_free_all(e_->cabeceras);
}

bool EnvioHttp::terminado() const
{
    return e_->terminado;
}

void EnvioHttp::alTerminar(std::function<void()> aviso)
{
    e_->aviso = std::move(aviso);
}

bool EnvioHttp::excesiva() const
{
    return e_->excesiva;
}

bool EnvioHttp::fallida() const
{
    // An over-limit response also ends with a curl error (write error or size exceeded), but it is
    // reported through excesiva, not as a failure.
    return !e_->excesiva && e_->resultado != CURLE_OK;
}

QString EnvioHttp::motivoFallo() const
{
    return motivo(e_->resultado);
}

int EnvioHttp::estado() const
{
    long codigo = 0;
    // Zero if no HTTP response arrived.
    curl_easy_getinfo(e_->curl, CURLINFO_RESPONSE_CODE, &codigo);
    return int(codigo);
}

QByteArray EnvioHttp::tipoContenido() const
{
    char *tipo = nullptr;
    curl_easy_getinfo(e_->curl, CURLINFO_CONTENT_TYPE, &tipo);
    // curl gives null when the server sent no Content-Type, which becomes an empty QByteArray.
    return QByteArray(tipo);
}

QByteArray EnvioHttp::cuerpo()
{
    // Moving out leaves the body empty, so a second call returns nothing.
    return std::move(e_->cuerpo);
}

} // namespace quelon::soap
