// quelon-servicios de verdad, por HTTP y con los clientes del programa: cada
// operación contra los datos de referencia, cada fallo a petición, el
// protocolo HTTP y el determinismo del generador.

#include "comun/serviciosLocales.h"
#include "comun/utilPrueba.h"
#include "import/origenDatos.h"
#include "servidor/regionVeloria.h"
#include "services/variantero.h"
#include "services/codecSoap.h"
#include "services/errorServicio.h"
#include "services/codificadorMunicipio.h"
#include "services/codificadorNumero.h"
#include "services/qlonApp.h"
#include "services/transporteSoap.h"
#include "services/asignarUnidadesTerritoriales.h"
#include "services/codificadorVia.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

#include <shapefil.h>

using namespace quelon;
using namespace quelon::prueba;
using quelon::servidor::Region;

namespace {

// Región pequeña: seis municipios, sesenta registros de muestra.
QStringList opcionesRegion(const QString &semilla)
{
    // Command-line options for quelon-servicios; only the seed changes between calls.
    return {QStringLiteral("--semilla"), semilla, QStringLiteral("--registros"), QStringLiteral("60"),
            QStringLiteral("--municipios"), QStringLiteral("6"), QStringLiteral("--vias"), QStringLiteral("10")};
}

QStringList generar(const QString &dir, const QString &semilla)
{
    // Prepends --generar and the target folder, so the program writes a data set there instead of
    // serving it.
    return QStringList{QStringLiteral("--generar"), dir} + opcionesRegion(semilla);
}

// Ejecuta quelon-servicios con esos argumentos: su código de salida.
int ejecutarServicios(const QStringList &argumentos, QString *salida = nullptr)
{
    QProcess p;
    // Output and error are merged, so a caller that asks for salida gets both.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(ejecutable(QStringLiteral("quelon-servicios")), argumentos);
    // After 60 seconds the process is killed and reaped, and -1 is returned. A crash also gives
    // -1, so only a normal exit yields its code.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (salida)
        *salida = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString url(const ServiciosLocales &s, const char *puerto)
{
    // Joins the server's base address with the service path for the given port name.
    return s.servidor() + QStringLiteral("/quelon2/services/") + QLatin1String(puerto);
}

QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    // An unreadable file gives an empty array, which makes the comparisons that use it fail.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Una petición HTTP en bruto por el socket, y la respuesta entera.
QByteArray intercambio(QTcpSocket &s, const QByteArray &peticion)
{
    // Reads until the headers and all body bytes announced by Content-Length have arrived, or
    // until 5 seconds pass with no data. A reply without Content-Length is read until that
    // silence.
    s.write(peticion);
    QByteArray r;
    while (s.waitForReadyRead(5000)) {
        r += s.readAll();
        const qsizetype fin = r.indexOf("\r\n\r\n");
        const qsizetype cl = r.toLower().indexOf("content-length:");
        if (fin > 0 && cl > 0) {
            // 15 is the length of content-length:, and the value runs to the end of that header
            // line. Example: a header end at index 100 with length 20 needs 124 bytes.
            const qint64 largo = r.mid(cl + 15, r.indexOf("\r\n", cl) - cl - 15).trimmed().toLongLong();
            if (r.size() >= fin + 4 + largo)
                break;
        }
    }
    return r;
}

} // namespace

// Runs against a real quelon-servicios started in initTestCase, through the program's own SOAP
// clients; some slots start their own server with extra options.
class PruebaServicios : public QObject {
    Q_OBJECT

    ServiciosLocales servidor_;
    // The region the server serves, read back from its data folder, gives the expected names,
    // codes and coordinates.
    Region region_;
    QString capital_, vergara_;

    const servidor::Portal &primerPortal(const QString &codigoVia) const
    {
        // First portal of a via by code; the code must be in the region and the via must have at
        // least one portal.
        return region_.portales[region_.portalesDeVia[region_.viaPorCodigo.value(codigoVia)].first()];
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Seed 3 for the shared server; the slots that start their own server pass the same region
        // options, so capital_ and vergara_ still apply to them.
        QVERIFY(servidor_.arrancar({}, opcionesRegion(QStringLiteral("3"))));
        // Reads the folder the server loaded, so the expected values match what it answers.
        QCOMPARE(servidor::leerRegion(servidor_.datos(), region_), QString());
        capital_ = region_.municipios.first().cmun3;
        // vergara_ stays empty if no via has that name.
        for (const servidor::Via &v : region_.vias)
            if (v.nombre == QStringLiteral("PRÍNCIPE DE VERGARA"))
                vergara_ = v.codigo;
    }

    // Several slots shorten the client timeouts; this restores them after each test.
    void cleanup() { soap::reiniciarTiemposEspera(); }

