// Un servicio que se porta mal no cuelga ni revienta al cliente: cada
// llamada acaba pronto, con un error clasificado y un motivo corto, y la
// memoria no crece con lo que mande el servicio. Después, el mismo cliente
// sigue sirviendo.

#include "base/configQuelon.h"
#include "base/ficheroIni.h"
#include "comun/serviciosLocales.h"
#include "robustez/loteEnPrueba.h"
#include "servidorPrueba.h"
#include "services/codecSoap.h"
#include "services/errorServicio.h"
#include "services/codificadorMunicipio.h"
#include "services/transporteSoap.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <zlib.h>

#include <functional>

using namespace quelon;
using namespace quelon::soap;
using quelon::prueba::PeticionHttp;
using quelon::prueba::RespuestaHttp;
using quelon::prueba::ServidorPrueba;
using Modo = quelon::prueba::RespuestaHttp::Modo;

namespace {

// Checks that the CodificadorMunicipio SOAP client handles a misbehaving server: each call ends
// within its timeout, with a classified ErrorServicio, a short single-line message and a bounded
// peak RSS, and the same client still works afterwards. casos() is a table of hostile
// RespuestaHttp builders. ServidorPrueba serves the hostile answer to the first request and
// correcta() to every later one. Other tests check the exact size cap, that time spent busy in the
// caller is not taken as server silence, and that quelon-lote stops early and reports the cause
// once. Timeouts set with fijarTiemposEspera are reset in cleanup after each test row. plazoCorto
// is for cases that should fail fast or time out; timeout cases must also last at least 90% of it.
constexpr int plazoCorto = 1000;
// Para los casos de tamaño: que lo que corte sea el tope y no el plazo.
constexpr int plazoLargo = 20000;

// The SOAP envelope opening; appending cierreSobre directly gives an envelope with an empty body.
const QByteArray aperturaSobre =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><soapenv:Envelope "
    "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>";
const QByteArray cierreSobre = "</soapenv:Body></soapenv:Envelope>";
// Una respuesta de codificarMunicipio abierta en su literal.
const QByteArray aperturaLiteral = aperturaSobre +
                                   "<ns1:codificarMunicipioResponse xmlns:ns1=\"urn:x\"><codificarMunicipioReturn "
                                   "href=\"#id0\"/></ns1:codificarMunicipioResponse><multiRef id=\"id0\">"
                                   "<literalCodificado>";
// aperturaLiteral + text + cierreLiteral is a complete, well-formed response whose literal is the
// text. Padding placed between them makes one huge value.
const QByteArray cierreLiteral = "</literalCodificado></multiRef>" + cierreSobre;
// 64 KiB of 'a'. 1000 repetitions give about 62.5 MiB, the "62 MB value" case, and
// tamanoMaximoRespuesta / 65536 repetitions fill the cap exactly.
const QByteArray trozoRelleno(64 * 1024, 'a');

// Builds a valid encoded response with municipality code "0019" from the service's own operation
// definition; the recovery check expects exactly that code.
RespuestaHttp correcta()
{
    ResCodificarMunicipio r;
    r.codigoMunicipio = QStringLiteral("0019");
    r.numeroCodigosDevueltos = 1;
    const DefOperacion &op = *servicio(QStringLiteral("CodificadorMunicipio"))->operacion(QStringLiteral("codificarMunicipio"));
    return {200, codificarRespuesta(op, aValor(r))};
}

// In Troceada mode the body is inicio, then relleno repeated repeticiones times, then cola. The
// endless-response case passes -1.
RespuestaHttp troceada(const QByteArray &inicio, const QByteArray &relleno, qint64 repeticiones, const QByteArray &cola)
{
    RespuestaHttp r{200, inicio};
    r.modo = Modo::Troceada;
    r.relleno = relleno;
    r.repeticiones = repeticiones;
    r.cola = cola;
    return r;
}

// Comprime sin tener nunca el original entero en memoria: el inicio y
// después megas de relleno. bitsVentana 31 da gzip; 15, zlib (deflate en HTTP).
RespuestaHttp comprimida(int bitsVentana, const QByteArray &codificacion, int megas)
{
    // Zero-initialising z_stream leaves zalloc and zfree null, so zlib uses its default
    // allocators; level 9 and memLevel 9 are then set.
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, bitsVentana, 9, Z_DEFAULT_STRATEGY);
    QByteArray salida;
    const QByteArray mega(1 << 20, 'a');
    // Each pass grows the output by 64 KiB, deflates into that window and trims what was not
    // written. A completely filled window means output may still be pending, so the loop repeats;
    // with Z_FINISH it ends only when deflate leaves space.
    const auto comprimir = [&](const QByteArray &entrada, int final) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(entrada.constData()));
        z.avail_in = uInt(entrada.size());
        do {
            const qsizetype antes = salida.size();
            salida.resize(antes + 65536);
            z.next_out = reinterpret_cast<Bytef *>(salida.data() + antes);
            z.avail_out = 65536;
            deflate(&z, final);
            salida.resize(salida.size() - z.avail_out);
        } while (z.avail_out == 0);
    };
    // 200 MiB of 'a' between the opening and closing parts compresses to a tiny body, so a client
    // that inflated it fully would need hundreds of megabytes.
    comprimir(aperturaLiteral, Z_NO_FLUSH);
    for (int i = 0; i < megas; ++i)
        comprimir(mega, Z_NO_FLUSH);
    comprimir(cierreLiteral, Z_FINISH);
    deflateEnd(&z);
    RespuestaHttp r{200, salida};
    r.codificacion = codificacion;
    return r;
}

