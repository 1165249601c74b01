/*
 * A minimal HTTP/1.1 server for transport tests: it listens on a free localhost port, plain or
 * over TLS, and hands every request to a handler supplied by the caller. Incoming bytes are
 * buffered per socket in pendiente_ and parsed by atender, which can take several pipelined
 * requests out of one buffer. Each parsed request is logged in peticiones_ and passed to
 * manejador_. responder then writes the reply at once or after retardoMs, in the chosen mode, with
 * rellenar and gotear driving later writes from socket signals and timers. sinContestar_ counts
 * requests received but not yet answered, and simultaneasMaximas_ keeps its peak.
 */
#include "servidorPrueba.h"

#include <QFile>
#include <QPointer>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace quelon::prueba {

// Plain HTTP: the listening server is created before escuchar runs, and the parent is given to
// this object only, not to the server.
ServidorPrueba::ServidorPrueba(Manejador manejador, QObject *padre)
    : QObject(padre), servidor_(std::make_unique<QTcpServer>()), manejador_(std::move(manejador))
{
    escuchar();
}

// TLS variant: tls_ makes url produce https. servidor_ stays empty until the configured QSslServer
// replaces it below, so escuchar must come last.
ServidorPrueba::ServidorPrueba(Manejador manejador, const QString &certificado, const QString &clave)
    : tls_(true), manejador_(std::move(manejador))
{
    auto *s = new QSslServer;
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setLocalCertificateChain(QSslCertificate::fromPath(certificado));
    QFile f(clave);
    f.open(QIODevice::ReadOnly);
    c.setPrivateKey(QSslKey(&f, QSsl::Rsa));
    // Peers are not asked for a certificate, so test clients connect without one.
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    s->setSslConfiguration(c);
    servidor_.reset(s);
    escuchar();
}

void ServidorPrueba::escuchar()
{
    // Port 0 lets the system pick a free port; url reads the real one back through serverPort.
    servidor_->listen(QHostAddress::LocalHost, 0);
    connect(servidor_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        // Drains every queued connection, since one signal can stand for several sockets; each
        // socket counts once in conexiones_.
        while (QTcpSocket *s = servidor_->nextPendingConnection()) {
            ++conexiones_;
            connect(s, &QTcpSocket::readyRead, this, [this, s] { atender(s); });
            // On disconnect the socket's partial buffer is dropped, and the socket is freed later,
            // outside its own signal handler.
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                pendiente_.remove(s);
                s->deleteLater();
            });
        }
    });
}

// Accepted sockets are children of the server. Each is unhooked from this object before deletion,
// so its disconnected handler cannot touch pendiente_ during destruction. QPointer skips any
// socket that is already gone.
ServidorPrueba::~ServidorPrueba()
{
    // Las conexiones abiertas se cierran sin avisar a este objeto, que ya se va.
    QList<QPointer<QTcpSocket>> abiertas;
    for (QTcpSocket *s : servidor_->findChildren<QTcpSocket *>()) {
        s->disconnect(this);
        abiertas << s;
    }
    for (const QPointer<QTcpSocket> &s : abiertas)
        delete s.data();
}

// Joins the scheme, host, real listening port and path; the scheme is https only when tls_ is set.
QString ServidorPrueba::url(const QString &ruta, const QString &servidor) const
{
    return QStringLiteral("%1://%2:%3%4")
        .arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"), servidor)
        .arg(servidor_->serverPort())
        .arg(ruta);
}

void ServidorPrueba::atender(QTcpSocket *s)
{
    // operator[] creates an empty buffer on the first read from a socket; bytes accumulate here
    // until a whole request is present.
    QByteArray &b = pendiente_[s];
    b += s->readAll();
    // Loops so that several requests arriving in one read on a persistent connection are all
    // answered. It returns as soon as the headers or the body are incomplete, leaving the bytes
    // buffered.
    for (;;) {
        const qsizetype finCabecera = b.indexOf("\r\n\r\n");
        if (finCabecera < 0)
            return;
        PeticionHttp p;
        // Lines are split on LF only; trimmed removes each line's trailing CR.
        const QList<QByteArray> lineas = b.left(finCabecera).split('\n');
        const QList<QByteArray> primera = lineas.value(0).trimmed().split(' ');
        p.metodo = primera.value(0);
        p.ruta = primera.value(1);
        for (qsizetype i = 1; i < lineas.size(); ++i) {
            const qsizetype dosPuntos = lineas[i].indexOf(':');
            // Lines with no colon, or with a colon in the first position, are skipped. Names are
            // lowercased, and a repeated name keeps its last value.
            if (dosPuntos > 0)
                p.cabeceras.insert(lineas[i].left(dosPuntos).trimmed().toLower(), lineas[i].mid(dosPuntos + 1).trimmed());
        }
        // A missing or non-numeric Content-Length reads as 0, meaning no body.
        const qsizetype largo = p.cabeceras.value("content-length").toLongLong();
        // Example: headers ending at index 40 with Content-Length 10 need 40 + 4 + 10 = 54
        // buffered bytes.
        if (b.size() < finCabecera + 4 + largo)
            return;
        p.cuerpo = b.mid(finCabecera + 4, largo);
        // Only this request's bytes are removed, so whatever follows stays for the next turn of
        // the loop.
        b.remove(0, finCabecera + 4 + largo);
        peticiones_ << p;
        // Counted before the handler runs, so a request stays unanswered until responder is called
        // for it.
        simultaneasMaximas_ = std::max(simultaneasMaximas_, ++sinContestar_);
        const RespuestaHttp r = manejador_(p);
        if (r.retardoMs > 0)
            QTimer::singleShot(r.retardoMs, s, [this, s, r] { responder(s, r); });
        else
            responder(s, r);
    }
}

