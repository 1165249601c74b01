// Ventanas de localización, de verdad y sin pantalla: el diálogo de
// coordenadas a mano con su escritura, y la exportación a capa GIS desde el
// menú de la ventana principal.

#include "app/cuadroMensaje.h"
#include "app/comandosProyecto.h"
#include "app/formPrincipal.h"
#include "base/configQuelon.h"
#include "comun/interfazPrueba.h"
#include "comun/utilPrueba.h"
#include "comun/ventanasPrueba.h"
#include "location/dlgAsigCoord.h"
#include "location/coordenadasManuales.h"
#include "store/dlgExportaCapaGis.h"
#include "store/dataQuelon.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

using namespace quelon;
using prueba::capturar;
using prueba::hijo;

namespace {

// Tres direcciones; dos con coordenadas.
void crearProyecto(const QString &ruta)
{
    // Each test opens the project file built here, so it must exist before any slot runs;
    // initTestCase calls this once.
    MotorBD m(QStringLiteral("fixture"));
    m.abrir(ruta);
    // Coord_X and Coord_Y are the coordinate columns the dialogs later offer. The bracketed column
    // name has an accented letter.
    m.ejecutar("CREATE TABLE temporal1 (CODVIA TEXT(8) COLLATE NOCASE, NUMERO TEXT(10) COLLATE NOCASE, "
               "[Observación] TEXT(40) COLLATE NOCASE, Coord_X DOUBLE, Coord_Y DOUBLE)");
    // The rows carry an embedded double quote, a non-ASCII letter and one row with null
    // coordinates. That null row is what the export checks leave out: `Coord_X <> 0` is null for
    // it, so the count is 2, not 3.
    const QVariantList filas[] = {{"05400005", "1", "Portal \"A\"", 442921.26, 4474000.5},
                                  {"05400005", "3", "sin coordenadas", QVariant(), QVariant()},
                                  {"05400057", "2", "ñ", 442406.35, 4473500.25}};
    for (const auto &f : filas)
        m.ejecutar("INSERT INTO temporal1 VALUES (?, ?, ?, ?, ?)", f);
    // The state columns are added after the data, so they are null in all three rows.
    for (const QString &c : columnasEstado())
        m.ejecutar("ALTER TABLE temporal1 ADD COLUMN [" + c + "] INTEGER");
    m.ejecutar("ALTER TABLE temporal1 ADD COLUMN _clavepri INTEGER");
    // _clavepri takes the rowid, so the three rows get keys 1, 2 and 3 in insertion order.
    m.ejecutar("UPDATE temporal1 SET _clavepri = rowid");
}

// Runs the LECTOR_CAPA script with the file's suffix as the format, and counts the entries of the
// "puntos" array in the JSON it prints. If the script fails or prints no JSON object, the chain of
// Qt JSON accessors yields an empty array and the result is 0.
int puntosEn(const QString &fichero)
{
    QProcess p;
    p.start("python3", {LECTOR_CAPA, QFileInfo(fichero).suffix(), fichero});
    p.waitForFinished(60000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object().value("puntos").toArray().size();
}

} // namespace

// The temporary directory holds the INI, the project file and every exported layer. datos and ui
// are created once and shared by all slots.
class PruebaVentanasLocalizacion : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString proyecto;
    std::unique_ptr<TDataQuelon> datos;
    std::unique_ptr<prueba::InterfazPrueba> ui;

    // Must be called before the exec() or trigger() that opens the dialog, because those calls
    // block until the dialog closes.
    template <class T>
    void responder(std::function<void(T *)> accion)
    {
        prueba::responderDialogo<T>(this, accion);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The INI path is fixed first so that the default INI is written inside the temporary
        // directory.
        config::fijarRutaIni(dir.filePath("quelon.ini"));
        QVERIFY(config::crearIniPorDefecto());
        // Set before any TFormPrincipal is built in the slots below.
        TFormPrincipal::omitirDialogoInicio(true);
        datos = std::make_unique<TDataQuelon>();
        ui = std::make_unique<prueba::InterfazPrueba>();
        proyecto = dir.filePath("ventanas.qln");
        crearProyecto(proyecto);
    }

    void init()
    {
        // Clearing the recorded texts before each slot lets textosMostrados() be compared against
        // only that slot's messages.
        CuadroMensaje::modoGuion(true);
        CuadroMensaje::olvidarTextos();
    }