    // The same seed must give byte-identical files, and a different seed must give different vias
    // and a different truth table.
    void generadorDeterminista()
    {
        QTemporaryDir a, b, c;
        QCOMPARE(ejecutarServicios(generar(a.path(), QStringLiteral("11"))), 0);
        QCOMPARE(ejecutarServicios(generar(b.path(), QStringLiteral("11"))), 0);
        QCOMPARE(ejecutarServicios(generar(c.path(), QStringLiteral("12"))), 0);
        const QStringList ficheros = QDir(a.path()).entryList(QDir::Files, QDir::Name);
        // Both runs must create the same file names, and these must include every listed file.
        QCOMPARE(ficheros, QDir(b.path()).entryList(QDir::Files, QDir::Name));
        for (const char *f : {"muestra.dbf", "muestra.xlsx", "verdad.csv", "municipios.tsv", "vias.tsv", "portales.tsv",
                                 "capas.tsv", "varianteros.tsv", "variantes.tsv"})
            QVERIFY2(ficheros.contains(f), qPrintable(f));
        for (const QString &f : ficheros)
            QVERIFY2(leer(a.filePath(f)) == leer(b.filePath(f)), qPrintable(f));
        QVERIFY(leer(a.filePath("vias.tsv")) != leer(c.filePath("vias.tsv")));
        QVERIFY(leer(a.filePath("verdad.csv")) != leer(c.filePath("verdad.csv")));
    }

    // Los datos de demostración (semilla 1, tamaño por defecto) dan los
    // valores que usa la comprobación de servicios del programa.
    void valoresDeDemostracion()
    {
        // A separate server with default data and 10 records; the expected strings are fixed
        // values for that data.
        ServiciosLocales s;
        QVERIFY(s.arrancar({}, {QStringLiteral("--registros"), QStringLiteral("10")}));
        auto munic = crearProxyCodificadorMunicipio(false, url(s, "CodificadorMunicipio"), soap::transporteConvenio());
        QCOMPARE(munic->codificarMunicipio(QStringLiteral("VELORIA")).codigoMunicipio, QStringLiteral("0549"));
        auto qlon = crearProxyQlonApp(false, url(s, "QlonApp"), soap::transporteConvenio());
        QCOMPARE(qlon->quelonceApp(QStringLiteral("CALLE PRINCIPE DE VERGARA 000001")).literalVia, QStringLiteral("PRINCIPE DE VERGARA"));
        auto via = crearProxyCodificadorVia(false, url(s, "CodificadorVia"), soap::transporteConvenio());
        QCOMPARE(via->codificarViaV2("054", "CALLE", "PRINCIPE DE VERGARA", "3", "KOVA_CALLES", "-1").codigoVia, QStringLiteral("05400005"));
        auto unest = crearProxyAsignarUnidadesTerritoriales(false, url(s, "AsignarUnidadesTerritoriales"), soap::transporteConvenio());
        QCOMPARE(unest->codificarCapas("054", "05400057", "", "2", "", "1,2").resulCodif, QStringLiteral("5305431092,5305431"));
        auto num = crearProxyCodificadorNumero(false, url(s, "CodificadorNumero"), soap::transporteConvenio());
        QCOMPARE(num->codificarNumero("05400005", "1", "", "N", "etrs89").x, QStringLiteral("442921.26"));
        QCOMPARE(num->codificarNumero("05400057", "2", "", "N").x, QStringLiteral("442406.35"));
    }

    // Checks the sample in both formats against the truth file and the region.
    void tablasDeMuestra()
    {
        // dBase legible con sus columnas, y la verdad de cada registro.
        DBFHandle dbf = DBFOpen(QFile::encodeName(QDir(servidor_.datos()).filePath("muestra.dbf")).constData(), "rb");
        QVERIFY(dbf);
        // 60 records, matching --registros 60.
        QCOMPARE(DBFGetRecordCount(dbf), 60);
        QStringList columnas;
        for (int i = 0; i < DBFGetFieldCount(dbf); ++i) {
            char nombre[XBASE_FLDNAME_LEN_READ + 1] = {};
            DBFGetFieldInfo(dbf, i, nombre, nullptr, nullptr);
            columnas.append(QString::fromLatin1(nombre));
        }
        // dBase admite nombres de 10 caracteres: CALIFICADOR queda en CALIFICADO.
        QCOMPARE(columnas, (QStringList{"ID", "MUNICIPIO", "DIRECCION", "TIPOVIA", "NOMBREVIA", "NUMERO", "CALIFICADO", "RESTO"}));
        // The last record, index 59, has ID 60, so IDs run from 1.
        QCOMPARE(DBFReadIntegerAttribute(dbf, 59, 0), 60);
        const QString direccion = QString::fromLatin1(DBFReadStringAttribute(dbf, 0, 2));
        DBFClose(dbf);
        // El libro Excel se lee con la importación del programa y tiene los
        // mismos registros.
        DescripcionOrigen libro;
        libro.tipo = TipoOrigen::Excel;
        libro.archivo = QDir(servidor_.datos()).filePath("muestra.xlsx");
        libro.hoja = "muestra";
        const auto origen = abrirOrigen(libro);
        QStringList nombres;
        for (const DefinicionCampo &c : origen->campos())
            nombres << c.nombre;
        QCOMPARE(nombres, (QStringList{"ID", "MUNICIPIO", "DIRECCION", "TIPOVIA", "NOMBREVIA", "NUMERO", "CALIFICADOR", "RESTO"}));
        QCOMPARE(origen->totalFilas(), 60);
        QVariantList fila;
        QVERIFY(origen->siguiente(fila));
        QCOMPARE(fila.at(0), QVariant(qint64(1)));
        // The Excel address must contain the dBase address once its padding is trimmed.
        QVERIFY2(fila.at(2).toString().contains(direccion.trimmed()), qPrintable(fila.at(2).toString()));
        const QList<QByteArray> verdad = leer(QDir(servidor_.datos()).filePath("verdad.csv")).trimmed().split('\n');
        QCOMPARE(verdad.first(), QByteArray("ID,CMUN3,CMUN4,CODVIA,X,Y"));
        // A header line plus 60 records.
        QCOMPARE(verdad.size(), 61);
        for (const QByteArray &l : verdad.mid(1)) {
            const QList<QByteArray> c = l.split(',');
            QCOMPARE(c.size(), 6);
            if (c[1].isEmpty())
                continue; // registro de otra región
            QVERIFY(region_.viaPorCodigo.contains(QString::fromLatin1(c[3])));
            // Each code via is known in the region, and cmun4 starts with cmun3.
            QCOMPARE(c[2].left(3), c[1]);
        }
    }

