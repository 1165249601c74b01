// Importación desde cada clase de origen (ficheros escritos por LibreOffice,
// las bases Access de ejemplo y una fuente ODBC) y construcción del proyecto.

#include "comun/interfazPrueba.h"
#include "comun/utilPrueba.h"
#include "import/nuevoProyecto.h"
#include "import/origenDatos.h"
#include "store/dataQuelon.h"
#include "base/errorQuelon.h"
#include "store/exportar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Lets DescripcionOrigen travel inside the QVariant column of the test data.
Q_DECLARE_METATYPE(quelon::DescripcionOrigen)

using namespace quelon;
using prueba::importar;

namespace {

QString muestra(const QString &nombre)
{
    return prueba::datoPrueba(QStringLiteral("importacion/") + nombre);
}

// Sets hoja and tabla to the same name, so one helper serves both workbooks and Access tables.
DescripcionOrigen origenDe(TipoOrigen tipo, const QString &archivo, const QString &hojaOTabla = {},
                           const QString &codificacion = {})
{
    DescripcionOrigen d;
    d.tipo = tipo;
    d.archivo = archivo;
    d.hoja = d.tabla = hojaOTabla;
    d.codificacion = codificacion;
    return d;
}

DescripcionOrigen dbase(const QString &archivo, const QString &codificacion = {})
{
    return origenDe(TipoOrigen::DBase, archivo, {}, codificacion);
}

DescripcionOrigen libro(const QString &archivo, const QString &hoja)
{
    return origenDe(TipoOrigen::Excel, archivo, hoja);
}

DescripcionOrigen access(const QString &archivo, const QString &tabla)
{
    return origenDe(TipoOrigen::Access, archivo, tabla);
}

// Fixed path of the SQLite ODBC driver; fuenteOdbc is skipped when the file is absent.
const char *const controladorSqliteOdbc = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

} // namespace

// Each test function starts from a fresh project holder and message collector made in init; every
// project and copied file goes into one temporary folder.
class PruebaImportacion : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<TDataQuelon> datos;
    std::unique_ptr<prueba::InterfazPrueba> ui;

    QString ruta(const QString &nombre) const { return dir.filePath(nombre); }

    QList<QVariantList> filas(const QString &select) { return prueba::filasConsulta(datos->motor(), select); }
    // Each entry is "NAME TYPE" for one column of the open project, in the form compared in
    // muestraDeLibreOffice.
    QStringList tipos() { return prueba::tiposColumnas(datos->motor()); }