void ServidorPrueba::responder(QTcpSocket *s, const RespuestaHttp &r)
{
    using Modo = RespuestaHttp::Modo;
    // Every reply ends the unanswered state of its request, including Callar and Cortar.
    --sinContestar_;
    // Callar writes nothing, so the client waits for a reply that never comes.
    if (r.modo == Modo::Callar)
        return;
    if (r.modo == Modo::Cortar) {
        s->abort();
        return;
    }
    // The reason phrase is OK only for 200; any other status is labelled Error.
    QByteArray cab = "HTTP/1.1 " + QByteArray::number(r.estado) + (r.estado == 200 ? " OK" : " Error") +
                     "\r\nContent-Type: " + r.tipoContenido + "\r\nConnection: keep-alive\r\n";
    if (!r.codificacion.isEmpty())
        cab += "Content-Encoding: " + r.codificacion + "\r\n";
    // The body goes out in flushed 97-byte chunks; a 200-byte body gives chunks of 97, 97 and 6
    // bytes.
    if (r.modo == Modo::Troceada) {
        cab += "Transfer-Encoding: chunked\r\n\r\n";
        s->write(cab);
        for (qsizetype i = 0; i < r.cuerpo.size(); i += 97) {
            escribirTrozo(s, r.cuerpo.mid(i, 97));
            s->flush();
        }
        // Without padding, the zero-size chunk ends the body now. With padding, rellenar ends it
        // later.
        if (r.relleno.isEmpty())
            s->write("0\r\n\r\n");
        else
            rellenar(s, r);
        return;
    }
    const qint64 largo = r.longitudAnunciada >= 0 ? r.longitudAnunciada : r.cuerpo.size();
    cab += "Content-Length: " + QByteArray::number(largo) + "\r\n\r\n";
    if (r.modo == Modo::Truncar) {
        // Sends only the first half of the body, for example 5 of 10 bytes, then closes while the
        // header still announces the full length.
        s->write(cab + r.cuerpo.left(r.cuerpo.size() / 2));
        s->flush();
        s->disconnectFromHost();
        return;
    }
    if (r.modo == Modo::Goteo) {
        s->write(cab);
        gotear(s, r.cuerpo, r.goteoMs);
        return;
    }
    s->write(cab + r.cuerpo);
}

void ServidorPrueba::escribirTrozo(QTcpSocket *s, const QByteArray &trozo)
{
    // The chunk size is written in hexadecimal, so a 97-byte chunk is prefixed by 61.
    s->write(QByteArray::number(trozo.size(), 16) + "\r\n" + trozo + "\r\n");
}

void ServidorPrueba::rellenar(QTcpSocket *s, const RespuestaHttp &r)
{
    // Solo se escribe cuando lo anterior ha salido: la memoria de este lado
    // no crece aunque el cliente lea sin parar. Sin flush: dentro de
    // bytesWritten, un flush que lo vacía todo no vuelve a avisar y se para.
    auto quedan = std::make_shared<qint64>(r.repeticiones);
    // connect copies the lambda, so the remaining count sits behind a shared pointer that every
    // copy sees. Nothing is written while four blocks' worth of bytes are still queued. A negative
    // count never reaches zero, because the decrement runs only when the count is positive. A
    // count of 3 writes three blocks, then cola if present, then the final chunk.
    auto seguir = [s, r, quedan] {
        if (*quedan == 0 || s->bytesToWrite() >= 4 * r.relleno.size())
            return;
        escribirTrozo(s, r.relleno);
        if (*quedan > 0 && --*quedan == 0) {
            if (!r.cola.isEmpty())
                escribirTrozo(s, r.cola);
            s->write("0\r\n\r\n");
        }
    };
    // With the socket as context, the connection ends when the socket is destroyed; the direct
    // call makes the first write.
    connect(s, &QTcpSocket::bytesWritten, s, seguir);
    seguir();
}

void ServidorPrueba::gotear(QTcpSocket *s, const QByteArray &cuerpo, int intervaloMs)
{
    auto *reloj = new QTimer(s);
    // enviados lives in the mutable lambda and advances one byte per tick. A 4-byte body at 50 ms
    // takes about 200 ms, and the following tick stops the timer; an empty body stops on the first
    // tick. The timer is parented to the socket and is freed with it.
    connect(reloj, &QTimer::timeout, s, [s, reloj, cuerpo, enviados = qsizetype(0)]() mutable {
        if (enviados == cuerpo.size()) {
            reloj->stop();
            return;
        }
        s->write(cuerpo.mid(enviados++, 1));
    });
    reloj->start(intervaloMs);
}

} // namespace quelon::prueba