    void ordenesErroneas()
    {
        QString salida;
        // Exit code 2 for a usage error, such as a missing argument or a negative record count;
        // exit code 1 for a folder with no data, whose message points to --generar.
        QCOMPARE(ejecutarServicios({QStringLiteral("--datos")}, &salida), 2);
        QVERIFY(salida.contains(QLatin1String("Uso:")));
        QTemporaryDir vacia;
        QCOMPARE(ejecutarServicios({QStringLiteral("--datos"), vacia.path()}, &salida), 1);
        QVERIFY(salida.contains(QLatin1String("--generar")));
        QCOMPARE(ejecutarServicios({QStringLiteral("--generar"), vacia.path(), QStringLiteral("--registros"), QStringLiteral("-3")}), 2);
    }

    void normalizacion()
    {
        auto c = crearProxyQlonApp(false, url(servidor_, "QlonApp"), soap::transporteConvenio());
        const ResNormalizacion r = c->quelonceApp(QStringLiteral("CALLE VILLAMALEA 000001"));
        QCOMPARE(r.tipoVia, QStringLiteral("CALLE"));
        QCOMPARE(r.literalVia, QStringLiteral("VILLAMALEA"));
        QCOMPARE(r.tipoNumero, QStringLiteral("N"));
        QCOMPARE(r.numero, QStringLiteral("1"));
        ListaNormalizacionBean lista;
        ResNormalizacion a, b;
        a.litParaNormalizar = QStringLiteral("Avda. del Sol 5 bis, 2º");
        a.claveFich = QStringLiteral("7");
        b.litParaNormalizar = QStringLiteral("ctra de torrealba km 3");
        // The missing middle entry must come back missing, in the same position; claveFich is
        // echoed so that results can be matched to inputs.
        lista.listaNormalizacion = {a, std::nullopt, b};
        const Lista<ResNormalizacion> l = c->quelonceListaApp(lista);
        QCOMPARE(l.size(), 3);
        QCOMPARE(l[0]->claveFich, QStringLiteral("7"));
        QCOMPARE(l[0]->calificador, QStringLiteral("BIS"));
        QCOMPARE(l[0]->otrosDatos, QStringLiteral("2º"));
        QVERIFY(!l[1]);
        QCOMPARE(l[2]->tipoNumero, QStringLiteral("K"));
    }

    void municipios()
    {
        auto c = crearProxyCodificadorMunicipio(false, url(servidor_, "CodificadorMunicipio"), soap::transporteConvenio());
        const ResCodificarMunicipio v = c->codificarMunicipio(QStringLiteral("VELORÍA"));
        QCOMPARE(v.numeroCodigosDevueltos, 1);
        QVERIFY(v.correcto);
        QCOMPARE(v.codigoMunicipio, region_.municipios.first().cmun4);
        QCOMPARE(v.literalCodificado, QStringLiteral("VELORIA"));
        const ResCodificarMunicipio a = c->codificarMunicipio(QStringLiteral("villanueva"));
        QCOMPARE(a.numeroCodigosDevueltos, 2);
        QCOMPARE(a.codigosMunicipio.split(',').size(), 2);
        QVERIFY(a.literalesCodificados.startsWith(QLatin1String("\"VILLANUEVA DEL ARCE\",")));
        QCOMPARE(c->codificarMunicipio(QStringLiteral("Madrid")).numeroCodigosDevueltos, 0);
    }

