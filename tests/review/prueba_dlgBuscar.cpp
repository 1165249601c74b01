// "Buscar y reemplazar", "Reemplazar" y "Buscar", de verdad y sin pantalla,
// sobre un proyecto real y una rejilla de prueba.

#include "app/cuadroMensaje.h"
#include "comun/rejillaPrueba.h"
#include "comun/ventanasPrueba.h"
#include "review/botonesBusqueda.h"
#include "review/dlgBusc.h"
#include "review/formPreguntarReemplazar.h"
#include "review/dlgBuscarSolo.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace quelon;
using prueba::hijo;
using prueba::RejillaPrueba;

namespace {

// Eight values stored in this order in temporal1: index 3 is SQL null and index 4 is an empty
// string. Case-sensitive "la" occurs in indexes 0, 2, 5 and 7 only, so a pass for "la" reviews 8
// records and can change at most 4.
const QVariantList nombres = {QStringLiteral("la casa la"), QStringLiteral("Peña"), QStringLiteral("la la la"),
                              QVariant(), QString(""), QStringLiteral("bala"), QStringLiteral("sin nada"),
                              QStringLiteral("lala")};

// Finds the QLineEdit child by object name through prueba::hijo and sets its text directly,
// without simulated typing.
void escribir(QWidget *d, const char *cuadro, const QString &texto)
{
    hijo<QLineEdit>(d, cuadro)->setText(texto);
}

// Uses click() on the named QPushButton, so its slot runs at once and the test continues only
// after that slot returns.
void pulsar(QWidget *d, const char *boton)
{
    hijo<QPushButton>(d, boton)->click();
}

// Reads the dialog's QStatusBar message, which is where the tests read results such as "Fin.
// Registros reemplazados: ..." or "Encontrado en el registro 2".
QString estado(QWidget *d)
{
    return hijo<QStatusBar>(d, "StatusBar")->currentMessage();
}

// Sin proyecto abierto la rejilla no muestra ninguna tabla.
struct RejillaVacia : RejillaRevision {
    // Every method returns an empty or neutral value (no query, no columns, row -1).
    // BotonesBusqueda built on it is expected to show "No hay ningún proyecto abierto" rather than
    // open a dialog.
    ConsultaRejilla consulta() const override { return {}; }
    QStringList columnas() const override { return {}; }
    int filaActual() const override { return -1; }
    QVariant valor(int, const QString &) const override { return {}; }
    void irAFila(int) override {}
    void refrescar() override {}
};

} // namespace

