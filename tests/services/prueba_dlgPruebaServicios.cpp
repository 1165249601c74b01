// "Comprobar WebServices" y quelon-lote probar-servicios contra los
// servicios locales de referencia con los datos de demostración.

#include "base/configQuelon.h"
#include "comun/serviciosLocales.h"
#include "comun/utilPrueba.h"
#include "services/dlgPruebaWebServices.h"
#include "services/pruebaServicios.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace quelon;

namespace {

// Drives the "Comprobar WebServices" dialog and the quelon-lote probar-servicios command against
// local services started once in initTestCase, using an ini in a temporary directory. Each test
// clicks a button, then reads the dialog's output memo as non-empty lines through lineas, so
// counts ignore blank separators. Some tests rewrite one ini key to send a service to a free port,
// or change an expected value, and restore it before asserting so later tests see the working
// setup. casillasSencillas names the seven simple-check boxes, in the order their three-line
// blocks appear in the output.
const QStringList casillasSencillas{"cbMunicipio", "cbNormalizar", "cbVias", "cbVarianteros",
                                    "cbUnEst",     "cbListaUnest", "cbCoord"};

// Qt::SkipEmptyParts drops empty lines, so a trailing newline or blank separator never changes the
// counts and indexes the tests rely on.
QStringList lineas(const TdlgPruebaWebServices &d)
{
    return d.memoSalida()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class PruebaDlgPruebaServicios : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Lives for the whole test case, and its servidor() base URL is part of several expected
    // output lines.
    prueba::ServiciosLocales servicios;

    // Every name must exist as a QCheckBox child of the dialog, because the pointer from findChild
    // is used without a check.
    void marcar(TdlgPruebaWebServices &d, const QStringList &nombres, bool marcada)
    {
        for (const QString &n : nombres)
            d.findChild<QCheckBox *>(n)->setChecked(marcada);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The ini path must be set first so that crearIniPorDefecto and configurarIni write into
        // the temporary directory.
        config::fijarRutaIni(dir.filePath("quelon.ini"));
        QVERIFY(config::crearIniPorDefecto());
        // Los datos de demostración de verdad: la región con la semilla por defecto.
        QVERIFY(servicios.arrancar({}, {QStringLiteral("--registros"), QStringLiteral("0")}));
        // Runs after arrancar has succeeded, once the local server exists.
        servicios.configurarIni();
    }

    void comprobacionesSencillasDanOKConLosDatosDeDemostracion()
    {
        TdlgPruebaWebServices d;
        d.show();
        QCOMPARE(d.windowTitle(), QString("Comprobar WebServices"));
        d.findChild<QPushButton *>("btProbarServicios")->click();
        const QStringList l = lineas(d);
        QCOMPARE(l.size(), 21);
        for (int i = 0; i < 7; ++i) {
            QVERIFY(l[3 * i].startsWith("-----------------------------| "));
            QCOMPARE(l[3 * i + 2], QString("OK"));
        }
        // The expected URL is built from servidor(), so the test holds whatever port the local
        // server was given.
        QCOMPARE(l[1], "Servicio Codificar Municipio: " + servicios.servidor() +
                           "/quelon2/services/CodificadorMunicipio");
        QCOMPARE(l[4], "Servicio Normalizar dirección postal: " + servicios.servidor() + "/quelon2/services/QlonApp");
        QCOMPARE(l[7], "Servicio codificar vía. " + servicios.servidor() + "/quelon2/services/CodificadorVia");
        QCOMPARE(l[10], "Servicio lista de Varianteros: " + servicios.servidor() + "/quelon2/services/Variantero");
        QVERIFY(l[13].startsWith("Unidades estadísticas: "));
        QVERIFY(l[16].startsWith("Lista de U. Estadísticas: "));
        QVERIFY(l[19].startsWith("Servicio asignar coordenadas: "));
    }

    void casillasIndependientesYMemoQueSeAcumula()
    {
        TdlgPruebaWebServices d;
        d.show();
        // Leaves only Varianteros checked and turns memo clearing off, so two clicks append two
        // three-line blocks: 6 lines, with descriptions at 1 and 4.
        marcar(d, casillasSencillas, false);
        d.findChild<QCheckBox *>("cbVarianteros")->setChecked(true);
        d.findChild<QCheckBox *>("chBorrarMemo")->setChecked(false);
        auto *probar = d.findChild<QPushButton *>("btProbarServicios");
        probar->click();
        probar->click();
        const QStringList l = lineas(d);
        QCOMPARE(l.size(), 6);
        QVERIFY(l[1].startsWith("Servicio lista de Varianteros: "));
        QVERIFY(l[4].startsWith("Servicio lista de Varianteros: "));
        // Sin casillas marcadas solo se vacía la salida, si se pide.
        d.findChild<QCheckBox *>("cbVarianteros")->setChecked(false);
        // With nothing checked and clearing off, the click adds nothing and the 6 lines stay. With
        // clearing on, the same click only empties the memo, giving 0 lines.
        probar->click();
        QCOMPARE(lineas(d).size(), 6);
        d.findChild<QCheckBox *>("chBorrarMemo")->setChecked(true);
        probar->click();
        QCOMPARE(lineas(d).size(), 0);
    }

    void pruebasDeCarga()
    {
        TdlgPruebaWebServices d;
        d.show();
        // The four load-test boxes start unchecked, so only this test triggers the slow batch
        // runs.
        for (const char *n : {"cbCodviarecursiva", "cbCoordrecursiva", "cbCodviaVarios", "cbAsigCoorVarias"})
            QVERIFY(!d.findChild<QCheckBox *>(n)->isChecked());
        marcar(d, {"cbCodviarecursiva", "cbCoordrecursiva", "cbCodviaVarios", "cbAsigCoorVarias"}, true);
        d.findChild<QPushButton *>("btProbarLotes")->click();
        const QString texto = d.memoSalida()->toPlainText();
        // On failure, prints the first 2000 characters of the output so the error line can be
        // seen.
        QVERIFY2(!texto.contains("ERROR") && !texto.contains("Error"), qPrintable(texto.left(2000)));
        // The two batch runs (vía and coordinates) each print one start line and one timing line.
        // The one-by-one runs each print one "Fin del proceso" line. Between them they give 200 "
        // - OK - " lines, one of them numbered 100 at the start of a line.
        QCOMPARE(texto.count("Inicio del proceso por lotes: "), 2);
        QCOMPARE(texto.count("Tiempo de proceso : "), 2);
        QVERIFY(texto.contains("Servicio codificar vía por lotes: "));
        QVERIFY(texto.contains("Servicio asignar coordenadas por lotes: "));
        QVERIFY(texto.contains("\n100 - OK - "));
        QCOMPARE(texto.count(" - OK - "), 200);
        QCOMPARE(texto.count("Fin del proceso uno a uno. Tiempo Total: "), 2);
    }

    void erroresDelServicioSonLineasYNoParan()
    {
        // Sends the municipality service to a free local port and sets the expected coordinate X1
        // to 1.5, so the first check fails to connect and the last one mismatches.
        FicheroIni ini = config::ini();
        const QString buena = ini.leer("caminowsdl", "caminowsdl_munic");
        ini.escribir("caminowsdl", "caminowsdl_munic", QStringLiteral("http://127.0.0.1:%1/x").arg(prueba::puertoLibre()));
        ini.escribir("pruebaservicios", "X1", "1.5");
        TdlgPruebaWebServices d;
        d.show();
        d.findChild<QPushButton *>("btProbarServicios")->click();
        const QStringList l = lineas(d);
        // Restored before the assertions, so a failed compare cannot leave a broken ini for the
        // tests that follow.
        ini.escribir("caminowsdl", "caminowsdl_munic", buena);
        ini.escribir("pruebaservicios", "X1", "445115.37");
        QCOMPARE(l.size(), 21);
        QVERIFY(l[2].startsWith("ERROR: "));
        QCOMPARE(l[5], QString("OK"));
        QCOMPARE(l[20], QString("Error en la respuesta. Debería devolver: 1.5"));
    }

    void ordenProbarServiciosDeQuelonLote()
    {
        QProcess p;
        // Runs the batch tool on the same ini as the dialog and allows up to 60 s.
        p.start(prueba::ejecutable("quelon-lote"), {"--ini", config::rutaIni(), "probar-servicios"});
        QVERIFY(p.waitForFinished(60000));
        const QString salida = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitCode(), 0);
        // Each of the seven checks prints "OK" on a line of its own, so all seven pass and the
        // exit code is 0.
        QCOMPARE(salida.count("\nOK\n"), 7);

        FicheroIni ini = config::ini();
        const QString buena = ini.leer("caminowsdl", "caminowsdl_via");
        // Breaking only the vía service gives exit code 1, six OK lines and exactly one ERROR
        // line.
        ini.escribir("caminowsdl", "caminowsdl_via", QStringLiteral("http://127.0.0.1:%1/x").arg(prueba::puertoLibre()));
        p.start(prueba::ejecutable("quelon-lote"), {"--ini", config::rutaIni(), "probar-servicios"});
        QVERIFY(p.waitForFinished(60000));
        ini.escribir("caminowsdl", "caminowsdl_via", buena);
        QCOMPARE(p.exitCode(), 1);
        const QString conError = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(conError.count("\nOK\n"), 6);
        QCOMPARE(conError.count("\nERROR: "), 1);
    }