    void vias()
    {
        auto c = crearProxyCodificadorVia(false, url(servidor_, "CodificadorVia"), soap::transporteConvenio());
        // Level 3 is requested, but an exact match is reported with method 0.
        const ResCodificarVia v = c->codificarViaV2(capital_, "CALLE", "Principe Vergara", "3", "KOVA_CALLES", "-1");
        QCOMPARE(v.codigoVia, vergara_);
        QCOMPARE(v.tipoCodif, QStringLiteral("0"));
        QCOMPARE(v.tipoViaOfi, QStringLiteral("CALLE"));
        QCOMPARE(v.literalViaOfi, QStringLiteral("PRÍNCIPE DE VERGARA"));
        QCOMPARE(v.cmun, capital_);
        // The older call without a variant list.
        QCOMPARE(c->codificarVia(capital_, "", "Nueva Versalles", "3", "KOVA_CALLES").tipoCodif, QStringLiteral("3"));

        ListaViasBean lista;
        ViaBean a, b;
        a.cmun = capital_;
        a.tipoVia = QStringLiteral("CALLE");
        a.literalVia = QStringLiteral("VILLARALEA");
        a.tipoCodif = QStringLiteral("2");
        a.claveFich = QStringLiteral("1");
        b = a;
        b.literalVia = QStringLiteral("NO EXISTE NADA");
        lista.listaVias = {a, b, std::nullopt};
        // Both list forms must agree: the level-2 misspelling codes, the unknown name does not,
        // and the empty entry stays empty.
        for (const Lista<ResCodificarVia> &r : {c->codificarListaViasV2(lista, "-1"), c->codificarListaVias(lista)}) {
            QCOMPARE(r.size(), 3);
            QCOMPARE(r[0]->tipoCodif, QStringLiteral("2"));
            QCOMPARE(r[0]->literalViaOfi, QStringLiteral("VILLAMALEA"));
            QCOMPARE(r[0]->claveFich, QStringLiteral("1"));
            QCOMPARE(r[1]->tipoCodif, QStringLiteral("N"));
            QVERIFY(r[1]->codigoVia.isEmpty());
            QVERIFY(!r[2]);
        }

        const ResViasPosibles p = c->viasPosibles(capital_, "CALLE", "Principe Bergara", 5);
        QVERIFY(!p.listaVias.isEmpty() && p.listaVias.size() <= 5);
        QCOMPARE(p.listaVias.first()->codigoVia, vergara_);
        QCOMPARE(p.listaVias.first()->literalViaOfi, QStringLiteral("PRÍNCIPE DE VERGARA"));
        // The variant-list form, with list 1, must still rank the same via first.
        QCOMPARE(c->viasPosiblesMasVariantero(capital_, "CALLE", "Principe Bergara", "5", "1").listaVias.first()->codigoVia, vergara_);
        ResListaMunicipios municipios;
        MunicipioBean m;
        m.codigo = region_.municipios.first().cmun4;
        municipios.listaMunicipios = {m};
        ResNormalizacion n;
        n.tipoVia = QStringLiteral("CALLE");
        n.literalVia = QStringLiteral("PRINCIPE VERGARA");
        n.tipoNumero = QStringLiteral("N");
        n.numero = QStringLiteral("1");
        // Candidates over a list of municipalities, taken from a normalized address, carry the
        // municipality name and the x of the via's first portal.
        const ResViasPosiblesMunicipio pm = c->viasPosiblesMunicipios(municipios, n, 3);
        QCOMPARE(pm.listaVias.first()->codigoVia, vergara_);
        QCOMPARE(pm.listaVias.first()->descripcionMunicipio, QStringLiteral("VELORIA"));
        QCOMPARE(pm.listaVias.first()->x, QString::number(primerPortal(vergara_).x, 'f', 2));
    }

