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

QByteArray leerFixture(const QString &nombre)
{
    QFile f(prueba::fixture(QStringLiteral("soap/") + nombre));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("falta el fixture %s", qPrintable(nombre));
    return f.readAll();
}

const DefOperacion &operacion(const char *servicio, const char *nombre, int n = -1)
{
    return *soap::servicio(QLatin1String(servicio))->operacion(QLatin1String(nombre), n);
}

// Respuesta al estilo de Axis con el resultado dado en el cuerpo.
QByteArray sobre(const QByteArray &cuerpo, const QByteArray &declaracion = "<?xml version=\"1.0\" encoding=\"utf-8\"?>")
{
    return declaracion +
           "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\"><soapenv:Body>" +
           cuerpo + "</soapenv:Body></soapenv:Envelope>";
}

} // namespace

class PruebaCodecSoap : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
        QVERIFY(l[0]->literalViaOfi.isNull());       // xsi:nil
        QVERIFY(!l[0]->diccionario.isNull() && l[0]->diccionario.isEmpty());   // soapenc:string vacío
        QVERIFY(l[0]->mensajeError.isNull());
        QCOMPARE(l[1]->codigoVia, QString("000777"));
        QCOMPARE(l[1]->mensajeError, QString::fromUtf8("Vía no encontrada"));
        QCOMPARE(l[1]->literalMetodo, QString::fromUtf8("Coincidencia exacta ñ"));
        QVERIFY(!l[1]->correcto);
    }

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
};

QTEST_GUILESS_MAIN(PruebaCodecSoap)
#include "prueba_codecSoap.moc"
