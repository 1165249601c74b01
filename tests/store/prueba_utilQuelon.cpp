// Utilidades de texto comunes a todos los procesos.

#include "store/utilQuelon.h"

#include <QtTest>

using namespace quelon;

class PruebaUtilQuelon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void limpiarTexto_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("salida");
        // Tabs and question marks become underscores, a double quote becomes a space, and
        // surrounding blanks are trimmed, so "  a\tb?c\"d  " gives "a_b_c d".
        QTest::newRow("tab, interrogación y comillas") << "  a\tb?c\"d  " << "a_b_c d";
        // The quote at the end becomes a trailing space, which the trim then removes.
        QTest::newRow("comilla al final se recorta") << "MADRID\"" << "MADRID";
        QTest::newRow("vacío") << "" << "";
        QTest::newRow("acentos intactos") << "Ávila" << "Ávila";
    }
    void limpiarTexto()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, salida);
        QCOMPARE(quelon::limpiarTexto(entrada), salida);
    }

    void normalizarLiteral_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("salida");
        // Plain letters and the six Spanish accented letters and eñe are uppercased, and outer
        // blanks are trimmed; ü and à stay as they are.
        QTest::newRow("acentos y eñe") << " camiño de la peña " << "CAMIÑO DE LA PEÑA";
        QTest::newRow("seis minúsculas") << "áéíóúñ" << "ÁÉÍÓÚÑ";
        QTest::newRow("otras letras no") << "güell à" << "GüELL à";
    }
    void normalizarLiteral()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, salida);
        QCOMPARE(quelon::normalizarLiteral(entrada), salida);
    }

    // Only the accented letters and eñe are uppercased, so the plain letters keep their case.
    void mayusculasAcentuadas() { QCOMPARE(quelon::mayusculasAcentuadas("señor álvarez"), QString("seÑor Álvarez")); }

    void rellenarMunicipio_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("salida");
        // Short codes get leading zeros up to three characters, and longer ones keep only their
        // first three, so "28079" gives "280".
        QTest::newRow("una cifra") << "5" << "005";
        QTest::newRow("dos cifras") << "79" << "079";
        QTest::newRow("cinco cifras") << "28079" << "280";
        QTest::newRow("vacío") << "" << "";
        // A blank counts as a character and is not trimmed, so " 7" gets just two zeros; a value
        // of only blanks gives an empty result.
        QTest::newRow("blancos se conservan") << " 7" << "00 7";
        QTest::newRow("solo blancos") << "   " << "";
    }
    void rellenarMunicipio()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, salida);
        QCOMPARE(quelon::rellenarMunicipio(entrada), salida);
    }

    void numeroSeisCifras_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("salida");
        // Only the leading digits count and are padded to six: "12B" gives "000012", a leading
        // letter gives all zeros, and seven digits keep the first six.
        QTest::newRow("con letra") << "12B" << "000012";
        QTest::newRow("empieza por letra") << "A1" << "000000";
        QTest::newRow("más de seis cifras") << "1234567" << "123456";
        QTest::newRow("vacío") << "" << "";
        QTest::newRow("ceros delante") << "007" << "000007";
        QTest::newRow("largo con letra") << "12345678B" << "12345678";
    }
    void numeroSeisCifras()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, salida);
        QCOMPARE(quelon::numeroSeisCifras(entrada), salida);
    }

    void comillas()
    {
        // Each double quote is doubled, removed, or preceded by a slash, depending on the
        // function.
        QCOMPARE(duplicarComillas("a\"b\""), QString("a\"\"b\"\""));
        QCOMPARE(quitarComillas("\"a\"b"), QString("ab"));
        QCOMPARE(escaparComillas("a\"b"), QString("a/\"b"));
    }

    void formatearDuracion_data()
    {
        QTest::addColumn<qint64>("registros");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("salida");
        // The per-minute rate appears only from one minute on: 120 records in 60 minutes gives 2
        // per minute, while 30 seconds shows none.
        QTest::newRow("menos de un minuto, sin ritmo") << 100LL << 30000LL << "0h 00m 30s";
        QTest::newRow("una hora con ritmo") << 120LL << 3600000LL << "1h 00m 00s (2 registros/minuto)";
        QTest::newRow("sin registros") << 0LL << 3909000LL << "1h 05m 09s";
        // One day plus 61 seconds prints as 0h 01m 01s, so whole days are dropped from the hours.
        QTest::newRow("los días no cuentan") << 0LL << (86400000LL + 61000) << "0h 01m 01s";
    }
    void formatearDuracion()
    {
        QFETCH(qint64, registros);
        QFETCH(qint64, ms);
        QFETCH(QString, salida);
        QCOMPARE(quelon::formatearDuracion(registros, ms), salida);
    }

    void existeCampoDistingueMayusculas()
    {
        QVERIFY(existeCampo({"nombre", "valor"}, "nombre"));
        // Field names are matched with case taken into account.
        QVERIFY(!existeCampo({"nombre", "valor"}, "Nombre"));
    }
};

QTEST_GUILESS_MAIN(PruebaUtilQuelon)
#include "prueba_utilQuelon.moc"
