// Columnas de los procesos frente a las de temporal1: lo que se rechaza
// antes de cambiar nada (entradas que faltan, salidas que pisarían una
// entrada, una columna interna u otra salida, códigos en columnas numéricas)
// y las entradas que se proponen con las salidas de otros procesos.

#include "procesos/parametrosAsistente.h"
#include "procesos/descripcionProceso.h"
#include "procesos/validarColumnas.h"
#include "store/dataQuelon.h"

#include <QtTest>

using namespace quelon;

namespace {

// Filas "nombre=valor" (clase "ed", o la que se indique tras otro "=").
QList<FilaParametro> filas(const QStringList &asignaciones)
{
    // Each entry is split on '=': "chSelCMCodMunCuatro=S=ch" gives name, "S", "ch", while
    // "edCMLitMunEnt=MUNI" gives class "ed". An entry without '=' gets an empty value.
    QList<FilaParametro> l;
    for (const QString &a : asignaciones)
        l.append({a.section('=', 0, 0), a.section('=', 1, 1), a.section('=', 2, 2).isEmpty() ? "ed" : a.section('=', 2, 2)});
    return l;
}

// temporal1 tal como la deja una importación y algún proceso anterior.
const QList<DefinicionColumna> temporal1 = {
    {"ID", "INTEGER"},           {"MUNICIPIO", "TEXT(50)"},      {"TIPOVIA", "TEXT(5)"},
    {"NOMBREVIA", "TEXT(50)"},   {"NUMERO", "TEXT(10)"},         {"CMUN_NUM", "INTEGER"},
    {"NUVA_CMUN3", "TEXT(3)"},   {"NUVA_CDVIA", "char(8)"},      {"METODO", "TEXT(1)"},
    {"Coord_X", "DOUBLE"},       {"Coord_Y", "DOUBLE"},          {"__EstadoMunic", "INTEGER"},
    {"__EstadoCalle", "INTEGER"}, {"_clavepri", "INTEGER"},      {"SIN_TIPO", ""},
};

} // namespace

