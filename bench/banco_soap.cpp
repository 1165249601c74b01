// Coste del cliente SOAP por llamada frente a un viaje HTTP desnudo con los
// mismos bytes por la misma conexión persistente (referencia: el cliente
// añade como mucho un 25 %, cociente <= 1,25).
//   banco-soap --url http://127.0.0.1:PUERTO [--llamadas N] [--cmun 054] [--via C] [--numero N]

#include "services/codecSoap.h"
#include "services/contratos.h"
#include "services/codificadorNumero.h"
#include "services/codificadorVia.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <functional>

using namespace quelon;

namespace {

// Microsegundos de una llamada.
double medir(const std::function<void()> &llamar)
{
    // nsecsElapsed gives nanoseconds; dividing by 1000 yields microseconds with a fraction.
    QElapsedTimer reloj;
    reloj.start();
    llamar();
    return double(reloj.nsecsElapsed()) / 1000.0;
}

// La mediana: las llamadas que otro proceso interrumpió no la mueven.
double mediana(QList<double> v)
{
    // v is a copy, so sorting leaves the caller's samples in order. With an even count the upper
    // middle value is taken, so four samples give index 2; an empty list gives 0.
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// One measured operation: both functions send the same request so their timings can be compared.
struct Caso {
    QString nombre;
    std::function<void()> cliente;   // llamada con el cliente del programa
    std::function<void()> desnuda;   // los mismos bytes sin la capa SOAP
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addOptions({{QStringLiteral("url"), QStringLiteral("Servidor"), QStringLiteral("url")},
                  {QStringLiteral("llamadas"), QStringLiteral("Llamadas de cada lado"), QStringLiteral("n"),
                   QStringLiteral("2000")},
                  {QStringLiteral("cmun"), QStringLiteral("Municipio de las vías"), QStringLiteral("c"),
                   QStringLiteral("054")},
                  {QStringLiteral("via"), QStringLiteral("Código de vía para las coordenadas"), QStringLiteral("c"),
                   QStringLiteral("05400001")},
                  {QStringLiteral("numero"), QStringLiteral("Número de portal"), QStringLiteral("n"),
                   QStringLiteral("1")}});
    p.process(app);
    const QString servidor = p.value(QStringLiteral("url"));
    const int n = p.value(QStringLiteral("llamadas")).toInt();
    const QString cmun = p.value(QStringLiteral("cmun"));
    QTextStream out(stdout);

    // One transport object is shared by both proxies and by the raw calls.
    auto transporte = soap::transporteConvenio();
    auto via = crearProxyCodificadorVia(false, servidor + QStringLiteral("/quelon2/services/CodificadorVia"), transporte);
    auto num = crearProxyCodificadorNumero(false, servidor + QStringLiteral("/quelon2/services/CodificadorNumero"),
                                           transporte);
    const soap::DefServicio &sVia = via->servicio();
    const soap::DefServicio &sNum = num->servicio();
    // Raw calls send the Latin1 content type, which matches the Latin1 encoding of their bodies.
    const QByteArray tipo = soap::tipoContenido(soap::Juego::Latin1);

    // Viaje desnudo: POST de los bytes ya codificados, sin leer la respuesta.
    const auto desnuda = [&](const QString &url, const QByteArray &cuerpo) {
        // url and cuerpo are copied into each closure, while transporte and tipo are captured by
        // reference and live as locals of main for the whole loop. Any status other than 200 ends
        // the program through qFatal.
        return [&transporte, url, cuerpo, &tipo] {
            if (transporte->enviar(url, cuerpo, tipo).estado != 200)
                qFatal("respuesta HTTP de error");
        };
    };

    const QString calle = QStringLiteral("Principe Vergara");
    // One hundred identical streets make up the batch case, and both sides send this same object.
    ListaViasBean lote;
    for (int i = 0; i < 100; ++i) {
        ViaBean b;
        b.cmun = cmun;
        b.tipoVia = QStringLiteral("CALLE");
        b.literalVia = calle;
        b.tipoCodif = QStringLiteral("3");
        b.diccionario = QStringLiteral("KOVA_CALLES");
        lote.listaVias << b;
    }
    const QString codVia = p.value(QStringLiteral("via")), numero = p.value(QStringLiteral("numero"));

    // Each case pairs a client call with a raw POST of a body encoded beforehand from the same
    // arguments, so the timing difference is the client's own work around the request.
    const QList<Caso> casos{
        {QStringLiteral("codificarViaV2 (una vía)"),
         [&] {
             via->codificarViaV2(cmun, QStringLiteral("CALLE"), calle, QStringLiteral("3"),
                                 QStringLiteral("KOVA_CALLES"), QStringLiteral("-1"));
         },
         desnuda(via->direccion(),
                 soap::codificarPeticion(*sVia.operacion(QStringLiteral("codificarViaV2")),
                                         {cmun, QStringLiteral("CALLE"), calle, QStringLiteral("3"),
                                          QStringLiteral("KOVA_CALLES"), QStringLiteral("-1")},
                                         soap::Juego::Latin1))},
        {QStringLiteral("codificarNumero (coordenadas)"),
         [&] { num->codificarNumero(codVia, numero, QString(), QStringLiteral("N"), QStringLiteral("ETRS89")); },
         desnuda(num->direccion(),
                 soap::codificarPeticion(*sNum.operacion(QStringLiteral("codificarNumero"), 5),
                                         {codVia, numero, QStringLiteral(""), QStringLiteral("N"),
                                          QStringLiteral("ETRS89")},
                                         soap::Juego::Latin1))},
        {QStringLiteral("codificarListaViasV2 (lote de 100)"),
         [&] { via->codificarListaViasV2(lote, QStringLiteral("-1")); },
         desnuda(via->direccion(),
                 soap::codificarPeticion(*sVia.operacion(QStringLiteral("codificarListaViasV2")),
                                         {aValor(lote), QStringLiteral("-1")}, soap::Juego::Latin1))},
    };

    out << "Cliente SOAP frente a HTTP desnudo (mismos bytes, misma conexión persistente)\n"
        << "Servidor: " << servidor << "   " << n
        << " llamadas alternas de cada lado (un décimo con el lote); mediana por llamada\n\n";
    out << QStringLiteral("%1 %2 %3 %4  %5\n")
               .arg(QStringLiteral("operación"), -36)
               .arg(QStringLiteral("HTTP µs"), 10)
               .arg(QStringLiteral("SOAP µs"), 10)
               .arg(QStringLiteral("cociente"), 9)
               .arg(QStringLiteral("referencia"));
    out.flush();
    bool dentro = true;
    for (const Caso &c : casos) {
        // Only the batch case, whose name contains "lote", runs a tenth of the calls and never
        // fewer than one: n 2000 gives 200, and n 5 gives 1.
        const int llamadas = c.nombre.contains(QLatin1String("lote")) ? std::max(1, n / 10) : n;
        try {
            // Warm-up runs llamadas/10 + 1 untimed client calls, which is 201 for 2000.
            for (int i = 0; i < llamadas / 10 + 1; ++i)   // calentar la conexión
                c.cliente();
            // Una y una, alternando: los cambios de carga de la máquina afectan
            // a los dos lados por igual.
            QList<double> tCliente, tDesnuda;
            for (int i = 0; i < llamadas; ++i) {
                // In each iteration the raw call goes first, then the client call.
                tDesnuda << medir(c.desnuda);
                tCliente << medir(c.cliente);
            }
            const double h = mediana(tDesnuda), s = mediana(tCliente);
            // dentro stays true only while every case's median ratio is at most 1.25: raw 200 µs
            // and client 240 µs give 1.200, which is within.
            dentro = dentro && s / h <= 1.25;
            out << QStringLiteral("%1 %2 %3 %4  <= 1,25\n")
                       .arg(c.nombre, -36)
                       .arg(h, 10, 'f', 1)
                       .arg(s, 10, 'f', 1)
                       .arg(s / h, 9, 'f', 3);
        } catch (const std::exception &e) {
            // A case that throws prints its message and counts as outside the reference.
            out << c.nombre << ": " << QString::fromUtf8(e.what()) << '\n';
            dentro = false;
        }
        out.flush();
    }
    out << (dentro ? "\nDentro de la referencia.\n" : "\nFuera de la referencia.\n");
    // The exit status is 0 even when a case falls outside the reference; only the printed line
    // reports it.
    return 0;
}
