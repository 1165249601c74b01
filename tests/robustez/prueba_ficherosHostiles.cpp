// Ficheros dañados y hostiles de cada formato de importación: ninguno tumba
// el programa, llena la memoria o el disco, ni deja un proyecto a medias, y
// el motivo llega en español. Los ficheros se generan al empezar
// (ficherosHostiles.py); las bombas de gigabytes se miden en
// bench/robustez/sonda.py, aquí van sus variantes de 40 MB.

#include "comun/interfazPrueba.h"
#include "comun/utilPrueba.h"
#include "import/libroHoja.h"
#include "import/nuevoProyecto.h"
#include "import/origenDatos.h"
#include "loteEnPrueba.h"
#include "store/dataQuelon.h"
#include "store/motorBD.h"
#include "base/errorQuelon.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using namespace quelon;
using prueba::ficheroHostil;

namespace {

// Lo que debe quedar en temporal1 tras una importación que sale bien.
QVariant valorProyecto(const QString &proyecto, const QString &select)
{
    // Opens the project in Lectura mode under its own connection name and returns the single value
    // of the given select, which `aceptados` then compares as text.
    MotorBD m(QStringLiteral("comprobar"));
    m.abrir(proyecto, MotorBD::Modo::Lectura);
    return m.valor(select);
}

// Origen de dos filas cuyo segundo valor no cabe en la base: la primera
// fila, al leerse, baja el tope de longitud de SQLite de la conexión del
// proyecto que se está construyendo.
class OrigenDemasiadoGrande : public OrigenDatos {
public:
    // One Memo column named TEXTO; `valorQueNoCabeEnLaBase` builds temporal1 from it with
    // `sentenciaCrearTemporal1`, so that is the column named in the expected error.
    const QList<DefinicionCampo> &campos() const override { return campos_; }
    QString nombreFuente() const override { return QStringLiteral("prueba"); }
    bool siguiente(QVariantList &fila) override
    {
        // Only on the first call does n_ become 1. The length limit of the connection held by
        // `TDataQuelon::instancia()` then drops to 1000, so the 5 characters of "corto" still fit
        // but the 5000 of row 2 do not.
        if (++n_ == 1)
            sqlite3_limit(TDataQuelon::instancia().motor().manejador(), SQLITE_LIMIT_LENGTH, 1000);
        // The third call ends the source, so exactly two rows are produced.
        if (n_ > 2)
            return false;
        // Row 1 is "corto", under the lowered limit. Row 2 is 5000 'x', over it, so the copy must
        // fail on registro 2 instead of storing a null.
        fila = {n_ == 1 ? QStringLiteral("corto") : QString(5000, QLatin1Char('x'))};
        return true;
    }

private:
    // n_ counts calls to siguiente and decides both the limit change and the end of the data.
    QList<DefinicionCampo> campos_{{QStringLiteral("TEXTO"), TipoCampo::Memo}};
    int n_ = 0;
};

} // namespace

