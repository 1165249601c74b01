// Clientes de los servicios sobre HTTP contra un servidor de prueba local:
// reglas del cable, conexiones persistentes y la matriz de fallos.

#include "base/configQuelon.h"
#include "comun/interfazPrueba.h"
#include "comun/utilPrueba.h"
#include "servidorPrueba.h"
#include "services/codecSoap.h"
#include "services/errorServicio.h"
#include "services/codificadorMunicipio.h"
#include "services/codificadorNumero.h"
#include "services/asignarUnidadesTerritoriales.h"
#include "services/variantero.h"
#include "services/codificadorVia.h"

#include <QtTest>

using namespace quelon;
using namespace quelon::soap;
using quelon::prueba::PeticionHttp;
using quelon::prueba::RespuestaHttp;
using quelon::prueba::ServidorPrueba;

// Registers ErrorServicio::Clase as a metatype so that matrizDeFallos_data can declare it as a
// column and matrizDeFallos can read it back with QFETCH.
Q_DECLARE_METATYPE(quelon::soap::ErrorServicio::Clase)

namespace {

// Responde a cualquier operación de CodificadorNumero como lo haría Axis.
RespuestaHttp responderNumero(const PeticionHttp &p)
{
    // Decodes the incoming request with the CodificadorNumero definition and the request's
    // Content-Type, so the charset declared by the client is honoured. It then echoes the first
    // two arguments back with a fixed x and message.
    const DefServicio &s = *servicio(QStringLiteral("CodificadorNumero"));
    const Peticion pet = decodificarPeticion(s, p.cuerpo, p.cabeceras.value("content-type"));
    ResCodificarNumero r;
    r.codigoVia = pet.argumentos[0].texto();
    r.numero = pet.argumentos[1].texto();
    // Only the five-argument overload carries a projection. A four-argument call leaves proyeccion
    // as a null string.
    r.proyeccion = pet.argumentos.size() > 4 ? pet.argumentos[4].texto() : QString();
    r.x = QStringLiteral("712345.5");
    r.mensajeError = QString::fromUtf8("Codificación correcta");
    // The reply is encoded for the operation found in the request, so it matches whichever
    // overload the client called.
    return {200, codificarRespuesta(*pet.operacion, aValor(r))};
}

// Wraps a body in a SOAP envelope that declares the soapenv, xsd and xsi prefixes. The leading
// utf-8 declaration is 38 bytes, which is why respuestasTroceadasYEnLatin1 cuts it off with
// mid(38).
QByteArray sobreAxis(const QByteArray &cuerpo)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soapenv:Envelope "
           "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soapenv:Body>" +
           cuerpo + "</soapenv:Body></soapenv:Envelope>";
}

} // namespace

// Each test starts a local ServidorPrueba, points a proxy built by a crearProxy factory at it, and
// checks either what reached the server or which ErrorServicio class the call threw.
class PruebaClientesSoap : public QObject {
    Q_OBJECT

    // Corre fn esperando un ErrorServicio; devuelve su clase.
    template <class F>
    static std::optional<ErrorServicio::Clase> claseError(F fn)
    {
        // Only ErrorServicio is caught; any other exception escapes to QtTest.
        try {
            fn();
        } catch (const ErrorServicio &e) {
            return e.clase();
        }
        // Returning without a throw yields nullopt, which tests compare against to assert that the
        // call succeeded.
        return std::nullopt;
    }

private Q_SLOTS:
    // Runs before every test function, so the short timeouts set by fijarTiemposEspera in one test
    // never carry over to the next.
    void init() { reiniciarTiemposEspera(); }

