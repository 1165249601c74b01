#include "servidor/servidorHttp.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace quelon::servidor {

namespace {

const char *textoEstado(int estado)
{
    switch (estado) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    default: return "Error";
    }
}

} // namespace

ServidorHttp::ServidorHttp(Manejador manejador, QObject *padre) : QTcpServer(padre), manejador_(std::move(manejador)) {}

void ServidorHttp::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    conexiones_.insert(socket, {});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { leer(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, this, [this, socket] { conexiones_.remove(socket); });
}

void ServidorHttp::leer(QTcpSocket *socket)
{
    conexiones_[socket].pendiente += socket->readAll();
    atender(socket);
}

void ServidorHttp::atender(QTcpSocket *socket)
{
    Conexion &e = conexiones_[socket];
    while (!e.ocupada && socket->state() == QAbstractSocket::ConnectedState) {
        const qsizetype finCabeceras = e.pendiente.indexOf("\r\n\r\n");
        if (finCabeceras < 0) {
            if (e.pendiente.size() > maximoCabeceras) {
                enviar(socket, {413, "text/plain", "Cabeceras demasiado largas\n"}, false);
            }
            return;
        }
        const QList<QByteArray> lineas = e.pendiente.left(finCabeceras).split('\n');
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
        for (qsizetype i = 1; i < lineas.size(); ++i) {
            const qsizetype dosPuntos = lineas[i].indexOf(':');
            if (dosPuntos > 0)
                p.cabeceras.insert(lineas[i].left(dosPuntos).trimmed().toLower(), lineas[i].mid(dosPuntos + 1).trimmed());
        }
        if (p.cabeceras.value("transfer-encoding").toLower().contains("chunked")) {
            enviar(socket, {400, "text/plain", "Se necesita Content-Length\n"}, false);
            return;
        }
        bool ok = true;
        const qint64 largo = p.cabeceras.contains("content-length") ? p.cabeceras.value("content-length").toLongLong(&ok) : 0;
        if (!ok || largo < 0 || largo > maximoCuerpo) {
            enviar(socket, {ok ? 413 : 400, "text/plain", "Content-Length no válido\n"}, false);
            return;
        }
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
        e.pendiente.remove(0, finCabeceras + 4 + largo);

        const QByteArray conexion = p.cabeceras.value("connection").toLower();
        const bool mantener = primera[2] == "HTTP/1.1" ? !conexion.contains("close") : conexion.contains("keep-alive");
        const RespuestaHttp r = manejador_(p);
        if (r.cortar) {
            socket->abort();
            return;
        }
        if (r.retrasoMs <= 0) {
            enviar(socket, r, mantener);
            continue;
        }
        e.ocupada = true;
        QPointer<QTcpSocket> vivo(socket);
        QTimer::singleShot(r.retrasoMs, this, [this, vivo, r, mantener] {
            if (!vivo || vivo->state() != QAbstractSocket::ConnectedState)
                return;
            conexiones_[vivo].ocupada = false;
            enviar(vivo, r, mantener);
            atender(vivo);
        });
        return;
    }
}

void ServidorHttp::enviar(QTcpSocket *socket, const RespuestaHttp &r, bool mantener)
{
    QByteArray salida;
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
        conexiones_[socket].pendiente.clear();
        socket->disconnectFromHost();
    }
}

} // namespace quelon::servidor
