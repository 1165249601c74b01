// Lectura de libros .xlsx: los que escribe la propia exportación (textos en
// línea), los de otros programas y los dañados.

#include "comun/interfazPrueba.h"
#include "comun/utilPrueba.h"
#include "import/nuevoProyecto.h"
#include "import/origenDatos.h"
#include "store/dataQuelon.h"
#include "base/errorQuelon.h"
#include "store/exportar.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <zip.h>

using namespace quelon;

namespace {

// Origen con filas escritas a mano, para construir el proyecto de partida.
class OrigenFijo : public OrigenDatos {
public:
    // Takes the field list and the rows by value and moves them in. siguiente then hands the rows
    // out in list order, starting from the first.
    OrigenFijo(QList<DefinicionCampo> campos, QList<QVariantList> filas) : campos_(std::move(campos)), filas_(std::move(filas)) {}
    const QList<DefinicionCampo> &campos() const override { return campos_; }
    QString nombreFuente() const override { return QStringLiteral("prueba"); }
    // Copies the next row into fila and advances the cursor. Once every row has been handed out it
    // returns false and leaves fila untouched. The cursor is never reset, so an instance can be
    // read through only once.
    bool siguiente(QVariantList &fila) override
    {
        if (actual_ >= filas_.size())
            return false;
        fila = filas_.at(actual_++);
        return true;
    }

private:
    QList<DefinicionCampo> campos_;
    QList<QVariantList> filas_;
    // Index of the next row to hand out; it equals filas_.size() when the source is exhausted.
    qsizetype actual_ = 0;
};

using Partes = QList<std::pair<QString, QByteArray>>;
using Filas = QList<QVariantList>;

// Escribe un .xlsx con las partes dadas (ruta en el zip y contenido).
void escribirZip(const QString &archivo, const Partes &partes)
{
    // Removing any leftover file first makes ZIP_CREATE start an empty archive. Otherwise it would
    // open an old file with the same name and zip_file_add would clash with the parts already in
    // it.
    QFile::remove(archivo);
    int error = 0;
    // On failure QVERIFY only returns from this void helper; the caller learns of it through the
    // failed check, not through a return value.
    zip_t *z = zip_open(QFile::encodeName(archivo).constData(), ZIP_CREATE, &error);
    QVERIFY(z);
    for (const auto &[nombre, datos] : partes) {
        // With freep set to 0 the buffer source neither frees nor owns datos, and libzip reads the
        // bytes only when zip_close writes the archive. The byte arrays inside partes must
        // therefore stay alive until the end of this function.
        zip_source_t *s = zip_source_buffer(z, datos.constData(), zip_uint64_t(datos.size()), 0);
        // Part names are stored as UTF-8 and flagged as such, so non-ASCII names keep their
        // characters.
        QVERIFY(zip_file_add(z, nombre.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8) >= 0);
    }
    // Nothing reaches the disk until zip_close; a nonzero result means the workbook was not
    // written.
    QCOMPARE(zip_close(z), 0);
}

// Element and relationship namespaces used to assemble the transitional parts; the strict-format
// case below builds its own instead.
const QByteArray nsPrincipal = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const QByteArray nsRelaciones = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Libro de una hoja "Datos" con las filas (<row>...) dadas, en las partes
// que Excel usa; `extra` añade o sustituye partes.
Partes libroMinimo(const QByteArray &filas, const Partes &extra = {}, const QByteArray &propiedades = {})
{
    // The root relationship points at xl/workbook.xml, whose relationships name the sheet (rId1),
    // shared strings and styles. Only the sheet part is generated here, so sharedStrings.xml and
    // styles.xml exist only when extra supplies them.
    Partes p{{"_rels/.rels",
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
              "Type=\"" + nsRelaciones + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
             {"xl/workbook.xml", "<workbook xmlns=\"" + nsPrincipal + "\" xmlns:r=\"" + nsRelaciones + "\">" + propiedades +
                                     "<sheets><sheet name=\"Datos\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
             {"xl/_rels/workbook.xml.rels",
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"" + nsRelaciones + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
              "<Relationship Id=\"rId2\" Type=\"" + nsRelaciones + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
              "<Relationship Id=\"rId3\" Type=\"" + nsRelaciones + "/styles\" Target=\"styles.xml\"/></Relationships>"},
             {"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + nsPrincipal + "\"><sheetData>" + filas + "</sheetData></worksheet>"}};
    // Each extra part removes any part with the same path and is then appended, so a replacement
    // moves to the end of the list. For example, passing xl/styles.xml adds a part, while passing
    // xl/worksheets/sheet1.xml replaces the generated sheet.
    for (const auto &parte : extra) {
        p.removeIf([&](const auto &x) { return x.first == parte.first; });
        p.append(parte);
    }
    return p;
}

// Expected date-times read straight from a workbook are compared as UTC values, so they are built
// with Qt::UTC rather than local time.
QDateTime utc(int a, int m, int d, int h, int min, int s)
{
    return QDateTime(QDate(a, m, d), QTime(h, min, s), Qt::UTC);
}

// Campos (nombre y tipo) y filas que da un libro.
std::pair<QStringList, Filas> leerLibro(const QString &archivo, const QString &hoja)
{
    // Opens the sheet the same way an Excel import does. Errors from opening or reading leave this
    // function as exceptions, which librosDanados catches.
    DescripcionOrigen d;
    d.tipo = TipoOrigen::Excel;
    d.archivo = archivo;
    d.hoja = hoja;
    auto origen = abrirOrigen(d);
    // Each field becomes "name type", e.g. "NUM INTEGER", so one list comparison checks names,
    // order and types together.
    QStringList campos;
    for (const DefinicionCampo &c : origen->campos())
        campos << c.nombre + QLatin1Char(' ') + tipoColumna(c);
    Filas filas;
    QVariantList fila;
    // fila is reused for every call, and each row is appended by value before the next call
    // overwrites it.
    while (origen->siguiente(fila))
        filas << fila;
    return {campos, filas};
}

// Compared before and after the round trip. Including _clavepri requires the reimported project to
// number its rows with the same keys as the original.
const QString columnasDatos =
    QStringLiteral("[CÓDIGO], CALLE, NUM, IMPORTE, ALTA, MOMENTO, ACTIVO, NOTAS, VACIA, _clavepri");

// Five rows covering text that looks like a number ("007", "1e5", "0012"), quotes, brackets and
// markup characters, and leading and trailing blanks. They also hold a newline and a tab, a
// control character, a literal _x0041_, the integer 4294967296 just past 32 bits, a leap day, and
// a column VACIA that is null in every row.
OrigenFijo origenConValoresRaros()
{
    const QVariant nulo;
    // 24 characters repeated 13 times gives 312 characters, longer than the 255 of the text
    // columns.
    const QString larga = QStringLiteral("Observación larga «ñ» € ").repeated(13);
    return OrigenFijo({{"CÓDIGO", TipoCampo::TextoVariable, 10},
                       {"CALLE", TipoCampo::TextoVariable, 80},
                       {"NUM", TipoCampo::Entero64},
                       {"IMPORTE", TipoCampo::Doble},
                       {"ALTA", TipoCampo::Fecha},
                       {"MOMENTO", TipoCampo::FechaHora},
                       {"ACTIVO", TipoCampo::Logico},
                       {"NOTAS", TipoCampo::Memo},
                       {"VACIA", TipoCampo::TextoVariable, 5}},
                      {{"007", "Calle Mayor Ñandú", 12, 123.45, QDate(2024, 1, 31), QDateTime(QDate(2024, 1, 31), QTime(13, 45, 10)),
                        true, larga, nulo},
                       {"0012", "Plaza de España, \"la grande\"", -3, -0.5, QDate(2000, 2, 29),
                        QDateTime(QDate(2000, 2, 29), QTime(0, 0, 1)), false, "corta", nulo},
                       {nulo, "[Ronda] <Norte> & 'Sur'", nulo, nulo, nulo, nulo, nulo, nulo, nulo},
                       {"1e5", "  con blancos  ", 0, 1e-7, QDate(1999, 12, 31), QDateTime(QDate(1970, 1, 1), QTime(23, 59, 59)),
                        true, "línea 1\nlínea 2\ttab", nulo},
                       {"A-1", "Ávila", qint64(4294967296), 3.0, QDate(2100, 12, 31), QDateTime(QDate(2024, 6, 30), QTime(0, 0)),
                        false, "bip\x01 y _x0041_ tal cual", nulo}});
}

} // namespace

// Each test gets a fresh InterfazPrueba and TDataQuelon from init. The temporary directory is
// shared by every test, so most file names carry a tag or the data row name to keep them apart.
class PruebaLibroXlsx : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<prueba::InterfazPrueba> ui;
    std::unique_ptr<TDataQuelon> datos;

    QString ruta(const QString &n) const { return dir.filePath(n); }

    // Reads the given columns of temporal1 from the project currently open in datos, ordered by
    // key so that rows can be compared position by position.
    QList<QVariantList> filas(const QString &columnas)
    {
        return prueba::filasConsulta(datos->motor(), QStringLiteral("select %1 from temporal1 order by _clavepri").arg(columnas));
    }

    // Imports one sheet into a new project file. It returns false on failure; the caller then
    // reads the reasons from ui->mensajes.
    bool importar(const QString &libro, const QString &hoja, const QString &proyecto)
    {
        DescripcionOrigen d;
        d.tipo = TipoOrigen::Excel;
        d.archivo = libro;
        d.hoja = hoja;
        return prueba::importar(d, proyecto);
    }

private Q_SLOTS:
    // ui is created before datos and cleanup destroys them in reverse order, so datos never
    // outlives ui.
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

    // Lo exportado (libro nuevo u hoja añadida, ambos con textos en línea)
    // vuelve igual: textos que parecen números, comillas, corchetes, blancos,
    // saltos de línea, vacíos, fechas y lógicos.
    void idaYVueltaPorLaExportacion_data()
    {
        QTest::addColumn<bool>("hojaAnadida");
        QTest::newRow("libro nuevo") << false;
        QTest::newRow("hoja añadida") << true;
    }
    void idaYVueltaPorLaExportacion()
    {
        QFETCH(bool, hojaAnadida);
        // Separates the files of the two data rows inside the shared directory.
        const QString etiqueta = hojaAnadida ? "anadida" : "nuevo";
        OrigenFijo origen = origenConValoresRaros();
        // Builds the starting project from the handmade rows, with columns taken from the field
        // definitions.
        QVERIFY(nuevoProyecto(ruta("partida_" + etiqueta + ".qln"), sentenciaCrearTemporal1(origen.campos()), origen));

        // La hoja no lleva las columnas de estado ni la clave: el proyecto
        // nuevo empieza sin procesar y numera su clave.
        datos->ejecutarSQL("update temporal1 set __estadoMunic = 1, __estadoCalle = 999 where _clavepri = 2");
        const QList<QVariantList> antes = filas(columnasDatos);
        // Guards that the leading zeros of "007" survived into the starting project; otherwise the
        // round trip would compare already-altered text.
        QCOMPARE(antes.value(0).value(0), QVariant("007"));
        const QString libro = ruta("ida_" + etiqueta + ".xlsx");
        // Sheet "Primera" is always written. In the hoja añadida case a second sheet is then
        // exported into the same file and that one is read back.
        exportarExcel(datos->motor(), libro, "Primera");
        const QString hoja = hojaAnadida ? "Segunda" : "Primera";
        if (hojaAnadida)
            exportarExcel(datos->motor(), libro, hoja);

        // If the import fails, the collected messages become the failure text.
        QVERIFY2(importar(libro, hoja, ruta("vuelta_" + etiqueta + ".qln")), qPrintable(ui->mensajes.join("\n")));
        // Text columns come back as TEXT(255) whatever length they had (10, 80, 5), the memo as
        // TEXT, and VACIA as TEXT(255) although all its values are null. The five state columns
        // and the key are added after the data columns.
        QCOMPARE(prueba::tiposColumnas(datos->motor()),
                 (QStringList{"CÓDIGO TEXT(255)", "CALLE TEXT(255)", "NUM INTEGER", "IMPORTE DOUBLE", "ALTA DATETIME",
                              "MOMENTO DATETIME", "ACTIVO BIT", "NOTAS TEXT", "VACIA TEXT(255)", "__estadoCalle INTEGER",
                              "__estadoMunic INTEGER", "__estadoNorma INTEGER", "__estadoCoord INTEGER",
                              "__estadoUnEst INTEGER", "_clavepri INTEGER"}));
        const QList<QVariantList> despues = filas(columnasDatos);
        // Comparing QVariants row by row checks values, nulls and value types together.
        QCOMPARE(despues.size(), antes.size());
        for (qsizetype i = 0; i < antes.size(); ++i)
            QCOMPARE(despues.at(i), antes.at(i));
        // No reimported row carries a state, including row 2, which was marked earlier.
        QCOMPARE(datos->consultarEntero("select count(*) from temporal1 where __estadoMunic is not null "
                                        "or __estadoCalle is not null"),
                 0);
    }

    // ExcelJS en flujo: textos "str" y en línea con tramos, resultado de
    // fórmula, error, formatos de número propios, fila y celdas que faltan.
    void libroDeExcelJs()
    {
        const QVariant nulo;
        const auto [campos, filas] = leerLibro(prueba::datoPrueba("importacion/exceljs_en_linea.xlsx"), "direcciones$");
        // Read directly from the workbook, text columns carry COLLATE NOCASE, unlike the types
        // listed after an import.
        QCOMPARE(campos, (QStringList{"CODIGO TEXT(255) COLLATE NOCASE", "CALLE TEXT(255) COLLATE NOCASE", "NUM INTEGER",
                                      "IMPORTE DOUBLE", "ALTA DATETIME", "MOMENTO DATETIME", "ACTIVO BIT",
                                      "NOTAS TEXT COLLATE NOCASE", "RESULTADO TEXT(255) COLLATE NOCASE"}));
        QCOMPARE(filas.size(), 4);
        // NOTAS keeps its surrounding blanks and RESULTADO holds the cached result of a formula.
        QCOMPARE(filas[0], (QVariantList{"007", "Calle Mayor Ñandú", qint64(12), 123.45, QDate(2024, 1, 31),
                                         utc(2024, 1, 31, 13, 45, 10), true, "  con blancos  ", "Calle Mayor Ñandú!"}));
        // The error cell in RESULTADO reads as null.
        QCOMPARE(filas[1], (QVariantList{"0012", "Plaza de España, \"la grande\"", qint64(-3), -0.5, QDate(2000, 2, 29),
                                         utc(2000, 2, 29, 0, 0, 1), false, "línea 1\nlínea 2", nulo}));
        // A row missing from the sheet still yields nine nulls rather than being skipped.
        QCOMPARE(filas[2], QVariantList(9, nulo));
        // The expected NOTAS is a 22-character string repeated 14 times, 308 characters in all.
        QCOMPARE(filas[3], (QVariantList{"A-1", "[Ronda] <Norte> & 'Sur'", nulo, 7.0, nulo, nulo, true,
                                         QString("Observación larga ñ € ").repeated(14), nulo}));
    }

    // Formas del formato que los programas usan de distinta manera.
    void formasDelFormato_data()
    {
        // Parts and expected rows travel as QVariant and are unwrapped with value<> in
        // formasDelFormato.
        QTest::addColumn<QVariant>("partes");
        QTest::addColumn<QStringList>("campos");
        QTest::addColumn<QVariant>("filas");
        const QVariant nulo;

        // XML sangrado: los blancos entre elementos no cuentan, los de <t> sí.
        const QByteArray compartidos =
            "<sst xmlns=\"" + nsPrincipal + "\" count=\"4\" uniqueCount=\"3\">\n"
            "  <si>\n    <t>NOMBRE</t>\n  </si>\n"
            "  <si>\n    <r><rPr><b/></rPr><t xml:space=\"preserve\">Calle </t></r>\n    <r><t>Mayor</t></r>\n"
            "    <rPh sb=\"0\" eb=\"1\"><t>カジェ</t></rPh>\n  </si>\n"
            "  <si><t>_x0007_bip _x005F_x0041_ _xZZ</t></si>\n</sst>";
        // String 0 becomes the header. String 1 joins its runs into "Calle Mayor", keeping the
        // preserved blank and dropping the rPh text. String 2 turns _x0007_ into the control
        // character and _x005F_ into an underscore, which leaves "_x0041_" literal; the malformed
        // _xZZ stays as written.
        QTest::newRow("textos compartidos con tramos")
            << QVariant::fromValue(libroMinimo("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>\n"
                                               "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row>\n"
                                               "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>2</v></c></row>",
                                               {{"xl/sharedStrings.xml", compartidos}}))
            << QStringList{"NOMBRE TEXT(255) COLLATE NOCASE"}
            << QVariant::fromValue(Filas{{"Calle Mayor"}, {"\abip _x0041_ _xZZ"}});

        // Fechas contadas desde 1904 y formatos: el 14 de Excel, uno propio con
        // [$-409] y uno de número con "días" entre comillas.
        const QByteArray estilos =
            "<styleSheet xmlns=\"" + nsPrincipal + "\"><numFmts count=\"2\">"
            "<numFmt numFmtId=\"164\" formatCode=\"[$-409]d\\-mmm\\-yy;@\"/>"
            "<numFmt numFmtId=\"165\" formatCode=\"0.00 &quot;días&quot;\"/></numFmts>"
            "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
            "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/>"
            "<xf numFmtId=\"164\"/><xf numFmtId=\"165\"/></cellXfs></styleSheet>";
        // With date1904 set, serial 0 under built-in format 14 is 1 January 1904. Under format
        // 164, 43000.75 is 43000 days later plus 0.75 × 24 = 18 hours, i.e. 2021-09-23 18:00 UTC.
        // Format 165 stays numeric despite the quoted "días", so 2.5 is a double, and unstyled D2
        // reads as an integer.
        QTest::newRow("fechas de 1904 y formatos")
            << QVariant::fromValue(libroMinimo("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>A</t></is></c>"
                                               "<c r=\"B1\" t=\"inlineStr\"><is><t>B</t></is></c>"
                                               "<c r=\"C1\" t=\"inlineStr\"><is><t>C</t></is></c>"
                                               "<c r=\"D1\" t=\"inlineStr\"><is><t>D</t></is></c></row>"
                                               "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>0</v></c><c r=\"B2\" s=\"2\"><v>43000.75</v></c>"
                                               "<c r=\"C2\" s=\"3\"><v>2.5</v></c><c r=\"D2\"><v>5</v></c></row>",
                                               {{"xl/styles.xml", estilos}}, "<workbookPr date1904=\"1\"/>"))
            << QStringList{"A DATETIME", "B DATETIME", "C DOUBLE", "D INTEGER"}
            << QVariant::fromValue(Filas{{QDate(1904, 1, 1), utc(2021, 9, 23, 18, 0, 0), 2.5, qint64(5)}});

        // Filas y celdas sin referencia (siguen a la anterior), una fila vacía
        // en medio, un lógico, una fecha ISO (t="d") y un texto en línea vacío.
        QTest::newRow("sin referencias")
            << QVariant::fromValue(libroMinimo("<row><c t=\"inlineStr\"><is><t>X</t></is></c><c t=\"inlineStr\"><is><t>Y</t></is></c>"
                                               "<c t=\"inlineStr\"><is><t>Z</t></is></c></row>"
                                               "<row><c t=\"b\"><v>1</v></c><c t=\"d\"><v>2024-02-29T10:20:30</v></c>"
                                               "<c t=\"n\"><v>1.5E3</v></c></row>"
                                               "<row r=\"3\" spans=\"1:3\"><c r=\"A3\" s=\"0\"/></row>"
                                               "<row r=\"5\"><c t=\"b\"><v>0</v></c><c r=\"C5\" t=\"inlineStr\"><is><t/></is></c></row>"))
            << QStringList{"X BIT", "Y DATETIME", "Z TEXT(255) COLLATE NOCASE"}
            << QVariant::fromValue(Filas{{true, utc(2024, 2, 29, 10, 20, 30), "1500"}, {nulo, nulo, nulo},
                                         {nulo, nulo, nulo}, {false, nulo, ""}});

        // Libro con otro nombre, destinos absolutos y el espacio de nombres
        // estricto de la norma ISO.
        const QByteArray estricto = "http://purl.oclc.org/ooxml/spreadsheetml/main";
        // Prefixed elements in the strict namespaces. The workbook sits at libro/cuaderno.xml,
        // named absolutely, and the sheet targets mix a path relative to libro/ with an absolute
        // one. The external hyperlink relationship must not disturb reading. Datos is the second
        // sheet: its data starts in column B, so column A gets the generated name F1 and holds
        // null. The header is the cached value of a str formula cell, and the lowercase reference
        // b2 is accepted.
        const QByteArray relEstricta = "http://purl.oclc.org/ooxml/officeDocument/relationships";
        QTest::newRow("estricto con rutas absolutas")
            << QVariant::fromValue(Partes{
                   {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                   "<Relationship Id=\"a\" Type=\"" + relEstricta + "/officeDocument\" Target=\"/libro/cuaderno.xml\"/>"
                                   "</Relationships>"},
                   {"libro/cuaderno.xml", "<x:workbook xmlns:x=\"" + estricto + "\" xmlns:rel=\"" + relEstricta + "\"><x:sheets>"
                                          "<x:sheet name=\"Otra\" sheetId=\"1\" rel:id=\"h1\"/>"
                                          "<x:sheet name=\"Datos\" sheetId=\"2\" rel:id=\"h2\"/></x:sheets></x:workbook>"},
                   {"libro/_rels/cuaderno.xml.rels",
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"h1\" Type=\"" + relEstricta + "/worksheet\" Target=\"../hojas/h1.xml\"/>"
                    "<Relationship Id=\"h2\" Type=\"" + relEstricta + "/worksheet\" Target=\"/hojas/h2.xml\"/>"
                    "<Relationship Id=\"w\" Type=\"" + relEstricta + "/hyperlink\" Target=\"http://x\" TargetMode=\"External\"/>"
                    "</Relationships>"},
                   {"hojas/h1.xml", "<x:worksheet xmlns:x=\"" + estricto + "\"><x:sheetData/></x:worksheet>"},
                   {"hojas/h2.xml", "<x:worksheet xmlns:x=\"" + estricto + "\"><x:sheetData><x:row r=\"1\">"
                                    "<x:c r=\"B1\" t=\"str\"><x:f>1+1</x:f><x:v>CAMPO</x:v></x:c></x:row>"
                                    "<x:row r=\"2\"><x:c r=\"b2\"><x:v>-7</x:v></x:c></x:row></x:sheetData></x:worksheet>"}})
            << QStringList{"F1 TEXT(255) COLLATE NOCASE", "CAMPO INTEGER"}
            << QVariant::fromValue(Filas{{nulo, qint64(-7)}});
    }
    void formasDelFormato()
    {
        QFETCH(QVariant, partes);
        QFETCH(QStringList, campos);
        QFETCH(QVariant, filas);
        // Named after the data row so each case writes its own file.
        const QString archivo = ruta(QString("formas_%1.xlsx").arg(QTest::currentDataTag()));
        escribirZip(archivo, partes.value<Partes>());
        // Every case names its data sheet Datos.
        const auto [leidos, leidas] = leerLibro(archivo, "Datos");
        QCOMPARE(leidos, campos);
        QCOMPARE(leidas, filas.value<Filas>());
    }

    // Un libro dañado, o que no es un .xlsx de verdad, da un mensaje claro y nunca un cierre.
    void librosDanados_data()
    {
        // mensaje is a substring expected in the error text, not the whole message.
        QTest::addColumn<QString>("dano");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("cortado a la mitad") << "mitad" << "no es un fichero .xlsx válido";
        QTest::newRow("cortado al final") << "final" << "no es un fichero .xlsx válido";
        QTest::newRow("datos comprimidos alterados") << "bytes" << "está dañado";
        QTest::newRow("cifrado") << "cifrado" << "protegido con contraseña";
        QTest::newRow("sin workbook.xml") << "sinLibro" << "le falta la parte xl/workbook.xml";
        QTest::newRow("binario .xlsb") << "xlsb" << "es un libro binario de Excel (.xlsb)";
        QTest::newRow("XML mal formado") << "xml" << "no es un XML válido";
        QTest::newRow("texto compartido que no existe") << "compartido" << "texto compartido 7, que no existe";
        QTest::newRow("filas desordenadas") << "orden" << "no están en orden";
        QTest::newRow("referencia imposible") << "referencia" << "no tiene una referencia válida";
    }
    void librosDanados()
    {
        QFETCH(QString, dano);
        QFETCH(QString, mensaje);
        const QString archivo = ruta("danado_" + dano + ".xlsx");
        // A valid first row, so each damaged case fails on the part under test rather than for
        // lack of a header.
        const QByteArray filaBuena = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>A</t></is></c></row>";
        if (dano == "mitad" || dano == "final" || dano == "bytes") {
            // Un libro exportado con muchas filas: la hoja ocupa casi todo el zip.
            OrigenFijo origen({{"CALLE", TipoCampo::TextoVariable, 40}, {"NUM", TipoCampo::Entero64}}, {});
            QVERIFY(nuevoProyecto(ruta("danado.qln"), sentenciaCrearTemporal1(origen.campos()), origen));
            // The recursive query inserts 3000 rows whose street names cycle through 'Calle 0' to
            // 'Calle 999'. The sheet then makes up most of the zip, so a cut at half or a change
            // at one third lands inside the compressed sheet data.
            datos->ejecutarSQL("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                               "insert into temporal1 (CALLE, NUM) select 'Calle ' || (i * 7919 % 1000), i from n");
            const QString sano = ruta("sano.xlsx");
            // sano.xlsx is shared by three data rows; removing it makes each one start from a
            // freshly exported workbook.
            QFile::remove(sano);
            exportarExcel(datos->motor(), sano, "Datos");
            QFile f(sano);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QByteArray bytes = f.readAll();
            // mitad keeps the first half of the bytes and final drops the last 10. bytes XORs 64
            // bytes with 0x5A starting at one third; for a 300000-byte file, bytes 100000 to
            // 100063 change.
            if (dano == "mitad")
                bytes.truncate(bytes.size() / 2);
            else if (dano == "final")
                bytes.chop(10);
            else
                for (qsizetype i = bytes.size() / 3; i < bytes.size() / 3 + 64; ++i)
                    bytes[i] = char(bytes[i] ^ 0x5A);
            QFile g(archivo);
            QVERIFY(g.open(QIODevice::WriteOnly));
            // g closes when it goes out of scope at the end of the branch, before the workbook is
            // read.
            g.write(bytes);
        } else if (dano == "cifrado") {
            QFile g(archivo);
            QVERIFY(g.open(QIODevice::WriteOnly));
            // Not a zip at all: an eight-byte header followed by 4096 zero bytes, which must be
            // reported as password-protected.
            g.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(4096, '\0'));
        } else if (dano == "sinLibro") {
            Partes p = libroMinimo(filaBuena);
            // The root relationship still points at xl/workbook.xml, but the part itself is gone.
            p.removeIf([](const auto &x) { return x.first == "xl/workbook.xml"; });
            escribirZip(archivo, p);
        } else if (dano == "xlsb") {
            Partes p = libroMinimo(filaBuena);
            // p[0] is the root relationships part built by libroMinimo. Only its target changes,
            // to a .bin workbook, which must be reported as .xlsb rather than as a missing part.
            p[0].second.replace("xl/workbook.xml", "xl/workbook.bin");
            escribirZip(archivo, p);
        } else if (dano == "xml") {
            // The <c> element of row 2 is never closed.
            escribirZip(archivo, libroMinimo(filaBuena + "<row r=\"2\"><c r=\"A2\"><v>1</v></row>"));
        } else if (dano == "compartido") {
            // Shared string 7 is requested, but this workbook has no sharedStrings.xml part.
            escribirZip(archivo, libroMinimo(filaBuena + "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>7</v></c></row>"));
        } else if (dano == "orden") {
            // Row 3 comes before row 2.
            escribirZip(archivo, libroMinimo(filaBuena + "<row r=\"3\"><c r=\"A3\"><v>1</v></c></row>"
                                                         "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row>"));
        } else {
            // A four-letter column, beyond the last column XFD.
            escribirZip(archivo, libroMinimo(filaBuena + "<row r=\"2\"><c r=\"AAAA2\"><v>1</v></c></row>"));
        }
        // Only ErrorQuelon is caught and its message checked for the substring; reaching QFAIL
        // means the damaged file was read without any error.
        try {
            leerLibro(archivo, "Datos");
            QFAIL("Un libro dañado no puede leerse sin error");
        } catch (const ErrorQuelon &e) {
            QVERIFY2(e.mensaje().contains(mensaje), qPrintable(e.mensaje()));
        }
    }
};

// Runs the test class without a GUI application.
QTEST_GUILESS_MAIN(PruebaLibroXlsx)
#include "prueba_libroXlsx.moc"
