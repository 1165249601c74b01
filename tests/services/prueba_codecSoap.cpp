// Codificación y lectura de sobres SOAP RPC/codificados, sin red.

#include "comun/utilPrueba.h"
#include "services/beans.h"
#include "services/codecSoap.h"
#include "services/contratos.h"
#include "services/errorServicio.h"

#include <QFile>
#include <QtTest>

using namespace quelon;
using namespace quelon::soap;

namespace {

// A missing fixture stops the whole test run through qFatal instead of failing a single test.
QByteArray leerFixture(const QString &nombre)
{
    QFile f(prueba::datoPrueba(QStringLiteral("soap/") + nombre));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("falta el fixture %s", qPrintable(nombre));
    return f.readAll();
}

// Looks up a service and then one of its operations by name. n is passed through unchanged, and
// every call here keeps its default of -1.
const DefOperacion &operacion(const char *servicio, const char *nombre, int n = -1)
{
    return *soap::servicio(QLatin1String(servicio))->operacion(QLatin1String(nombre), n);
}

// Respuesta al estilo de Axis con el resultado dado en el cuerpo.
QByteArray sobre(const QByteArray &cuerpo, const QByteArray &declaracion = "<?xml version=\"1.0\" encoding=\"utf-8\"?>")
{
    // Unlike the client test's envelope, this one also declares the soapenc prefix. Passing an
    // empty declaracion yields an envelope with no XML declaration.
    return declaracion +
           "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\"><soapenv:Body>" +
           cuerpo + "</soapenv:Body></soapenv:Envelope>";
}

} // namespace

