/*
 * Starts the quelon-servicios executable as a child process for a test and treats it as ready once
 * its standard output shows a loopback http URL. The port comes from briefly binding a local
 * listener. The constructor tries up to five times and leaves the port at 0 if every attempt
 * fails, so enMarcha() reports false. All output read so far stays in salida_ for diagnosis. The
 * destructor asks the process to stop and kills it after five seconds. ejecutarServicios instead
 * runs the program to completion.
 */
#include "servidorPrueba.h"

#include "comun/utilPrueba.h"

#include <QElapsedTimer>
#include <QTcpServer>

namespace quelon::prueba {

namespace {

int puertoLibre()
{
    QTcpServer s;
    // The listener closes when s leaves scope, so the port is only free at that moment and not
    // reserved; a failed listen yields 0.
    return s.listen(QHostAddress::LocalHost, 0) ? s.serverPort() : 0;
}

} // namespace

ServidorPrueba::ServidorPrueba(const QString &datos, const QStringList &opciones)
{
    // Otro proceso puede ocupar el puerto entre medias: se reintenta.
    for (int intento = 0; intento < 5 && puerto_ == 0; ++intento) {
        const int puerto = puertoLibre();
        proceso_.start(ejecutable(QStringLiteral("quelon-servicios")),
                       QStringList{QStringLiteral("--datos"), datos, QStringLiteral("--puerto"), QString::number(puerto)} + opciones);
        QElapsedTimer reloj;
        reloj.start();
        // Each attempt waits at most 20 seconds and stops early if the process exits first.
        while (reloj.elapsed() < 20000 && proceso_.state() != QProcess::NotRunning) {
            proceso_.waitForReadyRead(200);
            salida_ += QString::fromUtf8(proceso_.readAllStandardOutput());
            if (salida_.contains(QLatin1String("http://127.0.0.1:"))) {
                puerto_ = puerto;
                break;
            }
        }
        if (puerto_ == 0) {
            salida_ += QString::fromUtf8(proceso_.readAllStandardError());
            proceso_.kill();
            proceso_.waitForFinished();
        }
    }
}

ServidorPrueba::~ServidorPrueba()
{
    if (proceso_.state() != QProcess::NotRunning) {
        proceso_.terminate();
        if (!proceso_.waitForFinished(5000)) {
            proceso_.kill();
            proceso_.waitForFinished();
        }
    }
}

QString ServidorPrueba::url(const QString &puerto) const
{
    return QStringLiteral("http://127.0.0.1:%1/quelon2/services/%2").arg(puerto_).arg(puerto);
}

int ejecutarServicios(const QStringList &argumentos, QString *salida, int esperaMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(ejecutable(QStringLiteral("quelon-servicios")), argumentos);
    if (!p.waitForFinished(esperaMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (salida)
        *salida = QString::fromUtf8(p.readAll());
    // A crash gives -1, which is the same value as the timeout path.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace quelon::prueba
