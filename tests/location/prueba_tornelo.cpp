// Enlace al visor de callejero: la dirección que abre el botón BtTornelo en
// cada proceso (por xdg-open, aquí uno de prueba que la apunta), el aviso con
// la dirección cuando no arranca ningún navegador, y la página del visor de
// quelon-servicios abierta en un navegador de verdad (chromium sin pantalla)
// con esa misma dirección.

#include "app/cuadroMensaje.h"
#include "base/configQuelon.h"
#include "comun/rejillaPrueba.h"
#include "comun/serviciosLocales.h"
#include "comun/ventanasPrueba.h"
#include "location/btTornelo.h"
#include "procesos/descripcionProceso.h"
#include "servidor/regionVeloria.h"
#include "store/dataQuelon.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace quelon;
using prueba::RejillaPrueba;

namespace {

// Path and query the button appends to the server for a street search, with the municipality and
// street-cache layers; the cases append the code and ",buscaCalle", e.g. calle +
// "05300012,buscaCalle".
const QString calle = QStringLiteral("/tornelo_web/#/inicio?layers=ref_trnl_municipio,ref_trnl_callejero_cache&search=");
// Same viewer path with only the municipality layer; the cases append the municipality code and
// ",buscaDelimitacion,MUNICIPIO".
const QString municipio = QStringLiteral("/tornelo_web/#/inicio?layers=ref_trnl_municipio&search=");

// El DOM que deja la página tras cargar, leído por chromium sin pantalla.
QString domDeChromium(const QString &direccion)
{
    // findExecutable gives an empty string when chromium is not on PATH; elVisorResaltaLoBuscado
    // skips before calling this in that case.
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    // A fresh profile for each call, removed when the function returns, so no state carries over
    // between pages.
    QTemporaryDir perfil;
    QProcess p;
    // --dump-dom makes headless chromium print the serialized DOM to standard output once the page
    // has loaded; the other switches keep it from doing background network work or first-run
    // setup.
    p.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                       QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                       QStringLiteral("--disable-sync"), QStringLiteral("--no-first-run"),
                       QStringLiteral("--user-data-dir=") + perfil.path(), QStringLiteral("--dump-dom"), direccion});
    // After 90 s the process is killed and waited for so it does not outlive the test; whatever it
    // printed before that is still returned, possibly nothing.
    if (!p.waitForFinished(90000)) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Etiqueta de apertura del elemento con ese id (vacía si no está).
QString etiqueta(const QString &dom, const QString &id)
{
    // Matches the opening tag of a lowercase element whose attributes contain id="…"; the id is
    // escaped so its characters are taken literally, and only the first match is used.
    const QRegularExpression re(QStringLiteral("<[a-z]+ [^>]*id=\"%1\"[^>]*>").arg(QRegularExpression::escape(id)));
    return re.match(dom).captured(0);
}

QString resultado(const QString &dom)
{
    // Returns "class|text" of the result paragraph, e.g. "encontrado|Municipio 053: Name"; with no
    // such paragraph both captures are empty and the result is just "|".
    static const QRegularExpression re(QStringLiteral("<p id=\"resultado\" class=\"([^\"]*)\">([^<]*)</p>"));
    const auto m = re.match(dom);
    return m.captured(1) + QLatin1Char('|') + m.captured(2);
}

} // namespace

