// Asistente de la ventana principal, de verdad y sin pantalla: páginas del
// proceso de municipios, selector de columnas, parámetros guardados en el
// proyecto y ficheros de proyecto.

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
#include "app/selectorColumnas.h"
#include "municipality/procesoMunicipio.h"
#include "normalization/procesoNormalizacion.h"
#include "procesos/descripcionProceso.h"
#include "store/dataQuelon.h"
#include "store/utilQuelon.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace quelon;
using prueba::capturar;
using prueba::hijo;

namespace {

// The whole text is compared, so any change to the wording of the confirmation the municipality
// page shows makes that comparison fail.
const QString textoConfirmar = "Se generarán los nuevos campos del proceso\n\nSeleccionado\n\n"
                               "Esto puede tardar unos minutos\n\n¿continuar?";

// Proyecto pequeño como los que deja la importación.
void crearProyecto(const QString &ruta)
{
    // This connection has its own name, so building the fixture does not go through the engine
    // held by TDataQuelon.
    MotorBD m(QStringLiteral("fixture"));
    m.abrir(ruta);
    // Only these three columns are user columns, and in this order. The selector test expects
    // exactly MUNICIPIO, CALLE, NUM to be offered, so adding a user column here changes that
    // expectation.
    m.ejecutar("CREATE TABLE temporal1 (MUNICIPIO TEXT(50) COLLATE NOCASE, CALLE TEXT(60) COLLATE NOCASE, NUM INTEGER)");
    // There are three rows, which is where the expected "3" in LabRegistros and in the grid row
    // count comes from. The second street holds double quotes and brackets, so quoting problems in
    // grid or SQL code show up.
    const QVariantList filas[] = {{"Alcoy", "Mayor", 1}, {"Elche", "Calle \"Nueva\" [2]", 2}, {"Alcoy", "Ancha", 3}};
    for (const auto &f : filas)
        m.ejecutar("INSERT INTO temporal1 VALUES (?, ?, ?)", f);
    // One INTEGER column is added per name from columnasEstado(). Later tests rely on these names
    // starting with "__": the grid hides them, and "__estadomunic" is rejected as an existing
    // name.
    for (const QString &c : columnasEstado())
        m.ejecutar("ALTER TABLE temporal1 ADD COLUMN [" + c + "] INTEGER");
    m.ejecutar("ALTER TABLE temporal1 ADD COLUMN _clavepri INTEGER");
    // _clavepri copies rowid, so the rows get keys 1, 2 and 3 in insertion order.
    m.ejecutar("UPDATE temporal1 SET _clavepri = rowid");
}

// This returns a reference, so the checks read the same municipality parameters the page writes
// into when a control changes.
ParametrosMunicipio &municipio(TFormPrincipal &v)
{
    return v.asistente().param().de<ParametrosMunicipio>();
}

} // namespace