// The validators are exercised against the fixed temporal1 list below rather than a database.
class PruebaColumnasProceso : public QObject {
    Q_OBJECT
    // Sin proyecto abierto: las salidas que dependen de él quedan vacías.
    TDataQuelon datos;
private Q_SLOTS:
    void problemas_data()
    {
        // Process code as registered: 1 municipalities, 2 normalization, 3 streets, 4 coordinates,
        // 5 units.
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QStringList>("asignadas");
        // Whether missing output columns may be created, as passed to problemaColumnas.
        QTest::addColumn<bool>("crear");
        QTest::addColumn<QString>("problema");   // vacío: ninguno
        const QStringList mun{"edCMLitMunEnt=MUNICIPIO"};
        const QStringList calles{"edCCCodMunTres=NUVA_CMUN3", "edCCTipVia_ent=TIPOVIA", "edCCLitVia_ent=NOMBREVIA",
                                 "EdCCMetCod_sal=METODO"};
        // Expected problems are matched by substring, and column names are compared without case:
        // "municipio" clashes with MUNICIPIO and "nuva_cmun3" with NUVA_CMUN3.
        QTest::newRow("municipios bien") << "1" << mun + QStringList{"edCMCodMunTres=NUVA_CMUN3"} << false << "";
        QTest::newRow("entrada que no existe")
            << "1" << QStringList{"edCMLitMunEnt=MUNI_X", "edCMCodMunTres=NUVA_CMUN3"} << false
            << "No existe la columna MUNI_X en temporal1";
        QTest::newRow("salida sobre la entrada")
            << "1" << mun + QStringList{"edCMCodMunTres=municipio"} << false << "La columna municipio es de entrada";
        QTest::newRow("salida sobre _clavepri")
            << "1" << mun + QStringList{"edCMCodMunTres=NUVA_CMUN3", "chSelCMCodMunCuatro=S=ch", "edCMCodMunCuatro=_CLAVEPRI"}
            << false << "La columna _CLAVEPRI es de Quelon";
        QTest::newRow("salida sobre un estado")
            << "1" << mun + QStringList{"edCMCodMunTres=__estadocalle"} << false << "La columna __estadocalle es de Quelon";
        QTest::newRow("código en una columna entera")
            << "1" << mun + QStringList{"edCMCodMunTres=ID"} << false << "La columna ID es numérica (INTEGER)";
        // With crear set, the output lands in the existing INTEGER CMUN_NUM, where a code such as
        // "057" would be stored as 57.
        QTest::newRow("código de 3 cifras ya creado entero")
            << "1" << mun + QStringList{"edCMCodMunTres=CMUN_NUM"} << true << "\"057\" quedaría 57";
        QTest::newRow("dos salidas en una columna")
            << "1" << mun + QStringList{"edCMCodMunTres=NUVA_CMUN3", "chSelCMCodMunCuatro=S=ch", "edCMCodMunCuatro=nuva_cmun3"}
            << false << "La columna nuva_cmun3 está elegida para dos resultados";
        // Same rows as the next case; only crear differs, which decides whether a missing
        // nuva_cmun4 is acceptable.
        QTest::newRow("salida por crear")
            << "1" << mun + QStringList{"edCMCodMunTres=NUVA_CMUN3", "chSelCMCodMunCuatro=S=ch", "edCMCodMunCuatro=nuva_cmun4"}
            << true << "";
        QTest::newRow("salida que no existe ni se crea")
            << "1" << mun + QStringList{"edCMCodMunTres=NUVA_CMUN3", "chSelCMCodMunCuatro=S=ch", "edCMCodMunCuatro=nuva_cmun4"}
            << false << "No existe la columna nuva_cmun4 en temporal1";
        // SIN_TIPO has an empty declared type, which tipoGuardaTexto treats as text, so a code may
        // go there.
        QTest::newRow("sin tipo declarado guarda texto")
            << "1" << mun + QStringList{"edCMCodMunTres=SIN_TIPO"} << false << "";
        QTest::newRow("calles bien") << "3" << calles + QStringList{"edCCCodVia_sal=NUVA_CDVIA"} << false << "";
        QTest::newRow("calles: código sobre el literal")
            << "3" << calles + QStringList{"edCCCodVia_sal=NOMBREVIA"} << false << "La columna NOMBREVIA es de entrada";
        QTest::newRow("calles: código sobre el municipio")
            << "3" << calles + QStringList{"edCCCodVia_sal=NUVA_CMUN3"} << false << "La columna NUVA_CMUN3 es de entrada";
        QTest::newRow("coordenadas: X sobre el número")
            << "4" << QStringList{"edACcodvia=NUVA_CDVIA", "edACnumero=NUMERO", "edACx=NUMERO", "edACy=Coord_Y"} << false
            << "La columna NUMERO es de entrada";
        QTest::newRow("coordenadas bien")
            << "4" << QStringList{"edACcodvia=NUVA_CDVIA", "edACnumero=NUMERO", "edACx=Coord_X", "edACy=Coord_Y"} << false << "";
        // The output literal EdNorDisPos3_2 reuses NOMBREVIA, which the multi-column form already
        // takes as input.
        QTest::newRow("normalización: salida sobre una de varias columnas")
            << "2" << QStringList{"RbNorDirPos2=S=rb", "EdNorDisPos2_1=TIPOVIA", "EdNorDisPos2_2=NOMBREVIA", "EdNorDisPos3_2=NOMBREVIA"}
            << false << "La columna NOMBREVIA es de entrada";
        // Las columnas de la otra forma se guardan pero no se leen.
        QTest::newRow("normalización: entrada de la otra forma")
            << "2" << QStringList{"RbNorDirPos1=S=rb", "EdNorDisPos1_1=MUNICIPIO", "EdNorDisPos2_2=NOMBREVIA", "EdNorDisPos3_2=NOMBREVIA"}
            << false << "";
        // A checked optional number output pointing at the INTEGER CMUN_NUM is rejected as
        // numeric.
        QTest::newRow("normalización: número de salida entero")
            << "2" << QStringList{"RbNorDirPos1=S=rb", "EdNorDisPos1_1=MUNICIPIO", "EdNorDisPos3_2=NOMBREVIA",
                                  "ChNorDisPos3_4=S=ch", "EdNorDisPos3_4=CMUN_NUM"}
            << false << "La columna CMUN_NUM es numérica";
    }

    void problemas()
    {
        QFETCH(QString, codigo);
        QFETCH(QStringList, asignadas);
        QFETCH(bool, crear);
        QFETCH(QString, problema);
        // Dereferenced without a check, so every code in the data table must be registered.
        const DescripcionProceso &d = *proceso(codigo);
        const std::unique_ptr<ParametrosProceso> p = d.nuevosParametros();
        p->leer(filas(asignadas));
        // An empty result means no problem. A non-empty one is only checked for containing the
        // expected text, so extra detail in the message does not fail the test.
        const QString dicho = problemaColumnas(d, datos, *p, temporal1, crear);
        if (problema.isEmpty())
            QCOMPARE(dicho, QString());
        else
            QVERIFY2(dicho.contains(problema), qPrintable(dicho));
    }

