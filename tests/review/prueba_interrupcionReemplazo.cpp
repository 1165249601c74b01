// Una pasada de reemplazo de quelon-lote matada a mitad deja un proyecto sano
// con lo confirmado hasta el último grupo (una parte inicial de la tabla, sin
// huecos), parada con una señal confirma lo hecho, y al repetirla se completa.

#include "comun/utilPrueba.h"
#include "review/buscarReemplazar.h"
#include "store/dialectoSQL.h"
#include "store/motorBD.h"

#include <QtTest>
#include <csignal>

using namespace quelon;

namespace {

// A million rows make the pass long enough to be interrupted after some groups are committed and
// before it finishes.
constexpr qint64 filas = 1000000;

// Opens its own connection on each call, so it sees only what the quelon-lote process has already
// committed.
qint64 contar(const QString &proyecto, const QString &select)
{
    MotorBD m(QStringLiteral("contar"));
    m.abrir(proyecto);
    return m.valor(select).toLongLong();
}

// Reemplazados: los que ya no tienen "a". Deben ser exactamente las filas
// 1..k (se confirman en el orden de la tabla); devuelve k.
qint64 prefijoReemplazado(const QString &proyecto)
{
    MotorBD m(QStringLiteral("prefijo"));
    m.abrir(proyecto);
    // Every NOMBRE starts as "la casa i", so a row without an "a" has been replaced.
    const qint64 cuantos = m.valor(QStringLiteral("select count(*) from temporal1 where NOMBRE not glob '*a*'")).toLongLong();
    const qint64 ultimo =
        m.valor(QStringLiteral("select ifnull(max(rowid), 0) from temporal1 where NOMBRE not glob '*a*'")).toLongLong();
    // Rowids are unique, so the count equals the largest replaced rowid only when the replaced
    // rows are exactly 1..k. Rows 1,2,3 give 3 = 3. Rows 1,2,5 give 3 ≠ 5 and return -1. No
    // replaced rows give 0.
    return cuantos == ultimo ? cuantos : -1;
}

} // namespace