// Each test opens a fresh file database with two tables. One test drives TDlgBuscar,
// TDlgBuscarSolo or BotonesBusqueda over a RejillaPrueba, then checks the stored values, the grid
// row and the texts recorded by CuadroMensaje.
class PruebaDlgBuscar : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Recreated in init for every test; motor() and valores() assume init has already run.
    std::unique_ptr<TDataQuelon> datos;

    MotorBD &motor() { return datos->motor(); }

    // Reads NOMBRE in rowid order, which is insertion order of nombres. Null is written as
    // "<nulo>" so it can be told apart from the empty string at index 4.
    QStringList valores()
    {
        QStringList r;
        // Reads the database rather than the grid, so the checks see what was really written.
        QSqlQuery q = motor().consultar(QStringLiteral("select NOMBRE from temporal1 order by rowid"));
        while (q.next())
            r << (q.value(0).isNull() ? QStringLiteral("<nulo>") : q.value(0).toString());
        return r;
    }

    // Abre el diálogo (modal) sobre la rejilla, hace las acciones y lo cierra.
    void conDialogo(TDlgBuscar &dlg, RejillaPrueba &rejilla, std::function<void(TDlgBuscar *)> acciones)
    {
        // Set up before abrir because the modal abrir does not return until the dialog is closed.
        // The responder runs the actions and then presses BtCerrar, and only that ends abrir.
        prueba::responderDialogo<TDlgBuscar>(this, [acciones](TDlgBuscar *d) {
            acciones(d);
            pulsar(d, "BtCerrar");
        });
        dlg.abrir(rejilla);
    }

    // Contesta cada ventana "Reemplazar" con el botón siguiente de la lista y
    // anota lo que mostraba. Devuelve las anotaciones.
    std::shared_ptr<QStringList> contestar(const QStringList &botones, std::function<void(QWidget *)> antes = {})
    {
        // Shared pointers keep the list of seen texts and the pending buttons alive for both the
        // timer lambda, which copies them through [=], and the caller, which reads the texts after
        // the dialog closes.
        auto vistas = std::make_shared<QStringList>();
        auto pendientes = std::make_shared<QStringList>(botones);
        auto *sondeo = new QTimer(this);
        connect(sondeo, &QTimer::timeout, this, [=] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *v = qobject_cast<TFormPreguntarReemplazar *>(w);
                // Skips hidden windows and stops answering once the list is used up. Any later
                // window is then left unanswered.
                if (!v || !v->isVisible() || pendientes->isEmpty())
                    continue;
                *vistas << hijo<QLabel>(v, "LbActual")->text() + QStringLiteral(" -> ") +
                               hijo<QLabel>(v, "LbNuevo")->text();
                prueba::capturar(v, QStringLiteral("preguntarReemplazar"));
                if (antes)
                    antes(v);
                // The optional antes hook runs before the button is pressed, so a test can act on
                // the main dialog while a question is still open.
                pulsar(v, qPrintable(pendientes->takeFirst()));
            }
            // The timer deletes itself once every button has been used. If fewer windows appear,
            // it keeps polling every 10 ms until the test object is destroyed.
            if (pendientes->isEmpty())
                sondeo->deleteLater();
        });
        sondeo->start(10);
        return vistas;
    }

