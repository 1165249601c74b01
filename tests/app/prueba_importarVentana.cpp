// Asistente de importación y diálogos de exportación desde la ventana
// principal, de verdad y sin pantalla.

#include "base/configQuelon.h"
#include "app/cuadroMensaje.h"
#include "app/dialogoFichero.h"
#include "app/asistente.h"
#include "app/comandosProyecto.h"
#include "app/controlEjecucion.h"
#include "app/formPrincipal.h"
#include "app/pagResumen.h"
#include "app/paginaPosibles.h"
#include "review/rejillaResultados.h"
#include "comun/ventanasPrueba.h"
#include "comun/interfazPrueba.h"
#include "comun/utilPrueba.h"
#include "import/formFuenteDatos.h"
#include "store/dlgExportaSqlite.h"
#include "store/dlgExportaExcel.h"
#include "store/dataQuelon.h"
#include "store/exportar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QToolButton>
#include <QtTest>

using namespace quelon;
using prueba::capturar;
using prueba::hijo;

namespace {

// Returns the text of the first QLabel found under the wizard's current page, so tests can compare
// page titles such as "Configuración dBase" or "Final" without knowing the page widgets' names.
QString paginaActual(TFormFuenteDatos *d)
{
    QWidget *p = d->paginas()->currentWidget();
    return p->findChild<QLabel *>()->text();   // el título va primero
}

} // namespace

// Drives the import wizard TFormFuenteDatos and the export dialogs, some directly and some through
// the main window's actions. The shared temporary directory holds the INI and every project and
// exported file. Message boxes and file dialogs are run in script mode, so their texts are
// recorded and file choices are preset instead of asked. Each test makes its own window or wizard,
// while the data object lives for the whole run and is read through TDataQuelon::instancia().
class PruebaImportarVentana : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<TDataQuelon> datos;
    // Its mensajes list is cleared before each test; exportaciones checks that it received
    // "Exportación finalizada".
    std::unique_ptr<prueba::InterfazPrueba> ui;

    // Fixes the dialog type in the std::function so the call sites can pass plain lambdas; the
    // action is registered for the next dialog of type T, so it must be set up before the action
    // that opens that dialog is triggered.
    template <class T>
    void responder(std::function<void(T *)> accion)
    {
        prueba::responderDialogo<T>(this, accion);
    }

    // Importa el dBase de muestra en un proyecto nuevo por el asistente.
    void importarMuestra(TFormPrincipal &v, const QString &proyecto)
    {
        // Runs inside the wizard opened by the trigger at the end of this method, and answers it
        // click by click.
        responder<TFormFuenteDatos>([proyecto](TFormFuenteDatos *d) {
            QCOMPARE(d->windowTitle(), QString("Fuente de datos"));
            // Clicking Next with an empty project name is refused with the first of the three
            // messages that importarDbasePorElAsistente expects.
            hijo<QPushButton>(d, "btSigTipo")->click();
            hijo<QLineEdit>(d, "EdAbrir")->setText(proyecto);
            // With a name but no file type chosen, Next gives the second message; the name has
            // already been completed with ".qln", as the next line checks.
            hijo<QPushButton>(d, "btSigTipo")->click();
            QCOMPARE(hijo<QLineEdit>(d, "EdAbrir")->text(), proyecto + ".qln");
            hijo<QRadioButton>(d, "rbTipodBase")->setChecked(true);
            hijo<QPushButton>(d, "btSigTipo")->click();
            QCOMPARE(paginaActual(d), QString("Configuración dBase"));
            // Next on the dBase page with no file chosen gives the third message and stays there.
            hijo<QPushButton>(d, "btSigDbase")->click();
            // In script mode the file button takes this preset path instead of showing a dialog,
            // so the answer must be set before the click.
            DialogoFichero::fijarSiguienteRespuesta(prueba::datoPrueba("importacion/muestra_cp1252.dbf"));
            hijo<QToolButton>(d, "BtAbrirDbase")->click();
            hijo<QPushButton>(d, "btSigDbase")->click();
            QCOMPARE(paginaActual(d), QString("Final"));
            // Lo que se va a hacer, en palabras; la sentencia, solo si se pide.
            QCOMPARE(hijo<QLabel>(d, "lbResumenFinal")->text(),
                     "Se creará el proyecto " + QFileInfo(proyecto).fileName() +
                         ".qln con todos los registros de muestra_cp1252.dbf, con sus 6 columnas (CALLE, NUM, "
                         "MUNICIPIO, SUPERFICIE, FECHA, ACTIVO).\n\nPulse «Terminar» para importarlos.");
            auto *memo = hijo<QPlainTextEdit>(d, "MemoSelect");
            QVERIFY(!memo->isVisible());
            hijo<QCheckBox>(d, "chVerSentencia")->click();
            QVERIFY(memo->isVisible());
            QVERIFY(memo->toPlainText().startsWith("CREATE TABLE temporal1 ("));
            QVERIFY(memo->toPlainText().contains("MUNICIPIO"));
            capturar(d, "FFuenteDatos_Final");
            // Atrás vuelve a la página del tipo elegido con lo escrito.
            hijo<QPushButton>(d, "btAnteriorFinal")->click();
            QCOMPARE(paginaActual(d), QString("Configuración dBase"));
            QVERIFY(hijo<QLineEdit>(d, "EdArchivoDbase")->text().endsWith("muestra_cp1252.dbf"));
            capturar(d, "FFuenteDatos_dBase");
            // Moving forward again reaches the final page once more, and Terminar then imports
            // into the new project.
            hijo<QPushButton>(d, "btSigDbase")->click();
            hijo<QPushButton>(d, "btTerminar")->click();
        });
        // Opens the wizard; the action registered above answers it before trigger returns.
        v.accion("MnImportarTabla")->trigger();
    }