private Q_SLOTS:
    void init()
    {
        ui = std::make_unique<prueba::InterfazPrueba>();
        datos = std::make_unique<TDataQuelon>();
    }
    void cleanup()
    {
        datos.reset();
        ui.reset();
    }

    // Expected results per source: dBase keeps its field widths (TEXT(28)), while workbooks give
    // TEXT(255). An empty SUPERFICIE is 0.0 in dBase and null in the workbooks.
    void muestraDeLibreOffice_data()
    {
        QTest::addColumn<QVariant>("origen");
        QTest::addColumn<QString>("tipoNum");
        QTest::addColumn<QString>("tipoCalle");
        QTest::addColumn<QVariant>("superficieVacia");
        QTest::addColumn<QString>("tipoActivo");
        QTest::newRow("dBase 1252 sin marca") << QVariant::fromValue(dbase(muestra("muestra_cp1252.dbf")))
                                              << "INTEGER" << "TEXT(28)" << QVariant(0.0) << "BIT";
        QTest::newRow("dBase 850 elegida") << QVariant::fromValue(dbase(muestra("muestra_cp850.dbf"), "CP850"))
                                           << "INTEGER" << "TEXT(28)" << QVariant(0.0) << "BIT";
        QTest::newRow("xls") << QVariant::fromValue(libro(muestra("muestra.xls"), "muestra")) << "INTEGER"
                             << "TEXT(255)" << QVariant() << "INTEGER";   // FreeXL no distingue los lógicos
        QTest::newRow("xlsx") << QVariant::fromValue(libro(muestra("muestra.xlsx"), "muestra$")) << "INTEGER"
                              << "TEXT(255)" << QVariant() << "BIT";
        QTest::newRow("ods") << QVariant::fromValue(libro(muestra("muestra.ods"), "MUESTRA")) << "INTEGER"
                             << "TEXT(255)" << QVariant() << "BIT";
    }

    void muestraDeLibreOffice()
    {
        QFETCH(QVariant, origen);
        QFETCH(QString, tipoNum);
        QFETCH(QString, tipoCalle);
        QFETCH(QVariant, superficieVacia);
        QFETCH(QString, tipoActivo);
        // The project file is named after the data tag, so each row writes its own project.
        const QString proyecto = ruta(QStringLiteral("%1.qln").arg(QTest::currentDataTag()));
        QVERIFY(importar(origen.value<DescripcionOrigen>(), proyecto));
        QCOMPARE(datos->motor().ruta(), proyecto);
        QCOMPARE(filasImportadas(), 5);
        // Source columns come first, then five __estado columns and _clavepri. MUNICIPIO takes
        // CALLE's type with 28 replaced by 20, so dBase expects TEXT(20) and workbooks keep
        // TEXT(255).
        QCOMPARE(tipos(), (QStringList{"CALLE " + tipoCalle, "NUM " + tipoNum, "MUNICIPIO " + QString(tipoCalle).replace("28", "20"),
                                       "SUPERFICIE DOUBLE", "FECHA DATETIME", "ACTIVO " + tipoActivo, "__estadoCalle INTEGER",
                                       "__estadoMunic INTEGER", "__estadoNorma INTEGER", "__estadoCoord INTEGER",
                                       "__estadoUnEst INTEGER", "_clavepri INTEGER"}));
        const auto f = filas("select CALLE, NUM, MUNICIPIO, SUPERFICIE, FECHA, ACTIVO, _clavepri, __estadoMunic "
                             "from temporal1 order by _clavepri");
        QCOMPARE(f.size(), 5);
        // Dates come back as ISO text, the logical value as 1 and the first key as 1.
        QCOMPARE(f[0].mid(0, 7), (QVariantList{"Calle Mayor Ñandú", 12, "Alcalá de Henares", 123.45, "2024-01-31", 1, 1}));
        // The state columns start out null.
        QVERIFY(f[0][7].isNull());
        QCOMPARE(f[2][0], QVariant("Plaza de España, \"la grande\""));
        QCOMPARE(f[3][1], QVariant(250));
        QCOMPARE(f[3][2], QVariant("Villaviciosa de Odón"));
        QCOMPARE(f[3][3].isNull(), superficieVacia.isNull());
        if (!superficieVacia.isNull())
            QCOMPARE(f[3][3], superficieVacia);
        QCOMPARE(f[3][4], QVariant("2000-02-29"));
        QCOMPARE(f[4][2], QVariant("Ávila"));
        QVERIFY(f[4][4].isNull());
        QCOMPARE(f[1][5], QVariant(0));
        QCOMPARE(f[0][5], QVariant(1));
        QCOMPARE(f[4][6], QVariant(5));
        QVERIFY(datos->motor().tablas().contains("parametros"));
        QCOMPARE(datos->motor().comprobarIntegridad(), QString("ok"));
        // No leftover ".importando" file may remain beside a finished project.
        QVERIFY(!QFile::exists(proyecto + ".importando"));
        // An insert without a key must get 6, the value after the five imported keys.
        datos->ejecutarSQL("insert into temporal1 (CALLE) values ('Nueva')");
        QCOMPARE(datos->consultarEntero("select _clavepri from temporal1 where CALLE = 'Nueva'"), 6);
    }

    // Sin elegir, manda la marca del fichero (LDID o .cpg); la página que
    // elige el usuario manda sobre la marca (ficherosHostiles: una marca
    // equivocada con la elegida bien).
    void paginaDeCodigosDelDbase_data()
    {
        QTest::addColumn<QString>("marca");
        QTest::addColumn<QString>("elegida");
        QTest::newRow("LDID 850") << "ldid" << "";
        QTest::newRow("LDID 850 y elegida 850") << "ldid" << "CP850";
        QTest::newRow("cpg 850") << "cpg" << "";
        QTest::newRow("elegida") << "" << "CP850";
    }
    void paginaDeCodigosDelDbase()
    {
        QFETCH(QString, marca);
        QFETCH(QString, elegida);
        // Any earlier copy is removed first because QFile::copy does not overwrite.
        const QString copia = ruta(QStringLiteral("p850_%1.dbf").arg(marca));
        QFile::remove(copia);
        QVERIFY(QFile::copy(muestra("muestra_cp850.dbf"), copia));
        QFile f(copia);
        QVERIFY(f.open(QIODevice::ReadWrite));
        if (marca == "ldid") {
            // Offset 29 of a dBase header is the language driver byte; it is set to the value this
            // case calls 850.
            f.seek(29);
            f.write("\x02", 1);
        }
        f.close();
        if (marca == "cpg") {
            // The .cpg file must share the copy's base name; only the "cpg" case makes
            // p850_cpg.dbf.
            QFile cpg(ruta("p850_cpg.cpg"));
            QVERIFY(cpg.open(QIODevice::WriteOnly));
            cpg.write("850\n");
        }
        // In all four cases the text must decode correctly, whether from the mark, the chosen page
        // or both.
        auto origen = abrirOrigen(dbase(copia, elegida));
        QVariantList fila;
        QVERIFY(origen->siguiente(fila));
        QCOMPARE(fila.at(0).toString(), QString("Calle Mayor Ñandú"));
        QCOMPARE(fila.at(2).toString(), QString("Alcalá de Henares"));
        QCOMPARE(origen->campos().at(0).tipo, TipoCampo::TextoFijo);
        QCOMPARE(origen->campos().at(1).tipo, TipoCampo::Entero16);
    }

    void campoMemoDeDbase()
    {
        auto origen = abrirOrigen(dbase(muestra("memo.dbf")));
        QCOMPARE(origen->campos().at(1).tipo, TipoCampo::Memo);
        QVERIFY(origen->avisos().isEmpty());
        // Builds the project straight from the generated sentence and the already opened source.
        QVERIFY(nuevoProyecto(ruta("memo.qln"), sentenciaCrearTemporal1(origen->campos()), *origen));
        const auto f = filas("select CALLE, NOTAS from temporal1 order by _clavepri");
        const QString larga = "Observación larga de la vía: " + QString("ñandú ").repeated(60);
        QCOMPARE(f[0][1].toString().trimmed(), larga.trimmed());
        QCOMPARE(f[1], (QVariantList{"Real", "corta"}));
    }

    // La importación lee el dBase en celdas (textos ya en UTF-8, números sin
    // QVariant); la vista previa, en valores: las dos lecturas dan lo mismo.
    void celdasYValoresDelDbase_data()
    {
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QString>("pagina");
        QTest::newRow("CP1252") << "muestra_cp1252.dbf" << "";
        QTest::newRow("CP850") << "muestra_cp850.dbf" << "CP850";
        // A wrong code page is used on purpose: the two readings must still agree with each other
        // even though the text is decoded wrongly.
        QTest::newRow("CP850 leída como CP437") << "muestra_cp850.dbf" << "CP437";
        QTest::newRow("memo") << "memo.dbf" << "";
    }
    void celdasYValoresDelDbase()
    {
        QFETCH(QString, tabla);
        QFETCH(QString, pagina);
        // Two separate sources are opened because each one can be read through only once.
        auto enValores = abrirOrigen(dbase(muestra(tabla), pagina));
        auto enCeldas = abrirOrigen(dbase(muestra(tabla), pagina));
        QVariantList valores;
        std::vector<Celda> celdas;
        int filas = 0;
        while (enValores->siguiente(valores)) {
            QVERIFY(enCeldas->siguienteCeldas(celdas));
            QCOMPARE(qsizetype(celdas.size()), valores.size());
            for (qsizetype i = 0; i < valores.size(); ++i) {
                const Celda &c = celdas[size_t(i)];
                const QVariant v = valores.at(i);
                const QString donde = QStringLiteral("fila %1, campo %2").arg(filas).arg(i);
                switch (c.clase) {
                case Celda::Clase::Nulo:
                    // A null cell may match either a null value or an empty string.
                    QVERIFY2(v.isNull() || v.toString().isEmpty(), qPrintable(donde));
                    break;
                case Celda::Clase::Entero: QCOMPARE(v, QVariant(c.entero)); break;
                case Celda::Clase::Doble: QCOMPARE(v, QVariant(c.doble)); break;
                case Celda::Clase::Utf8: QCOMPARE(QString::fromUtf8(c.utf8), v.toString()); break;
                case Celda::Clase::Variante: QCOMPARE(c.variante, v); break;
                }
            }
            ++filas;
        }
        // The cell reader must run out exactly when the value reader does.
        QVERIFY(!enCeldas->siguienteCeldas(celdas));
        QVERIFY(filas > 0);
    }

    void registrosBorradosNoSeImportan()
    {
        const QString copia = ruta("borrado.dbf");
        QVERIFY(QFile::copy(muestra("muestra_cp1252.dbf"), copia));
        QFile f(copia);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray cabecera = f.read(12);
        // Bytes 8 and 9 of the dBase header give, little-endian, the offset of the first record.
        // Its first byte is the deletion flag, and '*' marks the record as deleted.
        f.seek(uchar(cabecera[8]) | (uchar(cabecera[9]) << 8));   // primer registro
        f.write("*", 1);
        f.close();
        QVERIFY(importar(dbase(copia), ruta("borrado.qln")));
        QCOMPARE(filasImportadas(), 4);
        QCOMPARE(datos->consultarEntero("select count(*) from temporal1 where CALLE = 'Calle Mayor Ñandú'"), 0);
    }

    void sentenciaConLaCorrespondenciaDeTipos()
    {
        const QList<DefinicionCampo> campos{{"CALLE", TipoCampo::TextoVariable, 40},
                                            {"NUM", TipoCampo::Entero16},
                                            {"ALTA", TipoCampo::FechaHora},
                                            {"SI", TipoCampo::Logico},
                                            {"X", TipoCampo::Doble},
                                            {"B", TipoCampo::Binario},
                                            {"NOTAS", TipoCampo::Memo}};
        QCOMPARE(sentenciaCrearTemporal1(campos),
                 QString("CREATE TABLE temporal1 ([CALLE] TEXT(40) COLLATE NOCASE,[NUM] INTEGER,[ALTA] DATETIME,"
                         "[SI] BIT,[X] DOUBLE,[B] BINARY,[NOTAS] TEXT COLLATE NOCASE)"));
        // Surrounding blanks are trimmed and .qln is added only when the path has no extension.
        QCOMPARE(rutaProyectoConExtension(" /tmp/nuevo "), QString("/tmp/nuevo.qln"));
        QCOMPARE(rutaProyectoConExtension("/tmp/nuevo.bd"), QString("/tmp/nuevo.bd"));
    }

    // La hoja propuesta: la que ya estaba si el libro la tiene, si no
    // "Hoja1", si no la primera; siempre escrita como en el libro.
    void hojaPropuestaDelLibro_data()
    {
        QTest::addColumn<QStringList>("hojas");
        QTest::addColumn<QString>("preferida");
        QTest::addColumn<QString>("propuesta");
        QTest::newRow("sin Hoja1: la primera") << QStringList{"muestra", "otra"} << "Hoja1" << "muestra";
        QTest::newRow("Hoja1 aunque no sea la primera") << QStringList{"Resumen", "HOJA1"} << "Hoja1" << "HOJA1";
        QTest::newRow("la preferida si está") << QStringList{"Hoja1", "Datos"} << "datos" << "Datos";
        QTest::newRow("preferida que no está") << QStringList{"Resumen", "Hoja1"} << "Datos" << "Hoja1";
        QTest::newRow("sin preferida") << QStringList{"Resumen"} << "" << "Resumen";
        QTest::newRow("libro sin hojas") << QStringList{} << "Hoja1" << "";
    }

    void hojaPropuestaDelLibro()
    {
        QFETCH(QStringList, hojas);
        QFETCH(QString, preferida);
        QFETCH(QString, propuesta);
        QCOMPARE(hojaPropuesta(hojas, preferida), propuesta);
    }

    void basesAccessDeEjemplo()
    {
        const QString nwind = prueba::datoPrueba("mdb/nwind.mdb");
        // listarTablasAccess must list the table before it is imported.
        QVERIFY(listarTablasAccess(nwind).contains("Employees"));
        QVERIFY(importar(access(nwind, "Employees"), ruta("empleados.qln")));
        QCOMPARE(filasImportadas(), 9);
        const auto e = filas("select LastName, BirthDate, typeof(Photo), length(Photo) > 1000, EmployeeID "
                             "from temporal1 order by EmployeeID");
        QCOMPARE(e[0], (QVariantList{"Davolio", "1948-12-08", "blob", 1, 1}));
        QVERIFY(tipos().contains("LastName TEXT(20)"));
        QVERIFY(tipos().contains("Photo BINARY"));

        QVERIFY(importar(access(nwind, "Orders"), ruta("pedidos.qln")));
        QCOMPARE(filasImportadas(), 830);
        QCOMPARE(datos->consultarEntero("select count(*) from temporal1 where ShipName = 'Mère Paillarde'"), 13);
        // Both spellings give 13: the accented letter is matched as written and only the ASCII
        // letters are folded.
        QCOMPARE(datos->consultarEntero("select count(*) from temporal1 where ShipCity = 'MONTRéAL'"), 13);   // NOCASE solo pliega ASCII

        // El .accdb tiene nombres con blancos: el usuario los cambia en la
        // sentencia y las filas se copian por posición.
        const QString accdb = prueba::datoPrueba("mdb/ASampleDatabase.accdb");
        auto origen = abrirOrigen(access(accdb, "Asset Items"));
        // The generated sentence is edited by hand: each bracketed name gets underscores in place
        // of blanks. Rows are still copied by position, so the new names do not matter.
        QString sentencia = sentenciaCrearTemporal1(origen->campos());
        const int n = int(origen->campos().size());
        for (const auto &c : origen->campos())
            sentencia.replace("[" + c.nombre + "]", "[" + QString(c.nombre).replace(' ', '_') + "]");
        QVERIFY(nuevoProyecto(ruta("activos.qln"), sentencia, *origen));
        QVERIFY(filasImportadas() > 0);
        // n + 6 is the source columns plus the five __estado columns and _clavepri.
        QCOMPARE(datos->motor().nombresColumnas("temporal1").size(), n + 6);

        const QString fruit = prueba::datoPrueba("mdb/fruit.mdb");
        QVERIFY(listarTablasAccess(fruit).contains("Fruit"));
        ui->mensajes.clear();
        // Fruit has a column name with a blank, so the import must stop with the blank-name
        // message.
        QVERIFY(!importar(access(fruit, "Fruit"), ruta("fruta.qln")));
        QVERIFY(!ui->mensajes.isEmpty());
        QVERIFY(ui->mensajes.first().contains("tiene espacios en blanco"));
    }

    void fuenteOdbc()
    {
        if (!QFile::exists(QLatin1String(controladorSqliteOdbc)))
            QSKIP("Sin el controlador ODBC de SQLite");
        const QString base = ruta("odbc.db");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "origenOdbc");
            db.setDatabaseName(base);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("create table calles (id integer, nombre varchar(40), superficie real, alta date)"));
            QVERIFY(q.exec("insert into calles values (1, 'Calle Mayor Ñandú', 12.5, '2024-01-31'), "
                           "(2, 'Plaza de España', NULL, NULL)"));
            db.close();
        }
        QSqlDatabase::removeDatabase("origenOdbc");
        DescripcionOrigen d;
        // The ODBC path is reached with the Oracle origin type and a raw connection string; the
        // progress text checked below says Oracle.
        d.tipo = TipoOrigen::Oracle;
        d.cadenaConexion = QStringLiteral("DRIVER=%1;Database=%2;").arg(controladorSqliteOdbc, base);
        QCOMPARE(listarTablasOdbc(d.cadenaConexion), QStringList{"calles"});
        d.tabla = "calles";
        QVERIFY(importar(d, ruta("odbc.qln")));
        QVERIFY(tipos().contains("nombre TEXT(40)"));
        QVERIFY(tipos().contains("id INTEGER"));
        const auto f = filas("select id, nombre, superficie, alta from temporal1 order by id");
        QCOMPARE(f[0], (QVariantList{1, "Calle Mayor Ñandú", 12.5, "2024-01-31"}));
        QCOMPARE(f[1][1], QVariant("Plaza de España"));
        QVERIFY(f[1][2].isNull());
        QVERIFY(ui->textosProcesando.contains("Importando registros de Oracle"));

        // Un nombre de tabla raro no puede cambiar la sentencia.
        d.tabla = "calles; drop table calles";
        // A table name carrying a separator and a second statement must be rejected with
        // ErrorQuelon when the source is opened.
        QVERIFY_THROWS_EXCEPTION(ErrorQuelon, abrirOrigen(d));
    }

    void cadenaOracleYPasswordOculta()
    {
        // The blanks around the DBQ value are trimmed; a password containing ';' or '}' is wrapped
        // in braces with each '}' doubled.
        const QString c = cadenaConexionOracle(" ORCL ", "usuario", "clave;con}llave");
        QVERIFY(c.startsWith("DRIVER={"));
        QVERIFY(c.contains(";DBQ=ORCL;UID=usuario;PWD={clave;con}}llave};"));
        QVERIFY(!ocultarPassword(c).contains("clave"));
        QCOMPARE(ocultarPassword("DSN=x;Pwd=secreto;UID=u"), QString("DSN=x;Pwd=****;UID=u"));
        // The password is masked wherever it appears in the message, both as a bare word and
        // inside the connection text.
        QCOMPARE(quitarPasswordDeMensaje("fallo con secreto y DSN=x;PWD=secreto", "DSN=x;PWD={secreto};"),
                 QString("fallo con **** y DSN=x;PWD=****"));
        try {
            DescripcionOrigen d;
            d.tipo = TipoOrigen::Oracle;
            // The failing open must not echo the password, even though the driver path contains
            // the same text.
            d.cadenaConexion = "DRIVER=/no/existe/controlador-secreto1234.so;PWD=secreto1234";
            d.tabla = "T";
            abrirOrigen(d);
            QFAIL("no hay tal controlador");
        } catch (const ErrorQuelon &e) {
            QVERIFY(!e.mensaje().contains("secreto1234"));
        }
    }

    // Nombre con blanco: un mensaje por columna, el proyecto no se crea y el
    // que estaba abierto sigue abierto e intacto.
    void nombreConBlancoDetieneLaImportacion()
    {
        QVERIFY(importar(dbase(muestra("muestra_cp1252.dbf")), ruta("abierto.qln")));
        ui->mensajes.clear();
        // The workbook has a column named "CALLE PRINCIPAL"; exactly one message is expected.
        QVERIFY(!importar(libro(muestra("espacios.xlsx"), "espacios"), ruta("espacios.qln")));
        QCOMPARE(ui->mensajes,
                 QStringList{"En la tabla origen el nombre del campo \"CALLE PRINCIPAL\" tiene espacios en blanco y no se "
                             "puede continuar.\n\nQuite los espacios en blanco en  los nombres de los campos de la tabla "
                             "de origen."});
        QVERIFY(!QFile::exists(ruta("espacios.qln")));
        // No file starting with "espacios" may remain, partial or temporary.
        QVERIFY(QDir(dir.path()).entryList({"espacios*"}).isEmpty());
        QCOMPARE(datos->motor().ruta(), ruta("abierto.qln"));
        QCOMPARE(datos->consultarEntero("select count(*) from temporal1"), 5);
    }

    // Un fichero que ya está en la ruta solo se sustituye si la importación
    // termina bien.
    void destinoExistenteSoloSeSustituyeAlTerminar()
    {
        const QString proyecto = ruta("destino.qln");
        QVERIFY(importar(dbase(muestra("muestra_cp1252.dbf")), proyecto));
        datos->motor().cerrar();
        ui->mensajes.clear();
        // A one-column sentence against six source fields must fail, and the message must mention
        // the 6 fields.
        QVERIFY(!importar(dbase(muestra("muestra_cp1252.dbf")), proyecto, "CREATE TABLE temporal1 (A TEXT(5))"));
        QVERIFY(ui->mensajes.value(0).startsWith("No se ha podido abrir la tabla especificada\n\n"));
        QVERIFY(ui->mensajes.value(0).contains("6 campos"));
        // The motor was closed before this import and stays closed after it fails.
        QVERIFY(!datos->motor().abierta());
        // A separate connection named "comprobar" confirms that the old project still holds its 5
        // rows.
        MotorBD m("comprobar");
        m.abrir(proyecto);
        QCOMPARE(m.valor("select count(*) from temporal1").toInt(), 5);
        m.cerrar();
        // A successful import then does replace the file.
        QVERIFY(importar(libro(muestra("muestra.xlsx"), "muestra"), proyecto));
        QVERIFY(tipos().contains("CALLE TEXT(255)"));
    }

    // Una sentencia con restricciones de tabla no admite columnas detrás: las
    // de estado y la clave se añaden entonces una a una.
    void sentenciaEditadaConRestriccionDeTabla()
    {
        QVERIFY(importar(dbase(muestra("muestra_cp1252.dbf")), ruta("restriccion.qln"),
                         "CREATE TABLE temporal1 (CALLE TEXT(28), NUM INTEGER, MUNICIPIO TEXT(20), SUPERFICIE DOUBLE, "
                         "FECHA DATETIME, ACTIVO BIT, UNIQUE (CALLE, NUM))"));
        // The six declared columns come first, followed by the state columns and the key, added in
        // this order.
        QCOMPARE(datos->motor().nombresColumnas("temporal1").mid(6),
                 (QStringList{"__estadoCalle", "__estadoMunic", "__estadoNorma", "__estadoCoord", "__estadoUnEst", "_clavepri"}));
        QCOMPARE(datos->consultarEntero("select count(distinct _clavepri) from temporal1 where _clavepri between 1 and 5"), 5);
        datos->ejecutarSQL("insert into temporal1 (CALLE, NUM) values ('Nueva', 1)");
        QCOMPARE(datos->consultarEntero("select _clavepri from temporal1 where CALLE = 'Nueva'"), 6);
    }

    void ficherosDanados_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<int>("tipo");
        QTest::newRow("dbf") << "roto.dbf" << int(TipoOrigen::DBase);
        QTest::newRow("xls") << "roto.xls" << int(TipoOrigen::Excel);
        QTest::newRow("xlsx") << "roto.xlsx" << int(TipoOrigen::Excel);
        QTest::newRow("ods") << "roto.ods" << int(TipoOrigen::Excel);
        QTest::newRow("mdb") << "roto.mdb" << int(TipoOrigen::Access);
        QTest::newRow("no existe") << "falta.xlsx" << int(TipoOrigen::Excel);
    }
    void ficherosDanados()
    {
        QFETCH(QString, nombre);
        QFETCH(int, tipo);
        // The "falta" row writes no file, so the same check also covers a missing file.
        if (!nombre.startsWith("falta")) {
            QFile f(ruta(nombre));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Fills 4096 bytes with a fixed arithmetic sequence, so every run reads the same junk.
            QByteArray basura(4096, '\0');
            for (int i = 0; i < basura.size(); ++i)
                basura[i] = char((i * 7919 + 13) % 251);
            f.write(basura);
        }
        DescripcionOrigen d;
        d.tipo = TipoOrigen(tipo);
        d.archivo = ruta(nombre);
        // Both hoja and tabla are set, so the same description fits every source type.
        d.hoja = "Hoja1";
        d.tabla = "T";
        try {
            auto origen = abrirOrigen(d);
            QVariantList fila;
            // All rows are drained, because the error may come at open or only while reading.
            while (origen->siguiente(fila)) {
            }
            QFAIL("Un fichero dañado no puede leerse sin error");
        } catch (const ErrorQuelon &e) {
            QVERIFY(!e.mensaje().isEmpty());
        }
    }

    void dbaseTruncadoNoDejaProyecto()
    {
        QFile original(muestra("muestra_cp1252.dbf"));
        QVERIFY(original.open(QIODevice::ReadOnly));
        QFile f(ruta("truncado.dbf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The copy is cut at 400 bytes; the import must fail and must not leave a project behind.
        f.write(original.readAll().left(400));   // cabecera y dos registros y medio
        f.close();
        QVERIFY(!importar(dbase(ruta("truncado.dbf")), ruta("truncado.qln")));
        QVERIFY(ui->mensajes.value(0).startsWith("No se ha podido abrir la tabla especificada"));
        QVERIFY(!QFile::exists(ruta("truncado.qln")));
    }

    // Un proyecto en una carpeta que no existe: el motivo dicho claro.
    void carpetaDelProyectoQueNoExiste()
    {
        const QString proyecto = ruta("no_existe/p.qln");
        QVERIFY(!importar(dbase(muestra("muestra_cp1252.dbf")), proyecto));
        QCOMPARE(ui->mensajes.value(0), QString("No se puede crear el proyecto %1:\n\nNo existe la carpeta %2")
                                            .arg(proyecto, QDir::toNativeSeparators(ruta("no_existe"))));
        // The import must not create the missing folder.
        QVERIFY(!QFileInfo::exists(ruta("no_existe")));
    }

    // Texto de espera cada 100 registros, con el total.
    void textosDeEsperaCadaCienRegistros()
    {
        // The first import only provides a table; its rows are replaced by 250 numbered ones and
        // exported to dBase.
        QVERIFY(importar(dbase(muestra("muestra_cp1252.dbf")), ruta("base250.qln")));
        datos->ejecutarSQL("delete from temporal1");
        for (int i = 0; i < 250; ++i)
            datos->ejecutarSQL("insert into temporal1 (CALLE, NUM) values (?, ?)", {QString("Calle %1").arg(i), i});
        exportarDbase(datos->motor(), ruta("d250.dbf"));
        ui->textosProcesando.clear();
        QVERIFY(importar(dbase(ruta("d250.dbf")), ruta("p250.qln")));
        // The first text has no count; then one text per 100 records with the total. 250 records
        // give texts at 100 and 200 only, with none at 250.
        QCOMPARE(ui->textosProcesando,
                 (QStringList{"Importando registros de dBase", "Importando registros de dBase (100 / 250)",
                              "Importando registros de dBase (200 / 250)"}));
        QCOMPARE(datos->consultarEntero("select count(*) from temporal1"), 250);
    }
};

QTEST_GUILESS_MAIN(PruebaImportacion)
#include "prueba_importacion.moc"
