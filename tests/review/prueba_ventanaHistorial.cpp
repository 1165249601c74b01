// "Deshacer" (Ctrl+Z) y la ventana "Historial de cambios", de verdad y sin
// pantalla, desde la ventana principal con un proyecto abierto.

#include "app/cuadroMensaje.h"
#include "app/comandosProyecto.h"
#include "app/formPrincipal.h"
#include "base/configQuelon.h"
#include "comun/interfazPrueba.h"
#include "comun/ventanasPrueba.h"
#include "location/coordenadasManuales.h"
#include "review/buscarReemplazar.h"
#include "review/formHistorial.h"
#include "store/dataQuelon.h"
#include "store/historial.h"

#include <QAction>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QtTest>

using namespace quelon;
using prueba::capturar;
using prueba::hijo;

namespace {

void crearProyecto(const QString &ruta)
{
    MotorBD m(QStringLiteral("fixture"));
    m.abrir(ruta);
    m.ejecutar("CREATE TABLE temporal1 (CODVIA TEXT(8) COLLATE NOCASE, NUMERO TEXT(10) COLLATE NOCASE, "
               "NOMBRE TEXT(40) COLLATE NOCASE, Coord_X DOUBLE, Coord_Y DOUBLE)");
    // The first two rows are the same address (05400005 number 1), so a coordinate change for it
    // covers 2 records.
    const QVariantList filas[] = {{"05400005", "1", "CALLE MAYOR", 442921.26, 4474000.5},
                                  {"05400005", "1", "CALLE MAYOR", 442921.26, 4474000.5},
                                  {"05400057", "2", "PLAZA", 442406.35, 4473500.25}};
    for (const auto &f : filas)
        m.ejecutar("INSERT INTO temporal1 VALUES (?, ?, ?, ?, ?)", f);
    for (const QString &c : columnasEstado())
        m.ejecutar("ALTER TABLE temporal1 ADD COLUMN [" + c + "] INTEGER");
    m.ejecutar("ALTER TABLE temporal1 ADD COLUMN _clavepri INTEGER");
    // _clavepri copies each row's rowid.
    m.ejecutar("UPDATE temporal1 SET _clavepri = rowid");
}

} // namespace

class PruebaVentanaHistorial : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<TDataQuelon> datos;
    std::unique_ptr<prueba::InterfazPrueba> ui;

    MotorBD &motor() { return datos->motor(); }
    QString valores()
    {
        // Coordinates are reals, so 1 prints as 1.0. That text lets checks match rows by prefix.
        return motor().valor("select group_concat(NOMBRE || ' ' || Coord_X || ' ' || Coord_Y, '; ') from temporal1").toString();
    }
    void coordenadas(const QString &x, const QString &y)
    {
        asignarCoordenadasManuales(motor(), {}, {"CODVIA", "05400005"}, {"NUMERO", "1"}, "Coord_X", "Coord_Y", x, y);
    }

