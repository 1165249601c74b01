// Base de trabajo sobre SQLite: ejecutarSQL, esquema común, parametros,
// índices y escritura agrupada.

#include "comun/interfazPrueba.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "base/errorQuelon.h"
#include "store/utilQuelon.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace quelon;

// Each test function works on its own new SQLite project file, which init creates in the shared
// temporary directory.
class PruebaBaseTrabajo : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // init recreates this and cleanup releases it, so no state carries over from one test to the
    // next.
    std::unique_ptr<TDataQuelon> datos;
    // mismoIndiceEnDosTablas checks its textosProcesando after calling crearIndice.
    prueba::InterfazPrueba ui;

    void nuevaBase(const QString &nombre)
    {
        const QString ruta = dir.filePath(nombre);
        QCOMPARE(crearBaseDatos(ruta), QString());
        datos = std::make_unique<TDataQuelon>();
        // The path is passed with blanks around it, so every test also depends on opening such a
        // padded path successfully.
        datos->fijarBaseDatos(QStringLiteral("  ") + ruta + QStringLiteral(" "));
        datos->abrir();
    }

private Q_SLOTS:
    // The file name comes from the running test, e.g. "pexisteTablaIgnoraMayusculas.qln", so no
    // two tests share a file.
    void init() { nuevaBase(QStringLiteral("p%1.qln").arg(QTest::currentTestFunction())); }
    void cleanup() { datos.reset(); }

    void ejecutarSQLLlevaSentenciaYMensaje()
    {
        try {
            datos->ejecutarSQL("select * from noexiste");
            QFAIL("debía fallar");
        } catch (const ErrorQuelon &e) {
            // The message must begin with the fixed header and the failing statement, each
            // followed by a blank CRLF line.
            QVERIFY(e.mensaje().startsWith("Error en el proceso\r\n\r\nselect * from noexiste\r\n\r\n"));
            QVERIFY(e.mensaje().contains("noexiste"));
        }
    }

    void valoresYNombresRarosIntactos()
    {
        // The column name has an accent, brackets and both quote kinds, so sql::id must quote it.
        // The values include an injection-like string, an empty string and CR LF, and are bound as
        // parameters so they read back unchanged.
        const QString col = QStringLiteral("Dirección [\"x\"] 'y'");
        datos->ejecutarSQL(QStringLiteral("create table temporal1 (%1 %2)").arg(sql::id(col), sql::tipoTexto(50)));
        const QStringList valores{"O'Donnell \"el\" [grande]", "Peñíscola ; drop table temporal1; --", "",
                                  "a]b", "\\\"\r\n"};
        for (const QString &v : valores)
            datos->ejecutarSQL(QStringLiteral("insert into temporal1 (%1) values (?)").arg(sql::id(col)), {v});
        QCOMPARE(datos->motor().nombresColumnas("temporal1"), QStringList{col});
        QSqlQuery q = datos->motor().consultar(QStringLiteral("select %1 from temporal1 order by rowid").arg(sql::id(col)));
        QStringList leidos;
        while (q.next())
            leidos << q.value(0).toString();
        QCOMPARE(leidos, valores);
        // Una columna con "]" en el nombre también se puede nombrar.
        datos->ejecutarSQL(sql::anadirColumna("temporal1", "raro]nombre", sql::tipoEntero));
        datos->ejecutarSQL(QStringLiteral("update temporal1 set %1 = ?").arg(sql::id("raro]nombre")), {7});
        // The five rows are each set to 7, so the sum is 35.
        QCOMPARE(datos->consultarEntero(QStringLiteral("select sum(%1) from temporal1").arg(sql::id("raro]nombre"))), 35);
    }

    void textoSinDistinguirMayusculasComoJet()
    {
        datos->ejecutarSQL(QStringLiteral("create table temporal1 (m %1)").arg(sql::tipoTexto(50)));
        for (const char *v : {"Madrid", "MADRID", "madrid", "Toledo"})
            datos->ejecutarSQL("insert into temporal1 values (?)", {QString::fromUtf8(v)});
        // Three of the four rows match "mAdRiD" regardless of case, and group by folds them into
        // one group. Together with Toledo that gives 2.
        QCOMPARE(datos->consultarEntero("select count(*) from temporal1 where m = ?", {"mAdRiD"}), 3);
        QCOMPARE(datos->consultarEntero("select count(*) from (select m from temporal1 group by m)"), 2);
    }

    void existeTablaIgnoraMayusculas()
    {
        QVERIFY(!existeTabla("temporal1", datos->motor()));
        datos->ejecutarSQL("create table temporal1 (a integer)");
        QVERIFY(existeTabla("TEMPORAL1", datos->motor()));
    }

    void columnasEstadoYClaveDosVeces()
    {
        datos->ejecutarSQL("create table temporal1 (a text)");
        for (int i = 0; i < 3; ++i)
            datos->ejecutarSQL("insert into temporal1 values (?)", {QString::number(i)});
        // Running both steps twice must neither fail nor duplicate columns: the expected list
        // names each column once.
        for (int vez = 0; vez < 2; ++vez) {
            datos->crearColumnasEstado();
            datos->crearClavePrimaria();
        }
        QCOMPARE(datos->motor().nombresColumnas("temporal1"),
                 (QStringList{"a", "__estadoCalle", "__estadoMunic", "__estadoNorma", "__estadoCoord",
                              "__estadoUnEst", "_clavepri"}));
        QCOMPARE(datos->consultarEntero("select count(distinct _clavepri) from temporal1"), 3);
        // Las filas nuevas también reciben clave, distinta de las demás.
        datos->ejecutarSQL("insert into temporal1 (a) values ('x')");
        // The new row also gets a non-null key, distinct from the others, which makes 4.
        QCOMPARE(datos->consultarEntero("select count(distinct _clavepri) from temporal1 where _clavepri is not null"), 4);
        try {
            // The test expects an explicit key of 1 to collide with an existing key and throw.
            datos->ejecutarSQL("insert into temporal1 (a, _clavepri) values ('y', 1)");
            QFAIL("la clave debe ser única");
        } catch (const ErrorQuelon &) {
        }
    }

    void mismoIndiceEnDosTablas()
    {
        datos->ejecutarSQL("create table temporal1 (m text)");
        datos->ejecutarSQL("create table tempMunis (m text)");
        datos->crearIndice("temporal1", "munic_idx", false, {"m"});
        datos->crearIndice("tempMunis", "munic_idx", true, {"m"});
        // After the repeat, each table still has exactly one index, even though both use the name
        // munic_idx.
        datos->crearIndice("tempMunis", "munic_idx", true, {"m"});   // rehacerlo no falla
        QCOMPARE(ui.textosProcesando.last(), QString("Creando indice por m en la tabla tempMunis"));
        QCOMPARE(datos->consultarEntero("select count(*) from sqlite_master where type='index' and tbl_name='tempMunis'"), 1);
        QCOMPARE(datos->consultarEntero("select count(*) from sqlite_master where type='index' and tbl_name='temporal1'"), 1);
        // Indexing a column that does not exist must throw ErrorQuelon.
        QVERIFY_THROWS_EXCEPTION(ErrorQuelon, datos->crearIndice("tempMunis", "x_idx", false, {"noexiste"}));
    }

    void parametrosInsertaYActualiza()
    {
        datos->crearTablaParametros();
        datos->guardarParametro("edCMLitMunEnt", "MUNI \"raro\"", "ed");
        datos->guardarParametro("chSelCMCodMunCuatro", "S", "ch");
        // The name lookup ignores case, so this updates the first row instead of adding one. The
        // row keeps its original spelling and takes the value "OTRA".
        datos->guardarParametro("EDCMLITMUNENT", "OTRA", "ed");   // busca sin distinguir mayúsculas
        const auto filas = datos->leerParametros();
        QCOMPARE(filas.size(), 2);
        QCOMPARE(filas[0].nombre, QString("edCMLitMunEnt"));
        QCOMPARE(filas[0].valor, QString("OTRA"));
        QCOMPARE(filas[1].tipo, QString("ch"));
    }

    void ficheroAjenoDaErrorClaro()
    {
        const QString ruta = dir.filePath("ajeno.qln");
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' cannot be a database header. Opening must fail with the Spanish text
        // plus the engine text, and leave otro closed.
        f.write(QByteArray(4096, 'x'));
        f.close();
        MotorBD otro(QStringLiteral("otro"));
        try {
            otro.abrir(ruta);
            QFAIL("debía fallar");
        } catch (const ErrorQuelon &e) {
            QVERIFY(e.mensaje().contains("no es un proyecto válido"));
            QVERIFY(e.mensaje().contains("el fichero no es una base de datos (file is not a database)"));
        }
        QVERIFY(!otro.abierta());
        QVERIFY(datos->motor().abierta());   // la conexión principal no se toca
    }

    // Los fallos corrientes del motor, en español y con su texto original.
    void textosDeErrorDelMotor()
    {
        // The extended code 8 | (1 << 8) = 264 must be translated like its low byte 8. An
        // untranslated code, 1 here, returns only the engine's text.
        QCOMPARE(textoErrorSqlite(13, "database or disk is full"),
                 QString("no queda espacio en el disco (database or disk is full)"));
        QCOMPARE(textoErrorSqlite(8 | (1 << 8), "attempt to write a readonly database"),
                 QString("el fichero es de solo lectura (attempt to write a readonly database)"));
        QCOMPARE(textoErrorSqlite(1, "no such column: x"), QString("no such column: x"));
    }

    void escrituraAgrupadaConfirmaCadaPlazo()
    {
        datos->ejecutarSQL("create table t (a integer)");
        MotorBD lector(QStringLiteral("lector"));
        lector.abrir(datos->motor().ruta());
        {
            // Rows written before the 50 period has elapsed stay invisible to the second
            // connection. After qWait(60), the next confirmation point commits both rows.
            EscrituraAgrupada lote(datos->motor(), 50);
            datos->ejecutarSQL("insert into t values (1)");
            lote.puntoDeConfirmacion();
            QCOMPARE(lector.valor("select count(*) from t").toInt(), 0);   // aún sin confirmar
            QTest::qWait(60);
            datos->ejecutarSQL("insert into t values (2)");
            lote.puntoDeConfirmacion();
            QCOMPARE(lector.valor("select count(*) from t").toInt(), 2);
            // This third row is committed only when lote is destroyed at the closing brace, so the
            // count that follows is 3.
            datos->ejecutarSQL("insert into t values (3)");
        }
        QCOMPARE(lector.valor("select count(*) from t").toInt(), 3);
        // The batched commits must leave the file passing the integrity check.
        QCOMPARE(datos->motor().comprobarIntegridad(), QString("ok"));
    }
};

QTEST_GUILESS_MAIN(PruebaBaseTrabajo)
#include "prueba_baseTrabajo.moc"