RespuestaHttp bytesAlAzar()
{
    // The fixed seed 17 gives the same 4096 bytes on every run; fillRange writes 4096 / 4 = 1024
    // 32-bit words.
    QRandomGenerator azar(17);
    QByteArray b(4096, Qt::Uninitialized);
    azar.fillRange(reinterpret_cast<quint32 *>(b.data()), b.size() / 4);
    return {200, b};
}

// Entidades que se expanden unas en otras hasta miles de millones de bytes.
RespuestaHttp entidadesAnidadas()
{
    // e0 is 10 bytes, and each e1 to e9 holds ten references to the one before, so e9 would expand
    // to 10^10 bytes. The case expects the parser to reject it as not well-formed instead of
    // expanding it.
    QByteArray dtd = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e0 \"aaaaaaaaaa\">";
    for (int i = 1; i < 10; ++i) {
        dtd += "<!ENTITY e" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            dtd += "&e" + QByteArray::number(i - 1) + ';';
        dtd += "\">";
    }
    return {200, dtd + "]><r>&e9;</r>"};
}

RespuestaHttp faultDesmedido()
{
    // The fault text has a newline, a tab and 20000 characters. The case expects the motive "Error
    // interno java.lang.NullPointerException", so the client must join the lines and trim the text
    // to at most 400 characters.
    const QString texto = QStringLiteral("Error interno\njava.lang.NullPointerException\n\tat ") + QString(20000, 'x');
    return {500, codificarFallo(QStringLiteral("soapenv:Server"), texto)};
}

// clase is the expected error class, motivo a substring the message must contain, and plazoMs the
// value used for all three timeouts.
struct Caso {
    const char *nombre;
    std::function<RespuestaHttp()> respuesta;
    ErrorServicio::Clase clase;
    QString motivo;   // parte del mensaje de error
    int plazoMs;
};

