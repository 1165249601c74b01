#include "servidorPrueba.h"

#include <QTcpSocket>
#include <QTimer>

namespace quelon::prueba {

ServidorPrueba::ServidorPrueba(Manejador manejador, QObject *padre) : QObject(padre), manejador_(std::move(manejador))
{
    servidor_.listen(QHostAddress::LocalHost, 0);
    connect(&servidor_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = servidor_.nextPendingConnection()) {
            ++conexiones_;
            connect(s, &QTcpSocket::readyRead, this, [this, s] { atender(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                pendiente_.remove(s);
                s->deleteLater();
            });
        }
    });
}

ServidorPrueba::~ServidorPrueba()
{
    // Las conexiones abiertas se cierran sin avisar a este objeto, que ya se va.
    for (QTcpSocket *s : servidor_.findChildren<QTcpSocket *>()) {
        s->disconnect(this);
        delete s;
    }
}

QString ServidorPrueba::url(const QString &ruta) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(servidor_.serverPort()).arg(ruta);
}

void ServidorPrueba::atender(QTcpSocket *s)
{
    QByteArray &b = pendiente_[s];
    b += s->readAll();
    for (;;) {
        const qsizetype finCabecera = b.indexOf("\r\n\r\n");
        if (finCabecera < 0)
            return;
        PeticionHttp p;
        const QList<QByteArray> lineas = b.left(finCabecera).split('\n');
        const QList<QByteArray> primera = lineas.value(0).trimmed().split(' ');
        p.metodo = primera.value(0);
        p.ruta = primera.value(1);
        for (qsizetype i = 1; i < lineas.size(); ++i) {
            const qsizetype dosPuntos = lineas[i].indexOf(':');
            if (dosPuntos > 0)
                p.cabeceras.insert(lineas[i].left(dosPuntos).trimmed().toLower(), lineas[i].mid(dosPuntos + 1).trimmed());
        }
        const qsizetype largo = p.cabeceras.value("content-length").toLongLong();
        if (b.size() < finCabecera + 4 + largo)
            return;
        p.cuerpo = b.mid(finCabecera + 4, largo);
        b.remove(0, finCabecera + 4 + largo);
        peticiones_ << p;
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
    if (r.modo == Modo::Callar)
        return;
    if (r.modo == Modo::Cortar) {
        s->abort();
        return;
    }
    QByteArray cab = "HTTP/1.1 " + QByteArray::number(r.estado) + (r.estado == 200 ? " OK" : " Error") +
                     "\r\nContent-Type: " + r.tipoContenido + "\r\nConnection: keep-alive\r\n";
    if (r.modo == Modo::Troceada) {
        cab += "Transfer-Encoding: chunked\r\n\r\n";
        s->write(cab);
        for (qsizetype i = 0; i < r.cuerpo.size(); i += 97) {
            const QByteArray trozo = r.cuerpo.mid(i, 97);
            s->write(QByteArray::number(trozo.size(), 16) + "\r\n" + trozo + "\r\n");
            s->flush();
        }
        s->write("0\r\n\r\n");
        return;
    }
    cab += "Content-Length: " + QByteArray::number(r.cuerpo.size()) + "\r\n\r\n";
    if (r.modo == Modo::Truncar) {
        s->write(cab + r.cuerpo.left(r.cuerpo.size() / 2));
        s->flush();
        s->disconnectFromHost();
        return;
    }
    s->write(cab + r.cuerpo);
}

} // namespace quelon::prueba
