// Exportación a capa GIS: lo escrito se lee con lectores que no son GDAL
// (Python: sqlite3 sobre el GeoPackage, json, y el .shp/.dbf a mano) y con
// ogrinfo, como lo vería un programa GIS; también por quelon-lote.

#include "comun/interfazPrueba.h"
#include "comun/utilPrueba.h"
#include "base/errorQuelon.h"
#include "store/exportarCapaGis.h"
#include "store/motorBD.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace quelon;

namespace {

// Lo que complica una capa: nombres con acentos, comillas y blancos, nombres
// largos que coinciden en sus 10 primeras letras, columnas que se llaman como
// el identificador y la geometría del GeoPackage, fechas y lógicos, una X
// guardada como texto con coma decimal y registros sin coordenadas (nula,
// cero, texto que no es un número).
void crearProyecto(const QString &ruta, const QString &textoLargo = {})
{
    MotorBD m(QStringLiteral("crearCapa"));
    m.abrir(ruta);
    // The table mixes awkward user columns (fid and geom clash with the GeoPackage identifier and
    // geometry, and two names share their first 10 letters) with __estadoCoord and _clavepri,
    // which start with _ and are expected to stay out of every layer.
    m.ejecutar(QStringLiteral(
        "create table temporal1 (ID INTEGER, MUNICIPIO_LITERAL TEXT(50), MUNICIPIO_LITERAL_NORM TEXT(50), "
        "[Año de construcción] INTEGER, [Nombre \"oficial\"] TEXT(300), fid TEXT(10), geom TEXT(10), FECHA DATETIME, "
        "ACTIVO BIT, IMPORTE DOUBLE, Coord_X DOUBLE, Coord_Y DOUBLE, UTM_X DOUBLE, UTM_Y DOUBLE, "
        "__estadoCoord INTEGER, _clavepri INTEGER)"));
    // Fifteen placeholders and a literal 1 for __estadoCoord, so each row below gives 15 values in
    // column order and its last value goes to _clavepri.
    const QString insertar = QStringLiteral("insert into temporal1 values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)");
    const QVariant nulo;
    // With Coord_X as the X column, rows 1, 4 and 5 have a usable X (row 4 as the text 442930,75).
    // Rows 2, 3 and 6 have a null, zero and non-numeric X, which gives the 3 points and 3 rows
    // without coordinates checked later. Only row 2 has UTM_X and UTM_Y, which the batch test
    // relies on.
    const QList<QVariantList> filas = {
        {1, "VELORIA", "Veloria", 1990, "Calle Mayor", "a", "b", "2024-01-05", 1, 12.5, 442921.26, 4474000.5, nulo, nulo, 1},
        {2, "VELORIA", "Veloria", nulo, "Sin X", nulo, nulo, nulo, 0, nulo, nulo, 4474000.0, 442000.0, 4470000.0, 2},
        {3, "TORREALBA", "Torrealba", nulo, "X cero", nulo, nulo, nulo, 0, nulo, 0.0, 4474000.0, nulo, nulo, 3},
        {4, "MOLINOS", "Molinos", 2001, "Texto con coma", nulo, nulo, nulo, nulo, nulo, "442930,75", 4474010.25, nulo, nulo, 4},
        {5, "VILLANUEVA", "Villanueva", 1875, textoLargo.isEmpty() ? QStringLiteral("Peñas \"altas\", 'bajas' [y] ñandú") : textoLargo,
         nulo, nulo, "2024-02-29", 1, -3.25, 442950.125, 4474020.875, nulo, nulo, 5},
        {6, "VELORIA", "Veloria", nulo, "X que no es un número", nulo, nulo, nulo, nulo, nulo, "abc", 4474000.0, nulo, nulo, 6},
    };
    // Each row is inserted with its own bound statement, so the quotes, commas and brackets in the
    // names need no escaping.
    for (const QVariantList &f : filas)
        m.ejecutar(insertar, f);
    // The engine is closed before returning, so the test can reopen the finished file with another
    // MotorBD.
    m.cerrar();
}

// All user columns in table order. The two columns starting with _ are expected to be absent.
const QStringList camposEsperados = {"ID", "MUNICIPIO_LITERAL", "MUNICIPIO_LITERAL_NORM", "Año de construcción",
                                     "Nombre \"oficial\"", "fid", "geom", "FECHA", "ACTIVO", "IMPORTE",
                                     "Coord_X", "Coord_Y", "UTM_X", "UTM_Y"};

// Runs the Python reader named by LECTOR_CAPA on a layer of the given kind and parses the JSON it
// prints. On a nonzero exit the stderr is only logged, so a failed read yields an empty object and
// the later comparisons fail on it.
QJsonObject leer(const QString &tipo, const QString &fichero)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral(LECTOR_CAPA), tipo, fichero});
    p.waitForFinished(60000);
    const QByteArray errores = p.readAllStandardError();
    if (p.exitCode() != 0)
        qWarning("%s", errores.constData());
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// -ro opens read-only, -al reports all layers and -so prints only the summary. That summary holds
// the feature count, the spatial reference and the geometry type the tests look for.
QString ogrinfo(const QString &fichero)
{
    QProcess p;
    p.start(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-so"), fichero});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Entries that are not strings become empty strings, so a wrong JSON type shows up as a mismatch
// in the comparison.
QStringList textos(const QJsonArray &a)
{
    QStringList l;
    for (const QJsonValue &v : a)
        l << v.toString();
    return l;
}

// Punto del registro con ese ID.
QJsonObject punto(const QJsonObject &capa, int id)
{
    // Matches on the exported ID attribute, not on array position. If no point matches, an empty
    // object comes back, whose values read as 0 or empty and fail the comparison.
    for (const QJsonValue &p : capa.value("puntos").toArray())
        if (p.toObject().value("atributos").toObject().value("ID").toInt() == id)
            return p.toObject();
    return {};
}

} // namespace

// Tests share one temporary folder and one project, capa.qln, opened in initTestCase. Tests that
// alter a table work on their own copy from otroProyecto instead. ui lives for the whole run, and
// its mensajes list is read to check what an export reported.
class PruebaCapaGis : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString proyecto;
    std::unique_ptr<prueba::InterfazPrueba> ui;
    std::unique_ptr<MotorBD> motor;

    // Exports the shared project to a file in the temporary folder, with the format taken from the
    // extension. With default options, etrs89 decides between EPSG:25830 and EPSG:23030, as the
    // data rows below show.
    ResultadoCapaGis exportar(const QString &nombre, bool etrs89 = true)
    {
        OpcionesCapaGis o;
        o.etrs89 = etrs89;
        return exportarCapaGis(*motor, dir.filePath(nombre), o);
    }

    // Un proyecto como el de la prueba, en su fichero, abierto.
    std::unique_ptr<MotorBD> otroProyecto(const QString &nombre)
    {
        // Each call writes a fresh name.qln, so changes to its table never reach the shared
        // project. The returned engine keeps it open for the export.
        crearProyecto(dir.filePath(nombre + ".qln"));
        auto m = std::make_unique<MotorBD>(nombre);
        m->abrir(dir.filePath(nombre + ".qln"));
        return m;
    }

    // Los ficheros de capa con ese nombre y las carpetas temporales que haya.
    QStringList restos(const QString &base)
    {
        // Counts files or folders named base.* plus hidden entries beginning with a dot that
        // contain exportando, so temporary leftovers are counted too. The project .qln is then
        // taken out of the list.
        QStringList l = QDir(dir.path()).entryList({base + ".*", ".*exportando*"}, QDir::Files | QDir::Dirs | QDir::Hidden);
        l.removeIf([](const QString &f) { return f.contains(".qln"); });
        return l;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The ui is created before any export runs, because the tests read its message lists.
        ui = std::make_unique<prueba::InterfazPrueba>();
        proyecto = dir.filePath("capa.qln");
        crearProyecto(proyecto);
        // Built once for the whole class, so the GeoPackage, GeoJSON and shapefile tests all see
        // the same six rows.
        motor = std::make_unique<MotorBD>();
        motor->abrir(proyecto);
    }

    void geopackageLeidoSinGdal_data()
    {
        // Each row pairs the datum flag with the EPSG code it should produce and the name ogrinfo
        // prints for that system.
        QTest::addColumn<bool>("etrs89");
        QTest::addColumn<int>("epsg");
        QTest::addColumn<QString>("nombreOgr");
        QTest::newRow("ETRS89") << true << 25830 << "ETRS89 / UTM zone 30N";
        QTest::newRow("ED50") << false << 23030 << "ED50 / UTM zone 30N";
    }

    void geopackageLeidoSinGdal()
    {
        QFETCH(bool, etrs89);
        QFETCH(int, epsg);
        QFETCH(QString, nombreOgr);
        // Cleared so that last() is the closing message of this export and not one left by the
        // previous data row.
        ui->mensajes.clear();
        const ResultadoCapaGis r = exportar("puntos.gpkg", etrs89);
        // Of the six rows, 1, 4 and 5 become points. Rows 2, 3 and 6 (null, zero and abc in
        // Coord_X) are counted as without coordinates.
        QCOMPARE(r.puntos, 3);
        QCOMPARE(r.sinCoordenadas, 3);
        QVERIFY(ui->mensajes.last().startsWith("Exportación finalizada"));
        QVERIFY(ui->mensajes.last().contains(QString("EPSG:%1").arg(epsg)));

        const QJsonObject capa = leer("gpkg", dir.filePath("puntos.gpkg"));
        QCOMPARE(capa.value("integridad").toString(), QString("ok"));
        QCOMPARE(capa.value("epsg").toInt(), epsg);
        QCOMPARE(capa.value("tipo").toString(), QString("POINT"));
        // Todas las columnas del usuario en su orden, ninguna interna; el
        // identificador y la geometría toman nombres libres.
        QCOMPARE(textos(capa.value("campos").toArray()), camposEsperados);
        // The user already has a fid and a geom column, so the layer's own key and geometry take
        // the next free names, fid_1 and geom_1.
        QCOMPARE(textos(capa.value("clave").toArray()), QStringList{"fid_1"});
        QCOMPARE(capa.value("geometria").toString(), QString("geom_1"));
        const QJsonObject tipos = capa.value("tipos").toObject();
        QCOMPARE(tipos.value("FECHA").toString(), QString("DATE"));
        QCOMPARE(tipos.value("ACTIVO").toString(), QString("BOOLEAN"));
        QCOMPARE(tipos.value("IMPORTE").toString(), QString("REAL"));
        QCOMPARE(tipos.value("Coord_Y").toString(), QString("REAL"));

        QCOMPARE(capa.value("puntos").toArray().size(), 3);
        const QJsonObject cuatro = punto(capa, 4);
        // Row 4's X was stored as the text 442930,75. The decimal comma is read as a point, giving
        // 442930.75.
        QCOMPARE(cuatro.value("x").toDouble(), 442930.75);
        QCOMPARE(cuatro.value("y").toDouble(), 4474010.25);
        QCOMPARE(cuatro.value("srs").toInt(), epsg);
        // Una columna con un valor de otra clase pasa a texto: nada se pierde.
        QCOMPARE(cuatro.value("atributos").toObject().value("Coord_X").toString(), QString("442930,75"));
        const QJsonObject cinco = punto(capa, 5).value("atributos").toObject();
        QCOMPARE(cinco.value("Nombre \"oficial\"").toString(), QString("Peñas \"altas\", 'bajas' [y] ñandú"));
        QCOMPARE(cinco.value("Año de construcción").toInt(), 1875);
        QCOMPARE(cinco.value("FECHA").toString(), QString("2024-02-29"));
        QCOMPARE(cinco.value("IMPORTE").toDouble(), -3.25);

        // Y como lo abre un programa GIS.
        const QString info = ogrinfo(dir.filePath("puntos.gpkg"));
        QVERIFY2(info.contains("Feature Count: 3"), qPrintable(info));
        QVERIFY2(info.contains(nombreOgr), qPrintable(info));
        QVERIFY2(info.contains(QString("ID[\"EPSG\",%1]").arg(epsg)), qPrintable(info));
        QVERIFY(info.contains("Geometry: Point"));
        // Only puntos.gpkg may remain: no temporary folder or partial file from the export.
        QVERIFY(restos("puntos").size() == 1);
    }

    void geojsonYShapefile()
    {
        // Uses the default ETRS89 option, hence the 25830 checked on the next line.
        QCOMPARE(exportar("puntos.geojson").puntos, 3);
        const QJsonObject json = leer("geojson", dir.filePath("puntos.geojson"));
        QCOMPARE(json.value("epsg").toInt(), 25830);
        QCOMPARE(json.value("puntos").toArray().size(), 3);
        QCOMPARE(punto(json, 5).value("x").toDouble(), 442950.125);
        QCOMPARE(punto(json, 5).value("y").toDouble(), 4474020.875);
        QCOMPARE(punto(json, 5).value("atributos").toObject().value("Nombre \"oficial\"").toString(),
                 QString("Peñas \"altas\", 'bajas' [y] ñandú"));
        QCOMPARE(textos(json.value("campos").toArray()), camposEsperados);
        QVERIFY(ogrinfo(dir.filePath("puntos.geojson")).contains("Feature Count: 3"));

        QCOMPARE(exportar("puntos.shp").puntos, 3);
        const QJsonObject shp = leer("shp", dir.filePath("puntos.shp"));
        // The reader reports the encoding declared beside the shapefile, expected to be UTF-8 so
        // that ñ and accents survive.
        QCOMPARE(shp.value("codificacion").toString(), QString("UTF-8"));
        QVERIFY(shp.value("prj").toString().contains("ETRS_1989_UTM_Zone_30N"));
        // Los nombres de dBase: diez caracteres legales como mucho, sin repetir.
        QCOMPARE(textos(shp.value("campos").toArray()),
                 (QStringList{"ID", "MUNICIPIO_", "MUNICIPI_1", "Ano_de_con", "Nombre__of", "fid", "geom", "FECHA",
                              "ACTIVO", "IMPORTE", "Coord_X", "Coord_Y", "UTM_X", "UTM_Y"}));
        // The renamed columns are reported in one message, listing only the names that changed.
        QVERIFY(ui->mensajes.contains(QStringLiteral("Columnas con otro nombre en el shapefile (como mucho 10 letras sin "
                                                     "acento, cifras o _):\n  MUNICIPIO_LITERAL -> MUNICIPIO_\n"
                                                     "  MUNICIPIO_LITERAL_NORM -> MUNICIPI_1\n"
                                                     "  Año de construcción -> Ano_de_con\n  Nombre \"oficial\" -> Nombre__of")));
        QCOMPARE(shp.value("registrosDbf").toInt(), 3);
        QCOMPARE(punto(shp, 4).value("x").toDouble(), 442930.75);
        QCOMPARE(punto(shp, 4).value("y").toDouble(), 4474010.25);
        const QJsonObject cinco = punto(shp, 5).value("atributos").toObject();
        QCOMPARE(cinco.value("Nombre__of").toString(), QString("Peñas \"altas\", 'bajas' [y] ñandú"));
        // dBase stores dates as YYYYMMDD, so 2024-02-29 reads back as 20240229.
        QCOMPARE(cinco.value("FECHA").toString(), QString("20240229"));
        QCOMPARE(cinco.value("ACTIVO").toInt(), 1);   // lógico de GDAL en dBase: N de 0 y 1
        const QString info = ogrinfo(dir.filePath("puntos.shp"));
        QVERIFY2(info.contains("Feature Count: 3") && info.contains("ETRS89 / UTM zone 30N"), qPrintable(info));
        // Seven entries prove that nothing temporary was left after three exports.
        QCOMPARE(restos("puntos").size(), 7);   // gpkg, geojson y shp, shx, dbf, prj, cpg
    }

    // Una sola regla de columnas internas en todos los formatos: las que
    // empiezan por "_", también _dirCompleta, no salen.
    void sinColumnasInternas()
    {
        // Uses its own project because it adds a column, so the shared table stays as the other
        // tests expect.
        const std::unique_ptr<MotorBD> base = otroProyecto("internas");
        MotorBD &m = *base;
        m.ejecutar("alter table temporal1 add _dirCompleta TEXT(200)");
        m.ejecutar("update temporal1 set _dirCompleta = 'x'");
        for (const char *f : {"internas.gpkg", "internas.geojson"}) {
            // Empty options, so the defaults choose the coordinate columns and the system.
            exportarCapaGis(m, dir.filePath(f), {});
            // section('.', 1) turns internas.gpkg into gpkg and internas.geojson into geojson, the
            // kind argument the reader expects.
            QCOMPARE(textos(leer(QString(f).section('.', 1), dir.filePath(f)).value("campos").toArray()), camposEsperados);
        }
    }

    // Valores que rompen un texto: bytes que no son UTF-8, comillas, barras
    // y caracteres de control. El GeoJSON es JSON válido para otro lector.
    void geojsonConTextosHostiles()
    {
        const std::unique_ptr<MotorBD> base = otroProyecto("hostil");
        MotorBD &m = *base;
        // A blob cast to text, so the stored value holds bytes that are not valid UTF-8.
        m.ejecutar("update temporal1 set MUNICIPIO_LITERAL = cast(x'56454cff4f5249c3' as text) where ID = 1");
        // Adds a quote, a backslash, tab, newline, carriage return, the control characters 1 and
        // 127, and a closing brace, all of which must be escaped in JSON.
        m.ejecutar("update temporal1 set MUNICIPIO_LITERAL = 'a\"b\\c' || char(9, 10, 13, 1, 0x7f) || '}' where ID = 5");
        exportarCapaGis(m, dir.filePath("hostil.geojson"), {});
        QProcess p;
        // errors='strict' makes Python fail on any invalid UTF-8 in the file, so a zero exit code
        // proves the whole file decodes.
        p.start("python3", {"-c", "import json,sys; d = json.load(open(sys.argv[1], encoding='utf-8', errors='strict'));"
                                  "print(json.dumps([f['properties']['MUNICIPIO_LITERAL'] for f in d['features']]))",
                            dir.filePath("hostil.geojson")});
        QVERIFY(p.waitForFinished(30000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QJsonArray valores = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
        // Only rows 1, 4 and 5 have coordinates, so three features. Index 0 is row 1 and index 2
        // is row 5.
        QCOMPARE(valores.size(), 3);
        // Only the readable start of row 1 is checked, since its invalid bytes need not come back
        // unchanged.
        QVERIFY2(valores.at(0).toString().startsWith("VEL"), qPrintable(valores.at(0).toString()));
        // Row 5 must come back exactly, every escaped character included.
        QCOMPARE(valores.at(2).toString(), QString("a\"b\\c\t\n\r\x01\x7f}"));
    }

    // Más de 255 campos no caben en la tabla dBase de un shapefile.
    void masCamposQueUnShapefile()
    {
        const std::unique_ptr<MotorBD> base = otroProyecto("ancho");
        MotorBD &m = *base;
        // 250 added columns plus the 14 user columns make 264, above the 255 a dBase table can
        // hold.
        for (int i = 0; i < 250; ++i)
            m.ejecutar(QStringLiteral("alter table temporal1 add C%1 TEXT(5)").arg(i));
        try {
            exportarCapaGis(m, dir.filePath("ancho.shp"), {});
            QFAIL("Un shapefile no admite 264 campos");
        } catch (const ErrorQuelon &e) {
            QVERIFY2(e.mensaje().contains("como mucho 255 campos"), qPrintable(e.mensaje()));
        }
        // The refused shapefile leaves no file and no temporary folder behind.
        QVERIFY(restos("ancho").isEmpty());
        // The same wide table exports to GeoPackage, which has no such limit.
        QCOMPARE(exportarCapaGis(m, dir.filePath("ancho.gpkg"), {}).puntos, 3);
    }

    void exportacionesQueNoSeHacen_data()
    {
        QTest::addColumn<QString>("destino");
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("mensaje");
        // Each case names the destination, the X column to use and a piece of the expected error.
        QTest::newRow("sin la columna X") << "fallo.gpkg" << "NoExiste" << "no tiene la columna de coordenada X \"NoExiste\"";
        // geom holds only b or null, never a number, so no row gets coordinates.
        QTest::newRow("ninguna coordenada") << "fallo.gpkg" << "geom" << "Ningún registro tiene coordenadas";
        QTest::newRow("extensión") << "fallo.kml" << "Coord_X" << "sale de la extensión del fichero";
        QTest::newRow("carpeta que no existe") << "no/existe/fallo.gpkg" << "Coord_X" << "No se puede exportar a";
    }

    void exportacionesQueNoSeHacen()
    {
        QFETCH(QString, destino);
        QFETCH(QString, x);
        QFETCH(QString, mensaje);
        // Only X is overridden. The Y column and the system keep their defaults.
        OpcionesCapaGis o;
        o.columnaX = x;
        try {
            exportarCapaGis(*motor, dir.filePath(destino), o);
            QFAIL("La exportación debía fallar");
        } catch (const ErrorQuelon &e) {
            QVERIFY2(e.mensaje().contains(mensaje), qPrintable(e.mensaje()));
        }
        // Every failing case must leave no fallo.* file and no temporary entry.
        QVERIFY(restos("fallo").isEmpty());
    }

    // Un shapefile no guarda más de 254 bytes por campo: no se recorta, se
    // dice, y la capa que ya había se queda como estaba.
    void textoQueNoCabeEnUnShapefile()
    {
        const QString largo = dir.filePath("largo.qln");
        // 200 copies of ñ take 400 bytes in UTF-8, above the 254 a shapefile field can store.
        crearProyecto(largo, QString(200, QChar(u'ñ')));
        MotorBD m(QStringLiteral("largo"));
        m.abrir(largo);
        // An existing largo.shp with known bytes, to check that a failed export leaves it
        // untouched.
        QFile viejo(dir.filePath("largo.shp"));
        QVERIFY(viejo.open(QIODevice::WriteOnly));
        viejo.write("capa anterior");
        viejo.close();
        try {
            exportarCapaGis(m, dir.filePath("largo.shp"), {});
            QFAIL("La exportación debía fallar");
        } catch (const ErrorQuelon &e) {
            // The error reports the size in bytes (400), not in characters (200), and points to
            // .gpkg as an alternative.
            QVERIFY2(e.mensaje().contains("tiene textos de 400 bytes"), qPrintable(e.mensaje()));
            QVERIFY(e.mensaje().contains(".gpkg"));
        }
        // Only the earlier largo.shp remains: no .dbf, .shx or temporary output from the failed
        // attempt.
        QCOMPARE(restos("largo"), QStringList{"largo.shp"});
        QVERIFY(viejo.open(QIODevice::ReadOnly));
        QCOMPARE(viejo.readAll(), QByteArray("capa anterior"));
        // En GeoPackage cabe entero.
        OpcionesCapaGis o;
        QCOMPARE(exportarCapaGis(m, dir.filePath("largo.gpkg"), o).puntos, 3);
        // The 200-character name comes back whole from the GeoPackage.
        QCOMPARE(punto(leer("gpkg", dir.filePath("largo.gpkg")), 5).value("atributos").toObject().value("Nombre \"oficial\"")
                     .toString().size(), 200);
    }

    // quelon-lote: columnas por defecto, las guardadas en el proyecto, las de
    // la orden y el sistema de referencia del INI.
    void ordenDeLote()
    {
        // A separate project file for the batch process, which opens it by path from the temporary
        // folder.
        const QString lote = dir.filePath("lote.qln");
        crearProyecto(lote);
        const QString ini = dir.filePath("quelon.ini");
        // Runs quelon-lote in the temporary folder with the test INI, and returns the exit code
        // together with stdout and stderr joined for the messages.
        auto ejecutar = [&](const QStringList &args) {
            QProcess p;
            p.setWorkingDirectory(dir.path());
            p.start(prueba::ejecutable("quelon-lote"), QStringList{"--ini", ini} + args);
            p.waitForFinished(120000);
            return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
        };
        // Rewrites the INI from scratch, so each run sees only the system given here.
        auto escribirIni = [&](const QString &sistema) {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QString("[caminowsdl]\nsistemacoordenadas=%1\n[log]\nhacer=N\n").arg(sistema).toUtf8());
        };
        escribirIni("ETRS89");
        // With no saved or given columns the defaults apply, and three rows have coordinates as in
        // the shared project.
        auto [estado, salida] = ejecutar({"exportar", "lote.qln", "lote.gpkg"});
        QVERIFY2(estado == 0, qPrintable(salida));
        QVERIFY(salida.contains("Puntos escritos: 3"));
        QCOMPARE(leer("gpkg", dir.filePath("lote.gpkg")).value("puntos").toArray().size(), 3);

        // Las columnas elegidas en la página de coordenadas y guardadas en el proyecto.
        {
            MotorBD m(QStringLiteral("parametros"));
            m.abrir(lote);
            m.ejecutar("create table parametros (nombre TEXT(50), valor TEXT(255), tipo TEXT(2))");
            // The two parameter names differ in letter case, and the export must still find both
            // saved columns.
            m.ejecutar("insert into parametros values ('edACx', 'UTM_X', 'ed'), ('EDACY', 'UTM_Y', 'ed')");
        }
        escribirIni("ED50");
        std::tie(estado, salida) = ejecutar({"exportar", "lote.qln", "lote.gpkg"});
        QVERIFY2(estado == 0, qPrintable(salida));
        const QJsonObject capa = leer("gpkg", dir.filePath("lote.gpkg"));
        QCOMPARE(capa.value("epsg").toInt(), 23030);
        // With UTM_X and UTM_Y only row 2 has coordinates, so one point with X 442000.
        QCOMPARE(capa.value("puntos").toArray().size(), 1);
        QCOMPARE(punto(capa, 2).value("x").toDouble(), 442000.0);

        // Columns given on the command line win over those saved in the project, so three points
        // again, and the prj shows ED50 from the INI.
        std::tie(estado, salida) = ejecutar({"exportar", "lote.qln", "lote.shp", "--x", "Coord_X", "--y", "Coord_Y"});
        QVERIFY2(estado == 0, qPrintable(salida));
        QCOMPARE(leer("shp", dir.filePath("lote.shp")).value("puntos").toArray().size(), 3);
        QVERIFY(leer("shp", dir.filePath("lote.shp")).value("prj").toString().contains("ED_1950_UTM_Zone_30N"));

        // A missing column ends with exit code 1 and must not create the output file.
        std::tie(estado, salida) = ejecutar({"exportar", "lote.qln", "mal.geojson", "--x", "Coord_Z"});
        QCOMPARE(estado, 1);
        QVERIFY2(salida.contains("no tiene la columna de coordenada X \"Coord_Z\""), qPrintable(salida));
        QVERIFY(!QFile::exists(dir.filePath("mal.geojson")));
    }
};

QTEST_GUILESS_MAIN(PruebaCapaGis)
#include "prueba_capaGis.moc"
