// Textos delimitados: cada caso se lee con la importación y con el módulo csv
// de Python, y las dos tablas deben coincidir; los casos que no se pueden
// importar dan un mensaje claro con la línea. Después, la exportación: un
// lector independiente la lee, y exportar e importar da la misma tabla.

#include "base/errorQuelon.h"
#include "comun/interfazPrueba.h"
#include "comun/utilPrueba.h"
#include "import/nuevoProyecto.h"
#include "import/origenDatos.h"
#include "store/dataQuelon.h"
#include "store/exportar.h"
#include "store/exportarCsv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace quelon;

namespace {

QJsonObject leerConPython(const QString &fichero, const FormatoCsv &f)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral(LECTOR_CSV), fichero, nombreSeparadorCsv(f.separador), f.codificacion,
                                        f.comillas ? QString(QLatin1Char(f.comillas)) : QString()});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QString clase(TipoCampo t)
{
    switch (t) {
    case TipoCampo::Entero64: return QStringLiteral("E");
    case TipoCampo::Doble: return QStringLiteral("D");
    default: return QStringLiteral("T");
    }
}

QByteArray cp1252(const QString &t)
{
    QStringEncoder e("Windows-1252");
    return e(t);
}

// El valor leído por la importación frente al texto que lee Python.
bool mismoValor(const QVariant &v, const QString &python, TipoCampo tipo)
{
    if (v.isNull())
        return python.isEmpty();
    if (tipo == TipoCampo::Doble)
        return v.toDouble() == QString(python).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    if (tipo == TipoCampo::Entero64)
        return QString::number(v.toLongLong()) == python;
    return v.toString() == python;
}

} // namespace

class PruebaCsv : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<prueba::InterfazPrueba> ui;
    std::unique_ptr<TDataQuelon> datos;

    // Writes the bytes exactly as given into the temporary folder, replacing any earlier file of
    // that name, and returns the full path; errors from open are not checked here.
    QString escribir(const QString &nombre, const QByteArray &contenido)
    {
        QFile f(dir.filePath(nombre));
        f.open(QIODevice::WriteOnly);
        f.write(contenido);
        return f.fileName();
    }

    // Builds a CSV source description around a format that has already been detected or set.
    DescripcionOrigen origenCsv(const QString &archivo, const FormatoCsv &formato)
    {
        DescripcionOrigen d;
        d.tipo = TipoOrigen::Csv;
        d.archivo = archivo;
        d.csv = formato;
        return d;
    }