// Each test slot gets its own project file, created by init() inside a temporary directory that
// lives as long as the test object. The main form and the data singleton are real, while message
// boxes and file dialogs run scripted. Tests either press the same buttons a user would or jump
// straight to a page with irAPagina, then check widgets, wizard parameters and the SQLite file
// itself.
class PruebaAsistente : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString proyecto;
    // Created once in initTestCase and kept for the whole run; the slots reach the data through
    // TDataQuelon::instancia().
    std::unique_ptr<TDataQuelon> datos;

    // Contesta al selector de columnas en cuanto aparece.
    void responderSelector(std::function<void(SelectorColumnas *)> accion) { prueba::responderDialogo<SelectorColumnas>(this, accion); }

    // QCOMPARE fails if the name is missing or appears twice. On failure it returns from this
    // helper only, but the failure is still recorded for the running slot.
    static void elegir(SelectorColumnas *d, const QString &columna)
    {
        const auto items = d->lista()->findItems(columna, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        d->lista()->setCurrentItem(items.first());
        hijo<QPushButton>(d, "BtAceptar")->click();
    }

    // This goes through the application's engine, so columns created by the wizard during the test
    // show up here.
    QStringList columnasTemporal1() { return TDataQuelon::instancia().motor().nombresColumnas("temporal1"); }

private Q_SLOTS:
    void initTestCase()
    {
        // The ini file goes in the temporary directory, and the default file is created before any
        // form reads it.
        config::fijarRutaIni(dir.filePath("quelon.ini"));
        QVERIFY(config::crearIniPorDefecto());   // con las direcciones de servicio: ningún aviso al mostrarse
        // This is set before any TFormPrincipal is built, because every slot constructs one.
        TFormPrincipal::omitirDialogoInicio(true);
        datos = std::make_unique<TDataQuelon>();
    }

    void init()
    {
        // With scripted message boxes and file dialogs, texts are recorded rather than shown, and
        // answers can be preset with fijarSiguienteRespuesta. Clearing the recorded texts means
        // each slot compares only its own messages.
        CuadroMensaje::modoGuion(true);
        CuadroMensaje::olvidarTextos();
        DialogoFichero::modoGuion(true);
        // The name carries the slot name, for example "p_compactar.qln". The data-driven slot runs
        // four rows with the same name, so the remove is needed before crearProyecto, or CREATE
        // TABLE would find temporal1 already there.
        proyecto = dir.filePath(QString("p_%1.qln").arg(QTest::currentTestFunction()));
        QFile::remove(proyecto);
        crearProyecto(proyecto);
    }

    void cleanup()
    {
        CuadroMensaje::modoGuion(false);
        DialogoFichero::modoGuion(false);
        // The engine is closed so the next init can delete the file and recreate it.
        TDataQuelon::instancia().motor().cerrar();
    }

    // This runs in two phases: a first form sets up the municipality process and saves, then a
    // second form reopens the same file and must restore each control.
    void procesoMunicipioYParametrosAlReabrir()
    {
        {
            // The block destroys the first form before the raw inserts into parametros and the
            // reopening.
            TFormPrincipal v;
            v.show();
            QVERIFY(v.proyecto().abrirProyecto(proyecto));
            QCOMPARE(hijo<QLabel>(&v, "LabRegistros")->text(), QString("3"));
            // Each field of the grid model is compared with its hidden state, so any visible
            // internal column or hidden user column fails.
            const QSqlRecord r = v.rejilla().modelo()->record();
            // Las columnas del programa no se ven: las de estado y la clave.
            for (int i = 0; i < r.count(); ++i)
                QCOMPARE(v.rejilla().tablaVista()->isColumnHidden(i),
                         r.fieldName(i).startsWith("__") || r.fieldName(i) == "_clavepri");
            capturar(&v, "PagInicio_vacia");

            // Sin proceso elegido: aviso y los menús de proyecto quedan desactivados.
            hijo<QPushButton>(&v, "BtSiguiente_1")->click();
            // With no option chosen, exactly one message appears and the wizard stays on
            // PagInicio.
            QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{"Seleccione una opción"});
            QVERIFY(!v.accion("MnImportarTabla")->isEnabled());
            QCOMPARE(v.asistente().pgSolapas()->currentWidget()->objectName(), QString("PagInicio"));

            // Choosing this option sets process code "1" and fills the instructions memo.
            hijo<QRadioButton>(&v, "RbCodificarMunicipio")->click();
            QVERIFY(hijo<QPlainTextEdit>(&v, "MemoInstrucciones")->toPlainText().startsWith(
                "Codificar literal de municipio significa asociar un código INE"));
            QCOMPARE(v.asistente().param().codigoProceso, QString("1"));
            capturar(&v, "PagInicio");
            hijo<QPushButton>(&v, "BtSiguiente_1")->click();
            QCOMPARE(v.asistente().pgSolapas()->currentWidget()->objectName(), QString("PagCodLitMun"));

            // The answer is registered before the click that opens the selector.
            responderSelector([](SelectorColumnas *d) {
                capturar(d, "SelectorColumnas");
                elegir(d, "MUNICIPIO");
            });
            hijo<QToolButton>(&v, "BtSeleColLitMunEnt")->click();
            QCOMPARE(hijo<QLineEdit>(&v, "EdCMLitMunEnt")->text(), QString("MUNICIPIO"));
            QCOMPARE(municipio(v).colLitMunicipio, QString("MUNICIPIO"));

            // The default-columns box fills the outputs with the NUVA_ names and leaves the
            // four-digit option checked but locked. The selector button for the three-digit column
            // is disabled as well.
            hijo<QCheckBox>(&v, "chColumnasDefectoCodMun")->click();
            QCOMPARE(hijo<QLineEdit>(&v, "EdCMCodMunTres")->text(), QString("NUVA_CMUN3"));
            QVERIFY(hijo<QCheckBox>(&v, "ChSelCMCodMunCuatro")->isChecked());
            QVERIFY(!hijo<QCheckBox>(&v, "ChSelCMCodMunCuatro")->isEnabled());
            QVERIFY(!hijo<QToolButton>(&v, "BtSeleCodMunTres")->isEnabled());
            capturar(&v, "PagCodLitMun");

            // Texts are cleared so that only the confirmation raised by the next press is
            // compared.
            CuadroMensaje::olvidarTextos();
            hijo<QPushButton>(&v, "BtSigCodMun")->click();
            // Cancelar la confirmación deja las columnas creadas y ninguna tempMunis.
            QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{textoConfirmar});
            // The contains check is case-sensitive, so the columns exist under lowercase names
            // even though the edits show them in uppercase.
            for (const char *c : {"nuva_cmun3", "nuva_cmun4", "nuva_lmun"})
                QVERIFY2(columnasTemporal1().contains(c), c);
            QVERIFY(!existeTabla("tempMunis", TDataQuelon::instancia().motor()));
            QCOMPARE(municipio(v).colCodMun4, QString("NUVA_CMUN4"));
            QVERIFY(municipio(v).crearCodMun4);
            QVERIFY(municipio(v).crearLitMunNorm);
            // Pressing next wrote one parametros row per entry of ParametrosAsistente().filas(),
            // even though the confirmation was cancelled.
            QCOMPARE(TDataQuelon::instancia().consultarEntero("select count(*) from parametros"),
                     qint64(ParametrosAsistente().filas().size()));

            // Otros controles que también se guardan.
            hijo<QRadioButton>(&v, "RbCod3")->setChecked(true);
            // This is stored verbatim, and the second phase expects the identical text back.
            hijo<QLabel>(&v, "lbVariantero")->setText("12 Variantero de prueba");
            hijo<QCheckBox>(&v, "ChNorDisPos3_5")->setChecked(true);
            // It is typed in lowercase; after reopening, the edit must read "QLON_LCOMP".
            hijo<QLineEdit>(&v, "EdNorDisPos3_5")->setText("qlon_lcomp");
            hijo<QRadioButton>(&v, "RbNorDirPos2")->setChecked(true);
            v.accion("MnGuardar")->trigger();
        }
        // The first form is gone, but the singleton engine is still open on the project.
        MotorBD &m = TDataQuelon::instancia().motor();
        // These are two rows the restore must get past: one names a control that does not exist,
        // and one names the line edit with class 'ch'. The final check only requires that no last
        // message begins with "Error".
        m.ejecutar("insert into parametros values ('ControlQueNoExiste', 'x', 'ed')");
        m.ejecutar("insert into parametros values ('edCMLitMunEnt', 'S', 'ch')");   // clase equivocada
        // Closing here makes the second form's abrirProyecto read everything back from disk.
        m.cerrar();

        TFormPrincipal v;
        v.show();
        QVERIFY(v.proyecto().abrirProyecto(proyecto));
        QCOMPARE(hijo<QLineEdit>(&v, "EdCMLitMunEnt")->text(), QString("MUNICIPIO"));
        QCOMPARE(hijo<QLineEdit>(&v, "EdCMCodMunTres")->text(), QString("NUVA_CMUN3"));
        QCOMPARE(hijo<QLineEdit>(&v, "EdCMCodMunCuatro")->text(), QString("NUVA_CMUN4"));
        QVERIFY(hijo<QLineEdit>(&v, "EdCMCodMunCuatro")->isEnabled());
        QVERIFY(hijo<QCheckBox>(&v, "ChSelCMLitMunNor")->isChecked());
        QCOMPARE(hijo<QLabel>(&v, "lbVariantero")->text(), QString("12 Variantero de prueba"));
        QVERIFY(hijo<QRadioButton>(&v, "RbCod3")->isChecked());
        // Marcar al restaurar hace lo mismo que un clic del usuario.
        QVERIFY(hijo<QTextEdit>(&v, "RichEdTipoCod")->toPlainText().startsWith("Método 2 (Método menos seguro)"));
        QVERIFY(hijo<QRadioButton>(&v, "RbNorDirPos2")->isChecked());
        QVERIFY(!hijo<QRadioButton>(&v, "RbNorDirPos1")->isChecked());
        // It is enabled because its checkbox ChNorDisPos3_5 was restored as checked.
        QVERIFY(hijo<QLineEdit>(&v, "EdNorDisPos3_5")->isEnabled());
        QCOMPARE(hijo<QLineEdit>(&v, "EdNorDisPos3_5")->text(), QString("QLON_LCOMP"));
        // Messages may appear during the restore, but the last one must not start with "Error".
        QVERIFY(CuadroMensaje::textosMostrados().isEmpty() ||
                !CuadroMensaje::textosMostrados().last().startsWith("Error"));
    }

    void obligatoriasDelMunicipio()
    {
        TFormPrincipal v;
        QVERIFY(v.proyecto().abrirProyecto(proyecto));
        v.asistente().irAPagina("PagCodLitMun");
        // There are two presses. The first has the literal empty, and the second comes after the
        // literal is filled while the three-digit output is still empty. The recorded list then
        // holds exactly the two messages compared below.
        hijo<QPushButton>(&v, "BtSigCodMun")->click();
        hijo<QLineEdit>(&v, "EdCMLitMunEnt")->setText("municipio");
        // Text typed in lowercase is shown in uppercase immediately.
        QCOMPARE(hijo<QLineEdit>(&v, "EdCMLitMunEnt")->text(), QString("MUNICIPIO"));
        hijo<QPushButton>(&v, "BtSigCodMun")->click();
        QCOMPARE(CuadroMensaje::textosMostrados(),
                 (QStringList{"Columna literal de municipio obligatoria",
                              "Columna código de municipio a 3 dígitos obligatoria"}));
        // Marcar y desmarcar las columnas automáticas deja las salidas vacías.
        auto *automaticas = hijo<QCheckBox>(&v, "chColumnasDefectoCodMun");
        // Checking and then unchecking must undo everything the first click did. The outputs go
        // back to empty, and the four-digit box comes back unchecked and enabled.
        automaticas->click();
        automaticas->click();
        for (const char *c : {"EdCMCodMunTres", "EdCMCodMunCuatro", "edCMLitMunNor"})
            QVERIFY(hijo<QLineEdit>(&v, c)->text().isEmpty());
        QVERIFY(!hijo<QCheckBox>(&v, "ChSelCMCodMunCuatro")->isChecked());
        QVERIFY(hijo<QCheckBox>(&v, "ChSelCMCodMunCuatro")->isEnabled());
        // The mandatory three-digit edit has a different background from the optional four-digit
        // one, which is what the LbObligatorias text describes.
        QVERIFY(hijo<QLineEdit>(&v, "EdCMCodMunTres")->palette().color(QPalette::Base) !=
                hijo<QLineEdit>(&v, "EdCMCodMunCuatro")->palette().color(QPalette::Base));
        QCOMPARE(hijo<QLabel>(v.asistente().pagina("PagCodLitMun"), "LbObligatorias")->text(),
                 QString("Las columnas en fondo amarillo son obligatorias"));
    }

    void selectorDeColumnas()
    {
        TFormPrincipal v;
        QVERIFY(v.proyecto().abrirProyecto(proyecto));
        v.asistente().irAPagina("PagCodLitMun");
        auto *literal = hijo<QLineEdit>(&v, "EdCMLitMunEnt");

        // Aceptar sin elegir: aviso y nada elegido; las internas no se ofrecen.
        literal->setText("CALLE");
        responderSelector([](SelectorColumnas *d) {
            QStringList ofrecidas;
            for (int i = 0; i < d->lista()->count(); ++i)
                ofrecidas << d->lista()->item(i)->text();
            // Only the user columns are offered, in table order; the status columns and _clavepri
            // are left out.
            QCOMPARE(ofrecidas, (QStringList{"MUNICIPIO", "CALLE", "NUM"}));
            // Con el foco en una fila sin elegirla, no se presenta como elegida.
            d->lista()->setCurrentRow(0, QItemSelectionModel::NoUpdate);
            QVERIFY(hijo<QLabel>(d, "LbColumna")->text().isEmpty());
            hijo<QPushButton>(d, "BtAceptar")->click();
        });
        hijo<QToolButton>(&v, "BtSeleColLitMunEnt")->click();
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{"Seleccione una columna"});
        QVERIFY(literal->text().isEmpty());
        QVERIFY(municipio(v).colLitMunicipio.isEmpty());

        // Con ancho propuesto la longitud no se cambia; el nombre sí.
        hijo<QCheckBox>(&v, "ChSelCMCodMunCuatro")->click();
        responderSelector([](SelectorColumnas *d) {
            auto *nombre = hijo<QLineEdit>(d, "EdNombre");
            auto *longitud = hijo<QLineEdit>(d, "EdLongitud");
            QCOMPARE(nombre->text(), QString("nuva_cmun4"));
            QCOMPARE(longitud->text(), QString("4"));
            QVERIFY(longitud->isReadOnly());
            // Ya existen (sin mayúsculas ni blancos), también las ocultas.
            for (const char *repetida : {" municipio ", "_CLAVEPRI", "__estadomunic"}) {
                nombre->setText(repetida);
                hijo<QPushButton>(d, "BtCrear")->click();
                QCOMPARE(nombre->text(), QString(repetida));
            }
            // A name containing quotes and a bracket is accepted as typed. The table keeps it in
            // lowercase, while the page shows it in uppercase.
            nombre->setText("cod \"raro\" ]x");
            hijo<QPushButton>(d, "BtCrear")->click();
            QVERIFY(nombre->text().isEmpty() && longitud->text().isEmpty());
            QCOMPARE(d->lista()->currentItem()->text(), QString("cod \"raro\" ]x"));
            QCOMPARE(hijo<QLabel>(d, "LbColumna")->text(), QString("cod \"raro\" ]x"));
            hijo<QPushButton>(d, "BtAceptar")->click();
        });
        hijo<QToolButton>(&v, "BtSeleCodMunCuatro")->click();
        QCOMPARE(CuadroMensaje::textosMostrados().count("Ya existe una columna con ese nombre"), 3);
        QCOMPARE(hijo<QLineEdit>(&v, "EdCMCodMunCuatro")->text(), QString("COD \"RARO\" ]X"));
        QVERIFY(columnasTemporal1().contains("cod \"raro\" ]x"));
        const auto columnas = TDataQuelon::instancia().motor().columnas("temporal1");
        // The new column is appended last, with its type built from the proposed length: TEXT(4).
        QCOMPARE(columnas.last().tipo, QString("TEXT(4)"));

        // Cancelar deja el papel sin columna aunque la tuviera.
        responderSelector([](SelectorColumnas *d) { hijo<QPushButton>(d, "BtCancelar")->click(); });
        hijo<QToolButton>(&v, "BtSeleCodMunCuatro")->click();
        QVERIFY(hijo<QLineEdit>(&v, "EdCMCodMunCuatro")->text().isEmpty());
        QVERIFY(municipio(v).colCodMun4.isEmpty());

        // Crear con nombre o longitud vacíos no crea nada.
        const int antes = columnasTemporal1().size();
        responderSelector([](SelectorColumnas *d) {
            hijo<QLineEdit>(d, "EdNombre")->setText("sin_longitud");
            hijo<QPushButton>(d, "BtCrear")->click();
            QVERIFY(hijo<QLineEdit>(d, "EdNombre")->text().isEmpty());
            hijo<QPushButton>(d, "BtCancelar")->click();
        });
        hijo<QToolButton>(&v, "BtSeleColLitMunEnt")->click();
        QCOMPARE(columnasTemporal1().size(), antes);
    }

    // There are four kinds of file: plain text, a SQLite base without temporal1, a path that does
    // not exist, and a copy of the project with its first 100 bytes overwritten.
    void abrirFicheroQueNoEsProyecto_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::newRow("texto") << "texto";
        QTest::newRow("base sin temporal1") << "ajena";
        QTest::newRow("no existe") << "falta";
        QTest::newRow("dañado") << "danado";
    }

    void abrirFicheroQueNoEsProyecto()
    {
        QFETCH(QString, tipo);
        const QString otro = dir.filePath("otro_" + tipo + ".qln");
        QFile::remove(otro);
        if (tipo == "texto") {
            QFile f(otro);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("MUNICIPIO;CALLE\nAlcoy;Mayor\n");
        } else if (tipo == "ajena") {
            MotorBD m("ajena");
            m.abrir(otro);
            m.ejecutar("create table clientes (nombre text)");
        } else if (tipo == "danado") {
            // ReadWrite does not truncate, so the write replaces only the first 100 bytes of the
            // copied project with 'x'.
            QVERIFY(QFile::copy(proyecto, otro));
            QFile f(otro);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.write(QByteArray(100, 'x'));
        }
        // The contents are captured before the attempt; a missing file gives an empty array. The
        // comparison afterwards shows the attempt neither created nor changed the file.
        const QByteArray antes = [&] {
            QFile f(otro);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        TFormPrincipal v;
        QVERIFY(v.proyecto().abrirProyecto(proyecto));
        const QString titulo = v.windowTitle();
        // The scripted file dialog answers the next request with this path.
        DialogoFichero::fijarSiguienteRespuesta(otro);
        v.accion("MnAbrirProyecto")->trigger();
        // There is one message naming the file, and the open project, window title, engine path
        // and grid all stay as they were.
        QCOMPARE(CuadroMensaje::textosMostrados().size(), 1);
        QVERIFY(CuadroMensaje::textosMostrados().first().contains(otro));
        QCOMPARE(v.rutaProyecto, proyecto);
        QCOMPARE(v.windowTitle(), titulo);
        QCOMPARE(TDataQuelon::instancia().motor().ruta(), proyecto);
        QCOMPARE(hijo<QLabel>(&v, "LabRegistros")->text(), QString("3"));
        QCOMPARE(v.rejilla().modelo()->rowCount(), 3);
        QFile f(otro);
        QCOMPARE(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), antes);   // no se tocó
        // The open dialog was asked for with the Quelon filter.
        QCOMPARE(DialogoFichero::filtrosPedidos().last(), QString("Quelon (*.qln)"));
    }

    // Un proyecto que no se puede escribir se abre para consultarlo, con un
    // aviso que dice cómo trabajar en él.
    void abrirProyectoDeSoloLectura()
    {
        const QString copia = dir.filePath("solo_lectura.qln");
        QFile::remove(copia);
        QVERIFY(QFile::copy(proyecto, copia));
        // Read permission only; an administrator can still write, which the immutable attribute
        // below covers.
        QFile::setPermissions(copia, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // Al administrador no le frenan los permisos: el atributo inmutable sí.
        const bool inmutable = QFileInfo(copia).isWritable() &&
                               QProcess::execute("chattr", {"+i", copia}) == 0;
        // The guard removes the immutable attribute when the slot leaves, even after a failed
        // check, so the temporary directory can be deleted.
        auto quitarInmutable = qScopeGuard([&] {
            if (inmutable)
                QProcess::execute("chattr", {"-i", copia});
        });
        // The slot is skipped when neither the permissions nor chattr make the copy unwritable.
        if (QFileInfo(copia).isWritable() && !inmutable)
            QSKIP("No se puede dejar un fichero de solo lectura para este usuario");

        TFormPrincipal v;
        QVERIFY(v.proyecto().abrirProyecto(copia));
        QCOMPARE(CuadroMensaje::textosMostrados().size(), 1);
        QVERIFY(CuadroMensaje::textosMostrados().first().contains("es de solo lectura"));
        QCOMPARE(v.rejilla().modelo()->rowCount(), 3);
        QVERIFY(TDataQuelon::instancia().motor().soloLectura());
        CuadroMensaje::olvidarTextos();
        // Reopening the normal project shows no message and leaves the engine writable again.
        QVERIFY(v.proyecto().abrirProyecto(proyecto));
        QVERIFY(CuadroMensaje::textosMostrados().isEmpty());
        QVERIFY(!TDataQuelon::instancia().motor().soloLectura());
    }

    void guardarProyectoComo()
    {
        TFormPrincipal v;
        QVERIFY(v.proyecto().abrirProyecto(proyecto));
        hijo<QLineEdit>(&v, "EdCMLitMunEnt")->setText("MUNICIPIO");

        // Sin extensión: se añade .qln en la carpeta elegida.
        DialogoFichero::fijarSiguienteRespuesta(dir.filePath("proyecto2"));
        // The answer has no extension, so the project is expected at proyecto2.qln. It becomes the
        // open project, carrying all three rows and the saved controls.
        v.accion("MnGuardarComo")->trigger();
        const QString copia = dir.filePath("proyecto2.qln");
        QCOMPARE(v.rutaProyecto, copia);
        QVERIFY(v.windowTitle().contains(" - " + copia + " "));
        QCOMPARE(TDataQuelon::instancia().motor().ruta(), copia);
        QCOMPARE(TDataQuelon::instancia().consultarEntero("select count(*) from temporal1"), qint64(3));
        // Parameter names are stored in lowercase: 'edcmlitmunent' for the EdCMLitMunEnt edit.
        QCOMPARE(TDataQuelon::instancia().motor().valor("select valor from parametros where nombre='edcmlitmunent'").toString(),
                 QString("MUNICIPIO"));

        // Sobre un fichero existente, contestando No: nada cambia.
        CuadroMensaje::olvidarTextos();
        hijo<QLineEdit>(&v, "EdCMLitMunEnt")->setText("CALLE");
        DialogoFichero::fijarSiguienteRespuesta(proyecto);
        // The answer is No to the overwrite question, so the path stays on the copy.
        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::No);
        v.accion("MnGuardarComo")->trigger();
        QCOMPARE(CuadroMensaje::textosMostrados(),
                 QStringList{"El fichero " + proyecto + " ya existe, ¿sobrescribir?"});
        QCOMPARE(v.rutaProyecto, copia);
        // Los controles sí quedaron guardados en el proyecto abierto.
        QCOMPARE(TDataQuelon::instancia().motor().valor("select valor from parametros where nombre='edcmlitmunent'").toString(),
                 QString("CALLE"));

        // "Guardar" sin nombre pasa por el diálogo; cancelarlo no guarda nada.
        v.proyectoConNombre = false;
        // Dropping parametros makes a save detectable, because a save would recreate the table.
        // With no preset answer, the scripted dialog is cancelled, as the check below expects.
        TDataQuelon::instancia().ejecutarSQL("drop table parametros");
        v.accion("MnGuardar")->trigger();
        QVERIFY(!existeTabla("parametros", TDataQuelon::instancia().motor()));
    }

    void compactar()
    {
        TFormPrincipal v;
        QVERIFY(v.proyecto().abrirProyecto(proyecto));
        // 500 rows of 1000 random bytes are written and then dropped, leaving roughly half a
        // megabyte of free pages, so compacting must shrink the file.
        TDataQuelon::instancia().ejecutarSQL("create table relleno (x)");
        TDataQuelon::instancia().ejecutarSQL(
            "insert into relleno select randomblob(1000) from (with recursive n(i) as (select 1 union all "
            "select i+1 from n where i<500) select i from n)");
        TDataQuelon::instancia().ejecutarSQL("drop table relleno");

        // Otro programa con el proyecto abierto: aviso y el fichero intacto.
        {
            // A second connection that has read from the file stands in for another program
            // holding the project open.
            MotorBD otro("otroPrograma");
            otro.abrir(proyecto);
            otro.valor("select count(*) from temporal1");
            v.accion("MnCompactar")->trigger();
            QCOMPARE(CuadroMensaje::textosMostrados().size(), 1);
            QVERIFY(CuadroMensaje::textosMostrados().first().contains("abierto en otro programa"));
            // The failed compaction leaves the same path and the same three rows in the grid.
            QCOMPARE(v.rutaProyecto, proyecto);
            QCOMPARE(v.rejilla().modelo()->rowCount(), 3);
        }
        CuadroMensaje::olvidarTextos();
        // The engine is closed before the size is measured, so the comparison uses the file as it
        // sits on disk.
        TDataQuelon::instancia().motor().cerrar();
        const qint64 antes = QFileInfo(proyecto).size();
        QVERIFY(v.proyecto().abrirProyecto(proyecto));
        v.accion("MnCompactar")->trigger();
        QVERIFY(CuadroMensaje::textosMostrados().isEmpty());
        QCOMPARE(TDataQuelon::instancia().motor().ruta(), proyecto);
        QCOMPARE(v.rejilla().modelo()->rowCount(), 3);
        QCOMPARE(TDataQuelon::instancia().motor().comprobarIntegridad(), QString("ok"));
        QVERIFY(QFileInfo(proyecto).size() < antes);
        // Compaction goes through a temporary file next to the project with the suffix
        // ".compactando", and that file must be gone afterwards.
        QVERIFY(!QFile::exists(proyecto + ".compactando"));
    }

    // "Reabrir" vuelve a leer la tabla de la rejilla (aquí, con un registro
    // más) y la deja como estaba: misma tabla, fila y columnas ocultas.
    void reabrirConservaLaRejilla()
    {
        TFormPrincipal v;
        QVERIFY(v.proyecto().abrirProyecto(proyecto));
        RejillaResultados &r = v.rejilla();
        // Row 2 is the third row, chosen so keeping the current row is distinguishable from going
        // back to the first.
        r.irAFila(2);
        const RejillaResultados::Vista antes = r.vista();
        TDataQuelon::instancia().ejecutarSQL("insert into temporal1 (MUNICIPIO, CALLE, NUM) values ('Denia', 'Mar', 4)");
        v.accion("BtReabrir")->trigger();
        QCOMPARE(r.tabla(), QString("temporal1"));
        QCOMPARE(r.modelo()->rowCount(), 4);
        QCOMPARE(hijo<QLabel>(&v, "LabRegistros")->text(), QString("4"));
        QCOMPARE(r.filaActual(), 2);
        QCOMPARE(r.vista().ocultas, antes.ocultas);
        // This checks that some column really was hidden, so the comparison of hidden columns
        // above is not trivially true.
        QVERIFY(antes.ocultas.contains(true));
    }

    // Cada columna tan ancha como su contenido, con un tope.
    void anchoDeLasColumnas()
    {
        TFormPrincipal v;
        QVERIFY(v.proyecto().abrirProyecto(proyecto));
        // A 300-character street is far wider than the cap, so its width shows the limit at work.
        TDataQuelon::instancia().ejecutarSQL("update temporal1 set CALLE=? where NUM=1", {QString(300, 'W')});
        v.accion("BtReabrir")->trigger();
        QTableView *t = v.rejilla().tablaVista();
        const int media = t->fontMetrics().averageCharWidth();
        const int calle = t->columnWidth(1), num = t->columnWidth(2), municipio = t->columnWidth(0);
        // CALLE must be widest but no more than 45 average characters wide, and even the short NUM
        // column must get at least 6.
        QVERIFY2(calle > municipio && municipio >= num, qPrintable(QString("%1 %2 %3").arg(calle).arg(municipio).arg(num)));
        QVERIFY(calle <= media * 45);
        QVERIFY(num >= media * 6);
    }

    // Con el teclado: tras "Siguiente >" el foco está en la página nueva.
    void elFocoPasaALaPaginaNueva()
    {
        TFormPrincipal v;
        v.show();
        // Focus checks need an active window, so the form is shown first and the slot waits for
        // activation.
        QVERIFY(QTest::qWaitForWindowActive(&v));
        QVERIFY(v.proyecto().abrirProyecto(proyecto));
        hijo<QRadioButton>(&v, "RbCodificarMunicipio")->click();
        auto *siguiente = hijo<QPushButton>(&v, "BtSiguiente_1");
        siguiente->setFocus();
        // The space bar activates the focused button, which is the keyboard path the slot is
        // about.
        QTest::keyClick(siguiente, Qt::Key_Space);
        QCOMPARE(v.asistente().pgSolapas()->currentWidget()->objectName(), QString("PagCodLitMun"));
        QCOMPARE(QApplication::focusWidget(), hijo<QLineEdit>(&v, "EdCMLitMunEnt"));
    }

    void caminosDeLasPaginas()
    {
        TFormPrincipal v;
        QVERIFY(v.proyecto().abrirProyecto(proyecto));
        auto pagina = [&] { return v.asistente().pgSolapas()->currentWidget()->objectName(); };
        auto pulsar = [&](const char *boton) { hijo<QPushButton>(&v, boton)->click(); };

        // Un proceso cuyo motor aún no existe (el primero que quede) se
        // rechaza en la página de procesos, antes de que ninguna página pida
        // o cree columnas.
        const std::pair<const char *, const char *> candidatos[] = {
            {"3", "RbCodificarCalle"}, {"4", "RbAsignarCoordenadas"}, {"5", "RbUnidadesEstadisticas"}};
        // Only the first process that is not available is tried, and the loop then breaks. If all
        // three are available, this part checks nothing.
        for (const auto &[codigo, opcion] : candidatos) {
            if (proceso(QString::fromLatin1(codigo))->disponible())
                continue;
            const QStringList antes = columnasTemporal1();
            hijo<QRadioButton>(&v, opcion)->click();
            // Texts are cleared after the option click, so only the message from pressing next is
            // counted.
            CuadroMensaje::olvidarTextos();
            pulsar("BtSiguiente_1");
            QCOMPARE(pagina(), QString("PagInicio"));
            QCOMPARE(CuadroMensaje::textosMostrados().size(), 1);
            QVERIFY(CuadroMensaje::textosMostrados().first().contains("todavía no está disponible"));
            QVERIFY(v.accion("MnAbrirProyecto")->isEnabled());
            // The rejection must happen before any page has created columns in temporal1.
            QCOMPARE(columnasTemporal1(), antes);
            break;
        }

        // Sus páginas, recorridas directamente.
        v.asistente().irAPagina("pagNorDirPos1");
        hijo<QRadioButton>(&v, "RbNorDirPos2")->click();
        pulsar("BtSiguiente_3");
        QCOMPARE(pagina(), QString("pagNorDirPos3"));
        // The column names are typed in lowercase; the parameter and the label come back as "NUM".
        hijo<QLineEdit>(&v, "EdNorDisPos2_1")->setText("calle");
        hijo<QLineEdit>(&v, "EdNorDisPos2_2")->setText("calle");
        hijo<QLineEdit>(&v, "EdNorDisPos2_4")->setText("num");
        // SpeedButton4 goes forward to pagNorDirPos4, SpeedButton5 comes back, and SpeedButton3
        // and BtAnterior_3 step back to PagInicio.
        pulsar("SpeedButton4");
        QCOMPARE(pagina(), QString("pagNorDirPos4"));
        QCOMPARE(v.asistente().param().de<ParametrosNormalizacion>().colNumeroEnt, QString("NUM"));
        QCOMPARE(hijo<QLabel>(&v, "LbcolDirPos4")->text(), QString("- NUM"));
        pulsar("SpeedButton5");
        QCOMPARE(pagina(), QString("pagNorDirPos3"));
        pulsar("SpeedButton3");
        pulsar("BtAnterior_3");
        QCOMPARE(pagina(), QString("PagInicio"));
        QVERIFY(v.accion("MnAbrirProyecto")->isEnabled());

        hijo<QRadioButton>(&v, "RbCodificarCalle")->click();
        v.asistente().irAPagina("PagCodLitCall");
        hijo<QRadioButton>(&v, "RbCodMuySegura")->click();
        QVERIFY(hijo<QTextEdit>(&v, "RichEdTipoCod")->toPlainText().startsWith("Método 0 (Método Muy Seguro)"));
        pulsar("btCCsig");
        QCOMPARE(pagina(), QString("PagCodLitCall_2"));
        // With no variantero chosen, the label holds a single space.
        QCOMPARE(hijo<QLabel>(&v, "lbVariantero")->text(), QString(" "));
        CuadroMensaje::olvidarTextos();
        pulsar("btCCSig_2");
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{"Columna código de municipio obligatoria"});

        // El resumen se rehace al entrar y muestra la pestaña de relacionados.
        v.asistente().irAResumen();
        // The summary ends with the chosen coding method, 0 after RbCodMuySegura.
        QCOMPARE(pagina(), QString("pagResumen"));
        QVERIFY(hijo<QPlainTextEdit>(&v, "edResumen")->toPlainText().endsWith(
            "Método de codificación seleccionado : 0"));
        QVERIFY(v.asistente().pgSolapas()->isTabVisible(v.asistente().pgSolapas()->indexOf(v.asistente().pagina("pagRelacionados"))));
        // Compacting is disabled while the summary is shown and enabled again on returning to
        // PagInicio.
        QVERIFY(!v.accion("MnCompactar")->isEnabled());
        pulsar("BtAntResumen");
        QCOMPARE(pagina(), QString("PagInicio"));
        QVERIFY(v.accion("MnCompactar")->isEnabled());
    }

    void capturasDeTodasLasPaginas()
    {
        // Screenshots are taken only when QUELON_CAPTURAS is set.
        if (qEnvironmentVariable("QUELON_CAPTURAS").isEmpty())
            QSKIP("Solo con QUELON_CAPTURAS");
        TFormPrincipal v;
        v.show();
        QVERIFY(v.proyecto().abrirProyecto(proyecto));
        // Every tab is shown in turn, with a short wait so it paints before the capture.
        for (int i = 0; i < v.asistente().pgSolapas()->count(); ++i) {
            QWidget *p = v.asistente().pgSolapas()->widget(i);
            v.asistente().mostrarPagina(p);
            QTest::qWait(20);
            capturar(&v, p->objectName());
        }
        v.asistente().irAPagina("PagCodLitCall");
        hijo<QRadioButton>(&v, "RbCod3")->setChecked(true);
        capturar(&v, "PagCodLitCall_nivel");
        v.asistente().irAPagina("PagCodLitMun");
        hijo<QLineEdit>(&v, "EdCMLitMunEnt")->setText("MUNICIPIO");
        hijo<QCheckBox>(&v, "chColumnasDefectoCodMun")->click();
        capturar(&v, "PagCodLitMun_lleno");
        // Process code "1" is forced so the summary captured next is the municipality one.
        v.asistente().param().codigoProceso = "1";
        v.asistente().irAResumen();
        capturar(&v, "pagResumen_municipio");
    }
};

// QTEST_MAIN builds the application object and runs the private slots in declaration order, with
// init and cleanup around each.
QTEST_MAIN(PruebaAsistente)
#include "prueba_asistente.moc"