private Q_SLOTS:
    void initTestCase()
    {
        config::fijarRutaIni(dir.filePath("quelon.ini"));
        // El INI que el diálogo de inicio habría creado (con las direcciones
        // de los servicios, cuya falta se avisaría al mostrarse la ventana).
        QVERIFY(config::crearIniPorDefecto());
        // Set before any TFormPrincipal is built in these tests, so constructing the window does
        // not open the start dialog.
        TFormPrincipal::omitirDialogoInicio(true);
        datos = std::make_unique<TDataQuelon>();
        ui = std::make_unique<prueba::InterfazPrueba>();
    }

    void init()
    {
        // Script mode records every message text; olvidarTextos clears the list, so each test
        // compares only the messages it caused.
        CuadroMensaje::modoGuion(true);
        CuadroMensaje::olvidarTextos();
        DialogoFichero::modoGuion(true);
        ui->mensajes.clear();
    }

    // Restores normal message boxes and file dialogs, so scripted answers do not reach other code
    // after the test.
    void cleanup()
    {
        CuadroMensaje::modoGuion(false);
        DialogoFichero::modoGuion(false);
    }

    // Full import: the three refused steps produce exactly three messages in order, and then the
    // new project is open with the five rows of the dBase sample.
    void importarDbasePorElAsistente()
    {
        TFormPrincipal v;
        v.show();
        const QString proyecto = dir.filePath("nuevo");
        importarMuestra(v, proyecto);
        QCOMPARE(CuadroMensaje::textosMostrados(),
                 (QStringList{"Debe especificar un nombre de proyecto para continuar",
                              "Debe especificar un tipo de archivo para continuar",
                              "Debe especificar un archivo dBase para continuar"}));
        QCOMPARE(v.rutaProyecto, proyecto + ".qln");
        QVERIFY(v.proyectoConNombre);
        QCOMPARE(hijo<QLabel>(&v, "LabRegistros")->text(), QString("5"));
        QCOMPARE(v.rejilla().modelo()->rowCount(), 5);
        // The accented name from the CP1252 file must come back intact from the database, which
        // shows the text was decoded when imported.
        QCOMPARE(TDataQuelon::instancia().motor().valor("select MUNICIPIO from temporal1 where NUM=12").toString(),
                 QString("Alcalá de Henares"));
        QVERIFY(v.asistente().pgSolapas()->isVisible());
        QCOMPARE(v.asistente().pgSolapas()->currentWidget()->objectName(), QString("PagInicio"));
        capturar(&v, "Principal_importado");
    }

    void cancelarElAsistenteNoCambiaNada()
    {
        TFormPrincipal v;
        const QString proyecto = dir.filePath("base");
        importarMuestra(v, proyecto);
        QCOMPARE(v.rutaProyecto, proyecto + ".qln");
        // A second wizard is opened over the imported project; a new name is typed and then
        // cancelled, and the project path, the database path and the row count must all stay as
        // they were.
        responder<TFormFuenteDatos>([](TFormFuenteDatos *d) {
            hijo<QLineEdit>(d, "EdAbrir")->setText("otro");
            hijo<QPushButton>(d, "btCancelar")->click();
        });
        v.accion("MnImportarTabla")->trigger();
        QCOMPARE(v.rutaProyecto, proyecto + ".qln");
        QCOMPARE(TDataQuelon::instancia().motor().ruta(), proyecto + ".qln");
        QCOMPARE(v.rejilla().modelo()->rowCount(), 5);
    }

    // Las páginas de Excel y Access ofrecen las hojas y tablas del fichero
    // elegido y llevan a la sentencia final; un fichero dañado se explica y
    // deja al usuario en la página.
    void paginasExcelYAccess()
    {
        // The wizard is built on its own, without the main window, and is never shown; its pages
        // still switch and validate.
        TFormFuenteDatos d;
        hijo<QLineEdit>(&d, "EdAbrir")->setText(dir.filePath("hojas.qln"));
        hijo<QRadioButton>(&d, "rbTipoExcel")->setChecked(true);
        hijo<QPushButton>(&d, "btSigTipo")->click();
        QCOMPARE(paginaActual(&d), QString("Configuración Excel"));
        auto *hoja = hijo<QComboBox>(&d, "EdHoja");
        // Before any workbook is chosen, the sheet box already offers "Hoja1".
        QCOMPARE(hoja->currentText(), QString("Hoja1"));
        DialogoFichero::fijarSiguienteRespuesta(prueba::datoPrueba("importacion/muestra.xlsx"));
        hijo<QToolButton>(&d, "BtAbrirExcel")->click();
        QVERIFY(hoja->count() > 0);
        // filtrosPedidos records the filter each scripted file request asked for, so the test can
        // check which file types the Excel button offers.
        QCOMPARE(DialogoFichero::filtrosPedidos().last(), QString("Excel (*.xls *.xlsx *.ods)"));
        hijo<QPushButton>(&d, "btSigExcel")->click();
        QCOMPARE(paginaActual(&d), QString("Final"));
        QVERIFY(d.sentencia().contains("[MUNICIPIO]"));

        hijo<QPushButton>(&d, "btAnteriorFinal")->click();
        // Two steps back reach the type page, where the source is switched to Access.
        hijo<QPushButton>(&d, "btAntExcel")->click();
        hijo<QRadioButton>(&d, "rbTipoAccess")->setChecked(true);
        hijo<QPushButton>(&d, "btSigTipo")->click();
        // The first Next on the Access page, with no file, gives the "archivo Access" message; the
        // second, after the file but before a table, gives the "tabla Access" message.
        hijo<QPushButton>(&d, "btSiguienteAccess")->click();
        DialogoFichero::fijarSiguienteRespuesta(prueba::datoPrueba("mdb/fruit.mdb"));
        hijo<QToolButton>(&d, "BtAbrirAccess")->click();
        hijo<QPushButton>(&d, "btSiguienteAccess")->click();
        auto *tabla = hijo<QComboBox>(&d, "edTablaAccess");
        QVERIFY(tabla->findText("Fruit") >= 0);
        tabla->setCurrentText("Fruit");
        hijo<QPushButton>(&d, "btSiguienteAccess")->click();
        QCOMPARE(paginaActual(&d), QString("Final"));
        QVERIFY(d.sentencia().startsWith("CREATE TABLE temporal1 ("));

        hijo<QPushButton>(&d, "btAnteriorFinal")->click();
        // A CSV given as an Access file fails to open; that failure is the third message, and the
        // wizard stays on the Access page.
        hijo<QLineEdit>(&d, "edArchivoAccess")->setText(prueba::datoPrueba("importacion/muestra.csv"));
        hijo<QPushButton>(&d, "btSiguienteAccess")->click();
        QCOMPARE(paginaActual(&d), QString("Configuración Access"));
        QCOMPARE(CuadroMensaje::textosMostrados().mid(0, 2),
                 (QStringList{"Debe especificar un archivo Access para continuar",
                              "Debe especificar una tabla Access para continuar"}));
        QCOMPARE(CuadroMensaje::textosMostrados().size(), 3);   // el fallo al abrir, explicado
    }

    // Página CSV: al elegir el fichero se deducen separador, codificación y
    // cabecera y se ven sus primeras filas; cambiar una opción cambia la
    // vista; un fichero que no se puede leer se explica y deja en la página.
    void paginaCsv()
    {
        TFormFuenteDatos d;
        d.show();
        hijo<QLineEdit>(&d, "EdAbrir")->setText(dir.filePath("texto.qln"));
        hijo<QRadioButton>(&d, "rbTipoCsv")->setChecked(true);
        capturar(&d, "FFuenteDatos_Tipo");
        hijo<QPushButton>(&d, "btSigTipo")->click();
        QCOMPARE(paginaActual(&d), QString("Configuración CSV"));
        // Next with no CSV file is refused; that message is the first one recorded, as the last
        // check of the test confirms.
        hijo<QPushButton>(&d, "btSigCsv")->click();
        DialogoFichero::fijarSiguienteRespuesta(prueba::datoPrueba("importacion/muestra_ogr2ogr.csv"));
        hijo<QToolButton>(&d, "BtAbrirCsv")->click();
        QCOMPARE(DialogoFichero::filtrosPedidos().last(), QString("Texto delimitado (*.csv *.tsv *.txt)"));
        // The separator ";", the UTF-8 encoding and the header row are all deduced from the sample
        // file itself.
        QCOMPARE(hijo<QComboBox>(&d, "CbSeparador")->currentText(), QString(";"));
        QCOMPARE(hijo<QComboBox>(&d, "CbCodificacionCsv")->currentText(), QString("UTF-8"));
        auto *cabecera = hijo<QCheckBox>(&d, "ChCabecera");
        QVERIFY(cabecera->isChecked());
        auto *vista = hijo<QTableWidget>(&d, "TbVistaCsv");
        QCOMPARE(vista->columnCount(), 6);
        QCOMPARE(vista->rowCount(), 5);
        QCOMPARE(vista->horizontalHeaderItem(2)->text(), QString("MUNICIPIO"));
        QCOMPARE(vista->item(0, 2)->text(), QString("Alcalá de Henares"));
        capturar(&d, "FFuenteDatos_CSV");

        // Without a header the first line becomes data, giving 6 rows instead of 5, and columns
        // get generic names; index 2 becomes F3.
        cabecera->setChecked(false);
        QCOMPARE(vista->horizontalHeaderItem(2)->text(), QString("F3"));
        QCOMPARE(vista->rowCount(), 6);
        // Sin comillas, la coma de "Plaza de España, ..." parte esa fila en dos.
        hijo<QComboBox>(&d, "CbSeparador")->setCurrentText(",");
        hijo<QComboBox>(&d, "CbComillas")->setCurrentText("(ninguna)");
        QCOMPARE(vista->columnCount(), 2);
        // With those options the field counts differ between lines, so Next is refused with a
        // message naming the lines, and the page stays on CSV.
        hijo<QPushButton>(&d, "btSigCsv")->click();
        QCOMPARE(paginaActual(&d), QString("Configuración CSV"));
        QVERIFY2(CuadroMensaje::textosMostrados().last().contains("la línea 4 tiene 2 campos y la línea 1 tiene 1"),
                 qPrintable(CuadroMensaje::textosMostrados().last()));

        hijo<QComboBox>(&d, "CbSeparador")->setCurrentText(";");
        hijo<QComboBox>(&d, "CbComillas")->setCurrentText("\"");
        cabecera->setChecked(true);
        // With the original options restored the final statement is built, and SUPERFICIE is typed
        // DOUBLE from its contents.
        hijo<QPushButton>(&d, "btSigCsv")->click();
        QCOMPARE(paginaActual(&d), QString("Final"));
        QVERIFY2(d.sentencia().contains("[SUPERFICIE] DOUBLE"), qPrintable(d.sentencia()));
        QCOMPARE(CuadroMensaje::textosMostrados().first(), QString("Debe especificar un archivo CSV para continuar"));
    }

    // Un libro sin "Hoja1" (como el de demostración): al escribir su nombre
    // se ofrecen sus hojas y se propone la primera. Con "Hoja1", esa.
    void hojasDelLibroEscritoOElegido()
    {
        {
            TFormFuenteDatos d;
            d.show();
            hijo<QLineEdit>(&d, "EdAbrir")->setText(dir.filePath("escrito.qln"));
            hijo<QRadioButton>(&d, "rbTipoExcel")->setChecked(true);
            hijo<QPushButton>(&d, "btSigTipo")->click();
            auto *archivo = hijo<QLineEdit>(&d, "EdArchivoExcel");
            // Typing the path and pressing Return loads the workbook and goes straight to the
            // final page with no message; since the book has no "Hoja1", its only sheet "muestra"
            // is proposed.
            QTest::keyClicks(archivo, prueba::datoPrueba("importacion/muestra.xlsx"));
            QTest::keyClick(archivo, Qt::Key_Return);
            QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{});
            QCOMPARE(paginaActual(&d), QString("Final"));
            QCOMPARE(hijo<QComboBox>(&d, "EdHoja")->currentText(), QString("muestra"));
            QVERIFY(d.sentencia().contains("[MUNICIPIO]"));
        }

        const QString libro = dir.filePath("dos_hojas.xlsx");
        QVERIFY(QFile::copy(prueba::datoPrueba("importacion/muestra.xlsx"), libro));
        // Makes the copy writable by the owner, so exportarExcel can add a sheet to it.
        QFile::setPermissions(libro, QFile::ReadOwner | QFile::WriteOwner);
        {
            // Uses its own connection name and is closed at the end of the block; the export
            // writes an empty table as a second sheet named "Hoja1".
            MotorBD m("hojaAnadida");
            m.abrir(dir.filePath("hoja_anadida.qln"));
            m.ejecutar("CREATE TABLE temporal1 (OTRA TEXT(5))");
            exportarExcel(m, libro, "Hoja1");
        }
        // Choosing the same book by the button now lists both sheets, with "muestra" first, and
        // proposes "Hoja1" because it exists.
        TFormFuenteDatos d;
        hijo<QRadioButton>(&d, "rbTipoExcel")->setChecked(true);
        DialogoFichero::fijarSiguienteRespuesta(libro);
        hijo<QToolButton>(&d, "BtAbrirExcel")->click();
        auto *hoja = hijo<QComboBox>(&d, "EdHoja");
        QCOMPARE(hoja->count(), 2);
        QCOMPARE(hoja->itemText(0), QString("muestra"));
        QCOMPARE(hoja->currentText(), QString("Hoja1"));
    }

    // Intro en un cuadro de texto avanza de página; nunca cierra el asistente.
    void introAvanzaSinCancelar()
    {
        TFormFuenteDatos d;
        d.show();
        // Counts rejections; any Return that closed the wizard as a cancel would show up here.
        QSignalSpy rechazado(&d, &QDialog::rejected);
        auto *nombre = hijo<QLineEdit>(&d, "EdAbrir");
        nombre->setText(dir.filePath("intro"));
        hijo<QRadioButton>(&d, "rbTipodBase")->setChecked(true);
        // With dBase already chosen, Return in the name box acts as Next.
        QTest::keyClick(nombre, Qt::Key_Return);
        QCOMPARE(paginaActual(&d), QString("Configuración dBase"));
        auto *archivo = hijo<QLineEdit>(&d, "EdArchivoDbase");
        archivo->setText(prueba::datoPrueba("importacion/muestra_cp1252.dbf"));
        QTest::keyClick(archivo, Qt::Key_Return);
        QCOMPARE(paginaActual(&d), QString("Final"));
        QVERIFY(d.isVisible());
        QCOMPARE(rechazado.count(), 0);
    }

    void paginaOracle()
    {
        TFormFuenteDatos d;
        hijo<QLineEdit>(&d, "edBDOracle")->setText("ORCL");
        hijo<QLineEdit>(&d, "edUsuOracle")->setText("juan");
        auto *password = hijo<QLineEdit>(&d, "edPasOracle");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        password->setText("se;creta");
        // Builds the connection string from the Oracle fields into EdCadenaCon, with the password
        // shown as ****.
        hijo<QToolButton>(&d, "SpeedButton2")->click();
        const QString cadena = hijo<QLineEdit>(&d, "EdCadenaCon")->text();
        QVERIFY(!cadena.contains("creta"));   // nunca a la vista
        QVERIFY(cadena.contains("DBQ=ORCL") && cadena.contains("UID=juan") && cadena.contains("PWD=****"));
        // completarPassword puts the real password in place of ****; one with ';' comes back in
        // braces. An empty password leaves "PWD=", and a password written in the string itself is
        // kept even when another is given.
        QVERIFY(completarPassword(cadena, "se;creta").contains("PWD={se;creta}"));
        QCOMPARE(completarPassword("DSN=x;PWD=****", ""), QString("DSN=x;PWD="));
        QCOMPARE(completarPassword("DSN=x;PWD=propia", "otra"), QString("DSN=x;PWD=propia"));
        hijo<QPushButton>(&d, "btSiguienteOracle")->click();
        // Next with no table is refused with a single message.
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{"Debe especificar una tabla para continuar"});
    }

    void exportaciones()
    {
        TFormPrincipal v;
        importarMuestra(v, dir.filePath("exportar"));

        responder<TDlgExportaExcel>([this](TDlgExportaExcel *d) {
            QCOMPARE(d->windowTitle(), QString("Exportar a Excel"));
            QVERIFY(hijo<QLabel>(d, "LbNota")->text().contains(".xlsx"));
            capturar(d, "DlgExportaExcel");
            // Asked for a .xls file, the export writes salida.xlsx and no .xls, matching the note
            // that mentions .xlsx.
            d->fijar(dir.filePath("salida.xls"), "");
            hijo<QPushButton>(d, "BtOK")->click();
        });
        v.accion("MnExportarExcel")->trigger();
        QVERIFY(QFile::exists(dir.filePath("salida.xlsx")));
        QVERIFY(!QFile::exists(dir.filePath("salida.xls")));

        responder<TDlgExportaSqlite>([this](TDlgExportaSqlite *d) {
            QVERIFY(hijo<QLabel>(d, "LbNota")->text().contains("SQLite"));
            // No table name, so the export is refused with "Debe seleccionar una tabla".
            d->fijar(dir.filePath("salida.mdb"), "");
            hijo<QPushButton>(d, "BtOK")->click();
        });
        v.accion("MnExportarAccess")->trigger();
        QCOMPARE(CuadroMensaje::textosMostrados().last(), QString("Debe seleccionar una tabla"));
        responder<TDlgExportaSqlite>([this](TDlgExportaSqlite *d) {
            // With a table name, an .mdb path is written as salida.sqlite, which is then opened on
            // its own connection to count the 5 exported rows.
            d->fijar(dir.filePath("salida.mdb"), "Direcciones");
            hijo<QPushButton>(d, "BtOK")->click();
        });
        v.accion("MnExportarAccess")->trigger();
        QVERIFY(QFile::exists(dir.filePath("salida.sqlite")));
        {
            MotorBD m("leerExportado");
            m.abrir(dir.filePath("salida.sqlite"));
            QCOMPARE(m.valor("select count(*) from Direcciones").toInt(), 5);
        }

        // The dBase export takes its path from the preset file answer and adds ".dbf".
        DialogoFichero::fijarSiguienteRespuesta(dir.filePath("salida"));
        v.accion("MnExportarDbase")->trigger();
        QVERIFY(QFile::exists(dir.filePath("salida.dbf")));
        QCOMPARE(DialogoFichero::filtrosPedidos().last(), QString("Tabla, dbf (*.dbf)"));
        // Cancelar el diálogo de fichero no exporta nada.
        QFile::remove(dir.filePath("salida.dbf"));
        v.accion("MnExportarDbase")->trigger();
        QVERIFY(!QFile::exists(dir.filePath("salida.dbf")));
        // ui has recorded the completion notice from the exports above.
        QVERIFY(ui->mensajes.contains("Exportación finalizada"));

        // Sobre el propio proyecto por un enlace: se rechaza con su motivo.
        QCOMPARE(v.accion("MnExportarAccess")->text(), QString("Exportación a SQLite ..."));
        const QString enlace = dir.filePath("enlace.sqlite");
        // The symbolic link points at the open project, so the target looks different but is the
        // same file; the refusal must name the reason, and temporal1 must still hold its 5 rows.
        QVERIFY(QFile::link(v.rutaProyecto, enlace));
        responder<TDlgExportaSqlite>([&](TDlgExportaSqlite *d) {
            QCOMPARE(d->windowTitle(), QString("Exportar a una base de datos SQLite"));
            QVERIFY(hijo<QLabel>(d, "LbNota")->text().contains("conserva sus otras tablas"));
            d->fijar(enlace, "temporal1");
            hijo<QPushButton>(d, "BtOK")->click();
        });
        v.accion("MnExportarAccess")->trigger();
        QVERIFY2(CuadroMensaje::textosMostrados().last().contains("es el propio proyecto abierto"),
                 qPrintable(CuadroMensaje::textosMostrados().last()));
        QCOMPARE(TDataQuelon::instancia().motor().valor("select count(*) from temporal1").toInt(), 5);
    }
};

// Creates the application and runs the private slots: initTestCase once, then init, each test and
// cleanup in turn.
QTEST_MAIN(PruebaImportarVentana)
#include "prueba_importarVentana.moc"