    void coordenadas()
    {
        auto c = crearProxyCodificadorNumero(false, url(servidor_, "CodificadorNumero"), soap::transporteConvenio());
        const servidor::Portal &p = primerPortal(vergara_);
        const ResCodificarNumero e = c->codificarNumero(vergara_, QString::number(p.numero), p.calificador, "N", "ETRS89");
        QCOMPARE(e.mensajeError, QStringLiteral("Codificación correcta"));
        QCOMPARE(e.x, QString::number(p.x, 'f', 2));
        QCOMPARE(e.y, QString::number(p.y, 'f', 2));
        double xe = 0, ye = 0;
        // The expected ED50 values come from the same conversion function the server data uses.
        servidor::etrs89AEd50(p.x, p.y, xe, ye);
        // Sin proyección: ED50, como con "ED50".
        const ResCodificarNumero sin = c->codificarNumero(vergara_, QString::number(p.numero), p.calificador, "N");
        QCOMPARE(sin.x, QString::number(xe, 'f', 2));
        QCOMPARE(c->codificarNumero(vergara_, QString::number(p.numero), p.calificador, "N", "ED50").y, QString::number(ye, 'f', 2));

        ListaNumerosBean lista;
        NumeroBean a;
        a.codigoVia = vergara_;
        a.numero = QString::number(p.numero);
        a.tipoNumero = QStringLiteral("N");
        a.proyeccion = QStringLiteral("ETRS89");
        a.claveFich = QStringLiteral("0");
        NumeroBean b = a;
        b.codigoVia = QStringLiteral("00000000");
        b.claveFich = QStringLiteral("1");
        // Un número que la vía no tiene y el primero otra vez en ED50.
        NumeroBean inexistente = a;
        inexistente.numero = QStringLiteral("9999");
        inexistente.claveFich = QStringLiteral("2");
        NumeroBean ed50 = a;
        ed50.proyeccion = QStringLiteral("ED50");
        ed50.claveFich = QStringLiteral("3");
        // Results come back in input order and keep their claveFich.
        lista.listaNumeros = {a, b, inexistente, ed50};
        const Lista<ResCodificarNumero> r = c->codificarListaNumeros(lista);
        QCOMPARE(r.size(), 4);
        QCOMPARE(r[0]->x, e.x);
        QCOMPARE(r[0]->claveFich, QStringLiteral("0"));
        QVERIFY(r[1]->x.isEmpty());
        QVERIFY(r[1]->mensajeError != QStringLiteral("Codificación correcta"));
        QVERIFY(r[2]->x.isEmpty() && r[2]->y.isEmpty());
        QVERIFY2(r[2]->mensajeError.startsWith(QStringLiteral("Número inexistente")), qPrintable(r[2]->mensajeError));
        QCOMPARE(r[3]->x, QString::number(xe, 'f', 2));
        QCOMPARE(r[3]->y, QString::number(ye, 'f', 2));

        // The first possible number near 2 must be 2 itself, and the requested projection is
        // echoed.
        const ResNumerosPosibles posibles = c->numerosPosibles(vergara_, "2", "", "N");
        QVERIFY(!posibles.listaNumeros.isEmpty());
        QCOMPARE(posibles.listaNumeros.first()->numero, QStringLiteral("2"));
        QCOMPARE(c->numerosPosibles(vergara_, "2", "", "N", "ETRS89").listaNumeros.first()->proyeccion, QStringLiteral("ETRS89"));
        // The digits are kept and padded to six and the letter is dropped, so 12B gives 000012.
        QCOMPARE(c->formatearNumero(QStringLiteral("12B")), QStringLiteral("000012"));
        c->destroy();
    }

    void unidades()
    {
        // Layer codes through SOAP, single and in a list; the expected codes come from
        // region_.codigoZona for layers 1 and 2.
        auto c = crearProxyAsignarUnidadesTerritoriales(false, url(servidor_, "AsignarUnidadesTerritoriales"), soap::transporteConvenio());
        const ListaCapasBean todas = c->listaCapas(QString());
        QCOMPARE(todas.listaCapas.size(), region_.capas.size());
        const ListaCapasBean de2007 = c->listaCapas(QStringLiteral("2007"));
        QVERIFY(!de2007.listaCapas.isEmpty());
        QVERIFY(!de2007.listaCapas.first()->descCapa.isEmpty());
        for (const auto &capa : de2007.listaCapas)
            QCOMPARE(capa->anno, QStringLiteral("2007"));
        const servidor::Portal &p = primerPortal(vergara_);
        const QString esperado = region_.codigoZona(region_.capas[0], p) + "," + region_.codigoZona(region_.capas[1], p);
        QCOMPARE(c->codificarCapas(capital_, vergara_, "", QString::number(p.numero), p.calificador, "1,2").resulCodif, esperado);
        ListaFiltroCapasBean lista;
        FiltroCapasBean f;
        f.cmun = capital_;
        f.cvia = vergara_;
        f.numero = QString::number(p.numero);
        f.calif = p.calificador;
        f.capasAcodif = QStringLiteral("1,2");
        f.claveFich = QStringLiteral("0");
        FiltroCapasBean vacio = f;
        vacio.cvia.clear();
        vacio.claveFich = QStringLiteral("1");
        lista.listaFiltroCapas = {f, vacio};
        const Lista<ResCodificarCapa> r = c->codificarListaCapas(lista);
        QCOMPARE(r.size(), 2);
        QCOMPARE(r[0]->resulCodif, esperado);
        // With no via, each of the two layers gives an empty code, so the result is only the
        // separator.
        QCOMPARE(r[1]->resulCodif, QStringLiteral(","));
        QCOMPARE(r[1]->claveFich, QStringLiteral("1"));
        QCOMPARE(c->formatearNumero(QStringLiteral("7")), QStringLiteral("000007"));
    }

