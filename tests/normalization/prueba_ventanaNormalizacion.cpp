// Normalización de direcciones por las ventanas de verdad, sin pantalla,
// contra quelon-servicios con la muestra de demostración: las dos formas de
// entrada, sus comprobaciones, la tabla de trabajo y todos los registros.

#include "app/asistente.h"
#include "app/comandosProyecto.h"
#include "app/cuadroMensaje.h"
#include "app/formPrincipal.h"
#include "base/configQuelon.h"
#include "comun/entornoVentanas.h"
#include "comun/serviciosLocales.h"
#include "comun/ventanasPrueba.h"
#include "import/nuevoProyecto.h"
#include "review/rejillaResultados.h"
#include "store/dataQuelon.h"
#include "store/utilQuelon.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace quelon;
using prueba::hijo;

namespace {

// Runs one scalar query on the engine of the shared TDataQuelon instance and returns its first
// value as a 64-bit integer. The tests use it to compare counts on temporal1 and tempNorma.
qint64 entero(const QString &sql)
{
    return TDataQuelon::instancia().motor().valor(sql).toLongLong();
}

} // namespace

// Each test opens a real main window on its own copy of the demonstration project and drives the
// wizard by clicking child widgets found by object name. Message boxes are answered in advance and
// their texts are recorded through CuadroMensaje.
class PruebaVentanaNormalizacion : public QObject, public prueba::EntornoVentanas {
    Q_OBJECT
    QString proyecto;

    // Elige el proceso y la forma de entrada en la primera página.
    static void elegirForma(TFormPrincipal &v, const char *forma)
    {
        // The clicks follow the wizard's page order: the process on the first page, next, the
        // input form, then next again. The capture is taken while the form page is still showing.
        hijo<QRadioButton>(&v, "RbNormalizarDireccion")->click();
        hijo<QPushButton>(&v, "BtSiguiente_1")->click();
        hijo<QRadioButton>(&v, forma)->click();
        prueba::capturar(&v, "normalizacion-pagNorDirPos1");
        hijo<QPushButton>(&v, "BtSiguiente_3")->click();
    }

    // Columnas automáticas, confirmación y todos los registros; devuelve el resumen.
    QString generarYProcesarTodo(TFormPrincipal &v)
    {
        // The next answer is queued before BtSiguNor is clicked because that click shows the
        // confirmation box. Ticking the automatic-columns box first fills in the output columns,
        // so the literal-of-street check that stops unaColumna earlier passes here.
        hijo<QCheckBox>(&v, "chColumnasDefectoNorDirPos")->click();
        prueba::capturar(&v, QStringLiteral("normalizacion-pagNorDirPos4-") + QTest::currentTestFunction());
        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Ok);
        hijo<QPushButton>(&v, "BtSiguNor")->click();
        // qFatal is used here instead of QVERIFY. QVERIFY returns from the enclosing function, and
        // this helper returns a QString, not void.
        if (v.rejilla().tabla() != "tempNorma")
            qFatal("La rejilla no muestra tempNorma");
        prueba::capturar(&v, QStringLiteral("normalizacion-resumen-") + QTest::currentTestFunction());
        // The recorded texts are cleared so that entry 0 after processing is the final summary.
        // QStringList::value(0) yields an empty string if no box was shown, and the callers'
        // startsWith check then fails with that empty text.
        CuadroMensaje::olvidarTextos();
        hijo<QPushButton>(&v, "btProcesarTodasFilas")->click();
        prueba::capturar(&v, QStringLiteral("normalizacion-tras-todas-") + QTest::currentTestFunction());
        return CuadroMensaje::textosMostrados().value(0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Prepares the environment with 300 records, which is the row count variasColumnas checks
        // on temporal1. The shared engine is then closed so that each test opens its own copy.
        QVERIFY(prepararEntorno(300));
        TDataQuelon::instancia().motor().cerrar();
    }

    void init()
    {
        // A fresh copy per test keeps the normalized columns and statuses written by one test out
        // of the next; cleanup hands the copy back through terminarConCopia.
        proyecto = empezarConCopia();
        QVERIFY(!proyecto.isEmpty());
    }

    void cleanup() { terminarConCopia(); }

    // The window holder of the environment is released once, after the last test.
    void cleanupTestCase() { ventanas.reset(); }

