// Rendimiento de quelon-servicios: llamadas sueltas por segundo a
// codificarViaV2 por una conexión persistente, por varias a la vez, y con el
// cliente SOAP del programa.
//   banco-servicios --url http://127.0.0.1:PUERTO [--segundos N] [--conexiones N] [--cmun 054] [--pid PID]
// Con --pid (el proceso de los servicios) imprime además el tiempo de CPU
// del servidor por llamada, una cifra que no depende de la carga del equipo.

#include "services/codecSoap.h"
#include "services/contratos.h"
#include "services/codificadorVia.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTextStream>
#include <QUrl>

#include <atomic>
#include <thread>

using namespace quelon;

namespace {

// Builds one complete HTTP/1.1 POST per sample street, with the body encoded once up front, so the
// timed loops only write bytes and parse replies.
QList<QByteArray> peticiones(const QUrl &url, const QString &cmun)
{
    const soap::DefOperacion *op = soap::servicio(QStringLiteral("CodificadorVia"))->operacion(QStringLiteral("codificarViaV2"), 6);
    // Aciertos al primer método y fallos que recorren los cuatro niveles.
    const QList<QPair<QString, QString>> calles = {
        {"CALLE", "Principe Vergara"}, {"CALLE", "villaralea"}, {"", "Nueva Versalles"}, {"PLAZA", "Antonio Andres"},
        {"CALLE", "Alberge San Isidro"}, {"AVDA", "Inexistente del Todo"}, {"CALLE", "Mayor"}, {"", "Sol"}};
    QList<QByteArray> r;
    // Each street becomes one request; the municipality, codification type, dictionary and last
    // value are the same in all of them, so only the way type and literal vary.
    for (const auto &[tipo, literal] : calles) {
        const QByteArray cuerpo = soap::codificarPeticion(
            *op, {soap::Valor(cmun), soap::Valor(tipo), soap::Valor(literal), soap::Valor(QStringLiteral("3")),
                  soap::Valor(QStringLiteral("KOVA_CALLES")), soap::Valor(QStringLiteral("-1"))},
            soap::Juego::Latin1);
        // Content-Type and the body use the same Latin1 choice, and Content-Length is the encoded
        // body size, so the server can tell where each request ends on the persistent connection.
        r.append("POST /quelon2/services/CodificadorVia HTTP/1.1\r\nHost: " + url.host().toUtf8() + "\r\nSOAPAction: \"\"\r\n"
                 "Content-Type: " + soap::tipoContenido(soap::Juego::Latin1) + "\r\nContent-Length: " +
                 QByteArray::number(cuerpo.size()) + "\r\n\r\n" + cuerpo);
    }
    return r;
}

// Envía una petición y lee la respuesta entera. false si algo falla.
bool llamada(QTcpSocket &s, const QByteArray &peticion, QByteArray &pendiente)
{
    // pendiente keeps bytes left over from earlier replies between calls, so the same buffer must
    // be passed for every call on this socket.
    s.write(peticion);
    qsizetype fin = -1;
    qint64 largo = -1;
    for (;;) {
        // Headers are parsed only once, when the blank line first appears, and fin then stays set
        // for the rest of this reply. Content-Length is searched in a lowercased copy, whose
        // offsets match the original, and must lie inside the headers.
        if (fin < 0 && (fin = pendiente.indexOf("\r\n\r\n")) >= 0) {
            const qsizetype i = pendiente.toLower().indexOf("content-length:");
            if (i < 0 || i > fin)
                return false;
            // 15 is the length of "content-length:"; the value runs to the end of that header
            // line.
            largo = pendiente.mid(i + 15, pendiente.indexOf("\r\n", i) - i - 15).trimmed().toLongLong();
            // Any status other than 200 fails the call.
            if (!pendiente.startsWith("HTTP/1.1 200"))
                return false;
        }
        // The reply is complete once the buffer holds the headers, the four-byte separator and the
        // body: with fin 180 and largo 300 it needs 484 bytes. Only those bytes are removed, so
        // any part of a next reply already read stays for the next call.
        if (fin >= 0 && pendiente.size() >= fin + 4 + largo) {
            pendiente.remove(0, fin + 4 + largo);
            return true;
        }
        // Waits up to 30 s for more data; a timeout or a closed socket fails the call.
        if (!s.waitForReadyRead(30000))
            return false;
        pendiente += s.readAll();
    }
}

// Tiempo de CPU (usuario + sistema) consumido por un proceso, en segundos.
double cpuProceso(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray linea = f.readAll();
    // Splitting after the last ')' and the space after it means a process name containing spaces
    // or parentheses cannot shift the fields.
    const QList<QByteArray> campos = linea.mid(linea.lastIndexOf(')') + 2).split(' ');
    // Tras el nombre: estado es el campo 3; utime y stime, el 14 y el 15.
    return campos.size() > 12 ? double(campos[11].toLongLong() + campos[12].toLongLong()) / 100.0 : -1;
}

// Result of one run; the defaults, rate -1 and zero calls, are what a failed run returns.
struct Medida {
    double porSegundo = -1;
    qint64 llamadas = 0;
};

Medida porConexiones(const QUrl &url, const QList<QByteArray> &lista, int conexiones, double segundos)
{
    // A thread adds its count to total only after its whole run succeeds; error is set by any
    // thread whose connection or call fails.
    std::atomic<qint64> total{0};
    std::atomic<bool> error{false};
    std::vector<std::thread> hilos;
    for (int c = 0; c < conexiones; ++c)
        hilos.emplace_back([&, c] {
            // Each thread owns its socket and uses only blocking waits, so no event loop is
            // needed.
            QTcpSocket s;
            s.connectToHost(url.host(), quint16(url.port()));
            if (!s.waitForConnected(5000)) {
                error = true;
                return;
            }
            // Small requests are sent at once instead of being held back to be merged.
            s.setSocketOption(QAbstractSocket::LowDelayOption, 1);
            QByteArray pendiente;
            QElapsedTimer reloj;
            reloj.start();
            qint64 n = 0;
            // A call started just before the limit still completes, so a run can run slightly past
            // segundos.
            while (reloj.elapsed() < segundos * 1000) {
                if (!llamada(s, lista[(n + c) % lista.size()], pendiente)) {
                    error = true;
                    return;
                }
                ++n;
            }
            total += n;
        });
    for (auto &h : hilos)
        h.join();
    // The rate divides by the nominal duration, not the measured one, and one failing connection
    // voids the whole measurement.
    return error ? Medida{} : Medida{double(total) / segundos, total};
}

// Times the program's own SOAP client sending the same single request over and over; exceptions
// from the client pass up to main.
double conCliente(const QUrl &url, const QString &cmun, double segundos)
{
    auto cliente = crearProxyCodificadorVia(false, url.toString() + QStringLiteral("/quelon2/services/CodificadorVia"),
                                            soap::transporteConvenio());
    QElapsedTimer reloj;
    reloj.start();
    qint64 n = 0;
    while (reloj.elapsed() < segundos * 1000) {
        cliente->codificarViaV2(cmun, QStringLiteral("CALLE"), QStringLiteral("Principe Vergara"), QStringLiteral("3"),
                                QStringLiteral("KOVA_CALLES"), QStringLiteral("-1"));
        ++n;
    }
    return double(n) / segundos;
}

// First three fields of /proc/loadavg, or "?" when the file cannot be read.
QByteArray cargaMedia()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QUrl url(QStringLiteral("http://127.0.0.1:8180"));
    double segundos = 3;
    int conexiones = 4;
    QString cmun = QStringLiteral("054");
    qint64 pid = 0;
    const QStringList a = app.arguments();
    // Arguments are read as flag-value pairs; unknown flags are skipped with their value, and a
    // final flag with no value is ignored.
    for (int i = 1; i + 1 < a.size(); i += 2) {
        if (a[i] == QLatin1String("--url")) url = QUrl(a[i + 1]);
        else if (a[i] == QLatin1String("--segundos")) segundos = a[i + 1].toDouble();
        else if (a[i] == QLatin1String("--conexiones")) conexiones = a[i + 1].toInt();
        else if (a[i] == QLatin1String("--cmun")) cmun = a[i + 1];
        else if (a[i] == QLatin1String("--pid")) pid = a[i + 1].toLongLong();
    }
    QTextStream out(stdout);
    const QList<QByteArray> lista = peticiones(url, cmun);
    // Reference rate for the "x referencia" columns, in calls per second over one connection.
    constexpr double objetivo = 5000;
    // The CPU readings bracket only the single-connection run, so the per-call figure below
    // divides by that run's call count.
    const double cpuAntes = cpuProceso(pid);
    const Medida una = porConexiones(url, lista, 1, segundos);
    const double cpuDespues = cpuProceso(pid);
    const Medida varias = porConexiones(url, lista, conexiones, segundos);
    // Stays -1, and is printed as -1, if the client throws.
    double cliente = -1;
    try {
        cliente = conCliente(url, cmun, segundos);
    } catch (const std::exception &e) {
        out << "cliente SOAP: " << e.what() << '\n';
    }
    out << QStringLiteral("codificarViaV2, llamadas sueltas por segundo (referencia: %1 por una conexión)\n").arg(objetivo);
    out << QStringLiteral("  una conexión persistente : %1 /s  (%2 x referencia)\n").arg(una.porSegundo, 0, 'f', 0).arg(una.porSegundo / objetivo, 0, 'f', 2);
    out << QStringLiteral("  %1 conexiones a la vez    : %2 /s  (%3 x referencia)\n").arg(conexiones).arg(varias.porSegundo, 0, 'f', 0).arg(varias.porSegundo / objetivo, 0, 'f', 2);
    out << QStringLiteral("  cliente SOAP del programa: %1 /s  (%2 x referencia)\n").arg(cliente, 0, 'f', 0).arg(cliente / objetivo, 0, 'f', 2);
    // Without --pid, cpuProceso returns -1 and this line is skipped. Example: 0.5 s of server CPU
    // over 10000 calls gives 50 µs per call, 20000 calls/s on one core, 4.00 x reference.
    if (cpuAntes >= 0 && una.llamadas > 0) {
        const double porLlamada = (cpuDespues - cpuAntes) / double(una.llamadas);
        out << QStringLiteral("  CPU del servidor por llamada: %1 µs, capacidad de un núcleo %2 /s  (%3 x referencia)\n")
                   .arg(porLlamada * 1e6, 0, 'f', 0).arg(1 / porLlamada, 0, 'f', 0).arg(1 / porLlamada / objetivo, 0, 'f', 2);
    }
    out << QStringLiteral("  carga media del equipo al medir: %1\n").arg(QString::fromLatin1(cargaMedia()));
    // The exit status depends only on the two raw-socket runs; a failing SOAP client does not
    // change it.
    return una.porSegundo > 0 && varias.porSegundo > 0 ? 0 : 1;
}