// Each test drives decodificarRespuesta, decodificarPeticion, codificarPeticion or
// codificarRespuesta directly on in-memory bytes or fixtures.
class PruebaCodecSoap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The fixture holds three results; the third is nil and must come back as an empty optional
    // rather than a default bean.
    void fixtureListaViasConMultiRefDesordenadosYNulo()
    {
        const Valor v = decodificarRespuesta(operacion("CodificadorVia", "codificarListaViasV2"),
                                             leerFixture(QStringLiteral("codificarListaViasV2.xml")));
        const Lista<ResCodificarVia> l = listaDesdeValor<ResCodificarVia>(v);
        QCOMPARE(l.size(), 3);
        QVERIFY(l[0] && l[1]);
        QVERIFY(!l[2]);
        QCOMPARE(l[0]->codigoVia, QString("000123"));
        QCOMPARE(l[0]->literalVia, QString::fromUtf8("PEÑÓN DE ÁGUILA"));
        QCOMPARE(l[0]->score, 97);
        QVERIFY(l[0]->correcto);
        QVERIFY(l[0]->conMismasPalabras && !l[0]->conTipoVia);
        // xsi:nil yields a null string, while an empty soapenc:string yields an empty string that
        // is not null.
        QVERIFY(l[0]->literalViaOfi.isNull());       // xsi:nil
        QVERIFY(!l[0]->diccionario.isNull() && l[0]->diccionario.isEmpty());   // soapenc:string vacío
        QVERIFY(l[0]->mensajeError.isNull());
        QCOMPARE(l[1]->codigoVia, QString("000777"));
        QCOMPARE(l[1]->mensajeError, QString::fromUtf8("Vía no encontrada"));
        QCOMPARE(l[1]->literalMetodo, QString::fromUtf8("Coincidencia exacta ñ"));
        QVERIFY(!l[1]->correcto);
    }

    // A Fault becomes ErrorServicio of class Fallo carrying the faultstring. decodificarFallo
    // reads the same bytes separately and exposes the faultcode.
    void fixtureFalloLanzaErrorConFaultstring()
    {
        const QByteArray f = leerFixture(QStringLiteral("codificarViaV2.fault.xml"));
        try {
            decodificarRespuesta(operacion("CodificadorVia", "codificarViaV2"), f);
            QFAIL("debía lanzar");
        } catch (const ErrorServicio &e) {
            QCOMPARE(e.clase(), ErrorServicio::Clase::Fallo);
            QCOMPARE(e.mensaje(), QString::fromUtf8("java.rmi.RemoteException: Municipio no válido"));
        }
        const auto fallo = decodificarFallo(f);
        QVERIFY(fallo);
        QCOMPARE(fallo->codigo, QString("soapenv:Server.userException"));
    }

    // Una respuesta de Axis con las variantes que el lector debe aceptar.
    void lecturaTolerante_data()
    {
        QTest::addColumn<QByteArray>("respuesta");
        // The array items are named capa and otro, so the reader must follow each href rather than
        // the element name. codigoCapa has spaces around its value, extra is unknown, and
        // longCampoCapa is nil.
        const QByteArray multiRef = "<multiRef id=\"id0\" soapenc:root=\"0\" xsi:type=\"ns2:ListaCapasBean\" "
                                    "xmlns:ns2=\"quelon2\"><listaCapas soapenc:arrayType=\"ns2:CapaBean[2]\" "
                                    "xsi:type=\"soapenc:Array\"><capa href=\"#id1\"/><otro href=\"#id2\"/>"
                                    "</listaCapas></multiRef>"
                                    "<multiRef id=\"id1\" soapenc:root=\"0\"><descCapa xsi:type=\"soapenc:string\">"
                                    "Secciones</descCapa><codigoCapa xsi:type=\"soapenc:int\"> 7 </codigoCapa>"
                                    "<extra>?</extra><anno xsi:type=\"xsd:string\">2007</anno></multiRef>"
                                    "<multiRef id=\"id2\" soapenc:root=\"0\"><descCapa>Distritos</descCapa>"
                                    "<longCampoCapa xsi:nil=\"true\"/></multiRef>";
        // The response wrapper sits in a namespace unrelated to the service, and the reader must
        // still find its result.
        const QByteArray retorno = "<ns1:listaCapasResponse xmlns:ns1=\"http://otro/espacio\">"
                                   "<listaCapasReturn href=\"#id0\"/></ns1:listaCapasResponse>";
        QTest::newRow("multiRef después") << sobre(retorno + multiRef);
        QTest::newRow("multiRef antes") << sobre(multiRef + retorno);
        QTest::newRow("ISO-8859-1") << sobre(retorno + multiRef, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
        QTest::newRow("sin declaración") << sobre(retorno + multiRef, "");
    }

    void lecturaTolerante()
    {
        QFETCH(QByteArray, respuesta);
        const ListaCapasBean l = desdeValor<ListaCapasBean>(
            decodificarRespuesta(operacion("AsignarUnidadesTerritoriales", "listaCapas"), respuesta));
        QCOMPARE(l.listaCapas.size(), 2);
        QCOMPARE(l.listaCapas[0]->descCapa, QString("Secciones"));
        // The value " 7 " is read as the integer 7, with surrounding spaces ignored.
        QCOMPARE(l.listaCapas[0]->codigoCapa, 7);
        QCOMPARE(l.listaCapas[0]->anno, QString("2007"));
        QCOMPARE(l.listaCapas[1]->descCapa, QString("Distritos"));
        // A nil integer field reads as 0, while the absent anno stays a null string.
        QCOMPARE(l.listaCapas[1]->longCampoCapa, 0);
        QVERIFY(l.listaCapas[1]->anno.isNull());
    }

    // The body has no declaration, so the charset comes from the Content-Type argument and the
    // byte BA is read as º.
    void textoLatin1SinDeclaracionSegunContentType()
    {
        const QByteArray r = sobre("<formatearNumeroResponse><formatearNumeroReturn>N\xBA 5</formatearNumeroReturn></formatearNumeroResponse>", "");
        const Valor v = decodificarRespuesta(operacion("CodificadorNumero", "formatearNumero"), r,
                                             "text/xml; charset=ISO-8859-1");
        QCOMPARE(v.texto(), QString::fromUtf8("Nº 5"));
    }

    void elServidorLeeLoQueEscribeElCliente()
    {
        const DefServicio &s = *servicio(QStringLiteral("CodificadorVia"));
        ResListaMunicipios municipios;
        // The nullopt second element is still counted in the array, which is why the declared type
        // below is MunicipioBean[2].
        municipios.listaMunicipios << MunicipioBean{QStringLiteral("001"), QString::fromUtf8("ÁLAVA €"), 2}
                                   << std::nullopt;
        ResNormalizacion norma;
        norma.literalVia = QStringLiteral("MAYOR");
        const QByteArray peticion =
            codificarPeticion(*s.operacion(QStringLiteral("viasPosiblesMunicipios")),
                              {aValor(municipios), aValor(norma), qint32(5)});
        // MunicipioBean va en su propio espacio de nombres.
        QVERIFY(peticion.contains("xsi:type=\"ns3:MunicipioBean\""));
        QVERIFY(peticion.contains("soapenc:arrayType=\"ns3:MunicipioBean[2]\""));
        const Peticion p = decodificarPeticion(s, peticion);
        QCOMPARE(p.operacion->nombre, QString("viasPosiblesMunicipios"));
        const ResListaMunicipios m = desdeValor<ResListaMunicipios>(p.argumentos[0]);
        QCOMPARE(m.listaMunicipios.size(), 2);
        QCOMPARE(m.listaMunicipios[0]->literal, QString::fromUtf8("ÁLAVA €"));
        QCOMPARE(m.listaMunicipios[0]->numPalabras, 2);
        QVERIFY(!m.listaMunicipios[1]);
        QCOMPARE(desdeValor<ResNormalizacion>(p.argumentos[1]).literalVia, QString("MAYOR"));
        // The plain qint32 argument survives the round trip as an integer.
        QCOMPARE(p.argumentos[2].entero(), 5);
    }

    // Overloads are told apart by how many parameters arrive. Children named arg0 to arg3 are
    // taken in order, while real parameter names are matched by name, as p5 lists proyeccion first
    // and still places it last.
    void elServidorDistingueSobrecargasYAceptaOtrosNombres()
    {
        const DefServicio &s = *servicio(QStringLiteral("CodificadorNumero"));
        const Peticion p4 = decodificarPeticion(
            s, sobre("<m:codificarNumero xmlns:m=\"urn:cualquiera\"><arg0>C1</arg0><arg1>5</arg1><arg2/>"
                     "<arg3>N</arg3></m:codificarNumero>"));
        // Four children select the four-parameter codificarNumero.
        QCOMPARE(p4.operacion->parametros.size(), 4);
        QCOMPARE(p4.argumentos[0].texto(), QString("C1"));
        QCOMPARE(p4.argumentos[3].texto(), QString("N"));
        const Peticion p5 = decodificarPeticion(
            s, sobre("<codificarNumero><proyeccion>ED50</proyeccion><numero>5</numero><codigoVia>C1</codigoVia>"
                     "<calificador/><tipoNumero>N</tipoNumero></codificarNumero>"));
        QCOMPARE(p5.operacion->parametros.size(), 5);
        QCOMPARE(p5.argumentos[0].texto(), QString("C1"));
        QCOMPARE(p5.argumentos[4].texto(), QString("ED50"));
        // An empty calificador element decodes as an empty string, not a null one.
        QCOMPARE(p5.argumentos[2].texto(), QString(""));
        try {
            decodificarPeticion(s, sobre("<noExiste/>"));
            QFAIL("debía lanzar");
        } catch (const ErrorServicio &e) {
            // An unknown operation throws with its element name in the message.
            QVERIFY(e.mensaje().contains("noExiste"));
        }
    }

    void respuestaAxisDeTodosLosTiposIdaYVuelta()
    {
        // Cada operación con resultado: lo que escribe el servidor lo lee el cliente.
        for (const DefServicio &s : servicios())
            for (const DefOperacion &op : s.operaciones) {
                // Builds a sample result by type: a bean object, a list of one object and one null
                // Valor, or the text "t". Other result types keep a default Valor.
                Valor resultado;
                if (op.resultado.tipo == TipoXml::Bean)
                    resultado = Valor::objeto(*op.resultado.compuesto);
                else if (op.resultado.tipo == TipoXml::Array)
                    resultado = Valor::lista(*op.resultado.compuesto,
                                             {Valor::objeto(*op.resultado.compuesto->elemento), Valor()});
                else if (op.resultado.tipo == TipoXml::Texto)
                    resultado = Valor(QStringLiteral("t"));
                // The reply written for each operation is read back with the same definition. Its
                // value class and child count must match what was written.
                const Valor leido = decodificarRespuesta(op, codificarRespuesta(op, resultado));
                QCOMPARE(int(leido.clase()), int(resultado.clase()));
                QCOMPARE(leido.hijos().size(), resultado.hijos().size());
            }
    }

    void textosRarosSobrevivenEnLosDosJuegos()
    {
        const DefOperacion &op = operacion("CodificadorVia", "codificarViaV2");
        // XML metacharacters, CR/LF and tab, ñ, €, and a character outside the BMP must all
        // survive in both character sets.
        const QString raro = QString::fromUtf8("a&b<c>\"d' \r\n ñ € 𝄞 \t fin");
        for (Juego j : {Juego::Latin1, Juego::Utf8}) {
            const Peticion p = decodificarPeticion(*servicio(QStringLiteral("CodificadorVia")),
                                                   codificarPeticion(op, {raro, {}, {}, {}, {}, {}}, j));
            QCOMPARE(p.argumentos[0].texto(), raro);
            // An empty {} argument comes back as an empty string.
            QCOMPARE(p.argumentos[1].texto(), QString(""));
        }
    }

    // Un sobre grande se lee a trozos: ningún carácter de varios bytes se
    // rompe en el corte, en UTF-8, en Latin-1 declarado y en Latin-1 según
    // la cabecera HTTP.
    void sobreGrandeConAcentosEnTodosLosJuegos()
    {
        const DefOperacion &op = operacion("CodificadorVia", "codificarListaViasV2");
        Lista<ResCodificarVia> vias;
        for (int i = 0; i < 300; ++i) {
            ResCodificarVia v;
            // For example, i = 3 gives 1003 Ñ characters followed by "3". Three hundred such
            // literals make a UTF-8 body of roughly 600 KB.
            v.literalVia = QString(i % 7 + 1000, QChar(0x00D1)) + QString::number(i);   // Ñ: dos bytes en UTF-8
            vias << v;
        }
        const QByteArray utf8 = codificarRespuesta(op, aValor(vias), Juego::Utf8);
        const QByteArray latin1 = codificarRespuesta(op, aValor(vias), Juego::Latin1);
        // Algún corte de 64 KB cae en medio de una Ñ.
        bool partida = false;
        // A continuation byte (10xxxxxx) at a multiple of 65536 means that cut splits the two
        // bytes of an Ñ. This proves the test really crosses a character boundary.
        for (qsizetype corte = 65536; corte < utf8.size(); corte += 65536)
            partida = partida || (uchar(utf8[corte]) & 0xC0) == 0x80;
        QVERIFY(partida);
        // Keeps everything after the first "?>", leaving a Latin-1 body whose charset is known
        // only from the header below.
        const QByteArray sinDeclaracion = latin1.mid(latin1.indexOf("?>") + 2);
        for (const auto &[cuerpo, cabecera] : {std::pair{utf8, QByteArray()}, std::pair{latin1, QByteArray()},
                                               std::pair{sinDeclaracion, QByteArray("text/xml; charset=ISO-8859-1")}}) {
            const Lista<ResCodificarVia> leidas = listaDesdeValor<ResCodificarVia>(decodificarRespuesta(op, cuerpo, cabecera));
            QCOMPARE(leidas.size(), vias.size());
            for (qsizetype i = 0; i < vias.size(); ++i)
                QCOMPARE(leidas[i]->literalVia, vias[i]->literalVia);
        }
    }
};

// Builds main around a QCoreApplication, so these tests need no GUI.
QTEST_GUILESS_MAIN(PruebaCodecSoap)
#include "prueba_codecSoap.moc"