// Each case presses BtTornelo or calls abrirEnNavegador, and checks what the fake xdg-open wrote
// to abiertas.txt and which texts CuadroMensaje recorded.
class PruebaTornelo : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Created in initTestCase, after the INI path and PATH are set.
    std::unique_ptr<TDataQuelon> datos;
    // Read when the object is built, before initTestCase prepends the fake bin directory, so PATH
    // can be put back later.
    QString rutaOriginal = qEnvironmentVariable("PATH");

    MotorBD &motor() { return datos->motor(); }
    QString apuntadas() const { return dir.filePath(QStringLiteral("abiertas.txt")); }

    // Lo que ha recibido el xdg-open de prueba, una dirección por línea.
    QStringList abiertas() const
    {
        // Missing file (removed before each press and nothing opened yet) means an empty list.
        QFile f(apuntadas());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // SkipEmptyParts drops the empty piece after the final newline.
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Deja que termine el xdg-open que se haya lanzado.
    static void esperarNavegador() { QTest::qWait(300); }

    // Columnas del visor del proceso con las columnas de vía de las tablas de la prueba.
    static ColumnasSituacion columnasDe(const DescripcionProceso &d, const QString &municipio)
    {
        // Fills the process parameters as if from three dialog boxes: nuva_cdvia and CODVIA as
        // street-code columns and the given column as municipality, then asks the process which
        // columns locate a row.
        std::unique_ptr<ParametrosProceso> p = d.nuevosParametros();
        const QString cuadro = textoClase(ClaseControl::Cuadro);
        p->leer({{QStringLiteral("edCCCodVia_sal"), QStringLiteral("nuva_cdvia"), cuadro},
                 {QStringLiteral("edCCCodMunTres"), municipio, cuadro},
                 {QStringLiteral("edACcodvia"), QStringLiteral("CODVIA"), cuadro}});
        return d.columnasSituacion(*p);
    }

    // Pulsa el botón sobre la tabla de trabajo del proceso y devuelve lo abierto.
    QStringList pulsar(const QString &proceso, const QString &tabla)
    {
        // Processes are looked up by the number strings used in the data rows, "1" to "5".
        const DescripcionProceso &d = *quelon::proceso(proceso);
        const ColumnasSituacion columnas = columnasDe(d, QStringLiteral("CMUN"));
        RejillaPrueba rejilla(motor(), tabla);
        // The lambda holds columnas by reference; both live until pulsar returns, after the click.
        BtTornelo boton(rejilla, [&columnas] { return columnas; });
        boton.fijarProceso(d);
        // Removed so only addresses written by this click are read.
        QFile::remove(apuntadas());
        boton.click();
        // Sin nada apuntado al cabo del plazo, la comparación de quien llama falla.
        if (!QTest::qWaitFor([this] { return !abiertas().isEmpty(); }, 10000))
            return {};
        return abiertas();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The INI lives in the temporary directory; init writes the viewer server into it before
        // each case.
        config::fijarRutaIni(dir.filePath(QStringLiteral("quelon.ini")));
        // Un xdg-open que apunta la dirección y acaba con el estado pedido.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("bin")));
        QFile guion(dir.filePath(QStringLiteral("bin/xdg-open")));
        QVERIFY(guion.open(QIODevice::WriteOnly));
        // The script appends its first argument to the file named by QUELON_PRUEBA_ABIERTAS and
        // exits with QUELON_PRUEBA_SALIDA, 0 when unset; a nonzero exit stands for xdg-open
        // finding no browser.
        guion.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$QUELON_PRUEBA_ABIERTAS\"\nexit \"${QUELON_PRUEBA_SALIDA:-0}\"\n");
        guion.close();
        // Without the owner execute bit the script could not be run.
        guion.setPermissions(guion.permissions() | QFile::ExeOwner);
        qputenv("QUELON_PRUEBA_ABIERTAS", apuntadas().toLocal8Bit());
        // The fake bin directory goes first, so its xdg-open is found before any system one.
        qputenv("PATH", (dir.filePath(QStringLiteral("bin")) + QLatin1Char(':') + rutaOriginal).toLocal8Bit());
        datos = std::make_unique<TDataQuelon>();
        datos->fijarBaseDatos(dir.filePath(QStringLiteral("p.qln")));
        datos->abrir();
        // Tables with the columns each process reads; tempNorma only serves botonPorProceso and is
        // not emptied in init.
        motor().ejecutar(QStringLiteral("create table tempCalles (CMUN TEXT, TIPOVIA TEXT, nuva_cdvia TEXT, _freq INTEGER)"));
        motor().ejecutar(QStringLiteral("create table tempCoord (CODVIA TEXT, NUMERO TEXT, _freq INTEGER)"));
        motor().ejecutar(QStringLiteral("create table tempMunis (MUNI TEXT, _frecuencia INTEGER)"));
        motor().ejecutar(QStringLiteral("create table tempUnEst (CODVIA TEXT, _freq INTEGER)"));
        motor().ejecutar(QStringLiteral("create table tempNorma (DIR TEXT, _frecuencia INTEGER)"));
    }

    // Puts back the PATH captured at construction.
    void cleanupTestCase() { qputenv("PATH", rutaOriginal.toLocal8Bit()); }

    void init()
    {
        // Sin respuestas de guion que sobren de un caso anterior.
        CuadroMensaje::modoGuion(false);
        // Switching script mode off and on drops answers left queued by an earlier case.
        CuadroMensaje::modoGuion(true);
        // Clears shown texts, so textosMostrados reflects only the current case.
        CuadroMensaje::olvidarTextos();
        FicheroIni(config::rutaIni()).escribir(QStringLiteral("tornelo"), QStringLiteral("servidor"),
                                               QStringLiteral("https://visor.example/"));
        // Emptied so a previous case's row never becomes the row the button reads.
        for (const char *t : {"tempCalles", "tempCoord", "tempMunis", "tempUnEst"})
            motor().ejecutar(QStringLiteral("delete from ") + QLatin1String(t));
    }

    void direccionSegunProceso_data()
    {
        QTest::addColumn<QString>("proceso");
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QString>("fila");
        QTest::addColumn<bool>("respuesta");
        QTest::addColumn<bool>("pregunta");
        QTest::addColumn<QString>("direccion");
        // Each row gives the process, its table, a values tuple to insert (empty for none), the
        // answer, whether the question is asked, and the expected path after the server.
        QTest::newRow("coordenadas con código") << "4" << "tempCoord" << "('05300012', '7', 1)" << false << false
                                                << calle + "05300012,buscaCalle";
        QTest::newRow("calles con código") << "3" << "tempCalles" << "('053', 'CALLE', '05300012', 1)" << false << false
                                           << calle + "05300012,buscaCalle";
        // An empty code with answer Yes opens the municipality search with the row's CMUN, 053.
        QTest::newRow("calles sin código, sí: su municipio")
            << "3" << "tempCalles" << "('053', 'CALLE', '', 1)" << true << true << municipio + "053,buscaDelimitacion,MUNICIPIO";
        // A null code with answer No still opens the street search, with an empty code.
        QTest::newRow("calles sin código (nulo), no: la calle vacía")
            << "3" << "tempCalles" << "('053', 'CALLE', null, 1)" << false << true << calle + ",buscaCalle";
        QTest::newRow("coordenadas sin código, sí: municipio vacío")
            << "4" << "tempCoord" << "('', '7', 1)" << true << true << municipio + ",buscaDelimitacion,MUNICIPIO";
        // Leading and trailing spaces reach the address as %20.
        QTest::newRow("valores tal cual, sin recortar")
            << "4" << "tempCoord" << "(' 0530001 ', '7', 1)" << false << false << calle + "%200530001%20,buscaCalle";
        QTest::newRow("municipios: no lee códigos y pregunta")
            << "1" << "tempMunis" << "('Veloria', 3)" << true << true << municipio + ",buscaDelimitacion,MUNICIPIO";
        QTest::newRow("unidades: no lee códigos y pregunta")
            << "5" << "tempUnEst" << "('05300012', 3)" << false << true << calle + ",buscaCalle";
        // No row inserted: the codes are empty and the question is asked.
        QTest::newRow("tabla vacía: códigos vacíos") << "4" << "tempCoord" << "" << false << true << calle + ",buscaCalle";
    }
    void direccionSegunProceso()
    {
        QFETCH(QString, proceso);
        QFETCH(QString, tabla);
        QFETCH(QString, fila);
        QFETCH(bool, respuesta);
        QFETCH(bool, pregunta);
        QFETCH(QString, direccion);
        if (!fila.isEmpty())
            motor().ejecutar(QStringLiteral("insert into ") + tabla + QStringLiteral(" values ") + fila);
        // An answer is queued only when the question is expected.
        if (pregunta)
            CuadroMensaje::fijarSiguienteRespuesta(respuesta ? QMessageBox::Yes : QMessageBox::No);
        // Exactly one address opened: server plus expected path.
        QCOMPARE(pulsar(proceso, tabla), QStringList{QStringLiteral("https://visor.example") + direccion});
        // The question appears once when expected, and nothing is shown otherwise.
        QCOMPARE(CuadroMensaje::textosMostrados(),
                 pregunta ? QStringList{QStringLiteral("La vía no existe. ¿Mostrar el municipio?")} : QStringList{});
    }

    void botonPorProceso()
    {
        RejillaPrueba rejilla(motor(), QStringLiteral("tempNorma"));
        BtTornelo boton(rejilla, [] { return ColumnasSituacion{}; });
        QCOMPARE(boton.toolTip(), QStringLiteral("Mostrar situación a traves de Tornelo"));
        // Of processes 1 to 5, only 2 hides and disables the button.
        for (const char *p : {"1", "2", "3", "4", "5"}) {
            boton.fijarProceso(*proceso(QLatin1String(p)));
            const bool esperado = QLatin1String(p) != QLatin1String("2");
            QCOMPARE(!boton.isHidden(), esperado);
            QCOMPARE(boton.isEnabled(), esperado);
        }
    }

    // Una tabla sin la columna del proceso: el error a la vista, nada abierto.
    void faltaLaColumna()
    {
        motor().ejecutar(QStringLiteral("insert into tempCalles values ('053', 'CALLE', '05300012', 1)"));
        // NO_EXISTE as the municipality column makes the column lookup fail.
        const ColumnasSituacion columnas = columnasDe(*proceso(QStringLiteral("3")), QStringLiteral("NO_EXISTE"));
        RejillaPrueba rejilla(motor(), QStringLiteral("tempCalles"));
        BtTornelo boton(rejilla, [&columnas] { return columnas; });
        QFile::remove(apuntadas());
        boton.click();
        // Nothing is expected to open, so a fixed wait replaces polling before checking the file.
        esperarNavegador();
        QCOMPARE(abiertas(), QStringList{});
        QCOMPARE(CuadroMensaje::textosMostrados(),
                 QStringList{QStringLiteral("No se encuentra la columna NO_EXISTE en la tabla tempCalles")});
    }

    // Sin navegador que arranque (xdg-open sin con qué abrirla, o sin
    // xdg-open ni servicio del escritorio) se dice, con la dirección a la vista.
    void sinNavegadorSeOfreceLaDireccion_data()
    {
        QTest::addColumn<bool>("conXdgOpen");
        QTest::newRow("xdg-open sin navegador") << true;
        QTest::newRow("sin xdg-open") << false;
    }
    void sinNavegadorSeOfreceLaDireccion()
    {
        QFETCH(bool, conXdgOpen);
        const QString direccion = QStringLiteral("https://visor.example") + calle + QStringLiteral("05300012,buscaCalle");
        QFile::remove(apuntadas());
        // Exit status 3 makes the fake xdg-open fail; without xdg-open PATH points to a directory
        // that does not exist.
        qputenv("QUELON_PRUEBA_SALIDA", "3");
        if (!conXdgOpen)
            qputenv("PATH", dir.filePath(QStringLiteral("vacia")).toLocal8Bit());
        // No parent widget is passed for the warning.
        abrirEnNavegador(nullptr, direccion);
        const QString aviso = QStringLiteral("No se ha podido abrir el navegador. Copie esta dirección y ábrala en un "
                                             "navegador:\n\n") + direccion;
        // Polled, since the failure can be reported after abrirEnNavegador returns.
        QTRY_COMPARE(CuadroMensaje::textosMostrados(), QStringList{aviso});
        qunsetenv("QUELON_PRUEBA_SALIDA");
        // Back to the working fake xdg-open, exit 0.
        qputenv("PATH", (dir.filePath(QStringLiteral("bin")) + QLatin1Char(':') + rutaOriginal).toLocal8Bit());

        // Con navegador, nada que decir.
        abrirEnNavegador(nullptr, direccion);
        QTRY_COMPARE(abiertas().value(conXdgOpen ? 1 : 0), direccion);
        esperarNavegador();
        // Only the earlier warning remains; a successful open adds no text.
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{aviso});
    }

    // Sin servidor en el INI, el de los servicios locales.
    void servidorPorDefecto()
    {
        // Without the INI file, servidorTornelo falls back to config::servidorPorDefecto.
        QFile::remove(config::rutaIni());
        QCOMPARE(servidorTornelo(), config::servidorPorDefecto());
    }

    // La dirección que abre el botón, en un navegador de verdad contra el
    // visor de quelon-servicios: resalta la vía o el municipio buscados.
    void elVisorResaltaLoBuscado()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
            QSKIP("No está chromium (scripts/instalar-dependencias.sh lo instala)");
        prueba::ServiciosLocales servicios;
        QVERIFY(servicios.arrancar());
        servidor::Region region;
        // An empty string from leerRegion means the region data was read.
        QCOMPARE(servidor::leerRegion(servicios.datos(), region), QString());
        const servidor::Via &via = region.vias.at(region.vias.size() / 2);
        const servidor::Municipio &muni = region.municipios.last();
        // Points the INI at the local services, so the button's addresses reach their viewer.
        FicheroIni(config::rutaIni()).escribir(QStringLiteral("tornelo"), QStringLiteral("servidor"), servicios.servidor());

        motor().ejecutar(QStringLiteral("insert into tempCoord values (?, '1', 1)"), {via.codigo});
        const QStringList porVia = pulsar(QStringLiteral("4"), QStringLiteral("tempCoord"));
        QCOMPARE(porVia.size(), 1);
        const QString domVia = domDeChromium(porVia.first());
        QVERIFY2(etiqueta(domVia, QStringLiteral("via-") + via.codigo).contains(QStringLiteral("resaltado")),
                 qPrintable(etiqueta(domVia, QStringLiteral("via-") + via.codigo)));
        // Exactly one element carries the highlight, counted by the quote closing its class value.
        QCOMPARE(domVia.count(QStringLiteral("resaltado\"")), 1);
        // startsWith, since the street name follows the type.
        QVERIFY2(resultado(domVia).startsWith(QStringLiteral("encontrado|Vía ") + via.codigo + QStringLiteral(": ") +
                                              via.tipo + QLatin1Char(' ')),
                 qPrintable(resultado(domVia)));

        // An empty code triggers the question; answer Yes leads to the municipality address.
        motor().ejecutar(QStringLiteral("insert into tempCalles values (?, 'CALLE', '', 1)"), {muni.cmun3});
        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Yes);
        const QStringList porMunicipio = pulsar(QStringLiteral("3"), QStringLiteral("tempCalles"));
        QCOMPARE(porMunicipio.size(), 1);
        const QString domMuni = domDeChromium(porMunicipio.first());
        QVERIFY(etiqueta(domMuni, QStringLiteral("mun-") + muni.cmun3).contains(QStringLiteral("resaltado")));
        QCOMPARE(domMuni.count(QStringLiteral("resaltado\"")), 1);
        QCOMPARE(resultado(domMuni), QStringLiteral("encontrado|Municipio %1: %2").arg(muni.cmun3, muni.nombre));
        // Solo la capa de municipios que pide la dirección.
        QVERIFY(etiqueta(domMuni, QStringLiteral("callejero")).contains(QStringLiteral("display: none")));

        // Una vía que no existe: nada resaltado, y lo dice.
        const QString domNada = domDeChromium(servicios.servidor() + calle + QStringLiteral("99999999,buscaCalle"));
        QVERIFY(!domNada.isEmpty());
        QVERIFY(!domNada.contains(QStringLiteral("resaltado\"")));
        QCOMPARE(resultado(domNada), QStringLiteral("sin-resultado|No se ha encontrado la vía \"99999999\""));
    }
};

// QTEST_MAIN rather than the GUI-less variant, since BtTornelo and its grid are widgets.
QTEST_MAIN(PruebaTornelo)
#include "prueba_tornelo.moc"