    // Undoes the script mode that init() switched on.
    void cleanup() { CuadroMensaje::modoGuion(false); }

    // Lo tecleado se comprueba al aceptar, se queda en los cuadros para la
    // vez siguiente y es lo que se escribe en las filas de la dirección.
    void asignarCoordenadasAMano()
    {
        TFormPrincipal v;
        QVERIFY(v.proyecto().abrirProyecto(proyecto));
        // The same dialog object is executed twice below, which is what shows the typed values
        // persisting between runs.
        TDlgAsigCoord dialogo(&v);
        responder<TDlgAsigCoord>([](TDlgAsigCoord *d) {
            QCOMPARE(d->windowTitle(), QString("Asignar coordenadas"));
            // X uses a decimal comma. Y is not a number, so accepting must fail and leave the
            // dialog open with exactly one message.
            hijo<QLineEdit>(d, "EdCoordenadaX")->setText("442925,5");
            hijo<QLineEdit>(d, "EdCoordenadaY")->setText("cuatro");
            hijo<QPushButton>(d, "BtAceptar")->click();
            QVERIFY(d->isVisible());
            QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{"La coordenada Y no es un número: cuatro"});
            // The surrounding blanks are accepted here, yet the field keeps them, as the second
            // run checks.
            hijo<QLineEdit>(d, "EdCoordenadaY")->setText(" 4474002,75 ");
            capturar(d, "DlgAsigCoord");
            hijo<QPushButton>(d, "BtAceptar")->click();
        });
        QCOMPARE(dialogo.exec(), int(QDialog::Accepted));
        // The CODVIA 05400005 / NUMERO 3 filter matches only the second fixture row, the one
        // without coordinates, so temporal1 reports one updated row.
        const FilasConCoordenadas f =
            asignarCoordenadasManuales(datos->motor(), {}, {"CODVIA", "05400005"}, {"NUMERO", "3"}, "Coord_X", "Coord_Y",
                                       dialogo.coordenadaX(), dialogo.coordenadaY());
        QCOMPARE(f.temporal1, 1);
        // SQLite's text form of the stored doubles shows that "442925,5" and " 4474002,75 " were
        // converted to 442925.5 and 4474002.75.
        QCOMPARE(datos->motor().valor("select Coord_X || ' ' || Coord_Y from temporal1 where NUMERO='3'").toString(),
                 QString("442925.5 4474002.75"));