// Every test runs in its own temporary directory. The hostile files are generated there once, and
// each quelon-lote run goes through lote.
class PruebaFicherosHostiles : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    prueba::Lote lote{dir.path()};

    // Every name here is generated in initTestCase. `alterados_data` takes its rows from the names
    // containing "alterado", so adding such a name also adds a row there.
    static QStringList casos()
    {
        return {"ods-columnas-2147483647", "ods-columnas-1e8", "ods-filas-2e9", "ods-filas-vacias-y-valor",
                "ods-repeticion-invalida", "ods-espacios-2147483647", "ods-celda-40mb", "ods-final-libreoffice",
                "ods-truncado", "ods-azar", "ods-libreoffice-alterado", "xlsx-fila-1e9", "xlsx-fila-limite",
                "xlsx-columna-fuera", "xlsx-celda-40mb", "xlsx-compartido-40mb", "xlsx-fila-60mb",
                "xlsx-muchas-columnas", "xlsx-truncado", "xlsx-azar", "xlsx-libreoffice-alterado", "dbf-cp1252",
                "dbf-cp1252-marcado-850", "dbf-nombres-repetidos", "dbf-nombre-vacio", "dbf-muchos-campos",
                "dbf-registros-1e9", "dbf-longitud-0", "dbf-memo-4gb", "dbf-truncado", "dbf-azar", "dbf-vacio",
                "dbf-alterado-1", "dbf-alterado-2", "xls-vacio", "xls-azar", "xls-cabecera-compuesta",
                "xls-truncado", "xls-filas-70000", "xls-filas-1e9", "xls-alterado-1", "xls-alterado-2", "xls-alterado-3", "mdb-truncado", "mdb-vacio",
                "mdb-azar", "mdb-alterado-1", "mdb-alterado-2", "mdb-alterado-3"};
    }

    // Builds "importar FILE PROJECT" with extra options at the end. Access files also need a
    // table: mdb-truncado asks for Employees, which its expected message names, and the other mdb
    // cases ask for Fruit.
    prueba::SalidaLote importar(const QString &caso, const QStringList &opciones, const QString &proyecto)
    {
        // `ficheroHostil` gives the path of the generated file for that case inside dir.
        QStringList args{"importar", ficheroHostil(dir.path(), caso), proyecto};
        if (caso.startsWith("mdb"))
            args << "--tabla" << (caso == "mdb-truncado" ? "Employees" : "Fruit");
        return lote.ejecutar(args + opciones);
    }