private Q_SLOTS:
    void initTestCase()
    {
        config::fijarRutaIni(dir.filePath("quelon.ini"));
        QVERIFY(config::crearIniPorDefecto());
        // The start dialog is skipped and message boxes run scripted: texts are recorded and
        // answered from fijarSiguienteRespuesta, so no window waits for a user.
        TFormPrincipal::omitirDialogoInicio(true);
        datos = std::make_unique<TDataQuelon>();
        ui = std::make_unique<prueba::InterfazPrueba>();
        crearProyecto(dir.filePath("historial.qln"));
        CuadroMensaje::modoGuion(true);
    }

    void deshacerYHistorial()
    {
        TFormPrincipal v;
        v.show();
        // Los atajos van a la ventana activa.
        v.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&v));
        QVERIFY(v.proyecto().abrirProyecto(dir.filePath("historial.qln")));
        const QString original = valores();
        auto ctrlZ = [&] { QTest::keyClick(&v, Qt::Key_Z, Qt::ControlModifier); };

        CuadroMensaje::olvidarTextos();
        ctrlZ();
        // With an empty history, Ctrl+Z only reports that there is nothing to undo.
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{"No hay cambios manuales que deshacer"});

        // Ctrl+Z deshace el último cambio, tras preguntarlo.
        coordenadas("1", "2");
        QVERIFY(reemplazarEnFila(motor(), "temporal1", "NOMBRE", 0, Sustitucion::literal("CALLE ", "")));
        const QString conCambios = valores();
        CuadroMensaje::olvidarTextos();
        // Answering No must leave the values untouched, and the same question is then asked again.
        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::No);
        ctrlZ();
        QCOMPARE(valores(), conCambios);
        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Yes);
        ctrlZ();
        const QString pregunta = "¿Deshacer el último cambio manual, \"Reemplazar \"CALLE \" por \"\" en la columna NOMBRE\"?";
        QCOMPARE(CuadroMensaje::textosMostrados(), (QStringList{pregunta, pregunta}));
        // Only the replacement, the newest change, was undone. Both 05400005 rows keep coordinates
        // 1 and 2.
        QVERIFY(valores().startsWith("CALLE MAYOR 1.0 2.0; CALLE MAYOR 1.0 2.0; PLAZA"));
        QCOMPARE(v.statusBar()->currentMessage(), QString("Deshecho: Reemplazar \"CALLE \" por \"\" en la columna NOMBRE"));

        // Otras coordenadas para la misma dirección: las primeras ya no se
        // pueden deshacer hasta deshacer estas.
        coordenadas("3", "4");
        // The table lists change 3 first (newest first). Row 1 is the undone replacement, so the
        // button is disabled. Row 2 is the first coordinate change with 2 records and can be
        // selected.
        prueba::responderDialogo<TFormHistorial>(this, [&](TFormHistorial *h) {
            auto *tabla = hijo<QTableWidget>(h, "TablaHistorial");
            auto *deshacer = hijo<QPushButton>(h, "BtDeshacerCambio");
            QCOMPARE(h->windowTitle(), QString("Historial de cambios"));
            QCOMPARE(tabla->rowCount(), 3);
            QCOMPARE(tabla->item(0, 0)->text(), QString("3"));
            QCOMPARE(tabla->item(0, 5)->text(), QString("Vigente"));
            QVERIFY(tabla->item(1, 5)->text().startsWith("Deshecho el "));
            QCOMPARE(tabla->item(2, 4)->text(), QString("2"));
            tabla->selectRow(1);
            QVERIFY(!deshacer->isEnabled());
            tabla->selectRow(2);
            QVERIFY(deshacer->isEnabled());
            capturar(h, "FormHistorial");

            CuadroMensaje::olvidarTextos();
            CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Yes);
            deshacer->click();
            // The confirmation is followed by a refusal naming change 3, which rewrote the same
            // rows. The coordinates stay at 3 and 4.
            QCOMPARE(CuadroMensaje::textosMostrados().size(), 2);
            QVERIFY2(CuadroMensaje::textosMostrados().at(1).contains(
                         "el cambio posterior \"Coordenadas X=3 Y=4 a la vía 05400005 número 1\" (n.º 3)"),
                     qPrintable(CuadroMensaje::textosMostrados().join('\n')));
            QVERIFY(valores().startsWith("CALLE MAYOR 3.0 4.0"));

            // Undoing row 0 (change 3) first lets row 2 (change 1) be undone next. After that
            // nothing selected is in force, so the button is disabled.
            for (int fila : {0, 2}) {
                tabla->selectRow(fila);
                CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Yes);
                deshacer->click();
            }
            QVERIFY(!deshacer->isEnabled());
            QCOMPARE(tabla->item(0, 5)->text().left(12), QString("Deshecho el "));
            hijo<QPushButton>(h, "BtCerrar")->click();
        });
        // The dialog handler is registered before the menu action opens the window, so it runs
        // once the dialog appears.
        v.accion("MnHistorial")->trigger();
        // All changes are undone, so the values match the original and ultimoCambio has nothing
        // left.
        QCOMPARE(valores(), original);
        QCOMPARE(ultimoCambio(motor()).id, qint64(0));
    }
};

QTEST_MAIN(PruebaVentanaHistorial)
#include "prueba_ventanaHistorial.moc"