        // Second run of the same dialog: the fields still show the raw text, blanks included, and
        // cancelling returns Rejected.
        responder<TDlgAsigCoord>([](TDlgAsigCoord *d) {
            QCOMPARE(hijo<QLineEdit>(d, "EdCoordenadaX")->text(), QString("442925,5"));
            QCOMPARE(hijo<QLineEdit>(d, "EdCoordenadaY")->text(), QString(" 4474002,75 "));
            hijo<QPushButton>(d, "BtCancelar")->click();
        });
        QCOMPARE(dialogo.exec(), int(QDialog::Rejected));
    }

    void exportarCapaGisDesdeElMenu()
    {
        TFormPrincipal v;
        // The window is shown before the menu action is triggered.
        v.show();
        QVERIFY(v.proyecto().abrirProyecto(proyecto));
        QCOMPARE(v.accion("MnExportarCapaGis")->text(), QString("Exportación a capa GIS ..."));

        // Sin fichero no se acepta; con el nombre sin extensión toma la del formato.
        responder<TDlgExportaCapaGis>([this](TDlgExportaCapaGis *d) {
            QCOMPARE(d->windowTitle(), QString("Exportar a capa GIS"));
            QVERIFY(hijo<QLabel>(d, "LbNota")->text().contains("ETRS89 / UTM 30N (EPSG:25830)"));
            QCOMPARE(hijo<QComboBox>(d, "CbCoordX")->currentText(), QString("Coord_X"));
            QCOMPARE(hijo<QComboBox>(d, "CbCoordY")->currentText(), QString("Coord_Y"));
            // The state column __estadoCoord must not be offered as a coordinate column.
            QCOMPARE(hijo<QComboBox>(d, "CbCoordX")->findText("__estadoCoord"), -1);
            hijo<QPushButton>(d, "BtAceptar")->click();
            QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{"Debe seleccionar un archivo"});
            // The name has no extension. The check below reads menu.shp, so the format at index 2
            // supplies .shp.
            hijo<QComboBox>(d, "CbFormato")->setCurrentIndex(2);
            hijo<QLineEdit>(d, "EdArchivo")->setText(dir.filePath("menu"));
            capturar(d, "DlgExportaCapaGis");
            hijo<QPushButton>(d, "BtAceptar")->click();
        });
        // trigger() runs the dialog and the export before returning, which is why the file can be
        // read on the very next lines.
        v.accion("MnExportarCapaGis")->trigger();
        // With the fixture data this counts 2: the null-coordinate row is excluded.
        const int conCoordenadas = datos->motor().valor("select count(*) from temporal1 where Coord_X <> 0").toInt();
        QCOMPARE(puntosEn(dir.filePath("menu.shp")), conCoordenadas);
        QVERIFY(ui->mensajes.last().startsWith("Exportación finalizada"));
        QVERIFY(ui->mensajes.last().contains(QString("Puntos escritos: %1").arg(conCoordenadas)));

        // La vez siguiente propone el mismo fichero; el formato cambia su extensión.
        responder<TDlgExportaCapaGis>([](TDlgExportaCapaGis *d) {
            auto *archivo = hijo<QLineEdit>(d, "EdArchivo");
            QVERIFY(archivo->text().endsWith("/menu.shp"));
            auto *formato = hijo<QComboBox>(d, "CbFormato");
            QCOMPARE(formato->currentIndex(), 2);
            // setCurrentIndex does not emit activated, so the signal is emitted by hand to make
            // the dialog swap the extension to .gpkg.
            formato->setCurrentIndex(0);
            formato->activated(0);
            QVERIFY(archivo->text().endsWith("/menu.gpkg"));
            hijo<QPushButton>(d, "BtAceptar")->click();
        });
        v.accion("MnExportarCapaGis")->trigger();
        QCOMPARE(puntosEn(dir.filePath("menu.gpkg")), conCoordenadas);
    }

    // PostGIS en el diálogo: una conexión en vez de un fichero y la tabla,
    // obligatoria; volver a un fichero no arrastra la conexión.
    void dialogoCapaGisConPostGis()
    {
        // The two-string callback always returns true in this test.
        TDlgExportaCapaGis d([](const QString &, const QString &) { return true; });
        d.fijarColumnas({"Coord_X", "Coord_Y"}, "Coord_X", "Coord_Y");
        auto *formato = hijo<QComboBox>(&d, "CbFormato");
        auto *archivo = hijo<QLineEdit>(&d, "EdArchivo");
        auto *tabla = hijo<QLineEdit>(&d, "EdTablaPostGis");
        // The table field is disabled while a file format is selected.
        QVERIFY(!tabla->isEnabled());
        formato->setCurrentIndex(3);
        // Index 3 is the PostGIS entry. Emitting activated puts a "PG:dbname=" connection string
        // in the file field and enables the table field.
        formato->activated(3);
        QVERIFY(archivo->text().startsWith("PG:dbname="));
        QVERIFY(tabla->isEnabled());
        QVERIFY(hijo<QLabel>(&d, "LbNota")->text().contains("PGPASSWORD"));
        capturar(&d, "DlgExportaCapaGis_PostGis");
        // Accepting with an empty table name must leave this message as the last one shown.
        hijo<QPushButton>(&d, "BtAceptar")->click();
        QCOMPARE(CuadroMensaje::textosMostrados().last(), QString("Debe escribir el nombre de la tabla de PostGIS"));
        tabla->setText("puntos");
        // archivo() returns the field text trimmed.
        QCOMPARE(d.archivo(), archivo->text().trimmed());
        QCOMPARE(d.tabla(), QString("puntos"));
        formato->setCurrentIndex(0);
        formato->activated(0);
        // Returning to a file format empties the field instead of keeping the connection string.
        QVERIFY(archivo->text().isEmpty());
        QVERIFY(!tabla->isEnabled());
    }
};

// QTEST_MAIN, unlike the GUILESS variant, gives the widgets a full application object.
QTEST_MAIN(PruebaVentanasLocalizacion)
#include "prueba_ventanasLocalizacion.moc"