    void unaColumna()
    {
        auto v = ventanaCon(proyecto);
        elegirForma(*v, "RbNorDirPos1");
        prueba::capturar(v.get(), "normalizacion-pagNorDirPos2");
        // With the address field still empty, the column check must report the mandatory address
        // column. Once DIRECCION is typed, the same button copies it to the label LbcolDirPos1.
        hijo<QPushButton>(v.get(), "SpeedButton2")->click();
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{"Columna dirección postal obligatoria"});
        hijo<QLineEdit>(v.get(), "EdNorDisPos1_1")->setText("DIRECCION");
        hijo<QPushButton>(v.get(), "SpeedButton2")->click();
        QCOMPARE(hijo<QLabel>(v.get(), "LbcolDirPos1")->text(), QString("DIRECCION"));
        // Sin literal de calle no se sigue.
        CuadroMensaje::olvidarTextos();
        hijo<QPushButton>(v.get(), "BtSiguNor")->click();
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{"Columna literal de calle obligatoria"});

        const QString resumen = generarYProcesarTodo(*v);
        // Only the fixed prefix is compared, because the count of processed records that follows
        // depends on the sample.
        QVERIFY2(resumen.startsWith("Fin de la normalización de direcciones\n\nRegistros procesados: "), qPrintable(resumen));
        QVERIFY2(ventanas->errores.isEmpty(), qPrintable(ventanas->errores.join('\n')));
        // Cada registro con dirección normalizado, con su número a seis cifras
        // y su literal de calle; tempNorma al día.
        QCOMPARE(entero("select count(*) from temporal1 where _dirCompleta is null"),
                 entero("select count(*) from temporal1 where DIRECCION is null"));
        // A row counts as normalized when its full address is set and its status is 1. There must
        // be as many such rows as rows whose DIRECCION is not blank after trimming.
        QCOMPARE(entero("select count(*) from temporal1 where _dirCompleta is not null and __EstadoNorma = 1"),
                 entero("select count(*) from temporal1 where trim(DIRECCION) <> ''"));
        QSqlQuery q = TDataQuelon::instancia().motor().consultar(
            "select NUMERO, qlon_nume, NOMBREVIA, qlon_lvia from temporal1 where __EstadoNorma = 1");
        // The thresholds use integer division: with 280 normalized rows, 271 numbers (280*97/100)
        // and 252 names (280*90/100) must match.
        int filas = 0, numeros = 0, nombres = 0;
        while (q.next()) {
            ++filas;
            // A null NUMERO counts as a match. Otherwise the input number, padded by
            // numeroSeisCifras, must equal qlon_nume; the bool adds 0 or 1.
            numeros += q.value(0).isNull() || numeroSeisCifras(q.value(0).toString()) == q.value(1).toString();
            // The input street name, uppercased, must be exactly the literal written to qlon_lvia.
            nombres += q.value(2).toString().toUpper() == q.value(3).toString();
        }
        QVERIFY(filas > 250);
        QVERIFY2(numeros >= filas * 97 / 100, qPrintable(QString("%1 de %2").arg(numeros).arg(filas)));
        QVERIFY2(nombres >= filas * 90 / 100, qPrintable(QString("%1 de %2").arg(nombres).arg(filas)));
        // After "process all rows", no row left in the work table may still have a null status.
        QCOMPARE(entero("select count(*) from tempNorma where __EstadoNorma is null"), 0);
    }

    void variasColumnas()
    {
        auto v = ventanaCon(proyecto);
        elegirForma(*v, "RbNorDirPos2");
        prueba::capturar(v.get(), "normalizacion-pagNorDirPos3");
        // The multi-column check reports the type-of-street column first and the street literal
        // only after the type is filled in, so the two messages come one click apart.
        hijo<QPushButton>(v.get(), "SpeedButton4")->click();
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{"Columna tipo de vía obligatoria"});
        hijo<QLineEdit>(v.get(), "EdNorDisPos2_1")->setText("TIPOVIA");
        CuadroMensaje::olvidarTextos();
        hijo<QPushButton>(v.get(), "SpeedButton4")->click();
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{"Columna literal de vía obligatoria"});
        hijo<QLineEdit>(v.get(), "EdNorDisPos2_2")->setText("NOMBREVIA");
        hijo<QLineEdit>(v.get(), "EdNorDisPos2_4")->setText("NUMERO");
        hijo<QLineEdit>(v.get(), "EdNorDisPos2_5")->setText("RESTO");
        hijo<QPushButton>(v.get(), "SpeedButton4")->click();
        QStringList etiquetas;
        for (int i = 1; i <= 6; ++i)
            etiquetas << hijo<QLabel>(v.get(), qPrintable(QString("LbcolDirPos%1").arg(i)))->text();
        // Six labels are read. Unassigned parts (3 and 5) stay empty, and from the second label on
        // each assigned column is shown with a "- " prefix.
        QCOMPARE(etiquetas, QStringList({"TIPOVIA", "- NOMBREVIA", "", "- NUMERO", "", "- RESTO"}));

        const QString resumen = generarYProcesarTodo(*v);
        QVERIFY2(resumen.startsWith("Fin de la normalización de direcciones\n\nRegistros procesados: "), qPrintable(resumen));
        // La dirección completa, comprobada aquí fila a fila: partes recortadas,
        // un blanco entre ellas, las nulas fuera; todas nulas, nula.
        QSqlQuery q = TDataQuelon::instancia().motor().consultar(
            "select TIPOVIA, NOMBREVIA, NUMERO, RESTO, _dirCompleta, __EstadoNorma from temporal1");
        int filas = 0;
        while (q.next()) {
            ++filas;
            QStringList partes;
            bool todasNulas = true;
            // The first four selected values are TIPOVIA, NOMBREVIA, NUMERO and RESTO. Null parts
            // are skipped and the others are trimmed, e.g. "CL", " MAYOR ", "3", null gives "CL
            // MAYOR 3".
            for (int c = 0; c < 4; ++c) {
                todasNulas = todasNulas && q.value(c).isNull();
                if (!q.value(c).isNull())
                    partes << q.value(c).toString().trimmed();
            }
            if (todasNulas) {
                QVERIFY(q.value(4).isNull());
                continue;
            }
            QCOMPARE(q.value(4).toString(), partes.join(' ').trimmed());
            // Rows with some address part may end with status 1 or 2, and both are accepted here;
            // rows with every part null skip this check.
            QVERIFY(q.value(5).toInt() == 1 || q.value(5).toInt() == 2);
        }
        // Every row of the 300 prepared in initTestCase must have been visited.
        QCOMPARE(filas, 300);
        QVERIFY(entero("select count(*) from temporal1 where __EstadoNorma = 1 and qlon_lvia <> ''") > 280);
        QVERIFY2(ventanas->errores.isEmpty(), qPrintable(ventanas->errores.join('\n')));
    }
};

QTEST_MAIN(PruebaVentanaNormalizacion)
#include "prueba_ventanaNormalizacion.moc"
