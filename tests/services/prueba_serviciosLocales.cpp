// Los clientes contra quelon-servicios por HTTP, en cada operación que usa
// el programa, con los datos de demostración (los de ValoresPrueba).

#include "base/configQuelon.h"
#include "comun/serviciosLocales.h"
#include "services/errorServicio.h"
#include "services/codificadorMunicipio.h"
#include "services/codificadorNumero.h"
#include "services/pruebaServicios.h"
#include "services/qlonApp.h"
#include "services/asignarUnidadesTerritoriales.h"
#include "services/variantero.h"
#include "services/codificadorVia.h"

#include <QtTest>

using namespace quelon;

// Calls each client proxy against the local quelon-servicios started once in initTestCase, with an
// ini in a temporary directory, and compares the answers with ValoresPrueba::porDefecto(). Each
// test builds a proxy with crearProxy…(false, url, transporteConvenio()) for one path under
// /quelon2/services/ and covers the operations used by the program: municipality and
// normalization, vías singly, in batch and as candidates, coordinates with and without a
// projection, statistical units, varianteros, and a server that cuts connections, where each
// failed call must throw ErrorServicio.
class PruebaServiciosLocales : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    prueba::ServiciosLocales servicios;
    ValoresPrueba v = ValoresPrueba::porDefecto();

    // Appends the service name to the base, e.g. "Variantero" becomes servidor() +
    // "/quelon2/services/Variantero".
    QString url(const char *puerto) const
    {
        return servicios.servidor() + QStringLiteral("/quelon2/services/") + QLatin1String(puerto);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before the server starts, so configuration reads and writes land in the temporary
        // directory.
        config::fijarRutaIni(dir.filePath("quelon.ini"));
        QVERIFY(servicios.arrancar({}, {QStringLiteral("--registros"), QStringLiteral("0")}));
    }

    void municipioYNormalizacion()
    {
        auto m = crearProxyCodificadorMunicipio(false, url("CodificadorMunicipio"), soap::transporteConvenio());
        const ResCodificarMunicipio r = m->codificarMunicipio(v.municipio);
        QCOMPARE(r.numeroCodigosDevueltos, 1);
        QCOMPARE(r.codigoMunicipio, v.M4);
        // An unknown name returns zero codes instead of throwing.
        QCOMPARE(m->codificarMunicipio(QStringLiteral("NO EXISTE EN VELORIA")).numeroCodigosDevueltos, 0);

        auto q = crearProxyQlonApp(false, url("QlonApp"), soap::transporteConvenio());
        const ResNormalizacion n = q->quelonceApp(QStringLiteral("CALLE ") + v.S + QStringLiteral(" 000001"));
        QCOMPARE(n.literalVia, v.SN);
        QCOMPARE(n.tipoVia, QString("CALLE"));
    }

    void viasSueltasEnLoteYCandidatas()
    {
        auto c = crearProxyCodificadorVia(false, url("CodificadorVia"), soap::transporteConvenio());
        const ResCodificarVia r = c->codificarViaV2(v.M3, QStringLiteral("CALLE"), v.S, QStringLiteral("3"),
                                                    QStringLiteral("KOVA_CALLES"), QStringLiteral("-1"));
        QCOMPARE(r.codigoVia, v.C1);
        QCOMPARE(r.literalViaOfi, v.S);

        // Two-entry batch in which the second literal does not exist. The result keeps both
        // positions, and the miss is a non-null entry with an empty code.
        ListaViasBean lista;
        for (const QString &literal : {v.S, QStringLiteral("CALLE QUE NO EXISTE NI DE LEJOS")}) {
            ViaBean b;
            b.cmun = v.M3;
            b.tipoVia = QStringLiteral("CALLE");
            b.literalVia = literal;
            b.tipoCodif = QStringLiteral("3");
            b.diccionario = QStringLiteral("KOVA_CALLES");
            lista.listaVias << b;
        }
        const Lista<ResCodificarVia> l = c->codificarListaViasV2(lista, QStringLiteral("-1"));
        QCOMPARE(l.size(), 2);
        QCOMPARE(l[0]->codigoVia, v.C1);
        QVERIFY(l[1] && l[1]->codigoVia.isEmpty());

        // Asks for at most 5 candidates; the best match must come first and be v.C1.
        const ResViasPosibles p = c->viasPosibles(v.M3, QStringLiteral("CALLE"), QStringLiteral("PRINCIPE VERGARA"), 5);
        QVERIFY(!p.listaVias.isEmpty() && p.listaVias.size() <= 5);
        QCOMPARE(p.listaVias.first()->codigoVia, v.C1);
    }

    void coordenadasConYSinProyeccionYEnLote()
    {
        auto c = crearProxyCodificadorNumero(false, url("CodificadorNumero"), soap::transporteConvenio());
        const ResCodificarNumero etrs = c->codificarNumero(v.C3, QStringLiteral("1"), QString(), QStringLiteral("N"),
                                                           QStringLiteral("ETRS89"));
        QCOMPARE(etrs.x, v.X1);
        QCOMPARE(etrs.mensajeError, QString::fromUtf8("Codificación correcta"));
        const ResCodificarNumero ed50 = c->codificarNumero(v.C3, QStringLiteral("1"), QString(), QStringLiteral("N"),
                                                           QStringLiteral("ED50"));
        // The same number with ED50 gives a non-empty x different from the ETRS89 one.
        QVERIFY(!ed50.x.isEmpty() && ed50.x != etrs.x);
        // Called without a projection argument, the result must be v.X2.
        QCOMPARE(c->codificarNumero(v.C2, v.N2, QString(), QStringLiteral("N")).x, v.X2);

        ListaNumerosBean lista;
        for (int i = 0; i < 3; ++i) {
            NumeroBean b;
            // The third record uses a code expected not to match. claveFich is echoed back (l[1]
            // gives "1"), which lets batch results be matched to their input.
            b.codigoVia = i == 2 ? QStringLiteral("99999999") : v.C2;
            b.claveFich = QString::number(i);
            b.numero = v.N2;
            b.tipoNumero = QStringLiteral("N");
            b.proyeccion = QStringLiteral("ETRS89");
            lista.listaNumeros << b;
        }
        const Lista<ResCodificarNumero> l = c->codificarListaNumeros(lista);
        QCOMPARE(l.size(), 3);
        QCOMPARE(l[0]->mensajeError, QString::fromUtf8("Codificación correcta"));
        QCOMPARE(l[1]->claveFich, QString("1"));
        QVERIFY(l[2]->mensajeError != QString::fromUtf8("Codificación correcta"));
    }

    void unidadesEstadisticas()
    {
        auto c = crearProxyAsignarUnidadesTerritoriales(false, url("AsignarUnidadesTerritoriales"),
                                                        soap::transporteConvenio());
        // Every layer listed for "2007" must report that year.
        const ListaCapasBean capas = c->listaCapas(QStringLiteral("2007"));
        QVERIFY(!capas.listaCapas.isEmpty());
        for (const auto &capa : capas.listaCapas)
            QCOMPARE(capa->anno, QString("2007"));
        QCOMPARE(c->codificarCapas(v.M3, v.C2, QString(), v.N2, QString(), QStringLiteral("1,2")).resulCodif, v.U);

        ListaFiltroCapasBean filtros;
        FiltroCapasBean f;
        f.cmun = v.M3;
        f.cvia = v.C2;
        f.numero = v.N2;
        f.capasAcodif = QStringLiteral("1,2");
        // The batch echoes claveFich "k7" next to the same result as the single call.
        f.claveFich = QStringLiteral("k7");
        filtros.listaFiltroCapas << f;
        const Lista<ResCodificarCapa> r = c->codificarListaCapas(filtros);
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0]->claveFich, QString("k7"));
        QCOMPARE(r[0]->resulCodif, v.U);
    }

    void varianteros()
    {
        auto c = crearProxyVariantero(false, url("Variantero"), soap::transporteConvenio());
        const ResListaVarianteros l = c->listarVarianteros();
        QCOMPARE(l.listaVarianteros.first()->descVariantero, QString("General"));
        // With a wrong key, both the key flag and the insert flag come back false.
        const ResInsercionVariantero mala = c->altaCallesVariantero(
            QStringLiteral("1"), v.M3, QStringLiteral("CALLE"), QStringLiteral("PRINCIPE"), v.C1,
            QStringLiteral("prueba"), QStringLiteral("CLAVE-EQUIVOCADA"));
        QVERIFY(!mala.claveCorrecta);
        QVERIFY(!mala.inserccionCorrecta);
    }

    void caidaDelServidorEsUnErrorContable()
    {
        prueba::ServiciosLocales caido;
        // A separate server instance started with --cortes. Each of the three calls must throw
        // soap::ErrorServicio, so all three are counted instead of stopping the loop.
        QVERIFY(caido.arrancar({QStringLiteral("--cortes"), QStringLiteral("100")},
                               {QStringLiteral("--registros"), QStringLiteral("0")}));
        auto c = crearProxyCodificadorMunicipio(
            false, caido.servidor() + QStringLiteral("/quelon2/services/CodificadorMunicipio"), soap::transporteConvenio());
        int errores = 0;
        for (int i = 0; i < 3; ++i) {
            try {
                c->codificarMunicipio(v.municipio);
            } catch (const soap::ErrorServicio &) {
                ++errores;
            }
        }
        QCOMPARE(errores, 3);
    }
};

QTEST_GUILESS_MAIN(PruebaServiciosLocales)
#include "prueba_serviciosLocales.moc"