private Q_SLOTS:
    // Runs before each test function and each data row, so every case starts with a fresh message
    // collector and a fresh project holder.
    void init()
    {
        ui = std::make_unique<prueba::InterfazPrueba>();
        datos = std::make_unique<TDataQuelon>();
    }
    // The project holder is destroyed before the interface it may report to, the reverse of their
    // creation order.
    void cleanup()
    {
        datos.reset();
        ui.reset();
    }

    // Each row holds a file name, its raw bytes, the expected detection as "separator encoding
    // header", the expected class of each field and an error fragment. An empty error means the
    // import must succeed, and an empty format means detection is not checked.
    void casos_data()
    {
        QTest::addColumn<QString>("fichero");
        QTest::addColumn<QByteArray>("contenido");
        QTest::addColumn<QString>("formato");   // separador, codificación y cabecera deducidos
        QTest::addColumn<QStringList>("tipos");
        QTest::addColumn<QString>("error");

        QTest::newRow("coma LF") << "a.csv" << QByteArray("CALLE,NUM\nMayor,1\nReal,22\n") << ", UTF-8 1"
                                 << QStringList{"T", "E"} << "";
        // The first three bytes are the UTF-8 BOM, and rows end in CRLF; detection must still
        // report UTF-8 and the first header name must not carry the mark.
        QTest::newRow("punto y coma CRLF BOM") << "b.csv" << QByteArray("\xEF\xBB\xBF" "CALLE;MUNICIPIO\r\nCañada;Móstoles\r\nÁvila;León\r\n")
                                               << "; UTF-8 1" << QStringList{"T", "T"} << "";
        QTest::newRow("tabulador") << "c.tsv" << QByteArray("A\tB\tC\nx\t1\t2,5\ny\t3\t-4\n") << "tab UTF-8 1"
                                   << QStringList{"T", "E", "D"} << "";
        QTest::newRow("barra sin salto final") << "d.txt" << QByteArray("A|B\n1|x\n2|y") << "| UTF-8 1"
                                               << QStringList{"E", "T"} << "";
        QTest::newRow("Windows-1252") << "e.csv" << cp1252("CALLE;PISO\r\nPeñalara;2º\r\nCigüeña;3ª\r\n")
                                      << "; CP1252 1" << QStringList{"T", "T"} << "";
        QTest::newRow("comillas, separadores y saltos dentro")
            << "f.csv" << QByteArray("A;B;C\n\"x;y\";\"dijo \"\"hola\"\"\";\"línea 1\r\nlínea 2\"\n\"\";z;\"\"\"\"\n")
            << "; UTF-8 1" << QStringList{"T", "T", "T"} << "";
        QTest::newRow("ceros a la izquierda y números entre comillas")
            << "g.csv" << QByteArray("COD;N;Q;M\n007;1;\"12\";-0\n010;2;\"13\";5\n") << "; UTF-8 1"
            << QStringList{"T", "E", "T", "T"} << "";
        QTest::newRow("coma decimal y punto decimal") << "h.csv" << QByteArray("X;Y;Z\n1,5;2.25;1,5\n3;4;2.5\n")
                                                      << "; UTF-8 1" << QStringList{"D", "D", "T"} << "";
        QTest::newRow("vacíos y líneas en blanco") << "i.csv" << QByteArray("A;B\n;1\n\nx;\n\n") << "; UTF-8 1"
                                                   << QStringList{"T", "E"} << "";
        QTest::newRow("solo cabecera") << "j.csv" << QByteArray("A;B\n") << "; UTF-8 1" << QStringList{"T", "T"} << "";
        QTest::newRow("sin cabecera") << "k.csv" << QByteArray("1;Mayor\n2;Real\n") << "; UTF-8 0"
                                      << QStringList{"E", "T"} << "";
        QTest::newRow("fin de línea CR") << "l.csv" << QByteArray("A;B\r1;2\r3;4\r") << "; UTF-8 1"
                                         << QStringList{"E", "E"} << "";
        // The 19-digit value is expected as text (T), while the small column beside it is expected
        // as E.
        QTest::newRow("enteros enormes son códigos") << "m.csv" << QByteArray("A;B\n1234567890123456789;9\n") << "; UTF-8 1"
                                                     << QStringList{"T", "E"} << "";

        QTest::newRow("vacío") << "n.csv" << QByteArray() << "" << QStringList{} << "está vacío";
        QTest::newRow("fila con menos campos") << "o.csv" << QByteArray("A;B\n1;2\n3\n4;5\n") << "" << QStringList{}
                                               << "la línea 3 tiene 1 campos y la línea 1 tiene 2";
        // Builds one header line and one data line of 10,000 fields each; the expected message
        // names the 1900-field limit.
        QTest::newRow("10.000 columnas") << "p.csv"
                                         << QByteArray("C;").repeated(9999) + "C\n" + QByteArray("1;").repeated(9999) + "1\n"
                                         << "" << QStringList{} << "más de 1900 campos";
        // The explicit length keeps the embedded NUL byte; without it the literal would stop at
        // the \0 and the case would have nothing to test.
        QTest::newRow("carácter nulo") << "q.csv" << QByteArray("A;B\n1;x\0y\n", 11) << "" << QStringList{}
                                       << "la línea 2 tiene un carácter nulo";
        QTest::newRow("comillas sin cerrar") << "r.csv" << QByteArray("A;B\n1;2\n\"abc;1\n2;3\n") << "" << QStringList{}
                                             << "la línea 3 abre unas comillas que no se cierran";
        // The explicit length keeps the zero bytes of this BOM-marked UTF-16 text.
        QTest::newRow("UTF-16") << "s.csv" << QByteArray("\xFF\xFE" "A\0;\0B\0\n\0", 10) << "" << QStringList{} << "UTF-16";
        QTest::newRow("Windows-1252 leído como UTF-8") << "t.csv" << cp1252("A;B\n1;x\n") + cp1252("2;Cañada\n")
                                                       << "; UTF-8 1" << QStringList{} << "la línea 3 no es texto UTF-8 válido";
    }

    // Any stage may throw: detection, opening or reading. Every throw lands in the catch at the
    // end, where it is accepted only when the row expects that message.
    void casos()
    {
        QFETCH(QString, fichero);
        QFETCH(QByteArray, contenido);
        QFETCH(QString, formato);
        QFETCH(QStringList, tipos);
        QFETCH(QString, error);
        const QString archivo = escribir(fichero, contenido);
        try {
            FormatoCsv f = detectarFormatoCsv(archivo);
            if (!formato.isEmpty()) {
                const QStringList partes = formato.split(QLatin1Char(' '));
                // El caso dice lo que se debe deducir; el último se lee con UTF-8 a la fuerza.
                if (error.isEmpty())
                    QCOMPARE(QString("%1 %2 %3").arg(nombreSeparadorCsv(f.separador), f.codificacion).arg(int(f.cabecera)),
                             formato);
                // The row's encoding overrides what was detected. In the success rows it equals
                // the detected one, as checked above.
                f.codificacion = partes.at(1);
            }
            // For rows that expect an error, opening must throw; if it returns instead, the next
            // check fails with "se esperaba un error".
            auto origen = abrirOrigen(origenCsv(archivo, f));
            QVERIFY2(error.isEmpty(), "se esperaba un error");
            QStringList vistos;
            for (const DefinicionCampo &c : origen->campos())
                vistos << clase(c.tipo);
            QCOMPARE(vistos, tipos);

            // Python returns every physical row, header included, so a file with a header has one
            // more row than siguiente will give.
            const QJsonArray python = leerConPython(archivo, f)["filas"].toArray();
            int fila = 0;
            // Header names are compared against Python's trimmed text, so the import must trim
            // header names. The row index then starts at 1 to skip the header.
            if (f.cabecera) {
                for (int c = 0; c < origen->campos().size(); ++c)
                    QCOMPARE(origen->campos().at(c).nombre, python.at(0).toArray().at(c).toString().trimmed());
                ++fila;
            }
            QVariantList valores;
            // siguiente refills valores and returns false at the end; fila stays aligned with
            // Python's row index.
            for (; origen->siguiente(valores); ++fila) {
                const QJsonArray esperada = python.at(fila).toArray();
                // Checks the field count row by row, before any value is compared.
                QCOMPARE(valores.size(), esperada.size());
                for (int c = 0; c < valores.size(); ++c)
                    QVERIFY2(mismoValor(valores.at(c), esperada.at(c).toString(), origen->campos().at(c).tipo),
                             qPrintable(QString("fila %1, columna %2: %3 / %4")
                                            .arg(fila)
                                            .arg(c)
                                            .arg(valores.at(c).toString(), esperada.at(c).toString())));
            }
            // The final total must equal Python's row count, so the import may neither drop nor
            // add rows.
            QCOMPARE(fila, python.size());
        } catch (const ErrorQuelon &e) {
            // A throw counts as a pass only if the row expected an error and the message contains
            // its fragment; otherwise the full message is printed.
            QVERIFY2(!error.isEmpty() && e.mensaje().contains(error), qPrintable(e.mensaje()));
        }
    }
    // Lo que se exporta lo lee Python igual, sin columnas internas, y al
    // importarlo de nuevo da la misma tabla: valores, clases y tipos.
    void idaYVuelta_data()
    {
        // The separator is given by name ("tab" among them) and turned into a character with
        // separadorCsvDeTexto.
        QTest::addColumn<QString>("separador");
        QTest::addColumn<QString>("codificacion");
        QTest::newRow("; UTF-8") << ";" << "UTF-8";
        QTest::newRow(", UTF-8") << "," << "UTF-8";
        QTest::newRow("tab CP1252") << "tab" << "CP1252";
    }

    void idaYVuelta()
    {
        QFETCH(QString, separador);
        QFETCH(QString, codificacion);
        // The source mixes doubled quotes with a separator inside a quoted field, a CRLF inside a
        // field, empty cells, decimal commas and a code with a leading zero.
        const QString origen = escribir("origen.csv", "CALLE;NUM;SUP;COD\n"
                                                      "\"Cañada \"\"Real\"\"; 1\";12;3,25;007\n"
                                                      "\"Dos\r\nlíneas\";;-0,5;\n"
                                                      ";-7;1000000,125;12\n");
        // The import leaves a.qln open in datos, so the motor reference below points at it.
        QVERIFY(prueba::importar(origenCsv(origen, detectarFormatoCsv(origen)), dir.filePath("a.qln")));
        MotorBD &motor = datos->motor();
        // Adds a double column that does not come from the CSV. Its values are 1e20, which must be
        // written without an exponent, 0.1 + 0.2, which is not exactly 0.3, and 5.
        datos->ejecutarSQL("alter table temporal1 add REAL_X DOUBLE");
        datos->ejecutarSQL("update temporal1 set REAL_X = case _clavepri when 1 then 1e20 when 2 then 0.1 + 0.2 else 5 end");
        // Fills an internal state column, so the header check below also proves that columns
        // starting with an underscore are left out of the export.
        datos->ejecutarSQL("update temporal1 set __estadoMunic = 1");
        // The typeof columns make the round trip check SQLite's storage class as well as the
        // value.
        const QString consulta = "select typeof(CALLE), CALLE, typeof(NUM), NUM, SUP, typeof(COD), COD, typeof(REAL_X), "
                                 "REAL_X from temporal1 order by _clavepri";
        const QList<QVariantList> antes = prueba::filasConsulta(motor, consulta);
        // Keeps only columns whose names do not start with an underscore: the five state columns
        // and the key are dropped.
        const auto tiposDelUsuario = [](MotorBD &m) {
            QStringList t = prueba::tiposColumnas(m);
            t.removeIf([](const QString &c) { return c.startsWith('_'); });
            return t;
        };
        const QStringList tipos = tiposDelUsuario(motor);

        OpcionesCsv opciones;
        opciones.separador = separadorCsvDeTexto(separador);
        opciones.codificacion = codificacion;
        const QString exportado = dir.filePath("exportado.csv");
        exportarCsv(motor, exportado, opciones);
        // The export must report exactly one message, the finished notice.
        QCOMPARE(ui->mensajes, QStringList{"Exportación finalizada"});

        FormatoCsv formato;
        formato.separador = opciones.separador;
        formato.codificacion = codificacion;
        const QJsonObject python = leerConPython(exportado, formato);
        // A BOM is expected only for UTF-8; CP1252 output has none.
        QCOMPARE(python["bom"].toBool(), codificacion == "UTF-8");
        const QJsonArray filas = python["filas"].toArray();
        QCOMPARE(filas.at(0).toArray(), (QJsonArray{"CALLE", "NUM", "SUP", "COD", "REAL_X"}));
        // Four rows, a header and three records: the CRLF inside "Dos líneas" must not split a
        // record.
        QCOMPARE(filas.size(), 4);
        QCOMPARE(filas.at(1).toArray().at(0).toString(), QString("Cañada \"Real\"; 1"));
        QCOMPARE(filas.at(2).toArray().at(0).toString(), QString("Dos\r\nlíneas"));
        // 1e20 is written in full with one decimal. The decimal mark is '.' when the separator is
        // ',' and ',' otherwise, so ";" gives "100000000000000000000,0".
        QCOMPARE(filas.at(1).toArray().at(4).toString(), QString("100000000000000000000.0").replace('.', opciones.separador == ',' ? '.' : ','));

        // The exported file must be detected back with the same separator and encoding it was
        // written with.
        QCOMPARE(detectarFormatoCsv(exportado).separador, opciones.separador);
        QCOMPARE(detectarFormatoCsv(exportado).codificacion, codificacion);
        // Re-importing opens b.qln in datos, so the comparison that follows reads the new project.
        QVERIFY(prueba::importar(origenCsv(exportado, formato), dir.filePath("b.qln")));
        QCOMPARE(prueba::filasConsulta(datos->motor(), consulta), antes);
        QCOMPARE(tiposDelUsuario(datos->motor()), tipos);
    }

    // Un texto que no cabe en la codificación elegida no deja nada escrito:
    // el fichero que ya estaba sigue igual.
    void exportacionQueFallaNoTocaElFichero()
    {
        // Ω has no CP1252 form, so the export to CP1252 must fail on record 1.
        const QString origen = escribir("griego.csv", "CALLE\nΩmega\n");
        QVERIFY(prueba::importar(origenCsv(origen, detectarFormatoCsv(origen)), dir.filePath("g.qln")));
        // A destination already holds the text "viejo"; after the failed export it must be
        // unchanged.
        const QString destino = escribir("destino.csv", "viejo");
        OpcionesCsv opciones;
        opciones.codificacion = "CP1252";
        try {
            exportarCsv(datos->motor(), destino, opciones);
            QFAIL("se esperaba un error");
        } catch (const ErrorQuelon &e) {
            QVERIFY2(e.mensaje().contains("El valor del registro 1 en la columna CALLE tiene caracteres que no existen en CP1252"),
                     qPrintable(e.mensaje()));
        }
        QFile f(destino);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("viejo"));
        // No temporary or partial file whose name starts with "destino" may be left next to the
        // destination.
        QCOMPARE(QDir(dir.path()).entryList({"destino*"}, QDir::Files), QStringList{"destino.csv"});
    }

    // Una celda vacía es un nulo en cualquier origen: la misma tabla da las
    // mismas cuentas desde .csv, .dbf y .xlsx. (La fila del todo vacía va en
    // medio: al final de una hoja no se distingue de no haberla.)
    void celdasVaciasIgualesEnTodosLosOrigenes()
    {
        // Five records: the empty CALLE values, quoted or not, and the empty NUM values must all
        // become null. That gives 2 non-null streets, 3 numbers and no empty strings.
        const QString origen = escribir("vacios.csv", "CALLE;NUM\nMayor;1\n;2\n\"\";\nReal;\n;7\n");
        QVERIFY(prueba::importar(origenCsv(origen, detectarFormatoCsv(origen)), dir.filePath("v.qln")));
        exportarDbase(datos->motor(), dir.filePath("vacios.dbf"));
        exportarExcel(datos->motor(), dir.filePath("vacios.xlsx"), "");
        const QString cuentas = "select count(*), count(CALLE), count(distinct CALLE), count(NUM), "
                                "sum(CALLE = ''), sum(NUM = '') from temporal1";
        const QList<QVariantList> esperadas{{5, 2, 2, 3, 0, 0}};
        QCOMPARE(prueba::filasConsulta(datos->motor(), cuentas), esperadas);
        // Each export is re-imported and must give the same counts. hoja is set on both
        // descriptions and is used for the workbook.
        for (const auto &[tipo, archivo] : {std::pair{TipoOrigen::DBase, "vacios.dbf"}, std::pair{TipoOrigen::Excel, "vacios.xlsx"}}) {
            DescripcionOrigen d;
            d.tipo = tipo;
            d.archivo = dir.filePath(archivo);
            d.hoja = "hoja1";
            QVERIFY(prueba::importar(d, dir.filePath(QString(archivo) + ".qln")));
            QCOMPARE(prueba::filasConsulta(datos->motor(), cuentas), esperadas);
        }
    }
    // Ficheros escritos por otros programas dan los mismos valores que el
    // dBase del que salen: el CSV de partida de las muestras de LibreOffice
    // y el que escribe el controlador CSV de GDAL.
    void ficherosDeOtrosProgramas()
    {
        DescripcionOrigen dbase;
        dbase.tipo = TipoOrigen::DBase;
        dbase.archivo = prueba::datoPrueba("importacion/muestra_cp1252.dbf");
        QVERIFY(prueba::importar(dbase, dir.filePath("muestra_dbf.qln")));
        // NUM || '' compares numbers as text, so integer and double storage match. nullif turns
        // the 0 that dBase gives for an empty SUPERFICIE into null, as the CSV files give.
        const QString consulta = "select CALLE, NUM || '', MUNICIPIO, nullif(SUPERFICIE, 0) from temporal1 order by _clavepri";
        const QList<QVariantList> esperadas = prueba::filasConsulta(datos->motor(), consulta);
        QCOMPARE(esperadas.size(), 5);
        // Both CSV files must be detected as UTF-8 with a header and must give exactly the dBase
        // rows.
        for (const char *fichero : {"importacion/muestra.csv", "importacion/muestra_ogr2ogr.csv"}) {
            const QString archivo = prueba::datoPrueba(fichero);
            const FormatoCsv f = detectarFormatoCsv(archivo);
            QCOMPARE(f.codificacion, QString("UTF-8"));
            QVERIFY(f.cabecera);
            QVERIFY(prueba::importar(origenCsv(archivo, f), dir.filePath(QFileInfo(archivo).baseName() + ".qln")));
            QCOMPARE(prueba::filasConsulta(datos->motor(), consulta), esperadas);
        }
    }
};

QTEST_GUILESS_MAIN(PruebaCsv)
#include "prueba_csv.moc"
