// Coste del cliente SOAP por llamada frente a un viaje HTTP desnudo con los
// mismos bytes por la misma conexión persistente (referencia: el cliente
// añade como mucho un 25 %, cociente <= 1,25).
//   banco-soap --url http://127.0.0.1:PUERTO [--llamadas N] [--rondas N] [--cmun 054] [--via C] [--numero N]

#include "services/codecSoap.h"
#include "services/contratos.h"
#include "services/num_web_service.h"
#include "services/via_web_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <functional>

using namespace quelon;

namespace {

// Microsegundos por llamada de un bloque de n llamadas.
double porLlamada(int n, const std::function<void()> &llamar)
{
    QElapsedTimer reloj;
    reloj.start();
    for (int i = 0; i < n; ++i)
        llamar();
    return double(reloj.nsecsElapsed()) / 1000.0 / n;
}

// El mejor bloque: el que menos interferencias de otros procesos sufrió.
double mejor(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.first();
}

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
                  {QStringLiteral("llamadas"), QStringLiteral("Llamadas por bloque"), QStringLiteral("n"),
                   QStringLiteral("300")},
                  {QStringLiteral("rondas"), QStringLiteral("Rondas alternas"), QStringLiteral("n"), QStringLiteral("7")},
                  {QStringLiteral("cmun"), QStringLiteral("Municipio de las vías"), QStringLiteral("c"),
                   QStringLiteral("054")},
                  {QStringLiteral("via"), QStringLiteral("Código de vía para las coordenadas"), QStringLiteral("c"),
                   QStringLiteral("05400001")},
                  {QStringLiteral("numero"), QStringLiteral("Número de portal"), QStringLiteral("n"),
                   QStringLiteral("1")}});
    p.process(app);
    const QString servidor = p.value(QStringLiteral("url"));
    const int n = p.value(QStringLiteral("llamadas")).toInt();
    const int rondas = p.value(QStringLiteral("rondas")).toInt();
    const QString cmun = p.value(QStringLiteral("cmun"));
    QTextStream out(stdout);

    auto transporte = soap::transporteConvenio();
    auto via = crearProxyCodificadorVia(false, servidor + QStringLiteral("/quelon2/services/CodificadorVia"), transporte);
    auto num = crearProxyCodificadorNumero(false, servidor + QStringLiteral("/quelon2/services/CodificadorNumero"),
                                           transporte);
    const soap::DefServicio &sVia = via->servicio();
    const soap::DefServicio &sNum = num->servicio();
    const QByteArray tipo = soap::tipoContenido(soap::Juego::Latin1);

    // Viaje desnudo: POST de los bytes ya codificados, sin leer la respuesta.
    const auto desnuda = [&](const QString &url, const QByteArray &cuerpo) {
        return [&transporte, url, cuerpo, &tipo] {
            if (transporte->enviar(url, cuerpo, tipo).estado != 200)
                qFatal("respuesta HTTP de error");
        };
    };

    const QString calle = QStringLiteral("Principe Vergara");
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
        << "Servidor: " << servidor << "   bloques de " << n << " llamadas, " << rondas
        << " rondas alternas; se toma el mejor bloque de cada lado\n\n";
    out << QStringLiteral("%1 %2 %3 %4  %5\n")
               .arg(QStringLiteral("operación"), -36)
               .arg(QStringLiteral("HTTP µs"), 10)
               .arg(QStringLiteral("SOAP µs"), 10)
               .arg(QStringLiteral("cociente"), 9)
               .arg(QStringLiteral("referencia"));
    out.flush();
    bool dentro = true;
    for (const Caso &c : casos) {
        const int bloque = c.nombre.contains(QLatin1String("lote")) ? std::max(1, n / 20) : n;
        try {
            porLlamada(bloque / 4 + 1, c.cliente);   // calentar la conexión
            QList<double> tCliente, tDesnuda;
            for (int r = 0; r < rondas; ++r) {
                tDesnuda << porLlamada(bloque, c.desnuda);
                tCliente << porLlamada(bloque, c.cliente);
            }
            const double h = mejor(tDesnuda), s = mejor(tCliente);
            dentro = dentro && s / h <= 1.25;
            out << QStringLiteral("%1 %2 %3 %4  <= 1,25\n")
                       .arg(c.nombre, -36)
                       .arg(h, 10, 'f', 1)
                       .arg(s, 10, 'f', 1)
                       .arg(s / h, 9, 'f', 3);
        } catch (const std::exception &e) {
            out << c.nombre << ": " << QString::fromUtf8(e.what()) << '\n';
            dentro = false;
        }
        out.flush();
    }
    out << (dentro ? "\nDentro de la referencia.\n" : "\nFuera de la referencia.\n");
    return 0;
}
