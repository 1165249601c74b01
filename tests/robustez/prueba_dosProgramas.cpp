// Dos programas sobre un mismo proyecto: mientras uno trabaja en él, el otro
// (quelon-lote o la ventana) dice "El proyecto está abierto en otro
// programa" y no cambia nada; consultar y exportar siguen pudiendo. El
// bloqueo que deja un programa muerto no cuenta.

#include "app/cuadroMensaje.h"
#include "app/dialogoFichero.h"
#include "app/comandosProyecto.h"
#include "app/formPrincipal.h"
#include "base/configQuelon.h"
#include "base/errorQuelon.h"
#include "comun/serviciosLocales.h"
#include "comun/utilPrueba.h"
#include "comun/ventanasPrueba.h"
#include "loteEnPrueba.h"
#include "store/dataQuelon.h"
#include "store/motorBD.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <unistd.h>

using namespace quelon;

namespace {

// Checked with contains on batch output, and with startsWith or endsWith on messages from the
// window.
const QString enOtroPrograma = QStringLiteral("El proyecto está abierto en otro programa");

} // namespace

// Each test starts a slow codificar-municipios in the background, waits until it holds the
// project, then checks what a second program may and may not do before letting the first one
// finish.
class PruebaDosProgramas : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    prueba::Lote lote{dir.path()};
    prueba::ServiciosLocales servicios;

    // Parented to the test object so it is freed with it; competing runs use these same arguments.
    QProcess *codificar(const QString &proyecto)
    {
        return lote.lanzar({"codificar-municipios", proyecto, "--entrada", "MUNI", "--cod3", "C3"}, this);
    }

    // Hasta que la codificación está en marcha: proyecto bloqueado y tabla de trabajo hecha.
    static bool trabajando(const QString &proyecto)
    {
        // The lock file is checked first, so the project is only opened read-only once it is
        // locked; the lock can exist before the working table is created, which is why both
        // conditions are required.
        return QFile::exists(proyecto + ".lock") &&
               prueba::contar(proyecto, "select count(*) from sqlite_master where name = 'tempMunis'") > 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        config::fijarRutaIni(lote.ruta("quelon.ini"));
        QVERIFY(config::crearIniPorDefecto());
        // Cada nombre tarda 25 ms en contestarse: 500 dan más de diez segundos de trabajo.
        QVERIFY(servicios.arrancar({"--latencia", "25"}));
        // Writes the service addresses into the INI that was just created.
        servicios.configurarIni();
        // Leaves dir/dbf-cp1252.dbf, the input for the refused import.
        QVERIFY(prueba::generarHostiles(dir.path(), {"dbf-cp1252"}));
        // Script mode for message boxes and file dialogs, and no startup dialog, so the window
        // tests never block waiting for a user.
        CuadroMensaje::modoGuion(true);
        DialogoFichero::modoGuion(true);
        TFormPrincipal::omitirDialogoInicio(true);
    }

    void mientrasCodificaOtroLote()
    {
        const QString proyecto = lote.ruta("dos.qln");
        prueba::crearProyectoMunicipios(proyecto, 500);
        QProcess *primero = codificar(proyecto);
        QTRY_VERIFY_WITH_TIMEOUT(trabajando(proyecto), 30000);

        // Refused with exit code 1 and the reason on stderr.
        prueba::SalidaLote s = lote.ejecutar({"codificar-municipios", proyecto, "--entrada", "MUNI", "--cod3", "C3"});
        QCOMPARE(s.estado, 1);
        QVERIFY2(s.errores.contains(enOtroPrograma), qPrintable(s.errores));
        // The import into the locked project is also refused; the message may go to either stream.
        s = lote.ejecutar({"importar", prueba::ficheroHostil(dir.path(), "dbf-cp1252"), proyecto});
        QCOMPARE(s.estado, 1);
        QVERIFY2(s.texto().contains(enOtroPrograma), qPrintable(s.texto()));
        // Read-only commands still work: info sees all 500 rows.
        s = lote.ejecutar({"info", proyecto});
        QCOMPARE(s.estado, 0);
        QVERIFY(s.salida.contains("Tabla temporal1: 500 registros"));
        s = lote.ejecutar({"exportar", proyecto, lote.ruta("durante.dbf")});
        QCOMPARE(s.estado, 0);
        // Todo lo anterior ocurrió con el primero trabajando.
        QCOMPARE(primero->state(), QProcess::Running);

        // After the refusals, the first run must still finish normally, code every row and remove
        // its lock.
        s = prueba::Lote::esperar(primero);
        QVERIFY2(s.estado == 0, qPrintable(s.texto()));
        QCOMPARE(prueba::contar(proyecto, "select count(*) from temporal1 where __estadoMunic is null"), 0);
        QVERIFY(!QFile::exists(proyecto + ".lock"));
    }

    // Otro nombre del mismo fichero, un enlace duro o simbólico, no salta el bloqueo.
    void porOtroNombre_data()
    {
        QTest::addColumn<bool>("simbolico");
        QTest::newRow("enlace duro") << false;
        QTest::newRow("enlace simbólico") << true;
    }

    void porOtroNombre()
    {
        QFETCH(bool, simbolico);
        const QString proyecto = lote.ruta(simbolico ? "nombre_s.qln" : "nombre_d.qln");
        const QString otro = lote.ruta(simbolico ? "otro_s.qln" : "otro_d.qln");
        prueba::crearProyectoMunicipios(proyecto, 300);
        const QByteArray p = QFile::encodeName(proyecto), o = QFile::encodeName(otro);
        // Both link calls return 0 on success.
        QCOMPARE(simbolico ? ::symlink(p.constData(), o.constData()) : ::link(p.constData(), o.constData()), 0);
        QProcess *primero = codificar(proyecto);
        QTRY_VERIFY_WITH_TIMEOUT(trabajando(proyecto), 30000);

        // Refused through the other name as well, so the lock is found even when the path differs.
        const prueba::SalidaLote s = lote.ejecutar({"codificar-municipios", otro, "--entrada", "MUNI", "--cod3", "C3"});
        QCOMPARE(s.estado, 1);
        QVERIFY2(s.errores.contains(enOtroPrograma), qPrintable(s.errores));
        QCOMPARE(primero->state(), QProcess::Running);
        const prueba::SalidaLote fin = prueba::Lote::esperar(primero);
        QVERIFY2(fin.estado == 0, qPrintable(fin.texto()));
    }

    void bloqueoDeUnProgramaMuerto()
    {
        const QString proyecto = lote.ruta("muerto.qln");
        prueba::crearProyectoMunicipios(proyecto, 150);
        QProcess *primero = codificar(proyecto);
        QTRY_VERIFY_WITH_TIMEOUT(trabajando(proyecto), 30000);
        ::kill(pid_t(primero->processId()), SIGKILL);
        QVERIFY(primero->waitForFinished(10000));
        QVERIFY(QFile::exists(proyecto + ".lock"));   // lo deja atrás

        // A new run must ignore the stale lock and code all 150 rows.
        const prueba::SalidaLote s =
            lote.ejecutar({"codificar-municipios", proyecto, "--entrada", "MUNI", "--cod3", "C3"});
        QVERIFY2(s.estado == 0, qPrintable(s.texto()));
        QCOMPARE(prueba::contar(proyecto, "select count(*) from temporal1 where __estadoMunic is null"), 0);
    }

    // La ventana con el proyecto abierto lo tiene para ella.
    void ventanaAbiertaYLote()
    {
        const QString proyecto = lote.ruta("ventana.qln");
        prueba::crearProyectoMunicipios(proyecto, 5);
        {
            // The inner scope destroys the window and its data before the final run, which
            // releases the project.
            TDataQuelon datos;
            TFormPrincipal v;
            // Opened for writing by the window, so the batch run that follows must be refused.
            QVERIFY(v.proyecto().abrirProyecto(proyecto));
            prueba::SalidaLote s = lote.ejecutar({"codificar-municipios", proyecto, "--entrada", "MUNI", "--cod3", "C3"});
            QCOMPARE(s.estado, 1);
            QVERIFY2(s.errores.contains(enOtroPrograma), qPrintable(s.errores));
            s = lote.ejecutar({"info", proyecto});
            QCOMPARE(s.estado, 0);
        }
        // Cerrada la ventana, ya se puede.
        const prueba::SalidaLote s = lote.ejecutar({"codificar-municipios", proyecto, "--entrada", "MUNI", "--cod3", "C3"});
        QVERIFY2(s.estado == 0, qPrintable(s.texto()));
    }

    // Con quelon-lote trabajando, la ventana lo abre solo para consultarlo.
    void loteTrabajandoYVentana()
    {
        const QString proyecto = lote.ruta("consulta.qln");
        prueba::crearProyectoMunicipios(proyecto, 400);
        QProcess *primero = codificar(proyecto);
        QTRY_VERIFY_WITH_TIMEOUT(trabajando(proyecto), 30000);
        {
            TDataQuelon datos;
            TFormPrincipal v;
            // Clears earlier recorded messages so the count below covers only this opening.
            CuadroMensaje::olvidarTextos();
            // The file dialog started by the menu action returns this path.
            DialogoFichero::fijarSiguienteRespuesta(proyecto);
            v.accion("MnAbrirProyecto")->trigger();
            QCOMPARE(v.rutaProyecto, proyecto);
            QCOMPARE(prueba::hijo<QLabel>(&v, "LabRegistros")->text(), QString("400"));
            // Exactly one message: the notice that the project is open read-only.
            QCOMPARE(CuadroMensaje::textosMostrados().size(), 1);
            QVERIFY(CuadroMensaje::textosMostrados().first().startsWith(
                enOtroPrograma + ": se puede consultar y exportar, pero no guardar cambios"));
            try {
                // A write through the window's data must throw ErrorQuelon rather than run.
                datos.ejecutarSQL("update temporal1 set C3 = 'x'");
                QFAIL("la ventana no debe poder escribir");
            } catch (const ErrorQuelon &e) {
                QVERIFY2(e.mensaje().endsWith(enOtroPrograma), qPrintable(e.mensaje()));
            }
        }
        const prueba::SalidaLote s = prueba::Lote::esperar(primero);
        QVERIFY2(s.estado == 0, qPrintable(s.texto()));
        // Even after the batch run ends, the window's update left no trace.
        QCOMPARE(prueba::contar(proyecto, "select count(*) from temporal1 where C3 = 'x'"), 0);
    }
};

// The full QTEST_MAIN, because this test creates widgets.
QTEST_MAIN(PruebaDosProgramas)
#include "prueba_dosProgramas.moc"