class PruebaInterrupcionReemplazo : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString proyecto;

    QProcess *lanzar(const QStringList &argumentos)
    {
        // Parented to the test object so the QProcess is deleted with it.
        auto *p = new QProcess(this);
        p->start(prueba::ejecutable(QStringLiteral("quelon-lote")),
                 QStringList{QStringLiteral("--ini"), dir.filePath(QStringLiteral("quelon.ini")),
                             QStringLiteral("reemplazar"), proyecto} +
                     argumentos);
        return p;
    }

    QProcess *lanzarPasada()
    {
        // Character mode turns each "a" into "4".
        return lanzar({QStringLiteral("--columna"), QStringLiteral("NOMBRE"), QStringLiteral("--caracter"),
                       QStringLiteral("a"), QStringLiteral("--por"), QStringLiteral("4")});
    }

    // Deja trabajar la pasada hasta que otro lector vea un grupo confirmado.
    void esperarPrimerGrupo(QProcess *lote)
    {
        QVERIFY(lote->waitForStarted());
        // Polls from a separate connection until row 1 shows as replaced, i.e. the first group is
        // committed. It gives up after 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(
            contar(proyecto, QStringLiteral("select count(*) from temporal1 where rowid = 1 and NOMBRE not glob '*a*'")) > 0,
            60000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        MotorBD m(QStringLiteral("crear"));
        m.abrir(dir.filePath(QStringLiteral("base.qln")));
        // _clavepri as INTEGER PRIMARY KEY is the rowid, so rows are numbered 1..filas in
        // insertion order.
        m.ejecutar(QStringLiteral("create table temporal1 (NOMBRE %1, _clavepri INTEGER PRIMARY KEY)").arg(sql::tipoTexto(40)));
        // The recursive CTE generates 1..filas and inserts "la casa 1" up to "la casa 1000000".
        m.ejecutar(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                                  "insert into temporal1 (NOMBRE) select 'la casa ' || i from n"),
                   {filas});
    }

    void init()
    {
        proyecto = dir.filePath(QStringLiteral("grande.qln"));
        // The million-row base is built once. Each test works on a fresh copy, so runs do not see
        // each other's replacements.
        MotorBD::borrarBaseDatos(proyecto);
        QVERIFY(QFile::copy(dir.filePath(QStringLiteral("base.qln")), proyecto));
    }

    void matarYReanudar()
    {
        QProcess *lote = lanzarPasada();
        esperarPrimerGrupo(lote);
        ::kill(static_cast<pid_t>(lote->processId()), SIGKILL);
        QVERIFY(lote->waitForFinished(10000));

        const qint64 hechos = prefijoReemplazado(proyecto);
        // The kill must land mid-pass, with at least one group committed and not the whole table.
        QVERIFY2(hechos > 0 && hechos < filas, qPrintable(QString::number(hechos)));
        {
            MotorBD m(QStringLiteral("integridad"));
            m.abrir(proyecto);
            QCOMPARE(m.comprobarIntegridad(), QStringLiteral("ok"));
        }
        // El modo carácter no vuelve a cambiar lo ya reemplazado: repetir completa.
        QProcess *otra = lanzarPasada();
        QVERIFY(otra->waitForFinished(120000));
        QCOMPARE(otra->exitCode(), 0);
        QCOMPARE(QString::fromUtf8(otra->readAllStandardOutput()).trimmed(),
                 QStringLiteral("Fin. ") + textoCuentaReemplazo(filas - hechos, filas));
        QCOMPARE(prefijoReemplazado(proyecto), filas);
        // "la casa 77" becomes "l4 c4s4 77". The equality matches that one row only.
        QCOMPARE(contar(proyecto, QStringLiteral("select count(*) from temporal1 where NOMBRE = 'l4 c4s4 77'")), 1);
    }

    // Con SIGTERM la pasada para en orden: lo visitado queda confirmado y lo dice.
    void pararConSenal()
    {
        QProcess *lote = lanzarPasada();
        esperarPrimerGrupo(lote);
        ::kill(static_cast<pid_t>(lote->processId()), SIGTERM);
        QVERIFY(lote->waitForFinished(30000));
        QCOMPARE(lote->exitStatus(), QProcess::NormalExit);
        // Exit code 4 with a normal exit means the pass stopped in order on the signal, not
        // crashed.
        QCOMPARE(lote->exitCode(), 4);
        const QString salida = QString::fromUtf8(lote->readAllStandardOutput()).trimmed();
        const qint64 hechos = prefijoReemplazado(proyecto);
        QVERIFY(hechos > 0 && hechos < filas);
        // The count is hechos out of hechos: every visited row was replaced and committed, and the
        // rest of the table was not visited.
        QCOMPARE(salida, QStringLiteral("Fin. ") + textoCuentaReemplazo(hechos, hechos));
    }

    void usoYErrores_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("salida");
        QTest::addColumn<QString>("error");
        // Bad option combinations exit with code 2 and the usage text. A missing column is caught
        // later, with code 1.
        QTest::newRow("sin reemplazo") << QStringList{"--columna", "NOMBRE", "--literal", "a"} << 2 << "Uso: quelon-lote reemplazar";
        QTest::newRow("literal y carácter") << QStringList{"--columna", "NOMBRE", "--literal", "a", "--caracter", "b", "--por", "c"}
                                            << 2 << "Uso: quelon-lote reemplazar";
        QTest::newRow("carácter de dos") << QStringList{"--columna", "NOMBRE", "--caracter", "ab", "--por", "c"} << 2
                                         << "Uso: quelon-lote reemplazar";
        QTest::newRow("columna que no existe") << QStringList{"--columna", "OTRA", "--literal", "a", "--por", "b"} << 1
                                               << "No existe la columna OTRA en la tabla temporal1";
    }
    void usoYErrores()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(int, salida);
        QFETCH(QString, error);
        QProcess *lote = lanzar(argumentos);
        QVERIFY(lote->waitForFinished(30000));
        QCOMPARE(lote->exitCode(), salida);
        const QString texto = QString::fromUtf8(lote->readAllStandardError());
        QVERIFY2(texto.contains(error), qPrintable(texto));
        // A rejected command must leave the table untouched.
        QCOMPARE(prefijoReemplazado(proyecto), 0);
    }
};

QTEST_GUILESS_MAIN(PruebaInterrupcionReemplazo)
#include "prueba_interrupcionReemplazo.moc"
