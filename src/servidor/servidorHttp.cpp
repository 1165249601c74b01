/*
 * A small HTTP/1.1 server on QTcpServer that keeps one Conexion entry per socket in conexiones_.
 * Each readyRead appends to that entry's pendiente buffer, and atender then parses every complete
 * request already buffered, passes it to the handler and writes the answers in order. A delayed
 * answer marks the connection ocupada, which stops parsing until a single-shot timer sends the
 * answer and resumes. A periodic watchdog closes connections stalled mid-request (with a 408) or
 * left idle, and when descriptors run out the idle connection that has waited longest is closed to
 * make room.
 */
#include "servidor/servidorHttp.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <sys/resource.h>

namespace quelon::servidor {

namespace {

// Any status not listed is sent with the reason phrase "Error".
const char *textoEstado(int estado)
{
    switch (estado) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    default: return "Error";
    }
}

// Conexiones a la vez: los descriptores que deja el sistema, menos unos
// pocos para los ficheros de datos y el propio servidor.
qsizetype conexionesPosibles()
{
    constexpr rlim_t reserva = 32;
    rlimit l {};
    // If the limit cannot be read or is unlimited, a fixed 4096 connections is used.
    if (getrlimit(RLIMIT_NOFILE, &l) != 0 || l.rlim_cur == RLIM_INFINITY)
        return 4096;
    // The floor at twice the reserve keeps the subtraction from wrapping: a limit of 1024 gives
    // 992 and a limit of 40 gives 32.
    return qsizetype(std::max<rlim_t>(l.rlim_cur, 2 * reserva) - reserva);
}

} // namespace

ServidorHttp::ServidorHttp(Manejador manejador, QObject *padre)
    : QTcpServer(padre), manejador_(std::move(manejador)), maximoConexiones_(conexionesPosibles()),
      vigilancia_(new QTimer(this))
{
    connect(vigilancia_, &QTimer::timeout, this, &ServidorHttp::cerrarVencidas);
    // Starts the watchdog at the interval derived from the default waits.
    fijarEsperas(esperaCabecerasMs_, esperaInactivaMs_);
    // Sin descriptores para aceptar, QTcpServer deja de escuchar: se hace
    // sitio y se vuelve a escuchar.
    connect(this, &QTcpServer::acceptError, this, [this] {
        // Frees one descriptor, then re-enables accepting after 10 ms instead of inside the error
        // signal itself.
        dejarSitio();
        QTimer::singleShot(10, this, [this] { resumeAccepting(); });
    });
}

void ServidorHttp::fijarEsperas(int cabecerasMs, int inactivaMs)
{
    esperaCabecerasMs_ = cabecerasMs;
    esperaInactivaMs_ = inactivaMs;
    // The watchdog fires at a quarter of the shorter wait, clamped to 20–1000 ms: the defaults of
    // 10000 and 30000 give 1000 ms, and a 200 ms wait gives 50.
    vigilancia_->start(std::clamp(std::min(cabecerasMs, inactivaMs) / 4, 20, 1000));
}

