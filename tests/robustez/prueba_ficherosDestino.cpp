// Lo que escribe quelon-lote exportar: con el disco lleno (un límite de
// tamaño de fichero, como `ulimit -f`) falla con estado 1 y el fichero
// anterior queda como estaba, en todos los formatos; y nunca escribe sobre el
// propio proyecto, tampoco a través de un enlace simbólico o duro.

#include "loteEnPrueba.h"
#include "store/motorBD.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace quelon;

namespace {

// Textos al azar (no se comprimen) y coordenadas en todos los registros.
void crearProyecto(const QString &ruta, int filas)
{
    MotorBD m(QStringLiteral("crear"));
    m.abrir(ruta);
    m.ejecutar(QStringLiteral("create table temporal1 (ID INTEGER, TEXTO TEXT(60), Coord_X DOUBLE, Coord_Y DOUBLE, "
                              "__estadoCoord INTEGER, _clavepri INTEGER PRIMARY KEY)"));
    m.ejecutar(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                              "insert into temporal1 select i, hex(randomblob(24)), 440000 + i, 4470000 + i, 1, i from n")
                   .arg(filas));
}

// Resumen de un fichero y de sus hermanos (.shx, .dbf...): lo que hay en disco con ese nombre.
QByteArray huella(const QString &fichero)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    const QFileInfo fi(fichero);
    const QStringList hermanos = fi.dir().entryList({fi.completeBaseName() + QStringLiteral(".*")}, QDir::Files, QDir::Name);
    for (const QString &n : hermanos) {
        QFile f(fi.dir().filePath(n));
        if (f.open(QIODevice::ReadOnly))
            h.addData(QByteArray(n.toUtf8() + f.readAll()));
    }
    return h.result();
}

} // namespace

class PruebaFicherosDestino : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    prueba::Lote lote{dir.path()};

private Q_SLOTS:
    void initTestCase()
    {
        crearProyecto(lote.ruta("poco.qln"), 10);
        crearProyecto(lote.ruta("mucho.qln"), 20000);
    }

    void cleanup() { lote.limitarFicheros(0); }

    void discoLleno_data()
    {
        QTest::addColumn<QString>("destino");
        QTest::addColumn<QStringList>("opciones");
        QTest::addColumn<bool>("existe");   // hay una exportación anterior que debe quedar intacta
        QTest::newRow("xlsx nuevo") << "nuevo.xlsx" << QStringList{} << false;
        QTest::newRow("xlsx, hoja añadida") << "libro.xlsx" << QStringList{"--hoja", "otra"} << true;
        QTest::newRow("dbf") << "tabla.dbf" << QStringList{} << true;
        QTest::newRow("sqlite nueva") << "nueva.sqlite" << QStringList{} << false;
        QTest::newRow("sqlite, tabla añadida") << "base.sqlite" << QStringList{"--tabla", "otra"} << true;
        QTest::newRow("sqlite, tabla sustituida") << "base2.sqlite" << QStringList{"--sustituir-tabla"} << true;
        QTest::newRow("gpkg") << "capa.gpkg" << QStringList{} << true;
        QTest::newRow("geojson") << "capa.geojson" << QStringList{} << true;
        QTest::newRow("shp") << "capa.shp" << QStringList{} << true;
    }

    void discoLleno()
    {
        QFETCH(QString, destino);
        QFETCH(QStringList, opciones);
        QFETCH(bool, existe);
        const QString ruta = lote.ruta(destino);
        if (existe) {
            const prueba::SalidaLote s = lote.ejecutar(QStringList{"exportar", "poco.qln", destino});
            QVERIFY2(s.estado == 0, qPrintable(s.texto()));
        }
        const QByteArray antes = huella(ruta);

        lote.limitarFicheros(256 * 1024);
        const prueba::SalidaLote s = lote.ejecutar(QStringList{"exportar", "mucho.qln", destino} + opciones);
        // Un error contado, no una muerte por SIGXFSZ.
        QVERIFY2(s.estado == 1, qPrintable(QString::number(s.estado) + s.texto()));
        QVERIFY(!s.errores.isEmpty());
        QCOMPARE(huella(ruta), antes);
        QCOMPARE(QFile::exists(ruta), existe);
        QCOMPARE(lote.restos(), QStringList());

        // Sin el límite, la misma orden escribe el fichero entero.
        lote.limitarFicheros(0);
        const prueba::SalidaLote bien = lote.ejecutar(QStringList{"exportar", "mucho.qln", destino} + opciones);
        QVERIFY2(bien.estado == 0, qPrintable(bien.texto()));
        QVERIFY(huella(ruta) != antes);
    }

    // La orden del fallo encontrado: exportar temporal1 sobre el proyecto
    // por otro nombre, sustituyendo la tabla.
    void sobreElPropioProyecto_data()
    {
        QTest::addColumn<bool>("simbolico");
        QTest::addColumn<QString>("extension");
        QTest::newRow("enlace simbólico, sqlite") << true << "sqlite";
        QTest::newRow("enlace duro, sqlite") << false << "sqlite";
        QTest::newRow("enlace duro, xlsx") << false << "xlsx";
        QTest::newRow("enlace simbólico, gpkg") << true << "gpkg";
    }

    void sobreElPropioProyecto()
    {
        QFETCH(bool, simbolico);
        QFETCH(QString, extension);
        const QString proyecto = lote.ruta(QStringLiteral("propio-%1.qln").arg(QTest::currentDataTag()));
        crearProyecto(proyecto, 5);
        const QString enlace = lote.ruta("enlace." + extension);
        QFile::remove(enlace);
        const QByteArray p = QFile::encodeName(proyecto), e = QFile::encodeName(enlace);
        QCOMPARE(simbolico ? ::symlink(p.constData(), e.constData()) : ::link(p.constData(), e.constData()), 0);

        const prueba::SalidaLote s =
            lote.ejecutar({"exportar", proyecto, enlace, "--tabla", "temporal1", "--sustituir-tabla", "--hoja", "temporal1"});
        QCOMPARE(s.estado, 1);
        QVERIFY2(s.errores.contains("es el propio proyecto abierto"), qPrintable(s.texto()));
        QCOMPARE(prueba::contar(proyecto, "select count(*) from pragma_table_info('temporal1') where name = '_clavepri'"), 1);
        QCOMPARE(prueba::contar(proyecto, "select count(*) from temporal1"), 5);
        QCOMPARE(QFileInfo(enlace).isSymLink(), simbolico);
    }
};

QTEST_GUILESS_MAIN(PruebaFicherosDestino)
#include "prueba_ficherosDestino.moc"