    // Checks the wire rules of transporteConvenio: a Latin-1 body and charset, a SOAPAction of two
    // quote characters, empty elements for empty arguments, and both calls sharing one connection.
    void peticionEnLatin1ConSoapActionVaciaYElementosVacios()
    {
        ServidorPrueba srv(responderNumero);
        // Passing transporteConvenio selects the Latin-1 wire format.
        // transportePorDefectoEnviaUtf8 shows that the default transport sends UTF-8 instead.
        auto c = crearProxyCodificadorNumero(false, srv.url(QStringLiteral("/quelon2/services/CodificadorNumero")),
                                             transporteConvenio());
        // r4 uses the four-argument overload and r5 the five-argument one. Í fits in Latin-1 and €
        // does not, so both encoding paths are exercised.
        const ResCodificarNumero r4 = c->codificarNumero(QString::fromUtf8("VÍA€"), QStringLiteral("1"), QString(),
                                                         QStringLiteral("N"));
        // A null calificador here and an empty one in r5 must both reach the wire as the same
        // empty element, as the loop below checks.
        const ResCodificarNumero r5 = c->codificarNumero(QStringLiteral("V2"), QStringLiteral("7"), QString(""),
                                                         QStringLiteral("N"), QStringLiteral("ETRS89"));
        QCOMPARE(r4.x, QString("712345.5"));
        QCOMPARE(r4.codigoVia, QString::fromUtf8("VÍA€"));
        QCOMPARE(r5.proyeccion, QString("ETRS89"));
        QCOMPARE(r5.mensajeError, QString::fromUtf8("Codificación correcta"));

        // Exactly one HTTP request per call, with no retries.
        QCOMPARE(srv.peticiones().size(), 2);
        for (const PeticionHttp &p : srv.peticiones()) {
            QCOMPARE(p.metodo, QByteArray("POST"));
            QCOMPARE(p.cabeceras.value("soapaction"), QByteArray("\"\""));
            QVERIFY(p.cabeceras.value("content-type").contains("charset=ISO-8859-1"));
            QVERIFY(p.cuerpo.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
            QVERIFY(p.cuerpo.contains("<calificador xsi:type=\"xsd:string\"></calificador>"));
            QVERIFY(p.cuerpo.contains(":codificarNumero "));
        }
        // La Í en un byte de Latin-1 y el € como referencia de carácter.
        QVERIFY(srv.peticiones()[0].cuerpo.contains("V\xCD" "A&#8364;"));
        // With no projection argument, the element is omitted altogether rather than sent empty.
        QVERIFY(!srv.peticiones()[0].cuerpo.contains("proyeccion"));
        QVERIFY(srv.peticiones()[1].cuerpo.contains("<proyeccion xsi:type=\"xsd:string\">ETRS89</proyeccion>"));
        // Las dos llamadas por la misma conexión.
        QCOMPARE(srv.conexiones(), 1);
    }

    // Without a transport argument the proxy sends UTF-8, so Í travels as the two bytes C3 8D.
    void transportePorDefectoEnviaUtf8()
    {
        ServidorPrueba srv(responderNumero);
        auto c = crearProxyCodificadorNumero(false, srv.url(QStringLiteral("/quelon2/services/CodificadorNumero")));
        c->codificarNumero(QString::fromUtf8("Í"), QStringLiteral("1"), QString(), QStringLiteral("N"));
        QVERIFY(srv.peticiones()[0].cuerpo.contains("\xC3\x8D"));
        QVERIFY(srv.peticiones()[0].cabeceras.value("content-type").contains("charset=UTF-8"));
    }

    // The response is declared and sent as Latin-1 and served in pieces. Its result arrives
    // through an href to a multiRef inside an unfamiliar namespace, and it carries a field the
    // bean does not know.
    void respuestasTroceadasYEnLatin1()
    {
        // The utf-8 declaration added by sobreAxis is removed and replaced by a Latin-1 one, so
        // the byte D1 is read as Ñ.
        const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
                                  sobreAxis("<ns1:codificarMunicipioResponse xmlns:ns1=\"otro:espacio\">"
                                            "<codificarMunicipioReturn href=\"#id0\"/></ns1:codificarMunicipioResponse>"
                                            "<multiRef id=\"id0\"><codigoMunicipio>0019</codigoMunicipio>"
                                            "<literalCodificado>ALBA\xD1" "A</literalCodificado>"
                                            "<numeroCodigosDevueltos xsi:type=\"soapenc:int\">1</numeroCodigosDevueltos>"
                                            "<campoDesconocido>x</campoDesconocido></multiRef>")
                                      .mid(38);   // sin la declaración utf-8 del sobre de prueba
        // The handler captures latin1 by reference, which is valid because srv is destroyed before
        // latin1 at the end of the test.
        ServidorPrueba srv([&](const PeticionHttp &) {
            RespuestaHttp r{200, latin1, "text/xml; charset=ISO-8859-1"};
            // Troceada makes the server deliver the body in pieces rather than in one write.
            r.modo = RespuestaHttp::Modo::Troceada;
            return r;
        });
        auto c = crearProxyCodificadorMunicipio(false, srv.url(), transporteConvenio());
        const ResCodificarMunicipio r = c->codificarMunicipio(QStringLiteral("ALBAÑA"));
        QCOMPARE(r.codigoMunicipio, QString("0019"));
        QCOMPARE(r.literalCodificado, QString::fromUtf8("ALBAÑA"));
        QCOMPARE(r.numeroCodigosDevueltos, 1);
        // A field missing from the response stays a null string, not an empty one.
        QVERIFY(r.mensajeError.isNull());   // ausente
    }

    // Each row gives the HTTP status, the body, the server's RespuestaHttp::Modo as an int, and
    // the ErrorServicio class the client must throw.
    void matrizDeFallos_data()
    {
        QTest::addColumn<int>("estado");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<int>("modo");
        QTest::addColumn<ErrorServicio::Clase>("clase");
        // correcta is a valid two-element codificarListaViasV2 reply. fallo is a Fault whose
        // server code is soapenv:Server.
        const QByteArray fallo = codificarFallo(QStringLiteral("soapenv:Server"), QStringLiteral("Municipio no válido"));
        const QByteArray correcta = codificarRespuesta(
            *servicio(QStringLiteral("CodificadorVia"))->operacion(QStringLiteral("codificarListaViasV2")),
            aValor(Lista<ResCodificarVia>{ResCodificarVia{}, ResCodificarVia{}}));
        QByteArray longitudMala = correcta;
        // Declares three elements while only two are present, so the client must reject the reply
        // as a Respuesta error.
        longitudMala.replace("ResCodificarVia[2]", "ResCodificarVia[3]");
        const int normal = int(RespuestaHttp::Modo::Normal);
        QTest::newRow("HTTP 500 con Fault") << 500 << fallo << normal << ErrorServicio::Clase::Fallo;
        QTest::newRow("Fault con HTTP 200") << 200 << fallo << normal << ErrorServicio::Clase::Fallo;
        // A 500 status without a readable Fault is classed as Http. Together with the two rows
        // above, this shows that a Fault in the body decides the class whatever the status.
        QTest::newRow("HTTP 500 sin Fault") << 500 << QByteArray("<html>error</html>") << normal
                                           << ErrorServicio::Clase::Http;
        QTest::newRow("HTTP 404") << 404 << QByteArray() << normal << ErrorServicio::Clase::Http;
        QTest::newRow("conexión cortada") << 200 << correcta << int(RespuestaHttp::Modo::Cortar)
                                          << ErrorServicio::Clase::Transporte;
        QTest::newRow("cuerpo truncado") << 200 << correcta << int(RespuestaHttp::Modo::Truncar)
                                         << ErrorServicio::Clase::Transporte;
        // Callar keeps the server silent, so the 500 ms timeouts set in matrizDeFallos produce
        // TiempoAgotado.
        QTest::newRow("tiempo agotado") << 200 << correcta << int(RespuestaHttp::Modo::Callar)
                                        << ErrorServicio::Clase::TiempoAgotado;
        // Drops the last 20 bytes and appends broken markup, so the XML cannot be parsed.
        QTest::newRow("XML mal formado") << 200 << correcta.left(correcta.size() - 20) + "<<>" << normal
                                         << ErrorServicio::Clase::Respuesta;
        QTest::newRow("no es SOAP") << 200 << QByteArray("<a/>") << normal << ErrorServicio::Clase::Respuesta;
        QTest::newRow("longitud de matriz errónea") << 200 << longitudMala << normal
                                                    << ErrorServicio::Clase::Respuesta;
        // A nil result where a list is expected counts as a bad response, not as an empty list.
        QTest::newRow("resultado nil") << 200
                                       << sobreAxis("<codificarListaViasV2Response><codificarListaViasV2Return xsi:nil=\"true\"/></codificarListaViasV2Response>") << normal
                                       << ErrorServicio::Clase::Respuesta;
        // The href points at an id that no multiRef defines.
        QTest::newRow("href sin destino") << 200 << sobreAxis("<codificarListaViasV2Response><x href=\"#id9\"/></codificarListaViasV2Response>") << normal
                                          << ErrorServicio::Clase::Respuesta;
    }

    void matrizDeFallos()
    {
        QFETCH(int, estado);
        QFETCH(QByteArray, cuerpo);
        QFETCH(int, modo);
        QFETCH(ErrorServicio::Clase, clase);
        // All three timeouts are 500 ms, so even the silent-server row ends well within the 5000
        // ms bound checked below.
        fijarTiemposEspera({500, 500, 500});
        // Read by the handler on every request. Switching it off makes the same server answer
        // correctly for the recovery call.
        bool fallar = true;
        ServidorPrueba srv([&](const PeticionHttp &p) {
            if (!fallar)
                return RespuestaHttp{200, QByteArray(cuerpo).replace("[3]", "[2]")};
            RespuestaHttp r{estado, cuerpo};
            r.modo = RespuestaHttp::Modo(modo);
            return r;
        });
        auto c = crearProxyCodificadorVia(false, srv.url(), transporteConvenio());
        // Two input vias, matching the two elements in the valid reply.
        ListaViasBean lista;
        lista.listaVias << ViaBean{} << ViaBean{};
        QElapsedTimer reloj;
        reloj.start();
        QCOMPARE(claseError([&] { c->codificarListaViasV2(lista, QStringLiteral("-1")); }), clase);
        QVERIFY(reloj.elapsed() < 5000);
        // Tras el fallo, el mismo cliente sigue sirviendo.
        if (modo == int(RespuestaHttp::Modo::Normal) && estado == 200 && clase == ErrorServicio::Clase::Respuesta &&
            cuerpo.contains("[3]")) {
            // Reached for the row whose body holds "[3]", the wrong array length. After that
            // failure the same client must still decode the two results of a good reply.
            fallar = false;
            QCOMPARE(c->codificarListaViasV2(lista, QStringLiteral("-1")).size(), 2);
        }
    }

    // The faultstring of a Fault, ñ included, must reach the caller unchanged as
    // ErrorServicio::mensaje.
    void mensajeDelFaultLlegaAlLlamador()
    {
        ServidorPrueba srv([](const PeticionHttp &) {
            return RespuestaHttp{500, codificarFallo(QStringLiteral("soapenv:Server"), QStringLiteral("Vía ñ no válida"))};
        });
        auto c = crearProxyCodificadorVia(false, srv.url(), transporteConvenio());
        try {
            // Called with six empty arguments. Any answer other than a throw fails the test.
            c->codificarViaV2({}, {}, {}, {}, {}, {});
            QFAIL("debía fallar");
        } catch (const ErrorServicio &e) {
            QCOMPARE(e.mensaje(), QString::fromUtf8("Vía ñ no válida"));
        }
    }

    // The server never answers, so the call ends only through the callback given to
    // fijarCancelacion or through a timeout.
    void cancelarMientrasEsperaAbortaLaLlamada()
    {
        // La cancelación llega por el transporte, no por la ventana de progreso global.
        prueba::InterfazPrueba ui;
        // The test interface's counter is told to cancel. The second call below still ends by
        // timeout, which shows that this counter does not stop a call made on a transport without
        // its own callback.
        ui.contador_.cancelarTras = 0;
        ServidorPrueba srv([](const PeticionHttp &) { return RespuestaHttp{200, {}, {}, RespuestaHttp::Modo::Callar}; });
        auto t = transporteConvenio();
        bool cancelar = false;
        // The transport polls this callback while waiting. It flips to true 150 ms in, through a
        // single-shot timer that can fire only because the event loop keeps running during the
        // wait.
        t->fijarCancelacion([&] { return cancelar; });
        auto c = crearProxyCodificadorVia(false, srv.url(), t);
        QTimer::singleShot(150, [&] { cancelar = true; });
        QElapsedTimer reloj;
        reloj.start();
        QCOMPARE(claseError([&] { c->codificarViaV2({}, {}, {}, {}, {}, {}); }), ErrorServicio::Clase::Cancelado);
        // Cancellation must cut the wait well before the default timeouts would.
        QVERIFY(reloj.elapsed() < 3000);

        // Sin cancelación propia, la del contador global ya no corta nada.
        fijarTiemposEspera({400, 400, 400});
        // A fresh transport without a cancellation callback; with 400 ms timeouts it ends as
        // TiempoAgotado.
        auto sinCancelar = crearProxyCodificadorVia(false, srv.url(), transporteConvenio());
        QCOMPARE(claseError([&] { sinCancelar->codificarViaV2({}, {}, {}, {}, {}, {}); }),
                 ErrorServicio::Clase::TiempoAgotado);
        reiniciarTiemposEspera();
    }

    // The server delays its reply by 400 ms while a 50 ms timer ticks. About eight ticks fit into
    // that wait, and at least four must arrive, which proves the event loop was not blocked.
    void elBucleDeEventosSigueMientrasSeEspera()
    {
        ServidorPrueba srv([](const PeticionHttp &p) {
            RespuestaHttp r = responderNumero(p);
            r.retardoMs = 400;
            return r;
        });
        int latidos = 0;
        QTimer latido;
        connect(&latido, &QTimer::timeout, [&] { ++latidos; });
        latido.start(50);
        auto c = crearProxyCodificadorNumero(false, srv.url(QStringLiteral("/quelon2/services/CodificadorNumero")));
        c->codificarNumero(QStringLiteral("C"), QStringLiteral("1"), {}, QStringLiteral("N"));
        QVERIFY2(latidos >= 4, qPrintable(QString::number(latidos)));
    }

    // Without an address, the factories use config::servidorPorDefecto plus the service path.
    // Passing true appends ?wsdl, and calling an operation through such a proxy throws NoAdmitido.
    void fabricasYDireccionPorDefecto()
    {
        QCOMPARE(crearProxyCodificadorVia()->direccion(),
                 config::servidorPorDefecto() + QStringLiteral("/quelon2/services/CodificadorVia"));
        QCOMPARE(crearProxyAsignarUnidadesTerritoriales(true)->direccion(),
                 config::servidorPorDefecto() + QStringLiteral("/quelon2/services/AsignarUnidadesTerritoriales?wsdl"));
        QCOMPARE(crearProxyVariantero(false, QStringLiteral("http://h:1/x"))->direccion(), QString("http://h:1/x"));
        QCOMPARE(claseError([] { crearProxyCodificadorMunicipio(true)->codificarMunicipio(QStringLiteral("A")); }),
                 ErrorServicio::Clase::NoAdmitido);
        QCOMPARE(claseError([] {
                     // A string that is not a URL fails as Transporte at call time, not when the
                     // proxy is built.
                     crearProxyCodificadorMunicipio(false, QStringLiteral("no es una url"))
                         ->codificarMunicipio(QStringLiteral("A"));
                 }),
                 ErrorServicio::Clase::Transporte);
    }

    void servidorInalcanzable()
    {
        // A closed port should fail fast; the 2000 ms timeouts only bound the worst case.
        fijarTiemposEspera({2000, 2000, 2000});
        quint16 puerto;
        {
            // Listening on port 0 makes the system pick a free port. The server closes at the end
            // of this block, leaving a port where nothing listens.
            QTcpServer libre;
            libre.listen(QHostAddress::LocalHost, 0);
            puerto = libre.serverPort();
        }
        auto c = crearProxyCodificadorMunicipio(false, QStringLiteral("http://127.0.0.1:%1/x").arg(puerto));
        QCOMPARE(claseError([&] { c->codificarMunicipio(QStringLiteral("A")); }), ErrorServicio::Clase::Transporte);
    }

    // The INI is redirected to a temporary file so that the CA setting written below cannot leak
    // into the user's configuration.
    void httpsVerificaCadenaYNombreDelServidor()
    {
        QTemporaryDir dir;
        config::fijarRutaIni(dir.filePath("quelon.ini"));
        // The server presents the certificate from the test data, signed by an authority the
        // system does not know.
        ServidorPrueba srv(responderNumero, prueba::datoPrueba("tls/servidor.pem"), prueba::datoPrueba("tls/servidor.key"));
        const QString ruta = QStringLiteral("/quelon2/services/CodificadorNumero");
        const auto llamar = [&](const QString &url) {
            return claseError([&] {
                crearProxyCodificadorNumero(false, url, transporteConvenio())
                    ->codificarNumero(QStringLiteral("C"), QStringLiteral("1"), {}, QStringLiteral("N"));
            });
        };
        // Una autoridad que el sistema no conoce: se rechaza.
        QCOMPARE(llamar(srv.url(ruta)), ErrorServicio::Clase::Transporte);
        // Con la autoridad del INI, se acepta...
        config::ini().escribir(seccionServicios, claveFicheroCA, prueba::datoPrueba("tls/ca.pem"));
        // nullopt means the call completed without any ErrorServicio.
        QCOMPARE(llamar(srv.url(ruta)), std::nullopt);
        // ...pero no con otro nombre de servidor que el del certificado.
        QCOMPARE(llamar(srv.url(ruta, QStringLiteral("localhost"))), ErrorServicio::Clase::Transporte);
        // Restores the default INI path before dir and its quelon.ini are deleted at the end of
        // this scope.
        config::fijarRutaIni({});
    }
};

// Builds main around a QCoreApplication, so these tests need no GUI.
QTEST_GUILESS_MAIN(PruebaClientesSoap)
#include "prueba_clientesSoap.moc"