void ServidorHttp::cerrarVencidas()
{
    QList<QTcpSocket *> lentas, inactivas;
    for (auto it = conexiones_.cbegin(); it != conexiones_.cend(); ++it) {
        const Conexion &c = it.value();
        // A connection holding a delayed answer is not timed out, however long the delay is.
        if (c.ocupada)
            continue;
        // An empty buffer is judged against the idle wait; a partly received request is judged
        // against the header wait.
        if (c.pendiente.isEmpty() ? c.desde.hasExpired(esperaInactivaMs_) : c.desde.hasExpired(esperaCabecerasMs_))
            (c.pendiente.isEmpty() ? inactivas : lentas) << it.key();
    }
    // Sockets are closed only after the scan, because cerrar removes entries from conexiones_ and
    // would disturb the iteration.
    for (QTcpSocket *s : std::as_const(lentas))
        cerrar(s, "HTTP/1.1 408 Request Timeout\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    for (QTcpSocket *s : std::as_const(inactivas))
        cerrar(s);
}

// Fuera de la cuenta en el acto: su descriptor queda libre ya. La despedida
// es corta y cabe en el búfer del sistema: sale antes del cierre ordenado.
void ServidorHttp::cerrar(QTcpSocket *socket, const QByteArray &despedida)
{
    conexiones_.remove(socket);
    if (despedida.isEmpty()) {
        // Without a farewell the socket is reset at once and deleted on a later turn of the event
        // loop.
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->write(despedida);
    socket->flush();
    // Deletion is left to the disconnected signal connected in incomingConnection.
    socket->disconnectFromHost();
}

// Cierra la conexión que más lleva esperando una petición (ninguna que esté
// contestando).
void ServidorHttp::dejarSitio()
{
    QTcpSocket *vieja = nullptr;
    // Starting below zero ensures any idle connection is chosen, even one whose timer reads 0.
    qint64 espera = -1;
    for (auto it = conexiones_.cbegin(); it != conexiones_.cend(); ++it)
        if (!it.value().ocupada && it.value().desde.elapsed() > espera) {
            espera = it.value().desde.elapsed();
            vieja = it.key();
        }
    if (vieja)
        cerrar(vieja);
}

void ServidorHttp::incomingConnection(qintptr descriptor)
{
    // At the limit, one idle connection is evicted before the new one is registered.
    if (conexiones_.size() >= maximoConexiones_)
        dejarSitio();
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // operator[] creates the entry and starts its wait timer in one step.
    conexiones_[socket].desde.start();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { leer(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Removing the entry on destruction also covers connections the peer closes.
    connect(socket, &QObject::destroyed, this, [this, socket] { conexiones_.remove(socket); });
}

void ServidorHttp::leer(QTcpSocket *socket)
{
    if (!conexiones_.contains(socket))
        return;   // ya cerrada, a falta de que se vaya
    Conexion &e = conexiones_[socket];
    // Una petición nueva, o un trozo más del cuerpo de la que ya tiene sus
    // cabeceras, empieza la cuenta de su espera.
    if (e.pendiente.isEmpty() || e.pendiente.contains("\r\n\r\n"))
        e.desde.restart();
    e.pendiente += socket->readAll();
    // Parsing runs on every read, since the newly arrived bytes may complete one or more requests.
    atender(socket);
}

void ServidorHttp::atender(QTcpSocket *socket)
{
    Conexion &e = conexiones_[socket];
    // The loop answers pipelined requests one after another and stops while a delayed answer is
    // pending or once the socket is no longer connected.
    while (!e.ocupada && socket->state() == QAbstractSocket::ConnectedState) {
        const qsizetype finCabeceras = e.pendiente.indexOf("\r\n\r\n");
        if (finCabeceras < 0) {
            // Oversized headers get a 413 without keep-alive, so the connection is closed and its
            // buffer dropped.
            if (e.pendiente.size() > maximoCabeceras) {
                enviar(socket, {413, "text/plain", "Cabeceras demasiado largas\n"}, false);
            }
            return;
        }
        const QList<QByteArray> lineas = e.pendiente.left(finCabeceras).split('\n');
        // The request line, split on single spaces, must have exactly three parts and an HTTP/1.x
        // version.
        const QList<QByteArray> primera = lineas.first().trimmed().split(' ');
        if (primera.size() != 3 || !primera[2].startsWith("HTTP/1.")) {
            enviar(socket, {400, "text/plain", "Petición mal formada\n"}, false);
            return;
        }
        PeticionHttp p;
        p.metodo = primera[0];
        const qsizetype interrogacion = primera[1].indexOf('?');
        p.ruta = interrogacion < 0 ? primera[1] : primera[1].left(interrogacion);
        p.consulta = interrogacion < 0 ? QByteArray() : primera[1].mid(interrogacion + 1);
        bool largosDistintos = false;
        for (qsizetype i = 1; i < lineas.size(); ++i) {
            const qsizetype dosPuntos = lineas[i].indexOf(':');
            // Lines are split on '\n' only; trimming the name and value removes the trailing '\r',
            // and a line with no name before its colon is skipped.
            if (dosPuntos <= 0)
                continue;
            const QByteArray nombre = lineas[i].left(dosPuntos).trimmed().toLower(), valor = lineas[i].mid(dosPuntos + 1).trimmed();
            // Dos largos distintos: cualquiera que se elija, otro intermediario puede leer el otro.
            largosDistintos = largosDistintos || (nombre == "content-length" && p.cabeceras.contains(nombre) &&
                                                  p.cabeceras.value(nombre) != valor);
            // A repeated header keeps its last value.
            p.cabeceras.insert(nombre, valor);
        }
        if (largosDistintos) {
            enviar(socket, {400, "text/plain", "Content-Length repetido con valores distintos\n"}, false);
            return;
        }
        if (p.cabeceras.value("transfer-encoding").toLower().contains("chunked")) {
            enviar(socket, {400, "text/plain", "Se necesita Content-Length\n"}, false);
            return;
        }
        bool ok = true;
        const qint64 largo = p.cabeceras.contains("content-length") ? p.cabeceras.value("content-length").toLongLong(&ok) : 0;
        if (!ok || largo < 0 || largo > maximoCuerpo) {
            // A non-numeric length gives 400; a negative or oversized one gives 413.
            enviar(socket, {ok ? 413 : 400, "text/plain", "Content-Length no válido\n"}, false);
            return;
        }
        // The whole body is the header block, its four-byte terminator and the declared length;
        // until all of it has arrived nothing is consumed.
        if (e.pendiente.size() < finCabeceras + 4 + largo) {
            // Falta cuerpo; quien lo pide espera el permiso antes de mandarlo.
            if (!e.continuar && p.cabeceras.value("expect").toLower() == "100-continue") {
                socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                e.continuar = true;
            }
            return;
        }
        e.continuar = false;
        p.cuerpo = e.pendiente.mid(finCabeceras + 4, largo);
        // Only this request is consumed, so bytes of a pipelined next request stay buffered for
        // the next pass of the loop.
        e.pendiente.remove(0, finCabeceras + 4 + largo);
        e.desde.restart();

        const QByteArray conexion = p.cabeceras.value("connection").toLower();
        // HTTP/1.1 stays open unless the client sends close; HTTP/1.0 stays open only when it asks
        // for keep-alive.
        const bool mantener = primera[2] == "HTTP/1.1" ? !conexion.contains("close") : conexion.contains("keep-alive");
        const RespuestaHttp r = manejador_(p);
        // A cut aborts with no answer, and any requests still buffered on that connection are
        // never answered.
        if (r.cortar) {
            socket->abort();
            return;
        }
        if (r.retrasoMs <= 0) {
            enviar(socket, r, mantener);
            // An immediate answer moves straight on to the next buffered request.
            continue;
        }
        e.ocupada = true;
        // The QPointer detects a socket deleted while the answer waits, so the timer never writes
        // to a freed object.
        QPointer<QTcpSocket> vivo(socket);
        QTimer::singleShot(r.retrasoMs, this, [this, vivo, r, mantener] {
            if (!vivo || vivo->state() != QAbstractSocket::ConnectedState)
                return;
            conexiones_[vivo].ocupada = false;
            conexiones_[vivo].desde.restart();
            enviar(vivo, r, mantener);
            // Resumes parsing the requests that arrived during the delay.
            atender(vivo);
        });
        return;
    }
}

void ServidorHttp::enviar(QTcpSocket *socket, const RespuestaHttp &r, bool mantener)
{
    QByteArray salida;
    // Reserves room for the body plus a rough allowance for the status line and headers.
    salida.reserve(r.cuerpo.size() + 200);
    salida += "HTTP/1.1 " + QByteArray::number(r.estado) + ' ' + textoEstado(r.estado) + "\r\n";
    salida += "Content-Type: " + r.tipoContenido + "\r\n";
    salida += "Content-Length: " + QByteArray::number(r.cuerpo.size()) + "\r\n";
    salida += mantener ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    salida += r.cuerpo;
    socket->write(salida);
    // Enviar ya, sin esperar otra vuelta del bucle de eventos: con una sola
    // conexión cada llamada espera a la anterior.
    socket->flush();
    if (!mantener) {
        // Clearing the buffer drops any pipelined requests, so nothing more is answered on a
        // connection being closed.
        conexiones_[socket].pendiente.clear();
        socket->disconnectFromHost();
    }
}

} // namespace quelon::servidor