// The static list is built on the first call only. Each respuesta lambda runs per row, so large
// bodies exist only while their row runs.
const std::vector<Caso> &casos()
{
    using C = ErrorServicio::Clase;
    const QString grande = QStringLiteral("pasa de 64 MB");
    const QString malFormado = QStringLiteral("no es un XML bien formado");
    const QString agotado = QStringLiteral("Se agotó el tiempo de espera");
    static const std::vector<Caso> lista = {
        {"respuesta sin fin", [] { return troceada(aperturaLiteral, trozoRelleno, -1, {}); }, C::Respuesta, grande,
         plazoLargo},
        {"longitud anunciada de 10 GB",
         [] {
             RespuestaHttp r{200, aperturaLiteral};
             r.longitudAnunciada = qint64(10) << 30;
             return r;
         },
         C::Respuesta, grande, plazoLargo},
        {"bomba gzip", [] { return comprimida(31, "gzip", 200); }, C::Respuesta, grande, plazoLargo},
        {"bomba deflate", [] { return comprimida(15, "deflate", 200); }, C::Respuesta, grande, plazoLargo},
        {"millones de elementos diminutos",
         [] { return troceada(aperturaSobre + "<x>", QByteArray("<a/>").repeated(16384), 960, "</x>" + cierreSobre); },
         C::Respuesta, QStringLiteral("más de 250000 elementos"), plazoLargo},
        {"un valor de 62 MB", [] { return troceada(aperturaLiteral, trozoRelleno, 1000, cierreLiteral); },
         C::Respuesta, QStringLiteral("un valor de más de 1 MB"), plazoLargo},
        {"goteo de un byte cada 50 ms",
         [] {
             RespuestaHttp r = correcta();
             r.modo = Modo::Goteo;
             return r;
         },
         C::TiempoAgotado, agotado, plazoCorto},
        {"acepta y calla", [] { return RespuestaHttp{200, {}, {}, Modo::Callar}; }, C::TiempoAgotado, agotado,
         plazoCorto},
        {"HTTP 500 con una página HTML",
         [] { return RespuestaHttp{500, "<html><body><h1>Internal Server Error</h1></body></html>", "text/html"}; },
         C::Http, QStringLiteral("error HTTP 500"), plazoCorto},
        {"texto que no es XML", [] { return RespuestaHttp{200, "Service Unavailable\r\n", "text/plain"}; },
         C::Respuesta, malFormado, plazoCorto},
        {"cuerpo SOAP vacío", [] { return RespuestaHttp{200, aperturaSobre + cierreSobre}; }, C::Respuesta,
         QStringLiteral("el cuerpo SOAP está vacío"), plazoCorto},
        {"respuesta vacía", [] { return RespuestaHttp{200, {}}; }, C::Respuesta,
         QStringLiteral("no es válida: viene vacía"), plazoCorto},
        {"bytes al azar", bytesAlAzar, C::Respuesta, malFormado, plazoCorto},
        {"entidades anidadas", entidadesAnidadas, C::Respuesta, malFormado, plazoCorto},
        {"Fault de varias líneas y 20000 caracteres", faultDesmedido, C::Fallo,
         QStringLiteral("Error interno java.lang.NullPointerException"), plazoCorto},
    };
    return lista;
}

// Searches by exact name; qFatal aborts the run if a name in a data table has no case, so row
// names must match casos() exactly.
const Caso &casoLlamado(const char *nombre)
{
    for (const Caso &c : casos())
        if (qstrcmp(c.nombre, nombre) == 0)
            return c;
    qFatal("no hay caso %s", nombre);
}

// Pico de memoria residente del proceso, en MB, desde la última puesta a cero.
qint64 picoMemoriaMb()
{
    // Reads the Linux VmHWM line, in kB, and divides by 1024 to get MB; returns -1 when the line
    // is not found.
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &linea : f.readAll().split('\n'))
        if (linea.startsWith("VmHWM:"))
            return linea.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
    return -1;
}

void reiniciarPicoMemoria()
{
    // On Linux, writing "5" here resets the peak RSS counter. If the open fails, the peak counts
    // from the start of the process.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

} // namespace

class PruebaServiciosHostiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each data row, so a shortened timeout never leaks into the next case.
    void cleanup() { reiniciarTiemposEspera(); }

    void cadaFalloAcabaProntoClasificadoYConMemoriaAcotada_data()
    {
        QTest::addColumn<int>("caso");
        // One row per case, named after it and carrying its index into casos().
        for (size_t i = 0; i < casos().size(); ++i)
            QTest::newRow(casos()[i].nombre) << int(i);
    }

    void cadaFalloAcabaProntoClasificadoYConMemoriaAcotada()
    {
        QFETCH(int, caso);
        const Caso &c = casos()[size_t(caso)];
        fijarTiemposEspera({c.plazoMs, c.plazoMs, c.plazoMs});
        const RespuestaHttp mala = c.respuesta();
        int peticiones = 0;
        // Only the first request gets the bad answer. The final reuse call therefore passes only
        // if the client recovered, for example by dropping a broken connection.
        ServidorPrueba srv([&](const PeticionHttp &) { return peticiones++ == 0 ? mala : correcta(); });
        auto cliente = crearProxyCodificadorMunicipio(false, srv.url(), transporteConvenio());

        // Reset after mala is built, so the measured peak reflects the client's handling of the
        // case and not earlier rows.
        reiniciarPicoMemoria();
        QElapsedTimer reloj;
        reloj.start();
        std::optional<ErrorServicio::Clase> clase;
        QString mensaje;
        try {
            cliente->codificarMunicipio(QStringLiteral("A"));
        } catch (const ErrorServicio &e) {
            clase = e.clase();
            mensaje = e.mensaje();
        }
        const qint64 ms = reloj.elapsed();
        const qint64 pico = picoMemoriaMb();
        qInfo("%s: %lld ms, pico de memoria %lld MB", c.nombre, ms, pico);

        QCOMPARE(clase, std::optional(c.clase));
        QVERIFY2(mensaje.contains(c.motivo), qPrintable(mensaje));
        // Messages must stay on one line and within 400 characters, whatever the server sent.
        QVERIFY2(!mensaje.contains(QLatin1Char('\n')) && mensaje.size() <= 400, qPrintable(mensaje));
        QVERIFY2(pico < 500, qPrintable(QString::number(pico)));
        // El plazo acota la llamada entera, sin cortarla antes de tiempo.
        QVERIFY2(ms < c.plazoMs + 3000, qPrintable(QString::number(ms)));
        if (clase == ErrorServicio::Clase::TiempoAgotado)
            QVERIFY2(ms >= c.plazoMs * 9 / 10, qPrintable(QString::number(ms)));

        // El mismo cliente sigue sirviendo tras el fallo.
        QCOMPARE(cliente->codificarMunicipio(QStringLiteral("A")).codigoMunicipio, QString("0019"));
    }

    // La petición sale al empezar la llamada: mientras quien llama está
    // ocupado sin bucle de eventos (escribiendo la respuesta anterior), el
    // servicio ya trabaja, y ese rato no se toma por silencio del servicio
    // aunque dure más que el plazo.
    void laPeticionSaleYaYElRatoOcupadoNoAgotaElPlazo()
    {
        prueba::ServiciosLocales servicios;
        QVERIFY(servicios.arrancar({QStringLiteral("--latencia"), QStringLiteral("400")},
                                   {QStringLiteral("--registros"), QStringLiteral("0")}));
        auto c = crearProxyCodificadorMunicipio(
            false, servicios.servidor() + QStringLiteral("/quelon2/services/CodificadorMunicipio"), transporteConvenio());
        // The warm-up call leaves a connection open, so the timed call below does not include
        // connecting.
        c->codificarMunicipio(QStringLiteral("A"));   // deja abierta la conexión
        fijarTiemposEspera({300, 300, 300});
        const auto llamada = c->empezarCodificarMunicipio(QStringLiteral("A"));
        // Sleeping 700 ms without an event loop is longer than the 300 ms timeouts. recoger
        // succeeds only if the request went out in empezar and the busy time is not counted as
        // server silence.
        QThread::msleep(700);
        try {
            c->recogerCodificarMunicipio(*llamada);
        } catch (const ErrorServicio &e) {
            QFAIL(qPrintable(e.mensaje()));
        }
    }

    // El tope no corta lo que cabe: una respuesta de 64 MB justos llega entera.
    void elTopeEstaJustoEnSesentaYCuatroMegas_data()
    {
        QTest::addColumn<QByteArray>("cola");
        QTest::addColumn<bool>("cabe");
        QTest::newRow("64 MB justos") << QByteArray() << true;
        QTest::newRow("64 MB y un byte") << QByteArray("a") << false;
    }

    void elTopeEstaJustoEnSesentaYCuatroMegas()
    {
        QFETCH(QByteArray, cola);
        QFETCH(bool, cabe);
        fijarTiemposEspera({plazoLargo, plazoLargo, plazoLargo});
        // With empty inicio the body is exactly trozos × 64 KiB; for a 64 MiB cap that is 1024
        // chunks. The one-byte cola pushes it one byte over.
        const qint64 trozos = tamanoMaximoRespuesta / trozoRelleno.size();
        ServidorPrueba srv([&](const PeticionHttp &) { return troceada({}, trozoRelleno, trozos, cola); });
        TransporteSoap transporte;
        try {
            // Uses the transport directly, so the padding body is not parsed as XML and only the
            // size cap decides the outcome.
            const auto r = transporte.enviar(srv.url(), "<a/>", "text/xml");
            QVERIFY(cabe);
            QCOMPARE(r.cuerpo.size(), tamanoMaximoRespuesta);
        } catch (const ErrorServicio &e) {
            QVERIFY2(!cabe, qPrintable(e.mensaje()));
            QCOMPARE(e.clase(), ErrorServicio::Clase::Respuesta);
        }
    }

    // quelon-lote contra un servicio que se porta mal en cada llamada: para
    // tras unas pocas llamadas fallidas seguidas, sale con un estado distinto
    // de 0 y dice la causa una sola vez, no una por registro.
    void quelonLoteParaYDiceLaCausaUnaVez_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("buenas");   // respuestas correctas antes de fallar
        QTest::addColumn<QString>("final");
        const QString sinServicio = QStringLiteral("No se ha podido conectar con el servicio");
        const QString parado = QStringLiteral("El servicio ha dejado de responder");
        for (const char *nombre : {"respuesta sin fin", "goteo de un byte cada 50 ms", "acepta y calla",
                                   "HTTP 500 con una página HTML", "texto que no es XML", "cuerpo SOAP vacío",
                                   "bytes al azar", "bomba gzip"})
            QTest::newRow(nombre) << QString::fromUtf8(nombre) << 0 << sinServicio;
        // After three good answers, silence must produce the "stopped responding" message instead
        // of the "cannot connect" one.
        QTest::newRow("acepta y calla tras tres buenas") << "acepta y calla" << 3 << parado;
    }

    void quelonLoteParaYDiceLaCausaUnaVez()
    {
        QFETCH(QString, caso);
        QFETCH(int, buenas);
        QFETCH(QString, final);
        const Caso &c = casoLlamado(caso.toUtf8().constData());
        const RespuestaHttp mala = c.respuesta();
        int peticiones = 0;
        ServidorPrueba srv([&](const PeticionHttp &) { return peticiones++ < buenas ? correcta() : mala; });

        // Each row gets its own directory and ini. The municipality WSDL points at the test server
        // and the timeout key uses the case's plazoMs.
        QTemporaryDir dir;
        const prueba::Lote lote(dir.path());
        FicheroIni ini(lote.ruta(QStringLiteral("quelon.ini")));
        ini.escribir(QLatin1String(config::seccionWsdl), QLatin1String(config::claveMunic),
                     srv.url(QStringLiteral("/quelon2/services/CodificadorMunicipio")));
        ini.escribir(QLatin1String(seccionServicios), QLatin1String(claveTiempoEspera), QString::number(c.plazoMs));
        const QString proyecto = lote.ruta(QStringLiteral("p.qln"));
        // 40 records, so stopping after a few failures is visible against the bound buenas + 10
        // below.
        prueba::crearProyectoMunicipios(proyecto, 40);

        QProcess *p = lote.lanzar({QStringLiteral("codificar-municipios"), proyecto, QStringLiteral("--entrada"),
                                   QStringLiteral("MUNI"), QStringLiteral("--cod3"), QStringLiteral("C3")},
                                  this);
        // El servidor atiende en este hilo: se espera girando el bucle de eventos.
        QTRY_VERIFY_WITH_TIMEOUT(p->state() == QProcess::NotRunning, 120000);
        const prueba::SalidaLote s = prueba::Lote::esperar(p);
        // The batch tool must exit with status 3 and give both the final message and the "failed
        // calls" line exactly once, with the case's motive in stderr.
        QCOMPARE(s.estado, 3);
        // El mensaje final lo dice, una vez.
        QVERIFY2(s.texto().count(final) == 1, qPrintable(s.texto()));
        QCOMPARE(s.errores.count(QStringLiteral("Llamadas al servicio fallidas")), 1);
        QVERIFY2(s.errores.contains(c.motivo), qPrintable(s.errores));
        // Se para a las pocas llamadas seguidas que fallan, no tras las 40.
        QVERIFY2(peticiones < buenas + 10, qPrintable(QString::number(peticiones)));
    }
};

QTEST_GUILESS_MAIN(PruebaServiciosHostiles)
#include "prueba_serviciosHostiles.moc"
