// Un servidor PostgreSQL de verdad, creado para la prueba en una carpeta
// temporal y parado al final: importación por ODBC con el controlador
// psqlODBC y exportación de los puntos a PostGIS con GDAL, las dos con
// quelon-lote y la contraseña en el entorno. Sin servidor se salta.

#include "comun/utilPrueba.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

namespace {

// Superuser created by initdb and used by every client connection.
const QString usuario = QStringLiteral("quelon");
// The password contains ';', '{' and '}', so it could not be written into an ODBC string
// unprotected. It is only ever passed through the environment.
const QString clave = QStringLiteral("clave;con{raros}");

struct Salida {
    int estado = -1;
    QString texto;
};

// Runs a program with stdout and stderr merged into texto. If the wait runs out (five minutes by
// default), the process is killed and reaped, so a hung server or client doesn't outlive the test.
// A crash or kill gives estado -1.
Salida ejecutar(const QString &programa, const QStringList &argumentos, const QProcessEnvironment &entorno = QProcessEnvironment::systemEnvironment(),
                int espera = 300000)
{
    QProcess p;
    p.setProcessEnvironment(entorno);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    if (!p.waitForFinished(espera)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

QString carpetaBinarios()
{
    // Each installed server version has a folder under /usr/lib/postgresql, and the last one in
    // name order is taken. With none, an empty string comes back and initTestCase skips.
    const QStringList versiones = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    return versiones.isEmpty() ? QString() : QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(versiones.last());
}

// Listening on port 0 lets the system pick an unused local port. The listener closes when s goes
// out of scope, leaving the number for the PostgreSQL server.
int puertoLibre()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

} // namespace

class PruebaPostgres : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Folder of the server programs, with a trailing slash so a program name can be appended
    // directly.
    QString bin;
    QString datos;
    QStringList comoPostgres;   // PostgreSQL no arranca como root: otro usuario
    int puerto = 0;
    // Set only after pg_ctl start succeeds, so cleanupTestCase stops the server only when one is
    // running.
    bool arrancado = false;

    // comoPostgres is empty unless the test runs as root. The command is therefore either the
    // program itself or runuser followed by the program.
    Salida pg(const QString &programa, const QStringList &argumentos)
    {
        const QStringList orden = comoPostgres + QStringList{bin + programa} + argumentos;
        return ejecutar(orden.first(), orden.mid(1));
    }

    // PGPASSWORD serves psql and the PG: destination used for export, while CLAVE_PG is the name
    // handed to --password-entorno. PGCONNECT_TIMEOUT limits each connection attempt to ten
    // seconds.
    QProcessEnvironment entornoCliente() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("PGPASSWORD"), clave);
        e.insert(QStringLiteral("CLAVE_PG"), clave);
        e.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
        return e;
    }

    Salida psql(const QString &base, const QString &sql)
    {
        return ejecutar(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-qAt"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                                 QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(puerto),
                                                 QStringLiteral("-U"), usuario, QStringLiteral("-d"), base, QStringLiteral("-c"), sql},
                        entornoCliente());
    }

    Salida lote(const QStringList &argumentos, const QProcessEnvironment &entorno)
    {
        return ejecutar(quelon::prueba::ejecutable(QStringLiteral("quelon-lote")),
                        QStringList{QStringLiteral("--ini"), dir.filePath(QStringLiteral("quelon.ini"))} + argumentos, entorno);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        bin = carpetaBinarios();
        if (bin.isEmpty() || !QFile::exists(bin + QStringLiteral("initdb")))
            QSKIP("No está instalado el servidor PostgreSQL (paquete postgresql-15)");
        datos = dir.filePath(QStringLiteral("cluster"));
        // As root, the server programs run as user postgres. The temporary folder is opened to
        // others so that user can create the cluster and write the log and socket there.
        if (geteuid() == 0) {
            comoPostgres = {QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")};
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::WriteOther | QFile::ExeOther);
        }
        QFile pw(dir.filePath(QStringLiteral("clave.txt")));
        QVERIFY(pw.open(QIODevice::WriteOnly));
        // The password file is also readable by others because initdb may run as postgres.
        // --pwfile sets the superuser password, and -A scram-sha-256 makes every connection ask
        // for it.
        pw.write(clave.toUtf8() + '\n');
        pw.close();
        pw.setPermissions(QFile::ReadOwner | QFile::ReadOther);
        Salida s = pg(QStringLiteral("initdb"), {QStringLiteral("-D"), datos, QStringLiteral("-U"), usuario, QStringLiteral("--pwfile"),
                                                 pw.fileName(), QStringLiteral("-A"), QStringLiteral("scram-sha-256"),
                                                 QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale")});
        // If the cluster can't be created or started, the tests are skipped, with the program's
        // output in the message.
        if (s.estado != 0)
            QSKIP(qPrintable(QStringLiteral("No se puede crear el servidor PostgreSQL de la prueba: ") + s.texto));
        puerto = puertoLibre();
        // -w waits until the server accepts connections, for up to 60 seconds. -k puts the Unix
        // socket in the temporary folder and listen_addresses keeps TCP on loopback. fsync=off
        // trades durability for speed because the cluster is deleted with the folder.
        s = pg(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), datos, QStringLiteral("-l"), dir.filePath(QStringLiteral("servidor.log")),
                                          QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"),
                                          QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(puerto).arg(dir.path()),
                                          QStringLiteral("start")});
        if (s.estado != 0)
            QSKIP(qPrintable(QStringLiteral("No arranca el servidor PostgreSQL de la prueba: ") + s.texto));
        arrancado = true;
    }

    void cleanupTestCase()
    {
        // Immediate mode stops without waiting for clients or a checkpoint, and the data folder
        // disappears along with dir.
        if (arrancado)
            pg(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), datos, QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"),
                                          QStringLiteral("stop")});
    }

    // 100.000 filas con acentos, nulos, números y fechas por el controlador
    // ODBC de PostgreSQL; la contraseña, con caracteres que la cadena ODBC
    // tiene que proteger, llega por una variable de entorno.
    void importarPorOdbc()
    {
        // generate_series gives ids 1 to 100000. calle is NULL when g%10 is 0 (10000 rows) and
        // nota when g%7 is 0 (14285 rows). num is 1.5 times g, and alta moves forward g%366 days,
        // covering offsets 0 to 365.
        Salida s = psql(QStringLiteral("postgres"),
                        "CREATE TABLE direcciones (id integer, calle varchar(60), num numeric(10,2), alta date, nota text);"
                        "INSERT INTO direcciones SELECT g, CASE WHEN g % 10 = 0 THEN NULL ELSE 'Cañada de la Peña ' || g END, "
                        "g * 1.5, date '2024-01-01' + (g % 366), CASE WHEN g % 7 = 0 THEN NULL ELSE 'ñandú €' END "
                        "FROM generate_series(1, 100000) g;");
        QVERIFY2(s.estado == 0, qPrintable(s.texto));
        // The string has UID but no password; quelon-lote takes the password from CLAVE_PG.
        const QString cadena = QStringLiteral("odbc:DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=postgres;UID=%2;")
                                   .arg(puerto)
                                   .arg(usuario);
        s = lote({QStringLiteral("importar"), cadena, dir.filePath(QStringLiteral("odbc.qln")), QStringLiteral("--tabla"),
                  QStringLiteral("direcciones"), QStringLiteral("--password-entorno"), QStringLiteral("CLAVE_PG")},
                 entornoCliente());
        QVERIFY2(s.estado == 0, qPrintable(s.texto));
        // The count is printed with a dot as the thousands separator.
        QVERIFY2(s.texto.contains(QStringLiteral("100.000 registros importados")), qPrintable(s.texto));
        QVERIFY(!s.texto.contains(clave));

        // The resulting project is an SQLite file and is opened directly. The named connection
        // "odbc" keeps it apart from the default connection.
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("odbc"));
        db.setDatabaseName(dir.filePath(QStringLiteral("odbc.qln")));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("select count(*), count(calle), count(nota), sum(num), min(alta), max(alta), "
                                      "typeof(max(id)), typeof(max(num)) from temporal1")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 100000);
        // 100000 − 10000 = 90000 non-null streets, and 100000 − 14285 = 85715 non-null notes.
        QCOMPARE(q.value(1).toInt(), 90000);
        QCOMPARE(q.value(2).toInt(), 100000 - 100000 / 7);
        // Sum of 1.5·g for g from 1 to 100000: 1.5 × 100000 × 100001 / 2 = 7500075000.
        QCOMPARE(q.value(3).toDouble(), 1.5 * 100000 * 100001 / 2);
        // The minimum is offset 0 (g = 366, 732…) and the maximum is offset 365 (g = 365), so the
        // dates must cover the full span and come back as text.
        QCOMPARE(q.value(4).toString(), QStringLiteral("2024-01-01"));
        QCOMPARE(q.value(5).toString(), QStringLiteral("2024-12-31"));
        // id must arrive as an SQLite integer and numeric(10,2) as real.
        QCOMPARE(q.value(6).toString(), QStringLiteral("integer"));
        QCOMPARE(q.value(7).toString(), QStringLiteral("real"));
        // For id 12, both 12%10 and 12%7 are nonzero, so both texts are present, and alta is the
        // start day plus 12.
        QVERIFY(q.exec(QStringLiteral("select calle, nota, alta from temporal1 where id = 12")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Cañada de la Peña 12"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("ñandú €"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("2024-01-13"));
        // The query and connection are released before the function returns.
        q.finish();
        db.close();
    }

    // Los registros con coordenadas, a una tabla de PostGIS en el sistema de
    // referencia de las coordenadas, con todas las columnas del usuario.
    void exportarAPostGis()
    {
        // PostGIS goes into its own database. If the extension can't be created, the test is
        // skipped instead of failing.
        Salida s = psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE gis"));
        QVERIFY2(s.estado == 0, qPrintable(s.texto));
        s = psql(QStringLiteral("gis"), QStringLiteral("CREATE EXTENSION postgis"));
        if (s.estado != 0)
            QSKIP(qPrintable(QStringLiteral("PostGIS no está instalado (paquete postgresql-15-postgis-3): ") + s.texto));

        QFile csv(dir.filePath(QStringLiteral("puntos.csv")));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        // Semicolon-separated fields with a comma as the decimal mark. The Mayor row has empty
        // coordinates, so only two of the three records carry a point.
        csv.write("CALLE;NUM;Coord_X;Coord_Y\nPeñalara;1;440123,5;4474321,25\nMayor;2;;\nReal;3;441000;4475000\n");
        csv.close();
        const QString proyecto = dir.filePath(QStringLiteral("puntos.qln"));
        s = lote({QStringLiteral("importar"), csv.fileName(), proyecto}, entornoCliente());
        QVERIFY2(s.estado == 0, qPrintable(s.texto));

        // The connection string has no password; libpq picks it up from PGPASSWORD.
        const QString destino = QStringLiteral("PG:dbname=gis host=127.0.0.1 port=%1 user=%2").arg(puerto).arg(usuario);
        // La contraseña en la conexión se rechaza: quedaría a la vista.
        s = lote({QStringLiteral("exportar"), proyecto, destino + QStringLiteral(" password=x"), QStringLiteral("--tabla"),
                  QStringLiteral("puntos")},
                 entornoCliente());
        // A password written into the destination string is refused, and the message points to
        // PGPASSWORD instead.
        QVERIFY(s.estado != 0);
        QVERIFY2(s.texto.contains(QStringLiteral("PGPASSWORD")), qPrintable(s.texto));

        s = lote({QStringLiteral("exportar"), proyecto, destino, QStringLiteral("--tabla"), QStringLiteral("puntos")}, entornoCliente());
        QVERIFY2(s.estado == 0, qPrintable(s.texto));
        QVERIFY(!s.texto.contains(clave));
        s = psql(QStringLiteral("gis"), QStringLiteral("SELECT count(*), Find_SRID('public', 'puntos', 'geom') FROM puntos"));
        // Two rows are written, because the record without coordinates is left out, and the
        // geometry column carries SRID 25830.
        QCOMPARE(s.texto.trimmed(), QStringLiteral("2|25830"));
        s = psql(QStringLiteral("gis"), QStringLiteral("SELECT calle, num, ST_X(geom), ST_Y(geom) FROM puntos ORDER BY num LIMIT 1"));
        // ORDER BY num LIMIT 1 picks the row with num 1. Its comma decimals must arrive as
        // 440123.5 and 4474321.25.
        QCOMPARE(s.texto.trimmed(), QStringLiteral("Peñalara|1|440123.5|4474321.25"));

        // Una tabla que ya existe no se toca sin --sustituir-tabla.
        s = lote({QStringLiteral("exportar"), proyecto, destino, QStringLiteral("--tabla"), QStringLiteral("puntos")}, entornoCliente());
        // A second export to the same table without --sustituir-tabla fails and names the table.
        QVERIFY(s.estado != 0);
        QVERIFY2(s.texto.contains(QStringLiteral("ya tiene una tabla puntos")), qPrintable(s.texto));
        s = lote({QStringLiteral("exportar"), proyecto, destino, QStringLiteral("--tabla"), QStringLiteral("puntos"),
                  QStringLiteral("--sustituir-tabla")},
                 entornoCliente());
        QVERIFY2(s.estado == 0, qPrintable(s.texto));
        // After replacement there are still 2 rows, not 4, so the table was replaced and not
        // appended to.
        QCOMPARE(psql(QStringLiteral("gis"), QStringLiteral("SELECT count(*) FROM puntos")).texto.trimmed(), QStringLiteral("2"));
    }
};

QTEST_GUILESS_MAIN(PruebaPostgres)
#include "prueba_postgres.moc"