    void tiposQueGuardanTexto_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("texto");
        // A COLLATE clause after the length must not stop the type counting as text.
        QTest::newRow("TEXT con collate") << "TEXT(50) COLLATE NOCASE" << true;
        QTest::newRow("char") << "char(3)" << true;
        QTest::newRow("varchar") << "VARCHAR(3)" << true;
        QTest::newRow("sin tipo") << "" << true;
        QTest::newRow("INTEGER") << "INTEGER" << false;
        QTest::newRow("BIGINT") << "BIGINT" << false;
        QTest::newRow("NUMERIC") << "NUMERIC(3)" << false;
        QTest::newRow("DOUBLE") << "DOUBLE" << false;
        // En SQLite, INT manda aunque el tipo diga CHAR.
        QTest::newRow("CHARINT") << "CHARINT" << false;
    }

    void tiposQueGuardanTexto()
    {
        QFETCH(QString, tipo);
        QFETCH(bool, texto);
        QCOMPARE(tipoGuardaTexto(tipo), texto);
    }

    // Las calles toman el municipio, tipo y literal de la normalización y los
    // municipios: la columna asignada allí o, si no, la de por defecto; nunca
    // una que temporal1 no tiene ni en lugar de lo ya elegido.
    void entradasPropuestas_data()
    {
        QTest::addColumn<QString>("codigo");
        // Assignments already made in the wizard, in "name=value" form.
        QTest::addColumn<QStringList>("todas");
        // Columns temporal1 has. Their case is mixed on purpose, so the expected values show that
        // a proposal takes temporal1's own spelling.
        QTest::addColumn<QStringList>("columnas");
        QTest::addColumn<QStringList>("esperadas");   // fila=valor
        const QStringList columnas{"ID", "NUVA_CMUN3", "QLON_TPVIA", "qlon_lvia", "CMUN", "NUVA_CDVIA", "QLON_NUME"};
        QTest::newRow("calles con las de por defecto")
            << "3" << QStringList{} << columnas
            << QStringList{"edCCCodMunTres=NUVA_CMUN3", "edCCTipVia_ent=QLON_TPVIA", "edCCLitVia_ent=qlon_lvia"};
        // The municipality output assigned as "cmun" is proposed as "CMUN", the spelling found in
        // temporal1.
        QTest::newRow("calles con el municipio asignado")
            << "3" << QStringList{"edCMCodMunTres=cmun"} << columnas
            << QStringList{"edCCCodMunTres=CMUN", "edCCTipVia_ent=QLON_TPVIA", "edCCLitVia_ent=qlon_lvia"};
        QTest::newRow("calles con lo ya elegido")
            << "3" << QStringList{"edCCTipVia_ent=TIPOVIA"} << columnas
            << QStringList{"edCCCodMunTres=NUVA_CMUN3", "edCCTipVia_ent=TIPOVIA", "edCCLitVia_ent=qlon_lvia"};
        // CMUN is assigned but absent here, and no default column exists either, so all three
        // inputs stay empty.
        QTest::newRow("calles en otro proyecto")
            << "3" << QStringList{"edCMCodMunTres=CMUN"} << QStringList{"ID", "MUNICIPIO"}
            << QStringList{"edCCCodMunTres=", "edCCTipVia_ent=", "edCCLitVia_ent="};
        // Only some rows receive a proposal; the empty expectations check that the rest are left
        // blank.
        QTest::newRow("coordenadas")
            << "4" << QStringList{} << columnas
            << QStringList{"edACcodvia=NUVA_CDVIA", "EdACTipoNum=", "edACnumero=QLON_NUME", "edACcalif=", "edACx="};
        QTest::newRow("unidades")
            << "5" << QStringList{} << columnas
            << QStringList{"EdUEcodmun_ent=NUVA_CMUN3", "EdUEcodvia_ent=NUVA_CDVIA", "EdUENum_ent=QLON_NUME"};
    }

    void entradasPropuestas()
    {
        QFETCH(QString, codigo);
        QFETCH(QStringList, todas);
        QFETCH(QStringList, columnas);
        QFETCH(QStringList, esperadas);
        ParametrosAsistente asistente;
        // All rows are read into one assistant. Its filas() then carries the other processes'
        // assignments that proponerEntradas draws on.
        asistente.leer(filas(todas));
        ParametrosProceso &p = *asistente.de(codigo);
        proponerEntradas(*proceso(codigo), p, asistente.filas(), columnas);
        // Each expected row is looked up by name with valorFila, so rows not listed are not
        // checked.
        for (const FilaParametro &e : filas(esperadas))
            QCOMPARE(valorFila(p, e.nombre), e.valor);
    }
};

QTEST_MAIN(PruebaColumnasProceso)
#include "prueba_columnasProceso.moc"