    void varianteros()
    {
        // Listing, insertion and lookup of variants on the shared server, followed by coding with
        // the new variant.
        auto c = crearProxyVariantero(false, url(servidor_, "Variantero"), soap::transporteConvenio());
        const ResListaVarianteros l = c->listarVarianteros();
        QCOMPARE(l.listaVarianteros.size(), region_.varianteros.size());
        QCOMPARE(l.listaVarianteros.first()->descVariantero, QStringLiteral("General"));
        for (const auto &v : l.listaVarianteros)
            QVERIFY(v->clave.isEmpty());
        const ResInsercionVariantero mala = c->altaCallesVariantero("3", capital_, "CALLE", "Vergarilla", vergara_, "luis", "NO");
        QVERIFY(!mala.claveCorrecta && !mala.inserccionCorrecta);
        const ResInsercionVariantero buena = c->altaCallesVariantero("3", capital_, "CALLE", "Vergarilla", vergara_, "luis", "CORREOS-53");
        QVERIFY(buena.claveCorrecta && buena.viaCodiCorrecto && buena.inserccionCorrecta && !buena.existeRegistro);
        // The same literal in upper case is reported as an existing record.
        QVERIFY(c->altaCallesVariantero("3", capital_, "CALLE", "VERGARILLA", vergara_, "luis", "CORREOS-53").existeRegistro);
        // variantero finds the alta by user and list.
        const CallesVarianteroBean alta = c->variantero("luis", "3");
        QCOMPARE(alta.viaLite, QStringLiteral("Vergarilla"));
        QCOMPARE(alta.viaCodi, vergara_);
        // La forma nueva codifica con ese variantero y no sin él.
        auto via = crearProxyCodificadorVia(false, url(servidor_, "CodificadorVia"), soap::transporteConvenio());
        QCOMPARE(via->codificarViaV2(capital_, "CALLE", "Vergarilla", "0", "KOVA_CALLES", "3").tipoCodif, QStringLiteral("V"));
        QCOMPARE(via->codificarViaV2(capital_, "CALLE", "Vergarilla", "0", "KOVA_CALLES", "-1").tipoCodif, QStringLiteral("N"));
    }

    void protocolo()
    {
        // Raw HTTP on one socket: persistent connection, any operation namespace, Expect:
        // 100-continue and the error statuses.
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(servidor_.puerto()));
        QVERIFY(s.waitForConnected(5000));
        // Cualquier espacio de nombres en la operación; dos peticiones por la misma conexión.
        const QByteArray sobre =
            "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body>"
            "<m:codificarMunicipio xmlns:m=\"http://otro.ejemplo/servicios\"><literalMunicipio>Veloria</literalMunicipio>"
            "</m:codificarMunicipio></e:Body></e:Envelope>";
        const QByteArray peticion = "POST /quelon2/services/CodificadorMunicipio HTTP/1.1\r\nHost: x\r\nSOAPAction: \"\"\r\n"
                                    "Content-Type: text/xml\r\nContent-Length: " + QByteArray::number(sobre.size()) + "\r\n\r\n" + sobre;
        // Two identical requests on the same socket must both succeed, so the connection stays
        // open between them.
        for (int i = 0; i < 2; ++i) {
            const QByteArray r = intercambio(s, peticion);
            QVERIFY2(r.startsWith("HTTP/1.1 200"), r.constData());
            QVERIFY(r.contains(region_.municipios.first().cmun4.toLatin1()));
            QVERIFY(r.contains("multiRef"));
        }
        // Cuerpo enviado tras el permiso del servidor (Expect: 100-continue).
        s.write("POST /quelon2/services/CodificadorMunicipio HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: " +
                QByteArray::number(sobre.size()) + "\r\n\r\n");
        QVERIFY(s.waitForReadyRead(5000));
        QVERIFY(s.readAll().startsWith("HTTP/1.1 100 Continue"));
        QVERIFY(intercambio(s, sobre).startsWith("HTTP/1.1 200"));
        // Petición SOAP ilegible: Fault con HTTP 500.
        const QByteArray roto = "<no es xml";
        QVERIFY(intercambio(s, "POST /quelon2/services/CodificadorVia HTTP/1.1\r\nContent-Length: " + QByteArray::number(roto.size()) +
                                   "\r\n\r\n" + roto).startsWith("HTTP/1.1 500"));
        // An unknown service gives 404, a GET on the root lists the services, and a request line
        // that cannot be parsed gives 400.
        QVERIFY(intercambio(s, "POST /quelon2/services/Otro HTTP/1.1\r\nContent-Length: 0\r\n\r\n").startsWith("HTTP/1.1 404"));
        QVERIFY(intercambio(s, "GET / HTTP/1.1\r\n\r\n").contains("CodificadorVia"));
        QVERIFY(intercambio(s, "BASURA\r\n\r\n").startsWith("HTTP/1.1 400"));
        // After the 400 the socket is either closed already or must close within 5 seconds.
        QVERIFY(s.state() != QAbstractSocket::ConnectedState || s.waitForDisconnected(5000));
    }