    void loteDeCoordenadasCortoSoloInformaDeLoQueVuelve()
    {
        // A second, separate local server. Only caminowsdl_numero is pointed at it, and the
        // previous value is restored right after the run.
        prueba::ServiciosLocales cortos;
        QVERIFY(cortos.arrancar({QStringLiteral("--cortas"), QStringLiteral("100")},
                                {QStringLiteral("--registros"), QStringLiteral("0")}));
        QStringList salida;
        const QString antes = config::ini().leer("caminowsdl", "caminowsdl_numero");
        config::ini().escribir("caminowsdl", "caminowsdl_numero", cortos.servidor() + "/quelon2/services/CodificadorNumero");
        // The callback collects every output line, so PruebaServicios can be checked without the
        // dialog.
        PruebaServicios prueba([&](const QString &l) { salida << l; });
        // Runs only the coordinates batch. It passes when no line reports an error and the last
        // line is the timing line.
        prueba.cargas({PruebaServicios::CoordLote});
        config::ini().escribir("caminowsdl", "caminowsdl_numero", antes);
        QVERIFY2(salida.filter("ERROR").isEmpty() && salida.filter("Error en elemento").isEmpty(),
                 qPrintable(salida.join('\n')));
        QVERIFY(salida.last().startsWith("Tiempo de proceso : "));
    }
};

// QTEST_MAIN creates a QApplication, which the dialog widgets need.
QTEST_MAIN(PruebaDlgPruebaServicios)
#include "prueba_dlgPruebaServicios.moc"