private Q_SLOTS:
    void init()
    {
        // Script mode together with olvidarTextos makes CuadroMensaje::textosMostrados hold only
        // the messages of the current test, which avisos and buscarSolo compare exactly.
        CuadroMensaje::modoGuion(true);
        CuadroMensaje::olvidarTextos();
        // Releases the previous data object first, so borrarBaseDatos can remove the file at the
        // same path and every test starts from an empty database.
        datos.reset();
        const QString ruta = dir.filePath(QStringLiteral("p.qln"));
        MotorBD::borrarBaseDatos(ruta);
        datos = std::make_unique<TDataQuelon>();
        datos->fijarBaseDatos(ruta);
        datos->abrir();
        // NOMBRE es la primera columna: la que el diálogo ofrece de entrada.
        motor().ejecutar(QStringLiteral("create table temporal1 (NOMBRE %1, __estadoMunic INTEGER, "
                                        "_clavepri INTEGER PRIMARY KEY, OTRA %1)")
                             .arg(sql::tipoTexto(50)));
        // One insert per value, bound as a parameter, so the null and the empty string are stored
        // as such.
        for (const QVariant &n : nombres)
            motor().ejecutar(QStringLiteral("insert into temporal1 (NOMBRE) values (?)"), {n});
        // tempMunis has only a NOMBRE column that can be offered plus "__" and "_frecuencia"
        // columns. Rows 0 and 1 hold "la casa la" and "Peña".
        motor().ejecutar(QStringLiteral("create table tempMunis (NOMBRE %1, __estadoMunic INTEGER, _frecuencia INTEGER)")
                             .arg(sql::tipoTexto(50)));
        motor().ejecutar(QStringLiteral("insert into tempMunis values ('la casa la', null, 3), ('Peña', 1, 2)"));
    }

    void buscarSeQuedaYBuscarSiguienteAvanza()
    {
        TDlgBuscar dlg;
        RejillaPrueba rejilla(motor(), QStringLiteral("temporal1"));
        // BtBuscar starts at the current row itself. From row 2, "la" is found in row 2, then
        // BtBuscarSiguiente moves to 5 and 7. The last press finds nothing and leaves the grid at
        // 7 with a "No se ha encontrado" message.
        rejilla.fila = 2;
        QList<int> filas;
        QStringList estados;
        conDialogo(dlg, rejilla, [&](TDlgBuscar *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Buscar y reemplazar"));
            QCOMPARE(hijo<QComboBox>(d, "CbCampos")->currentText(), QStringLiteral("NOMBRE"));
            escribir(d, "EdBuscar", QStringLiteral("la"));
            pulsar(d, "BtBuscar");
            filas << rejilla.fila;
            for (int i = 0; i < 3; ++i) {
                pulsar(d, "BtBuscarSiguiente");
                filas << rejilla.fila;
            }
            estados << estado(d);
            // Ignorar mayúsculas pliega a-z, no la ñ.
            hijo<QCheckBox>(d, "ChCase")->setChecked(true);
            rejilla.fila = 0;
            escribir(d, "EdBuscar", QStringLiteral("PEÑA"));
            // With case folding only on a-z, "PEÑA" lowercases to "peÑa", which does not match
            // "Peña", so the row recorded is still 7.
            pulsar(d, "BtBuscar");
            filas << rejilla.fila;
            rejilla.fila = 0;
            escribir(d, "EdBuscar", QStringLiteral("pEñA"));
            // "pEñA" folds to "peña" and matches row 1, reported as "registro 2" because the
            // status counts from 1.
            pulsar(d, "BtBuscar");
            filas << rejilla.fila;
            estados << estado(d);
            prueba::capturar(d, QStringLiteral("dlgBuscar"));
        });
        QCOMPARE(filas, (QList<int>{2, 5, 7, 7, 7, 1}));
        QVERIFY2(estados.first().startsWith(QStringLiteral("No se ha encontrado")), qPrintable(estados.first()));
        QCOMPARE(estados.last(), QStringLiteral("Encontrado en el registro 2"));
        // Tras una búsqueda la rejilla se queda en lo encontrado, sin releer.
        QVERIFY(dlg.ultimaFueBusqueda());
        QCOMPARE(rejilla.refrescos, 0);
        QCOMPARE(rejilla.fila, 1);
    }

    void pasadaConPreguntas()
    {
        TDlgBuscar dlg;
        RejillaPrueba rejilla(motor(), QStringLiteral("temporal1"));
        // Answers: yes on "la casa la", no on "la la la", yes-to-all on "bala". After that "lala"
        // is changed without a window. Only the first "la" of each value changes, giving 3
        // replaced of 8 reviewed.
        auto vistas = contestar({"BtSi", "BtNo", "BtSiATodos"});
        QString final;
        conDialogo(dlg, rejilla, [&](TDlgBuscar *d) {
            QVERIFY(hijo<QCheckBox>(d, "CbPreguntarReemplazar")->isChecked());
            // btCancelar is disabled while no pass is running.
            QVERIFY(!hijo<QPushButton>(d, "btCancelar")->isEnabled());
            escribir(d, "EdBuscar", QStringLiteral("la"));
            escribir(d, "EdReemplazar", QStringLiteral("LA"));
            pulsar(d, "BtReemplazarTodos");
            final = estado(d);
            // Mientras el diálogo sigue abierto, la rejilla ya muestra lo escrito.
            QCOMPARE(rejilla.columna(QStringLiteral("NOMBRE")).first(), QStringLiteral("LA casa la"));
            // During the pass the grid sits on row 7, the last match. The check after closing
            // shows it is back at 0.
            QCOMPARE(rejilla.fila, 7);
            prueba::capturar(d, QStringLiteral("dlgBuscarFin"));
        });
        QCOMPARE(*vistas, (QStringList{"la casa la -> LA casa la", "la la la -> LA la la", "bala -> baLA"}));
        QCOMPARE(valores(), (QStringList{"LA casa la", "Peña", "la la la", "<nulo>", "", "baLA", "sin nada", "LAla"}));
        QCOMPARE(final, QStringLiteral("Fin. Registros reemplazados: 3 de 8 revisados, del registro actual al último"));
        // Tras reemplazar, al cerrar la rejilla se relee desde el primer registro.
        QVERIFY(!dlg.ultimaFueBusqueda());
        QCOMPARE(rejilla.fila, 0);
        QCOMPARE(rejilla.columna(QStringLiteral("NOMBRE")).at(5), QStringLiteral("baLA"));
    }

    void cancelarEnLaVentanaDejaDePreguntar()
    {
        TDlgBuscar dlg;
        RejillaPrueba rejilla(motor(), QStringLiteral("temporal1"));
        // Cancelling the first question, on row 0, ends the pass at "0 de 1". It also unchecks
        // CbPreguntarReemplazar, so the second pass runs from row 1 without asking: 7 reviewed,
        // rows 2, 5 and 7 changed.
        auto vistas = contestar({"BtCancelar"});
        QStringList estados;
        bool preguntarTrasCancelar = true;
        conDialogo(dlg, rejilla, [&](TDlgBuscar *d) {
            escribir(d, "EdBuscar", QStringLiteral("la"));
            escribir(d, "EdReemplazar", QStringLiteral("LA"));
            pulsar(d, "BtReemplazarTodos");
            estados << estado(d);
            preguntarTrasCancelar = hijo<QCheckBox>(d, "CbPreguntarReemplazar")->isChecked();
            // La pasada siguiente empieza en el registro que sigue y ya no pregunta.
            pulsar(d, "BtReemplazarTodos");
            estados << estado(d);
        });
        QCOMPARE(vistas->size(), 1);
        QVERIFY(!preguntarTrasCancelar);
        QCOMPARE(estados, (QStringList{"Fin. Registros reemplazados: 0 de 1 revisados, del registro actual al último",
                                       "Fin. Registros reemplazados: 3 de 7 revisados, del registro actual al último"}));
        // Row 0 keeps its lowercase "la" because the cancelled question was on that record.
        QCOMPARE(valores(), (QStringList{"la casa la", "Peña", "LA la la", "<nulo>", "", "baLA", "sin nada", "LAla"}));
        // El diálogo vive todo el programa: la casilla sigue desmarcada al volver.
        conDialogo(dlg, rejilla, [&](TDlgBuscar *d) {
            preguntarTrasCancelar = hijo<QCheckBox>(d, "CbPreguntarReemplazar")->isChecked();
        });
        QVERIFY(!preguntarTrasCancelar);
    }

    void botonCancelarParaTrasElRegistroEnCurso()
    {
        TDlgBuscar dlg;
        RejillaPrueba rejilla(motor(), QStringLiteral("temporal1"));
        bool bloqueado = false;
        // The hook presses the dialog's btCancelar while the first question is still open, and
        // only then is BtSi pressed. The record in progress is still written ("1 de 1"), and the
        // pass stops before row 2.
        auto vistas = contestar({"BtSi"}, [&](QWidget *) {
            // Durante la pasada solo se puede cancelar.
            bloqueado = !hijo<QPushButton>(&dlg, "BtBuscar")->isEnabled() && !hijo<QPushButton>(&dlg, "BtCerrar")->isEnabled();
            pulsar(&dlg, "btCancelar");
        });
        QString final;
        conDialogo(dlg, rejilla, [&](TDlgBuscar *d) {
            escribir(d, "EdBuscar", QStringLiteral("la"));
            escribir(d, "EdReemplazar", QStringLiteral("LA"));
            pulsar(d, "BtReemplazarTodos");
            final = estado(d);
            QVERIFY(!hijo<QPushButton>(d, "btCancelar")->isEnabled());
            QVERIFY(hijo<QPushButton>(d, "BtBuscar")->isEnabled());
        });
        QVERIFY(bloqueado);
        QCOMPARE(vistas->size(), 1);
        QCOMPARE(final, QStringLiteral("Fin. Registros reemplazados: 1 de 1 revisados, del registro actual al último"));
        QCOMPARE(valores().mid(0, 3), (QStringList{"LA casa la", "Peña", "la la la"}));
    }

    void modoCaracter()
    {
        TDlgBuscar dlg;
        RejillaPrueba rejilla(motor(), QStringLiteral("temporal1"));
        // Row 1 is "Peña". The spin box range follows the length of the current value, so its
        // maximum is 4.
        rejilla.fila = 1;
        QStringList vistos;
        conDialogo(dlg, rejilla, [&](TDlgBuscar *d) {
            auto *spin = hijo<QSpinBox>(d, "SpinCaracter");
            QVERIFY(!spin->isEnabled());
            hijo<QRadioButton>(d, "RbBusquedaCaracter")->click();
            QVERIFY(spin->isEnabled());
            QVERIFY(!hijo<QPushButton>(d, "BtReemplazar")->isEnabled());
            QVERIFY(!hijo<QLineEdit>(d, "EdBuscar")->isEnabled());
            QCOMPARE(spin->maximum(), 4);   // "Peña"
            // Position 3, counted from 1, is "ñ", shown with code 241. Replacing it with "ny"
            // turns the value into "Penya", so position 3 then shows "n" with 110.
            spin->setValue(3);
            vistos << hijo<QLabel>(d, "Lbcaracter")->text() + hijo<QLabel>(d, "LbAscii")->text();
            escribir(d, "EdReemplazar_caracter", QStringLiteral("ny"));
            pulsar(d, "BtReemplazar_caracter");
            // El registro actual ya no tiene ñ: la posición 3 es ahora la "n".
            vistos << hijo<QLabel>(d, "Lbcaracter")->text() + hijo<QLabel>(d, "LbAscii")->text();
            rejilla.irAFila(0);
            // On row 0, "la casa la", position 2 is "a" with code 97.
            spin->setValue(2);
            vistos << hijo<QLabel>(d, "Lbcaracter")->text() + hijo<QLabel>(d, "LbAscii")->text();
            hijo<QCheckBox>(d, "CbPreguntarReemplazar")->setChecked(false);
            escribir(d, "EdReemplazar_caracter", QStringLiteral("4"));
            // With questions off, each "a" from the current record to the last becomes "4". Rows
            // 0, 1, 2, 5, 6 and 7 contain one, so 6 of 8 change. The null and the empty value are
            // counted as reviewed.
            pulsar(d, "BtSiguiente_caracter");
            vistos << estado(d);
            prueba::capturar(d, QStringLiteral("dlgBuscarCaracter"));
        });
        QCOMPARE(vistos, (QStringList{"ñ241", "n110", "a97",
                                      "Fin. Registros reemplazados: 6 de 8 revisados, del registro actual al último"}));
        QCOMPARE(valores(), (QStringList{"l4 c4s4 l4", "Peny4", "l4 l4 l4", "<nulo>", "", "b4l4", "sin n4d4", "l4l4"}));
        // Cada apertura vuelve al modo literal.
        conDialogo(dlg, rejilla, [&](TDlgBuscar *d) {
            QVERIFY(hijo<QRadioButton>(d, "RbBusquedaLiteral")->isChecked());
            QVERIFY(hijo<QLineEdit>(d, "EdBuscar")->isEnabled());
            QVERIFY(!hijo<QSpinBox>(d, "SpinCaracter")->isEnabled());
        });
    }

    // Sobre una tabla de trabajo solo se busca; las columnas "__" no se ofrecen.
    void tablaDeTrabajoSoloBusca()
    {
        TDlgBuscar dlg;
        // tempMunis is the work table here. Every replace button must stay disabled in both
        // literal and character mode, while BtBuscar still works.
        RejillaPrueba rejilla(motor(), QStringLiteral("tempMunis"));
        QStringList ofrecidas;
        conDialogo(dlg, rejilla, [&](TDlgBuscar *d) {
            auto *campos = hijo<QComboBox>(d, "CbCampos");
            for (int i = 0; i < campos->count(); ++i)
                ofrecidas << campos->itemText(i);
            for (bool literal : {true, false}) {
                hijo<QRadioButton>(d, literal ? "RbBusquedaLiteral" : "RbBusquedaCaracter")->click();
                for (const char *b : {"BtReemplazar", "BtReemplazarTodos", "BtReemplazar_caracter", "BtSiguiente_caracter"})
                    QVERIFY2(!hijo<QPushButton>(d, b)->isEnabled(), b);
            }
            hijo<QRadioButton>(d, "RbBusquedaLiteral")->click();
            QVERIFY(hijo<QPushButton>(d, "BtBuscar")->isEnabled());
            escribir(d, "EdBuscar", QStringLiteral("Peña"));
            pulsar(d, "BtBuscar");
        });
        // "__estadoMunic" is left out of the list of columns; "_frecuencia" is offered because it
        // has a single underscore.
        QCOMPARE(ofrecidas, (QStringList{"NOMBRE", "_frecuencia"}));
        // "Peña" is found in row 1.
        QCOMPARE(rejilla.fila, 1);
    }

    // Each row names the button to press, whether the column is cleared, both texts, the starting
    // row and the single warning expected. Row 4 holds the empty string, so the character case
    // starts there to have no character to take.
    void avisos_data()
    {
        QTest::addColumn<QString>("boton");
        QTest::addColumn<bool>("sinColumna");
        QTest::addColumn<QString>("buscar");
        QTest::addColumn<QString>("reemplazar");
        QTest::addColumn<int>("fila");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("buscar sin columna") << "BtBuscar" << true << "la" << "X" << 0 << "Introduzca la columna a buscar";
        QTest::newRow("buscar sin literal") << "BtBuscarSiguiente" << false << "" << "X" << 0 << "Introduzca el literal a buscar";
        QTest::newRow("reemplazar sin columna") << "BtReemplazar" << true << "la" << "X" << 0 << "Introduzca la columna a buscar";
        QTest::newRow("reemplazar sin reemplazo") << "BtReemplazar" << false << "la" << "" << 0
                                                  << "Introduzca el literal para reemplazar";
        // Sin literal a buscar, una pasada pondría el reemplazo delante de cada valor.
        QTest::newRow("pasada sin literal") << "BtReemplazarTodos" << false << "" << "X" << 0 << "Introduzca el literal a buscar";
        QTest::newRow("carácter sin reemplazo") << "BtReemplazar_caracter" << false << "" << "" << 0
                                                << "Introduzca el carácter para reemplazar";
        QTest::newRow("registro sin carácter") << "BtSiguiente_caracter" << false << "" << "X" << 4
                                               << "El registro actual no tiene ningún carácter en esa columna: elija un "
                                                  "registro con valor";
    }
    void avisos()
    {
        QFETCH(QString, boton);
        QFETCH(bool, sinColumna);
        QFETCH(QString, buscar);
        QFETCH(QString, reemplazar);
        QFETCH(int, fila);
        QFETCH(QString, aviso);
        TDlgBuscar dlg;
        RejillaPrueba rejilla(motor(), QStringLiteral("temporal1"));
        rejilla.fila = fila;
        const QStringList antes = valores();
        conDialogo(dlg, rejilla, [&](TDlgBuscar *d) {
            // Questions are turned off so no confirmation window can open and block the modal
            // dialog if a check fails to stop the action.
            hijo<QCheckBox>(d, "CbPreguntarReemplazar")->setChecked(false);
            if (boton.contains(QStringLiteral("caracter")))
                hijo<QRadioButton>(d, "RbBusquedaCaracter")->click();
            if (sinColumna)
                hijo<QComboBox>(d, "CbCampos")->setCurrentIndex(-1);
            else
                hijo<QComboBox>(d, "CbCampos")->setCurrentText(QStringLiteral("NOMBRE"));
            escribir(d, "EdBuscar", buscar);
            escribir(d, "EdReemplazar", reemplazar);
            // The same replacement text fills the literal and the character field, so one table
            // row serves both modes.
            escribir(d, "EdReemplazar_caracter", reemplazar);
            pulsar(d, qPrintable(boton));
        });
        // Exactly one warning, with no data change and no grid movement: a rejected action must
        // stop before touching the table.
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{aviso});
        QCOMPARE(valores(), antes);
        QCOMPARE(rejilla.movimientos, QList<int>{});
    }

    // La columna elegida se recuerda para la misma tabla; los textos, siempre.
    // La clave _clavepri, como las "__", no se ofrece: no se debe reemplazar.
    void columnaRecordadaPorTabla()
    {
        TDlgBuscar dlg;
        RejillaPrueba temporal(motor(), QStringLiteral("temporal1"));
        RejillaPrueba munis(motor(), QStringLiteral("tempMunis"));
        QStringList ofrecidas;
        conDialogo(dlg, temporal, [&](TDlgBuscar *d) {
            auto *campos = hijo<QComboBox>(d, "CbCampos");
            for (int i = 0; i < campos->count(); ++i)
                ofrecidas << campos->itemText(i);
            campos->setCurrentText(QStringLiteral("OTRA"));
            escribir(d, "EdBuscar", QStringLiteral("casa"));
        });
        // Neither _clavepri nor __estadoMunic appears in the list of columns, so only NOMBRE and
        // OTRA are offered.
        QCOMPARE(ofrecidas, (QStringList{"NOMBRE", "OTRA"}));
        QStringList vistos;
        // Records column|text each time the dialog opens. The text typed earlier, "casa", stays
        // across tables while the column falls back to NOMBRE.
        const auto anotar = [&](TDlgBuscar *d) {
            vistos << hijo<QComboBox>(d, "CbCampos")->currentText() + QLatin1Char('|') +
                          hijo<QLineEdit>(d, "EdBuscar")->text();
        };
        conDialogo(dlg, temporal, anotar);
        conDialogo(dlg, munis, anotar);
        conDialogo(dlg, temporal, anotar);
        // En tempMunis el índice 1 sería "_frecuencia": no se aplica el de otra
        // tabla, y al volver a temporal1 se recuerda el de tempMunis.
        QCOMPARE(vistos, (QStringList{"OTRA|casa", "NOMBRE|casa", "NOMBRE|casa"}));
    }

    void buscarSolo()
    {
        // TDlgBuscarSolo is built per call through abrirBuscarSolo, here on tempMunis starting at
        // row 1. Its responder presses BtCerrar itself.
        RejillaPrueba rejilla(motor(), QStringLiteral("tempMunis"));
        rejilla.fila = 1;
        QStringList ofrecidas;
        QList<int> filas;
        prueba::responderDialogo<TDlgBuscarSolo>(this, [&](TDlgBuscarSolo *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Buscar"));
            QCOMPARE(hijo<QPushButton>(d, "BtInicio")->toolTip(), QStringLiteral("Ir al primer registro"));
            auto *campos = hijo<QComboBox>(d, "CbCampos");
            for (int i = 0; i < campos->count(); ++i)
                ofrecidas << campos->itemText(i);
            // With EdBuscar still empty this only yields the single warning checked after closing,
            // "Introduzca el literal a buscar".
            pulsar(d, "BtBuscar");   // sin literal: aviso
            pulsar(d, "BtInicio");
            filas << rejilla.fila;
            escribir(d, "EdBuscar", QStringLiteral("ña"));
            // From row 0 after BtInicio, "ña" matches "Peña" in row 1.
            pulsar(d, "BtBuscar");
            filas << rejilla.fila;
            hijo<QCheckBox>(d, "ChCase")->setChecked(true);
            escribir(d, "EdBuscar", QStringLiteral("CASA"));
            pulsar(d, "BtInicio");
            pulsar(d, "BtBuscarSiguiente");
            filas << rejilla.fila;
            pulsar(d, "BtInicio");
            // After BtInicio, BtBuscar includes row 0, and with ChCase checked "CASA" matches "la
            // casa la", so the row recorded is 0.
            pulsar(d, "BtBuscar");
            filas << rejilla.fila;
            prueba::capturar(d, QStringLiteral("dlgBuscarSolo"));
            pulsar(d, "BtCerrar");
        });
        abrirBuscarSolo(nullptr, rejilla);
        QCOMPARE(ofrecidas, (QStringList{"NOMBRE", "_frecuencia"}));
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{"Introduzca el literal a buscar"});
        QCOMPARE(filas, (QList<int>{0, 1, 1, 0}));
    }

    // La barra: BtBuscar fuera del resumen, BtBuscarSolo en él; el diálogo de
    // reemplazo es siempre el mismo y el de solo búsqueda, uno por apertura.
    void botonesDeLaBarra()
    {
        QMainWindow ventana;
        QToolBar *barra = ventana.addToolBar(QStringLiteral("Herramientas"));
        RejillaPrueba rejilla(motor(), QStringLiteral("temporal1"));
        // BotonesBusqueda looks up the actions by object name on the window. fijarEnPaginaResumen
        // switches which of the two is visible.
        BotonesBusqueda botones(barra, rejilla, &ventana);
        auto *buscar = ventana.findChild<QAction *>(QStringLiteral("BtBuscar"));
        auto *solo = ventana.findChild<QAction *>(QStringLiteral("BtBuscarSolo"));
        QCOMPARE(buscar->toolTip(), QStringLiteral("Buscar y reemplazar"));
        QCOMPARE(solo->toolTip(), QStringLiteral("Buscar  "));
        QVERIFY(buscar->isVisible() && !solo->isVisible());
        botones.fijarEnPaginaResumen(true);
        QVERIFY(!buscar->isVisible() && solo->isVisible());
        botones.fijarEnPaginaResumen(false);
        QVERIFY(buscar->isVisible() && !solo->isVisible());

        QList<TDlgBuscar *> abiertos;
        for (int i = 0; i < 2; ++i) {
            prueba::responderDialogo<TDlgBuscar>(this, [&](TDlgBuscar *d) {
                abiertos << d;
                pulsar(d, "BtCerrar");
            });
            buscar->trigger();
        }
        // Both triggers opened the same TDlgBuscar object, the one returned by dialogo().
        QCOMPARE(abiertos, (QList<TDlgBuscar *>{botones.dialogo(), botones.dialogo()}));
        QPointer<TDlgBuscarSolo> soloAbierto;
        prueba::responderDialogo<TDlgBuscarSolo>(this, [&](TDlgBuscarSolo *d) {
            soloAbierto = d;
            pulsar(d, "BtCerrar");
        });
        solo->trigger();
        // QPointer becomes null once the TDlgBuscarSolo is destroyed, which shows it was freed
        // after it was closed.
        QVERIFY(soloAbierto.isNull());   // ya liberado
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{});

        RejillaVacia vacia;
        // A second BotonesBusqueda on the same bar, over a grid with no table. Calling both slots
        // directly must give one "No hay ningún proyecto abierto" each and open no dialog.
        BotonesBusqueda sinProyecto(barra, vacia, &ventana);
        sinProyecto.buscarYReemplazar();
        sinProyecto.buscarSolo();
        QCOMPARE(CuadroMensaje::textosMostrados(),
                 (QStringList{"No hay ningún proyecto abierto", "No hay ningún proyecto abierto"}));
    }
};

QTEST_MAIN(PruebaDlgBuscar)
#include "prueba_dlgBuscar.moc"
