// Las órdenes importar, exportar e info de quelon-lote, de principio a fin.

#include "comun/utilPrueba.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class PruebaLoteImportacion : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    struct Salida {
        int estado;
        QString salida;
        QString errores;
    };

    // Each run gets its own --ini inside the temporary folder, so a test never reads or writes the
    // user's configuration. The wait is capped at two minutes. estado is -1 when the process
    // crashed or was killed, so it can't be mistaken for a real exit code.
    Salida lote(const QStringList &argumentos, const QProcessEnvironment &entorno = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        p.setProcessEnvironment(entorno);
        p.setWorkingDirectory(dir.path());
        p.start(quelon::prueba::ejecutable("quelon-lote"), QStringList{"--ini", dir.filePath("quelon.ini")} + argumentos);
        p.waitForFinished(120000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

private Q_SLOTS:
    void importarInfoExportar()
    {
        const QString origen = quelon::prueba::datoPrueba("importacion/muestra_cp850.dbf");
        // The dBase sample is read as CP850 because the encoding is given explicitly.
        Salida s = lote({"importar", origen, "proyecto", "--codificacion", "CP850"});
        QCOMPARE(s.estado, 0);
        QVERIFY(s.salida.contains("5 registros importados"));
        QVERIFY(QFile::exists(dir.filePath("proyecto.qln")));

        s = lote({"info", "proyecto.qln"});
        QCOMPARE(s.estado, 0);
        QVERIFY(s.salida.contains("Tabla temporal1: 5 registros"));
        QVERIFY(s.salida.contains("  CALLE TEXT(28) COLLATE NOCASE") || s.salida.contains("  CALLE TEXT(28)"));
        // Right after the import, all five rows are still unprocessed for the first process.
        QVERIFY(s.salida.contains("  1 Codificar literal de municipio (__estadoMunic):\n    sin procesar: 5\n"));

        // Cada estado con lo que significa en su proceso; un valor ajeno se dice.
        QCOMPARE(QProcess::execute("sqlite3", {dir.filePath("proyecto.qln"),
                                               "update temporal1 set __estadoMunic = 1 where _clavepri <= 2;"
                                               "update temporal1 set __estadoMunic = 2 where _clavepri = 3;"
                                               "update temporal1 set __estadoMunic = 999 where _clavepri = 4;"
                                               "update temporal1 set __estadoUnEst = 3 where _clavepri <= 2;"
                                               "update temporal1 set __estadoUnEst = 7 where _clavepri = 5;"}),
                 0);
        // After the updates, the first process counts one untouched row (row 5), rows 1 and 2 at
        // 1, row 3 at 2 and row 4 at 999, and 999 is listed under its error meaning. For
        // __estadoUnEst, rows 1 and 2 are at 3, and row 5 at 7 has no meaning, so it is reported
        // as unknown.
        s = lote({"info", "proyecto.qln"});
        QVERIFY2(s.salida.contains("  1 Codificar literal de municipio (__estadoMunic):\n"
                                   "    sin procesar: 1\n"
                                   "    1 codificado: 2\n"
                                   "    2 sin un único municipio en la respuesta, o asignado a mano: 1\n"
                                   "    999 error: el servicio falló o no respondió: 1\n"),
                 qPrintable(s.salida));
        QVERIFY(s.salida.contains("    3 asignadas en parte: alguna capa sin código: 2\n"));
        QVERIFY(s.salida.contains("    7 (valor desconocido): 1\n"));

        // The same project is exported three times, and the destination names differ only in their
        // extension. Each run must exit with 0 and leave its file in the folder.
        for (const char *destino : {"salida.xlsx", "salida.dbf", "salida.sqlite"}) {
            s = lote({"exportar", "proyecto.qln", destino});
            QCOMPARE(s.estado, 0);
            QVERIFY(s.salida.contains("Exportación finalizada"));
            QVERIFY(QFile::exists(dir.filePath(destino)));
        }
        // Sin estados ni clave, como las demás exportaciones (leído con sqlite3).
        QProcess sqlite;
        sqlite.start("sqlite3", {dir.filePath("salida.sqlite"), "select group_concat(name) from pragma_table_info('temporal1')"});
        QVERIFY(sqlite.waitForFinished());
        const QString columnas = QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
        QVERIFY2(columnas.startsWith("CALLE,") && !columnas.contains(",_"), qPrintable(columnas));

        // Exporting to the same workbook again fails because it already has that sheet. The
        // message goes to standard error.
        s = lote({"exportar", "proyecto.qln", "salida.xlsx"});
        QVERIFY(s.estado != 0);
        QVERIFY(s.errores.contains("ya tiene una hoja llamada hoja1"));

        // El dBase exportado se vuelve a importar igual (1252 con marca).
        s = lote({"importar", dir.filePath("salida.dbf"), "vuelta.qln"});
        QCOMPARE(s.estado, 0);
        s = lote({"info", "vuelta.qln"});
        QVERIFY(s.salida.contains("Tabla temporal1: 5 registros"));
    }

    void odbcConPasswordDeEntorno()
    {
        // Fixed path of the SQLite ODBC driver. Where it is absent, the test is skipped rather
        // than failed.
        const QString controlador = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
        if (!QFile::exists(controlador))
            QSKIP("Sin el controlador ODBC de SQLite");
        const QString base = dir.filePath("fuente.db");
        QCOMPARE(QProcess::execute("sqlite3", {base, "create table t (nombre varchar(30)); insert into t values ('Peñíscola');"}), 0);
        const QString origen = QStringLiteral("odbc:DRIVER=%1;Database=%2").arg(controlador, base);
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        // The password holds ';' and '}', which have meaning inside an ODBC connection string. It
        // reaches quelon-lote only through the variable named by --password-entorno.
        entorno.insert("QUELON_PRUEBA_PWD", "secreto;raro}");
        Salida s = lote({"importar", origen, "odbc.qln", "--tabla", "t", "--password-entorno", "QUELON_PRUEBA_PWD"}, entorno);
        QCOMPARE(s.estado, 0);
        QVERIFY(s.salida.contains("1 registros importados"));
        // The password must not show up on either output channel.
        QVERIFY(!s.salida.contains("secreto") && !s.errores.contains("secreto"));

        // A variable that isn't set gives exit code 1 and an error that names it.
        s = lote({"importar", origen, "odbc2.qln", "--tabla", "t", "--password-entorno", "NO_EXISTE_QUELON"});
        QCOMPARE(s.estado, 1);
        QVERIFY(s.errores.contains("NO_EXISTE_QUELON"));
    }

    // Exit code 1 marks an operation that failed, and 2 marks a wrong command line, as the last
    // case shows.
    void erroresConEstadoDistintoDeCero()
    {
        Salida s = lote({"importar", quelon::prueba::datoPrueba("importacion/espacios.xlsx"), "esp.qln"});
        QCOMPARE(s.estado, 1);
        QVERIFY(s.salida.contains("tiene espacios en blanco"));
        // A failed import leaves no project file behind.
        QVERIFY(!QFile::exists(dir.filePath("esp.qln")));

        s = lote({"importar", quelon::prueba::datoPrueba("mdb/nwind.mdb"), "n.qln"});
        QCOMPARE(s.estado, 1);
        QVERIFY(s.errores.contains("Employees"));

        s = lote({"info", "noexiste.qln"});
        QCOMPARE(s.estado, 1);
        // info on a missing project must not create it.
        QVERIFY(!QFile::exists(dir.filePath("noexiste.qln")));

        s = lote({"exportar", "noexiste.qln", "x.mdb"});
        QCOMPARE(s.estado, 1);

        s = lote({"importar", "solo-uno"});
        QCOMPARE(s.estado, 2);
        QVERIFY(s.errores.contains("Uso: quelon-lote importar"));
    }
    // Un CSV con sus opciones: lo que no se dice se deduce; la exportación
    // lleva el separador y la codificación pedidos, y se vuelve a importar.
    void csvConSusOpciones()
    {
        QFile csv(dir.filePath("sin_nombres.txt"));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        // Raw bytes: two rows with '|' between fields and no header line.
        csv.write("Pe\xf1\x61lara|1\nMayor|2\n");   // CP1252, sin fila de nombres
        csv.close();
        Salida s = lote({"importar", csv.fileName(), "texto.qln", "--separador", "|", "--codificacion", "CP1252",
                         "--sin-cabecera", "--mostrar-sentencia"});
        QVERIFY2(s.estado == 0, qPrintable(s.salida + s.errores));
        // With --sin-cabecera the columns are named F1 and F2. The first is text, and the second,
        // holding only 1 and 2, is deduced as INTEGER. --mostrar-sentencia prints the CREATE TABLE
        // used.
        QVERIFY2(s.salida.contains("CREATE TABLE temporal1 ([F1] TEXT(255) COLLATE NOCASE,[F2] INTEGER)"), qPrintable(s.salida));
        QVERIFY(s.salida.contains("2 registros importados"));

        s = lote({"exportar", "texto.qln", "salida.csv", "--separador", "tab", "--codificacion", "CP1252"});
        QVERIFY2(s.estado == 0, qPrintable(s.salida + s.errores));
        QFile salida(dir.filePath("salida.csv"));
        QVERIFY(salida.open(QIODevice::ReadOnly));
        // The export writes a header row, quotes text but not numbers, separates fields with a tab
        // when given "tab" and ends lines with CRLF. The text bytes come out in CP1252, just as
        // they went in.
        QCOMPARE(salida.readAll(), QByteArray("\"F1\"\t\"F2\"\r\n\"Pe\xf1\x61lara\"\t1\r\n\"Mayor\"\t2\r\n"));

        // The reimport has no options, so the header, separator and types must be found on their
        // own and match the first import.
        s = lote({"importar", "salida.csv", "otra.qln"});
        QVERIFY2(s.estado == 0, qPrintable(s.salida + s.errores));
        s = lote({"info", "otra.qln"});
        QVERIFY2(s.salida.contains("  F1 TEXT(255)\n  F2 INTEGER\n"), qPrintable(s.salida));

        // A separator longer than one character is refused with exit code 1. The message is
        // accepted from either channel.
        s = lote({"importar", csv.fileName(), "mal.qln", "--separador", "ab"});
        QCOMPARE(s.estado, 1);
        QVERIFY2(s.errores.contains("El separador \"ab\" no vale") || s.salida.contains("El separador \"ab\" no vale"),
                 qPrintable(s.salida + s.errores));
    }
};

QTEST_GUILESS_MAIN(PruebaLoteImportacion)
#include "prueba_loteImportacion.moc"