private Q_SLOTS:
    // If generation fails, nothing else in the class can run meaningfully, since every row reads
    // these files.
    void initTestCase()
    {
        QVERIFY(prueba::generarHostiles(dir.path(), casos()));
    }

    // Each row gives a file, extra options and a fragment the output must contain. The shared
    // fragments are substrings, so one text covers many cases.
    void rechazados_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QStringList>("opciones");
        QTest::addColumn<QString>("motivo");
        // The limits appear in the messages with Spanish grouping: 1.048.576 rows and 16.384
        // columns per sheet, 32 MB per cell, 1900 columns per project.
        const QString filas = "tiene datos más allá de la fila 1.048.576";
        const QString columnas = "tiene datos más allá de la columna 16.384";
        const QString dato = "una celda o un dato de más de 32 MB";
        const QString demasiadas = "un proyecto admite como mucho 1900";
        // Repeticiones de .ods: se cuentan antes de copiar nada.
        QTest::newRow("ods columna repetida 2^31") << "ods-columnas-2147483647" << QStringList() << columnas;
        QTest::newRow("ods columna repetida 1e8") << "ods-columnas-1e8" << QStringList() << columnas;
        QTest::newRow("ods fila repetida 2e9") << "ods-filas-2e9" << QStringList() << filas;
        QTest::newRow("ods 2e9 filas vacías y un valor") << "ods-filas-vacias-y-valor" << QStringList() << filas;
        // A repetition count that cannot be stored is reported as too many columns, not as an
        // invalid file.
        QTest::newRow("ods repetición que no cabe") << "ods-repeticion-invalida" << QStringList() << columnas;
        // Two billion spaces give a cell text-size message, distinct from the column message of
        // the other ods repetitions.
        QTest::newRow("ods 2^31 blancos") << "ods-espacios-2147483647" << QStringList()
                                          << "tiene una celda con más de 32 MB de texto";
        QTest::newRow("ods celda de 40 MB") << "ods-celda-40mb" << QStringList() << dato;
        QTest::newRow("ods truncado") << "ods-truncado" << QStringList() << "no es un fichero .ods válido";
        QTest::newRow("ods al azar") << "ods-azar" << QStringList() << "no es un fichero .ods válido";
        // .xlsx: límites de la hoja y bombas.
        QTest::newRow("xlsx fila 1e9") << "xlsx-fila-1e9" << QStringList() << filas;
        // One row past the last allowed one: row 1.048.577 is already rejected.
        QTest::newRow("xlsx fila 1.048.577") << "xlsx-fila-limite" << QStringList() << filas;
        QTest::newRow("xlsx columna XFE") << "xlsx-columna-fuera" << QStringList() << columnas;
        QTest::newRow("xlsx celda de 40 MB") << "xlsx-celda-40mb" << QStringList() << dato;
        QTest::newRow("xlsx texto compartido de 40 MB") << "xlsx-compartido-40mb" << QStringList() << dato;
        // A row has its own text limit of 64 MB with its own message, separate from the 32 MB cell
        // limit used above.
        QTest::newRow("xlsx fila de 90 MB") << "xlsx-fila-60mb" << QStringList()
                                            << "tiene una fila con más de 64 MB de texto";
        // 2100 columns is above the 1900 a project admits; the dbf row with 2040 fields hits the
        // same cap.
        QTest::newRow("xlsx 2100 columnas") << "xlsx-muchas-columnas" << QStringList() << demasiadas;
        QTest::newRow("xlsx truncado") << "xlsx-truncado" << QStringList() << "no es un fichero .xlsx válido";
        QTest::newRow("xlsx al azar") << "xlsx-azar" << QStringList() << "no es un fichero .xlsx válido";
        // dBase
        QTest::newRow("dbf CP1252 leído como UTF-8") << "dbf-cp1252" << QStringList{"--codificacion", "UTF-8"}
                                                     << "El valor del campo CALLE en el registro 1 no es texto "
                                                        "válido en la página de códigos UTF-8";
        QTest::newRow("dbf 2040 campos") << "dbf-muchos-campos" << QStringList() << demasiadas;
        // For a declared record count the file cannot hold, only the word "dañada" is required.
        QTest::newRow("dbf 1e9 registros declarados") << "dbf-registros-1e9" << QStringList() << "dañada";
        // Only "dBase" is required of the message for a record length of zero.
        QTest::newRow("dbf registro de longitud 0") << "dbf-longitud-0" << QStringList() << "dBase";
        QTest::newRow("dbf truncado") << "dbf-truncado" << QStringList() << "dañada";
        QTest::newRow("dbf al azar") << "dbf-azar" << QStringList() << "no es una tabla dBase";
        QTest::newRow("dbf vacío") << "dbf-vacio" << QStringList() << "no es una tabla dBase";
        // .xls y Access
        QTest::newRow("xls vacío") << "xls-vacio" << QStringList() << "no es un fichero .xls válido";
        QTest::newRow("xls al azar") << "xls-azar" << QStringList() << "no es un fichero .xls válido";
        QTest::newRow("xls cabecera sola") << "xls-cabecera-compuesta" << QStringList() << "no es un fichero .xls válido";
        QTest::newRow("xls truncado") << "xls-truncado" << QStringList() << "no es un fichero .xls válido";
        // .xls sheets stop at 65.536 rows, so 70.000 rows is a limit error.
        QTest::newRow("xls de 70.000 filas") << "xls-filas-70000" << QStringList() << "más allá de la fila 65.536";
        // Declaring 1e9 rows leaves no readable sheet, a different message from the 70.000-row
        // case.
        QTest::newRow("xls de 1e9 filas") << "xls-filas-1e9" << QStringList() << "no tiene ninguna hoja legible";
        QTest::newRow("mdb truncado") << "mdb-truncado" << QStringList() << "no tiene la tabla Employees";
        // An empty Access file fails while reading the catalog, not at the format check used for
        // random bytes.
        QTest::newRow("mdb vacío") << "mdb-vacio" << QStringList() << "No se puede leer el catálogo de la base de datos Access";
        QTest::newRow("mdb al azar") << "mdb-azar" << QStringList() << "no es un fichero .mdb o .accdb válido";
    }

    // Se rechaza con el motivo, sin proyecto ni ficheros a medias.
    void rechazados()
    {
        QFETCH(QString, caso);
        QFETCH(QStringList, opciones);
        QFETCH(QString, motivo);
        // The project is given as a bare name and checked with `lote.ruta`. On rejection, neither
        // it nor any leftover reported by restos may exist.
        const prueba::SalidaLote s = importar(caso, opciones, "p.qln");
        // Status 1 is the counted error; the matching text is then searched in both output streams
        // through texto().
        QCOMPARE(s.estado, 1);
        QVERIFY2(s.texto().contains(motivo), qPrintable(s.texto()));
        QVERIFY(!QFile::exists(lote.ruta("p.qln")));
        QCOMPARE(lote.restos(), QStringList());
    }

    // Each row runs a select on the resulting project and compares its result as text with the
    // expected value.
    void aceptados_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QStringList>("opciones");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QVariant>("esperado");
        // El final de hoja que escribe LibreOffice (16.384 columnas y un
        // millón de filas vacías repetidas) no cuesta nada.
        QTest::newRow("ods final de LibreOffice") << "ods-final-libreoffice" << QStringList()
                                                  << "select count(*) || '/' || max(CALLE) from temporal1"
                                                  << QVariant("1/Mayor");
        // La página elegida manda sobre la marca del fichero.
        QTest::newRow("dbf marcado 850, elegida 1252") << "dbf-cp1252-marcado-850" << QStringList{"--codificacion", "CP1252"}
                                                       << "select CALLE from temporal1 order by _clavepri"
                                                       << QVariant("Peñíscola");
        // Without --codificacion the same CP1252 file reads as Peñíscola, while forcing UTF-8 on
        // it is rejected in `rechazados_data`.
        QTest::newRow("dbf sin marca") << "dbf-cp1252" << QStringList() << "select CALLE from temporal1 order by _clavepri"
                                       << QVariant("Peñíscola");
        // Nombres repetidos o vacíos se renombran como en las hojas.
        QTest::newRow("dbf nombres repetidos")
            << "dbf-nombres-repetidos" << QStringList()
            << "select group_concat(name, ',') from pragma_table_info('temporal1') where name not like '\\_%' escape '\\'"
            << QVariant("CALLE,CALLE1,calle2");
        // The like pattern escapes _, so only names starting with an underscore, such as
        // _clavepri, are left out. An unescaped _ would match any first character and exclude
        // every column. The empty name becomes F1.
        QTest::newRow("dbf nombre vacío")
            << "dbf-nombre-vacio" << QStringList()
            << "select group_concat(name, ',') from pragma_table_info('temporal1') where name not like '\\_%' escape '\\'"
            << QVariant("F1,NUM");
        // Un memo que dice medir 4 GB: se lee lo que hay en el fichero.
        QTest::newRow("dbf memo de 4 GB declarados") << "dbf-memo-4gb" << QStringList()
                                                     << "select NOTA from temporal1" << QVariant("texto");
    }

    void aceptados()
    {
        QFETCH(QString, caso);
        QFETCH(QStringList, opciones);
        QFETCH(QString, select);
        QFETCH(QVariant, esperado);
        // Each case writes its own project, so rows never find a file left by another.
        const QString proyecto = lote.ruta(caso + ".qln");
        const prueba::SalidaLote s = importar(caso, opciones, proyecto);
        QVERIFY2(s.estado == 0, qPrintable(s.texto()));
        // Comparing as strings lets both counts joined with text and plain text values match a
        // QVariant string.
        QCOMPARE(valorProyecto(proyecto, select).toString(), esperado.toString());
    }

    // Bytes cambiados al azar: o se importa o se rechaza, pero el programa
    // termina por su pie y no deja nada a medias.
    void alterados_data()
    {
        QTest::addColumn<QString>("caso");
        // The rows come from `casos()`, so the list of generated files stays in one place.
        for (const QString &c : casos())
            if (c.contains("alterado"))
                QTest::newRow(qPrintable(c)) << c;
    }

    void alterados()
    {
        QFETCH(QString, caso);
        const QString proyecto = lote.ruta(caso + ".qln");
        const prueba::SalidaLote s = importar(caso, {}, proyecto);
        // Either outcome is fine; any status other than 0 or 1 fails the row.
        QVERIFY2(s.estado == 0 || s.estado == 1, qPrintable(s.texto()));
        // The project must exist exactly when the import succeeded.
        QCOMPARE(QFile::exists(proyecto), s.estado == 0);
        QCOMPARE(lote.restos(), QStringList());
    }

    // Los topes que no se alcanzan deprisa con ficheros pequeños, bajados.
    void topesDelLibro_data()
    {
        QTest::addColumn<QString>("caso");
        // 0 lowers descomprimido, 1 textosCompartidos and anything else textoHoja.
        QTest::addColumn<int>("tope");   // qué límite se baja
        QTest::addColumn<QString>("motivo");
        // 10 << 20 is 10.485.760 bytes, less than the unpacked 40 MB cell, so the unpacked-size
        // check trips first.
        QTest::newRow("lo descomprimido") << "xlsx-celda-40mb" << 0 << "descomprimido ocuparía más de 10 MB";
        QTest::newRow("los textos compartidos") << "xlsx-fila-60mb" << 1 << "sus textos compartidos ocupan más de 1 MB";
        QTest::newRow("el texto de la hoja") << "ods-final-libreoffice" << 2 << "su texto pasa de 3 bytes";
    }

    void topesDelLibro()
    {
        QFETCH(QString, caso);
        QFETCH(int, tope);
        QFETCH(QString, motivo);
        // Default limits with only one field lowered per row, so the expected message can only
        // come from that limit.
        origenes::LimitesLibro limites;
        if (tope == 0)
            limites.descomprimido = 10 << 20;
        else if (tope == 1)
            limites.textosCompartidos = 1 << 20;
        else
            limites.textoHoja = 3;
        // The limits are set as shared state: abrirOrigen below receives only the description and
        // still sees them.
        origenes::fijarLimitesLibro(limites);
        DescripcionOrigen d;
        d.tipo = TipoOrigen::Excel;
        d.archivo = ficheroHostil(dir.path(), caso);
        d.hoja = "Datos";
        // Here the source is opened in-process, not through quelon-lote, so the rejection arrives
        // as an ErrorQuelon to catch.
        try {
            abrirOrigen(d);
            QFAIL("el libro debía rechazarse");
        } catch (const ErrorQuelon &e) {
            QVERIFY2(e.mensaje().contains(motivo), qPrintable(e.mensaje()));
        }
        // Resetting to default limits keeps later rows and tests from running with the lowered
        // value.
        origenes::fijarLimitesLibro({});
    }

    // Un valor que SQLite no admite no se guarda como nulo en silencio.
    void valorQueNoCabeEnLaBase()
    {
        // InterfazPrueba collects the messages that would be shown to the user in ui.mensajes.
        prueba::InterfazPrueba ui;
        // A TDataQuelon must exist because `OrigenDemasiadoGrande` reaches its instancia() to
        // lower the limit.
        TDataQuelon datos;
        OrigenDemasiadoGrande origen;
        const QString proyecto = lote.ruta("grande.qln");
        // nuevoProyecto must report failure and leave no project file behind.
        QVERIFY(!nuevoProyecto(proyecto, sentenciaCrearTemporal1(origen.campos()), origen));
        QVERIFY(!QFile::exists(proyecto));
        // Exactly one message, naming the record, the column and the reason.
        QCOMPARE(ui.mensajes.size(), 1);
        QVERIFY2(ui.mensajes.first().contains("Error al copiar el registro 2, columna TEXTO: un valor es demasiado grande"),
                 qPrintable(ui.mensajes.first()));
    }
};

QTEST_GUILESS_MAIN(PruebaFicherosHostiles)
#include "prueba_ficherosHostiles.moc"