    // Dos Content-Length distintos no se leen con ninguno: 400. Dos iguales valen.
    void contentLengthRepetido()
    {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(servidor_.puerto()));
        QVERIFY(s.waitForConnected(5000));
        QVERIFY(intercambio(s, "POST /quelon2/services/Otro HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 0\r\n\r\n")
                    .startsWith("HTTP/1.1 404"));
        // The two names differ only in case, so they count as one header with the values 0 and 5.
        QVERIFY(intercambio(s, "POST /quelon2/services/Otro HTTP/1.1\r\nContent-Length: 0\r\ncontent-length: 5\r\n\r\nhola!")
                    .startsWith("HTTP/1.1 400"));
        QVERIFY(s.state() != QAbstractSocket::ConnectedState || s.waitForDisconnected(5000));
    }

    // Lo que un cliente manda en una variante (tabuladores, saltos de línea,
    // barras) no deja la carpeta de datos sin leer: tras reiniciar, cada
    // alta se contesta igual que antes.
    void variantesHostilesTrasReiniciar()
    {
        ServiciosLocales s;
        QVERIFY(s.arrancar({}, opcionesRegion(QStringLiteral("3"))));
        // Tabs, newlines, CR LF and backslashes in the literals.
        const QStringList literales = {"Verga\trilla uno", "Verga\nrilla dos", "Verga\r\nrilla tres",
                                       "Verga\\trilla cuatro", "Verga\\rilla\\ cinco", "Vergarilla\\n seis"};
        // Every user name also carries a tab, a newline and a trailing backslash; i keeps the
        // names distinct.
        const auto usuario = [](int i) { return QStringLiteral("us\tu\n%1\\").arg(i); };
        QList<CallesVarianteroBean> antes;
        {
            // The client lives in its own scope, so it is destroyed before the server stops.
            auto c = crearProxyVariantero(false, url(s, "Variantero"), soap::transporteConvenio());
            for (int i = 0; i < literales.size(); ++i) {
                QVERIFY(c->altaCallesVariantero("3", capital_, "CALLE", literales[i], vergara_, usuario(i), "CORREOS-53")
                            .inserccionCorrecta);
                antes << c->variantero(usuario(i), "3");
                QVERIFY(!antes.last().viaLite.isEmpty());
            }
        }
        // The restart uses the same options, and the test expects it to read the folder that holds
        // the altas.
        s.parar();
        QVERIFY(s.arrancar({}, opcionesRegion(QStringLiteral("3"))));
        auto c = crearProxyVariantero(false, url(s, "Variantero"), soap::transporteConvenio());
        for (int i = 0; i < literales.size(); ++i) {
            const CallesVarianteroBean despues = c->variantero(usuario(i), "3");
            QCOMPARE(despues.viaLite, antes[i].viaLite);
            QCOMPARE(despues.viaCodi, antes[i].viaCodi);
        }
    }

    // Una petición que no termina de llegar recibe 408, y una conexión sin
    // peticiones se cierra: ninguna queda abierta para siempre.
    void esperasDeCabecerasYSinPeticiones()
    {
        ServiciosLocales s;
        // 300 ms limits both for unfinished headers and for idle connections.
        QVERIFY(s.arrancar({"--espera-cabeceras", "300", "--espera-inactiva", "300"}, opcionesRegion(QStringLiteral("3"))));
        QTcpSocket lento, quieto;
        for (QTcpSocket *t : {&lento, &quieto}) {
            t->connectToHost(QHostAddress::LocalHost, quint16(s.puerto()));
            QVERIFY(t->waitForConnected(5000));
        }
        // The headers never end, since the blank line is never sent.
        lento.write("POST /quelon2/services/CodificadorMunicipio HTTP/1.1\r\nHost: x\r\n");
        QVERIFY(lento.flush());
        // quieto makes one request and then stays idle until the server closes it.
        QVERIFY(intercambio(quieto, "GET / HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 200"));
        QElapsedTimer reloj;
        reloj.start();
        QVERIFY(quieto.state() != QAbstractSocket::ConnectedState || quieto.waitForDisconnected(5000));
        QVERIFY(lento.waitForReadyRead(5000));
        QVERIFY(lento.readAll().startsWith("HTTP/1.1 408"));
        QVERIFY(lento.state() != QAbstractSocket::ConnectedState || lento.waitForDisconnected(5000));
        // Both closures must come within 3 seconds, well below the 5-second waits.
        QVERIFY(reloj.elapsed() < 3000);
    }

    // Con pocos descriptores (aquí 128; en la práctica, 1024 y más de mil
    // clientes lentos), las conexiones con cabeceras a medias o sin
    // peticiones no dejan fuera una llamada normal: la que más lleva
    // esperando deja sitio.
    void clientesLentosNoDejanFuera()
    {
        ServiciosLocales s;
        // Limits the server to 128 descriptors, against the 300 connections opened below.
        s.limitarDescriptores(128);
        // Ten-minute limits, so no connection is freed by timing out.
        QVERIFY(s.arrancar({"--espera-cabeceras", "600000", "--espera-inactiva", "600000"}, opcionesRegion(QStringLiteral("3"))));
        std::vector<std::unique_ptr<QTcpSocket>> lentos;
        for (int i = 0; i < 300; ++i) {
            auto t = std::make_unique<QTcpSocket>();
            t->connectToHost(QHostAddress::LocalHost, quint16(s.puerto()));
            QVERIFY(t->waitForConnected(5000));
            // Even-numbered connections send half a header; odd-numbered ones send nothing.
            if (i % 2 == 0) {
                t->write("POST /quelon2/services/CodificadorMunicipio HTTP/1.1\r\nHost: x\r\n");
                t->flush();
            }
            lentos.push_back(std::move(t));
        }
        // Client timeouts of 5 seconds; the call must succeed before they expire.
        soap::fijarTiemposEspera({5000, 5000, 5000});
        auto c = crearProxyCodificadorMunicipio(false, url(s, "CodificadorMunicipio"), soap::transporteConvenio());
        QElapsedTimer reloj;
        reloj.start();
        QCOMPARE(c->codificarMunicipio(QStringLiteral("Veloria")).numeroCodigosDevueltos, 1);
        QVERIFY(reloj.elapsed() < 5000);
    }

    void fallos_data()
    {
        // Each row starts a server with fault options and names the error class the client must
        // raise.
        QTest::addColumn<QStringList>("opciones");
        QTest::addColumn<int>("clase"); // ErrorServicio::Clase esperada; -1 sin error
        QTest::newRow("fallos") << QStringList{"--fallos", "100"} << int(soap::ErrorServicio::Clase::Fallo);
        QTest::newRow("cortes") << QStringList{"--cortes", "100"} << int(soap::ErrorServicio::Clase::Transporte);
        // The 3000 ms delay exceeds the 1000 ms client timeout that fallos sets.
        QTest::newRow("lentas") << QStringList{"--lentas", "100", "--lentitud", "3000"} << int(soap::ErrorServicio::Clase::TiempoAgotado);
        // Latency only: the call succeeds and takes at least 300 ms.
        QTest::newRow("latencia") << QStringList{"--latencia", "300", "--variacion", "50"} << -1;
        QTest::newRow("ninguno") << QStringList{"--fallos", "0", "--cortes", "0"} << -1;
    }
    void fallos()
    {
        QFETCH(QStringList, opciones);
        QFETCH(int, clase);
        ServiciosLocales s;
        QVERIFY(s.arrancar(opciones, opcionesRegion(QStringLiteral("3"))));
        soap::fijarTiemposEspera({1000, 1000, 1000});
        auto c = crearProxyCodificadorMunicipio(false, url(s, "CodificadorMunicipio"), soap::transporteConvenio());
        QElapsedTimer reloj;
        reloj.start();
        try {
            const ResCodificarMunicipio r = c->codificarMunicipio(QStringLiteral("Veloria"));
            // If no exception is thrown, the row must expect no error.
            QCOMPARE(clase, -1);
            QCOMPARE(r.numeroCodigosDevueltos, 1);
            if (opciones.contains(QStringLiteral("--latencia")))
                QVERIFY(reloj.elapsed() >= 300);
        } catch (const soap::ErrorServicio &e) {
            QCOMPARE(int(e.clase()), clase);
            // Server failures carry the simulated-failure text in their message.
            if (clase == int(soap::ErrorServicio::Clase::Fallo))
                QVERIFY2(e.mensaje().contains(QLatin1String("Fallo simulado")), qPrintable(e.mensaje()));
        }
    }

    void respuestasCortasYTipoE()
    {
        ServiciosLocales s;
        // With --cortas and --tipo-e at 100, a list of four numbers returns two results, and via
        // coding answers method E with no code.
        QVERIFY(s.arrancar({"--cortas", "100", "--tipo-e", "100"}, opcionesRegion(QStringLiteral("3"))));
        auto n = crearProxyCodificadorNumero(false, url(s, "CodificadorNumero"), soap::transporteConvenio());
        ListaNumerosBean lista;
        NumeroBean a;
        a.codigoVia = vergara_;
        a.numero = QStringLiteral("1");
        lista.listaNumeros = {a, a, a, a};
        QCOMPARE(n->codificarListaNumeros(lista).size(), 2);
        auto v = crearProxyCodificadorVia(false, url(s, "CodificadorVia"), soap::transporteConvenio());
        const ResCodificarVia r = v->codificarViaV2(capital_, "CALLE", "Principe Vergara", "0", "KOVA_CALLES", "-1");
        QCOMPARE(r.tipoCodif, QStringLiteral("E"));
        QVERIFY(r.codigoVia.isEmpty());
    }
};

// Runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(PruebaServicios)
#include "prueba_servicios.moc"
