// Exportación a .xlsx, dBase IV y SQLite, leída después con un lector
// independiente (Python, solo biblioteca estándar).

#include "comun/interfazPrueba.h"
#include "comun/utilPrueba.h"
#include "import/nuevoProyecto.h"
#include "store/dataQuelon.h"
#include "base/errorQuelon.h"
#include "store/columnasExportacion.h"
#include "store/exportar.h"
#include "store/ficheroProyecto.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace quelon;

namespace {

// Runs the standard-library Python reader named by LECTOR_EXPORTADO with the format, the file and
// sometimes a sheet or table. On a timeout or a nonzero exit the stderr is logged and an empty
// object is returned.
QJsonObject leer(const QStringList &argumentos)
{
    QProcess p;
    p.start(QStringLiteral("python3"), QStringList{QStringLiteral(LECTOR_EXPORTADO)} + argumentos);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// SHA-256 of the whole file, compared before and after a rejected export to show not one byte
// changed. The open result is not checked, so a missing file hashes as empty.
QByteArray resumen(const QString &fichero)
{
    QFile f(fichero);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// init builds a new project before every test, imported from a codepage 1252 dBase sample and
// named after the test function, so each test may alter temporal1 freely. cleanup drops the data
// before the ui.
class PruebaExportacion : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<prueba::InterfazPrueba> ui;
    std::unique_ptr<TDataQuelon> datos;

    QString ruta(const QString &n) const { return dir.filePath(n); }
    MotorBD &motor() { return datos->motor(); }

private Q_SLOTS:
    void init()
    {
        ui = std::make_unique<prueba::InterfazPrueba>();
        datos = std::make_unique<TDataQuelon>();
        DescripcionOrigen d;
        d.tipo = TipoOrigen::DBase;
        d.archivo = prueba::datoPrueba("importacion/muestra_cp1252.dbf");
        auto origen = abrirOrigen(d);
        // temporal1 is created from the fields of the sample and filled with its five rows.
        QVERIFY(nuevoProyecto(ruta(QStringLiteral("%1.qln").arg(QTest::currentTestFunction())),
                              sentenciaCrearTemporal1(origen->campos()), *origen));
        // Sets an internal state column on one row, so every export below must leave out columns
        // starting with _ even when they hold data.
        datos->ejecutarSQL("update temporal1 set __estadoMunic = 1 where NUM = 12");
        // Cleared so that messages from the import don't count in the tests.
        ui->mensajes.clear();
    }
    void cleanup()
    {
        datos.reset();
        ui.reset();
    }

    void libroNuevo()
    {
        // No extension and an empty sheet name: the file becomes nuevo.xlsx and the sheet hoja1.
        exportarExcel(motor(), ruta("nuevo"), "");
        QCOMPARE(ui->mensajes, QStringList{"Exportación finalizada"});
        QVERIFY(ui->mensajesConEspera.isEmpty());
        const QJsonObject r = leer({"xlsx", ruta("nuevo.xlsx"), "hoja1"});
        QCOMPARE(r["hojas"].toArray(), QJsonArray{"hoja1"});
        const QJsonArray filas = r["filas"].toArray();
        // A header row plus the five data rows.
        QCOMPARE(filas.size(), 6);
        QCOMPARE(filas[0].toArray(), (QJsonArray{"CALLE", "NUM", "MUNICIPIO", "SUPERFICIE", "FECHA", "ACTIVO"}));
        const QJsonArray primera = filas[1].toArray();
        QCOMPARE(primera[0].toString(), QString("Calle Mayor Ñandú"));
        QCOMPARE(primera[1].toDouble(), 12.0);
        QCOMPARE(primera[3].toDouble(), 123.45);
        QCOMPARE(primera[4].toDouble(), 45322.0);   // 31/01/2024
        QCOMPARE(primera[5].toBool(), true);
        QCOMPARE(primera.size(), 6);
        QCOMPARE(filas[3].toArray()[0].toString(), QString("Plaza de España, \"la grande\""));
        // Row 5 has no date, so its cell is empty.
        QVERIFY(filas[5].toArray()[4].isNull());
        // E2 is the FECHA cell of the first data row (fifth column, second row), which must carry
        // a date format.
        QVERIFY(r["fechas"].toArray().contains("E2"));
    }

    // Los tres formatos escriben las mismas columnas: ninguno las que
    // empiezan por "_" (estados, clave, dirección completa), en cualquier
    // posición de la tabla.
    void todosLosFormatosEscribenLasMismasColumnas()
    {
        // _dirCompleta starts with _ and is left out. nuva_cmun3 comes after it and must still be
        // written, as the last column.
        datos->ejecutarSQL("alter table temporal1 add _dirCompleta TEXT(200)");
        datos->ejecutarSQL("alter table temporal1 add nuva_cmun3 TEXT(3)");
        datos->ejecutarSQL("update temporal1 set _dirCompleta = CALLE, nuva_cmun3 = '053'");
        const QJsonArray esperadas{"CALLE", "NUM", "MUNICIPIO", "SUPERFICIE", "FECHA", "ACTIVO", "nuva_cmun3"};

        exportarExcel(motor(), ruta("columnas.xlsx"), "");
        QCOMPARE(leer({"xlsx", ruta("columnas.xlsx"), "hoja1"})["filas"].toArray()[0].toArray(), esperadas);

        // The copied workbook is made writable, since the copy can keep the source file's
        // permissions.
        QVERIFY(QFile::copy(prueba::datoPrueba("importacion/muestra.xlsx"), ruta("columnas_libro.xlsx")));
        QFile::setPermissions(ruta("columnas_libro.xlsx"), QFile::ReadOwner | QFile::WriteOwner);
        exportarExcel(motor(), ruta("columnas_libro.xlsx"), "Resultados");
        QCOMPARE(leer({"xlsx", ruta("columnas_libro.xlsx"), "Resultados"})["filas"].toArray()[0].toArray(), esperadas);

        exportarDbase(motor(), ruta("columnas.dbf"));
        QJsonArray campos;
        for (const auto &c : leer({"dbf", ruta("columnas.dbf")})["campos"].toArray())
            campos << c.toArray()[0];
        QCOMPARE(campos, esperadas);

        exportarSQLite(motor(), ruta("columnas.sqlite"), "t");
        QJsonArray columnas;
        const QJsonObject base = leer({"sqlite", ruta("columnas.sqlite"), "t"});
        for (const auto &c : base["columnas"].toArray())
            columnas << c.toArray()[0];
        QCOMPARE(columnas, esperadas);
        // '053' stays text with its leading zero and is not turned into a number.
        QCOMPARE(base["filas"].toArray()[0].toArray().last().toString(), QString("053"));
    }

    // Sin más columnas que las internas no hay nada que exportar: un error
    // claro y ningún fichero.
    void tablaSinColumnasExportables()
    {
        // A table whose every column starts with _, so no format has anything to write.
        datos->ejecutarSQL("create table solo_internas (_clavepri INTEGER, __estadoMunic INTEGER)");
        datos->ejecutarSQL("insert into solo_internas values (1, 1)");
        const QString tabla = "solo_internas";
        auto comprobar = [&](auto exportacion, const QString &fichero) {
            try {
                exportacion();
                QFAIL("la exportación debía fallar");
            } catch (const ErrorQuelon &e) {
                QCOMPARE(e.mensaje(), QString("La tabla solo_internas no tiene columnas que exportar"));
            }
            // Any file starting with the target name, temporary output included, counts as a
            // failure.
            QVERIFY(QDir(dir.path()).entryList({fichero + "*"}).isEmpty());
        };
        // The last argument picks the table to export instead of temporal1.
        comprobar([&] { exportarExcel(motor(), ruta("vacio.xlsx"), "", tabla); }, "vacio.xlsx");
        comprobar([&] { exportarDbase(motor(), ruta("vacio.dbf"), tabla); }, "vacio.dbf");
        comprobar([&] { exportarSQLite(motor(), ruta("vacio.sqlite"), "t", tabla); }, "vacio.sqlite");
    }

    // Hoja añadida a un libro de LibreOffice: las demás partes no cambian.
    void hojaAnadidaAUnLibroExistente()
    {
        const QString libro = ruta("libro.xlsx");
        QVERIFY(QFile::copy(prueba::datoPrueba("importacion/muestra.xlsx"), libro));
        QFile::setPermissions(libro, QFile::ReadOwner | QFile::WriteOwner);
        const QJsonObject antes = leer({"xlsx", libro, "muestra"});
        // The surrounding blanks are trimmed, so the new sheet is called Resultados.
        exportarExcel(motor(), libro, "  Resultados ");
        const QJsonObject r = leer({"xlsx", libro, "Resultados"});
        QCOMPARE(r["hojas"].toArray(), (QJsonArray{"muestra", "Resultados"}));
        QCOMPARE(r["filas"].toArray().size(), 6);
        QCOMPARE(r["filas"].toArray()[5].toArray()[2].toString(), QString("Ávila"));
        QVERIFY(r["fechas"].toArray().contains("E2"));
        // The existing sheet must read the same as before the sheet was added.
        QCOMPARE(leer({"xlsx", libro, "muestra"})["filas"], antes["filas"]);

        // Ya existe (sin distinguir mayúsculas): se rechaza y no se toca nada.
        const QByteArray huella = resumen(libro);
        try {
            // Resultados already exists, and the check ignores letter case.
            exportarExcel(motor(), libro, "RESULTADOS");
            QFAIL("debía rechazarse");
        } catch (const ErrorQuelon &e) {
            QVERIFY(e.mensaje().contains("ya tiene una hoja llamada RESULTADOS"));
        }
        QCOMPARE(resumen(libro), huella);
        // The lookup also ignores case: resultados finds Resultados.
        QVERIFY(existeHojaEnLibro(libro, "resultados"));
    }

    void excelRechazaXlsYNombresDeHojaInvalidos()
    {
        // .xls is refused, and so is a sheet name with a slash. Neither leaves a file.
        QVERIFY_THROWS_EXCEPTION(ErrorQuelon, exportarExcel(motor(), ruta("viejo.xls"), "h"));
        QVERIFY_THROWS_EXCEPTION(ErrorQuelon, exportarExcel(motor(), ruta("a.xlsx"), "a/b"));
        QVERIFY(!QFile::exists(ruta("viejo.xls")));
        QVERIFY(!QFile::exists(ruta("a.xlsx")));

        // Un fichero .xlsx que no es un libro no se toca.
        QFile basura(ruta("basura.xlsx"));
        QVERIFY(basura.open(QIODevice::WriteOnly));
        basura.write("no es un zip");
        basura.close();
        QVERIFY_THROWS_EXCEPTION(ErrorQuelon, exportarExcel(motor(), ruta("basura.xlsx"), "h"));
        QVERIFY(basura.open(QIODevice::ReadOnly));
        QCOMPARE(basura.readAll(), QByteArray("no es un zip"));
    }

    void dbaseIV()
    {
        // Two names longer than 10 characters that share their first 10, to trigger the renaming
        // rule.
        datos->ejecutarSQL("alter table temporal1 add MUNICIPIO_LITERAL TEXT(30)");
        datos->ejecutarSQL("alter table temporal1 add MUNICIPIO_LITERAL_NORM TEXT(30)");
        datos->ejecutarSQL("update temporal1 set MUNICIPIO_LITERAL = 'Peñíscola €', MUNICIPIO_LITERAL_NORM = 'PEÑÍSCOLA'");
        exportarDbase(motor(), ruta("salida"));
        // The rename notice comes first and the closing message last. Nothing was a waiting
        // message.
        QCOMPARE(ui->mensajes, (QStringList{"Columnas con otro nombre en dBase (como mucho 10 letras sin acento, cifras "
                                            "o _):\n  MUNICIPIO_LITERAL -> MUNICIPIO_\n  MUNICIPIO_LITERAL_NORM -> MUNICIPI_1",
                                            "Exportación finalizada"}));
        QVERIFY(ui->mensajesConEspera.isEmpty());
        const QJsonObject r = leer({"dbf", ruta("salida.dbf")});
        QCOMPARE(r["ldid"].toInt(), 0x57);
        // Without a memo field the version byte is 3, while dbaseConMemo expects 0x8B.
        QCOMPARE(r["version"].toInt(), 3);
        QVERIFY(r["fin"].toBool());
        // Each entry gives the name, the type, the width and the decimals. SUPERFICIE is written
        // with width 20 and 8 decimals, so 123.45 reads as 123.45000000.
        QCOMPARE(r["campos"].toArray(),
                 (QJsonArray{QJsonArray{"CALLE", "C", 28, 0}, QJsonArray{"NUM", "N", 11, 0},
                             QJsonArray{"MUNICIPIO", "C", 20, 0}, QJsonArray{"SUPERFICIE", "N", 20, 8},
                             QJsonArray{"FECHA", "D", 8, 0}, QJsonArray{"ACTIVO", "L", 1, 0},
                             QJsonArray{"MUNICIPIO_", "C", 30, 0}, QJsonArray{"MUNICIPI_1", "C", 30, 0}}));
        const QJsonArray filas = r["filas"].toArray();
        QCOMPARE(filas.size(), 5);
        const QJsonArray f0 = filas[0].toArray();
        QCOMPARE(f0[0].toString().trimmed(), QString("Calle Mayor Ñandú"));
        // Numbers are right-aligned in their 11-byte field.
        QCOMPARE(f0[1].toString(), QString("         12"));
        QCOMPARE(f0[3].toString().trimmed(), QString("123.45000000"));
        QCOMPARE(f0[4].toString(), QString("20240131"));
        QCOMPARE(f0[5].toString(), QString("T"));
        // The euro sign and accented letters fit in the file's code page and come back intact.
        QCOMPARE(f0[6].toString().trimmed(), QString("Peñíscola €"));
        QCOMPARE(filas[1].toArray()[5].toString(), QString("F"));
        // An empty date is written as eight blanks.
        QCOMPARE(filas[4].toArray()[4].toString(), QString("        "));
    }

    // Un texto sin longitud con valores de más de 254 caracteres va a un
    // campo memo (.dbt de dBase IV), que se vuelve a leer entero.
    void dbaseConMemo()
    {
        // 15 characters repeated 30 times gives 450, above the 254 a character field holds.
        const QString larga = QString("Observación ñ€ ").repeated(30);
        // TEXT without a length, which allows the memo type here.
        datos->ejecutarSQL("alter table temporal1 add NOTAS TEXT COLLATE NOCASE");
        datos->ejecutarSQL("update temporal1 set NOTAS = ? where NUM = 12", {larga});
        datos->ejecutarSQL("update temporal1 set NOTAS = 'corta' where NUM = 7");
        exportarDbase(motor(), ruta("memo.dbf"));
        QVERIFY(QFile::exists(ruta("memo.dbt")));
        // The memo file is renamed to its final name, and no temporary .dbt is left.
        QVERIFY(!QFile::exists(ruta("memo.dbf.exportando.dbt")));
        const QJsonObject r = leer({"dbf", ruta("memo.dbf")});
        QCOMPARE(r["version"].toInt(), 0x8B);
        // A memo field takes 10 bytes in the record.
        QCOMPARE(r["campos"].toArray().last().toArray(), (QJsonArray{"NOTAS", "M", 10, 0}));

        DescripcionOrigen d;
        d.tipo = TipoOrigen::DBase;
        d.archivo = ruta("memo.dbf");
        auto origen = abrirOrigen(d);
        QStringList notas;
        QVariantList fila;
        // Reading it back through the project's own dBase importer shows the memo is joined to its
        // record again.
        while (origen->siguiente(fila))
            notas << fila.last().toString();
        // Rows without a note read as empty strings.
        QCOMPARE(notas, (QStringList{larga, "corta", "", "", ""}));
    }

    // Nombres de campo de dBase, también los de un shapefile: legales,
    // únicos y de 10 caracteres como mucho, con la regla de los 10 primeros
    // repetidos.
    void nombresDeCamposDbase_data()
    {
        QTest::addColumn<QStringList>("columnas");
        QTest::addColumn<QStringList>("campos");
        QTest::newRow("repetidos en 10")
            << QStringList{"MUNICIPIO_LITERAL", "MUNICIPIO_LITERAL_NORM", "MUNICIPIO_LITERAL_OTRO", "__estadoCalle",
                           "_clavepri", "CALLE", "municipio_literal2"}
            << QStringList{"MUNICIPIO_", "MUNICIPI_1", "MUNICIPI_2", "", "", "CALLE", "municipi_3"};
        // Clashes ignore letter case: CODIGO_VIA_2 would repeat codigo_via and becomes CODIGO_V_1.
        QTest::newRow("mayúsculas") << QStringList{"codigo_via_1", "CODIGO_VIA_2"} << QStringList{"codigo_via", "CODIGO_V_1"};
        QTest::newRow("acentos") << QStringList{"ÑÑÑÑÑÑ", "ÁéÍóÚñ_x", "Año de construcción"}
                                 << QStringList{"NNNNNN", "AeIoUn_x", "Ano_de_con"};
        // A name with no usable letter becomes CAMPO, and the next one CAMPO_1.
        QTest::newRow("no latinos") << QStringList{"数据", "文件"} << QStringList{"CAMPO", "CAMPO_1"};
        // Leading blanks and tabs are dropped, and inner quotes and blanks become _, with a suffix
        // when the result repeats.
        QTest::newRow("tabulador, comillas y blancos") << QStringList{"\tTAB", "a\"b", " espacio", "espacio", "a b"}
                                                      << QStringList{"TAB", "a_b", "espacio", "espacio_1", "a_b_1"};
        QTest::newRow("fuera del plano básico") << QStringList{"𝔸𝔸𝔸x", "x😀"} << QStringList{"AAAx", "x_"};
        // A leading digit gets a C in front. º becomes o.
        QTest::newRow("empieza por cifra o _") << QStringList{"1ER_APELLIDO", "2º"} << QStringList{"C1ER_APELL", "C2o"};
        // A name of exactly 10 letters keeps it, so the longer one, whose cut would be the same,
        // gets ABCDEFGH_1.
        QTest::newRow("el corto ocupa el nombre") << QStringList{"ABCDEFGHIJ", "ABCDEFGHIJK"}
                                                  << QStringList{"ABCDEFGHIJ", "ABCDEFGH_1"};
    }

    void nombresDeCamposDbase()
    {
        QFETCH(QStringList, columnas);
        QFETCH(QStringList, campos);
        QCOMPARE(nombresCamposDbase(columnas), campos);
    }

    // Las columnas de nombres difíciles, leídas por otro lector: nombres
    // legales y distintos, cada valor en su campo, y el aviso de los cambios.
    void camposDbaseConNombresDificiles()
    {
        // Columns whose names need dBase renaming, each holding a distinct value to check that
        // values don't shift between fields.
        datos->ejecutarSQL("create table rara ([数据] TEXT(5), [文件] TEXT(5), [\tTAB] TEXT(5), [a\"b] TEXT(5), "
                           "[ espacio] TEXT(5), [Año] TEXT(5))");
        datos->ejecutarSQL("insert into rara values ('1', '2', '3', '4', '5', '6')");
        exportarDbase(motor(), ruta("rara.dbf"), "rara");
        const QJsonObject r = leer({"dbf", ruta("rara.dbf")});
        QStringList campos;
        for (const auto &c : r["campos"].toArray())
            campos << c.toArray()[0].toString();
        QCOMPARE(campos, (QStringList{"CAMPO", "CAMPO_1", "TAB", "a_b", "espacio", "Ano"}));
        QStringList valores;
        for (const auto &v : r["filas"].toArray()[0].toArray())
            valores << v.toString().trimmed();
        QCOMPARE(valores, (QStringList{"1", "2", "3", "4", "5", "6"}));
        // One notice lists all the renames, and the second message closes the export.
        QCOMPARE(ui->mensajes.size(), 2);
        for (const char *cambio : {"数据 -> CAMPO", "文件 -> CAMPO_1", "a\"b -> a_b", "Año -> Ano"})
            QVERIFY2(ui->mensajes.first().contains(QString::fromUtf8(cambio)), qPrintable(ui->mensajes.first()));
        QCOMPARE(ui->mensajes.last(), QString("Exportación finalizada"));
    }

    // Más de 255 campos no caben en dBase IV: nada escrito y el límite dicho.
    void masCamposQueDbase()
    {
        QStringList columnas;
        for (int i = 0; i < 256; ++i)
            columnas << QStringLiteral("C%1 TEXT(5)").arg(i);
        // 256 columns, one more than a dBase IV table allows.
        datos->ejecutarSQL("create table ancha (" + columnas.join(", ") + ")");
        try {
            exportarDbase(motor(), ruta("ancha.dbf"), "ancha");
            QFAIL("dBase IV no admite 256 campos");
        } catch (const ErrorQuelon &e) {
            QVERIFY2(e.mensaje().contains("256 columnas") && e.mensaje().contains("como mucho 255 campos"),
                     qPrintable(e.mensaje()));
        }
        QVERIFY(!QFile::exists(ruta("ancha.dbf")));
    }

    // Por un enlace simbólico se sustituye el fichero al que apunta, y el
    // enlace sigue siéndolo.
    void destinoPorEnlaceSimbolico()
    {
        QFile viejo(ruta("real.dbf"));
        QVERIFY(viejo.open(QIODevice::WriteOnly) && viejo.write("viejo") == 5);
        viejo.close();
        // enlace.dbf is a link to real.dbf, which already holds five bytes.
        QVERIFY(QFile::link(ruta("real.dbf"), ruta("enlace.dbf")));
        exportarDbase(motor(), ruta("enlace.dbf"));
        // The new file replaces the link target, and the link itself is kept.
        QVERIFY(QFileInfo(ruta("enlace.dbf")).isSymLink());
        QCOMPARE(leer({"dbf", ruta("real.dbf")})["filas"].toArray().size(), 5);
        // No temporary entry is left, hidden or not.
        QCOMPARE(QDir(dir.path()).entryList({"*exportando*"}, QDir::AllEntries | QDir::Hidden), QStringList());
    }

    // Lo que no cabe en su campo no se recorta: la exportación falla con la
    // lista y no deja fichero.
    void dbaseNoRecortaEnSilencio()
    {
        // CORTO allows 5 characters, and row 7's 'abcdefg' has 7.
        datos->ejecutarSQL("alter table temporal1 add CORTO TEXT(5)");
        datos->ejecutarSQL("update temporal1 set CORTO = 'abc'");
        datos->ejecutarSQL("update temporal1 set CORTO = 'abcdefg' where NUM = 7");
        // Ω has no place in code page 1252, so the value can't be written in the file's encoding.
        datos->ejecutarSQL("update temporal1 set MUNICIPIO = 'Ωmega' where NUM = 1");
        try {
            exportarDbase(motor(), ruta("corto.dbf"));
            QFAIL("debía fallar");
        } catch (const ErrorQuelon &e) {
            QVERIFY(e.mensaje().contains("2 valores"));
        }
        // Each value that doesn't fit is reported as its own error: first the long CORTO value,
        // then the one that code page 1252 can't hold.
        QCOMPARE(ui->errores.size(), 2);
        QVERIFY(ui->errores.at(0).contains("CORTO"));
        QVERIFY(ui->errores.at(0).contains("abcdefg"));
        QVERIFY(ui->errores.at(1).contains("1252"));
        QVERIFY(!QFile::exists(ruta("corto.dbf")));
        // No closing message, since nothing was written.
        QVERIFY(ui->mensajes.isEmpty());
    }

    // Destino en una carpeta que no existe: un error que lo dice, sin ficheros a medias.
    void destinoEnCarpetaQueNoExiste()
    {
        // The message shows the folder with the platform's own separators.
        const QString carpeta = QDir::toNativeSeparators(ruta("no_existe"));
        auto comprobar = [&](auto exportacion) {
            try {
                exportacion();
                QFAIL("la exportación debía fallar");
            } catch (const ErrorQuelon &e) {
                QVERIFY2(e.mensaje().endsWith(": no existe la carpeta " + carpeta), qPrintable(e.mensaje()));
            }
        };
        comprobar([&] { exportarExcel(motor(), ruta("no_existe/a.xlsx"), ""); });
        comprobar([&] { exportarDbase(motor(), ruta("no_existe/a.dbf")); });
        comprobar([&] { exportarSQLite(motor(), ruta("no_existe/a.sqlite"), "t"); });
        // Copying the project follows the same rule as the three exports.
        comprobar([&] { copiarProyecto(motor(), ruta("no_existe/a.qln")); });
        QVERIFY(ui->mensajes.isEmpty());
        // The missing folder is not created by any of the attempts.
        QVERIFY(!QFileInfo::exists(ruta("no_existe")));
    }

    void baseSqliteEnLugarDeAccess()
    {
        // Both a .mdb name and a name without extension are turned into a .sqlite path.
        QCOMPARE(rutaExportacionAccess(ruta("datos.mdb")), ruta("datos.sqlite"));
        QCOMPARE(rutaExportacionAccess(ruta("datos")), ruta("datos.sqlite"));
        // An existing datos.sqlite that is not a database must be replaced by the export.
        QFile viejo(ruta("datos.sqlite"));
        QVERIFY(viejo.open(QIODevice::WriteOnly));
        viejo.write("no es una base");
        viejo.close();
        exportarSQLite(motor(), ruta("datos.mdb"), "Direcciones");
        QVERIFY(ui->mensajesConEspera.isEmpty());
        const QJsonObject r = leer({"sqlite", ruta("datos.sqlite"), "Direcciones"});
        // The reader reports the result of an SQLite integrity check.
        QCOMPARE(r["integridad"].toString(), QString("ok"));
        // The column keeps its declared type, TEXT(28).
        QCOMPARE(r["columnas"].toArray()[0].toArray(), (QJsonArray{"CALLE", "TEXT(28)"}));
        QCOMPARE(r["filas"].toArray().size(), 5);
        QCOMPARE(r["filas"].toArray()[4].toArray()[2].toString(), QString("Ávila"));
        QVERIFY(!QFile::exists(ruta("datos.mdb")));
        // No write-ahead log is left beside the exported base.
        QVERIFY(!QFile::exists(ruta("datos.sqlite-wal")));
        // A table name of only blanks is refused.
        QVERIFY_THROWS_EXCEPTION(ErrorQuelon, exportarSQLite(motor(), ruta("otra.sqlite"), " "));
    }
};

QTEST_GUILESS_MAIN(PruebaExportacion)
#include "prueba_exportacion.moc"
