// Descripciones de los procesos: registro, parámetros con tipo y su
// correspondencia con la tabla parametros (leída también con Python),
// resumen de acciones, columnas por defecto y columnas obligatorias.

#include "location/procesoCoordenadas.h"
#include "municipality/procesoMunicipio.h"
#include "procesos/parametrosAsistente.h"
#include "procesos/descripcionProceso.h"
#include "store/dataQuelon.h"
#include "streets/procesoCalles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace quelon;

namespace {

// Parámetros del asistente con las filas "nombre=valor" (clase "ed", o la
// que se indique tras otro "=").
ParametrosAsistente conFilas(const QString &codigo, const QStringList &asignaciones)
{
    // Like filas in the other test: entries split on '=', with class "ed" unless a third part is
    // given. The process code is set before the rows are read.
    ParametrosAsistente p;
    p.codigoProceso = codigo;
    QList<FilaParametro> filas;
    for (const QString &a : asignaciones)
        filas.append({a.section('=', 0, 0), a.section('=', 1, 1), a.section('=', 2, 2).isEmpty() ? "ed" : a.section('=', 2, 2)});
    p.leer(filas);
    return p;
}

// Title, a rule of 61 dashes and a blank line: the three lines every summary starts with.
QStringList cabecera(const char *titulo)
{
    return {QString::fromUtf8(titulo), QString(61, '-'), QString()};
}

} // namespace

// dir holds the project file written by the parameters round trip.
class PruebaDescripcionesProceso : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private Q_SLOTS:
    // Registration order must be codes 1 to 5. Every process needs instructions and a status
    // column starting with "__Estado", and an unknown code returns null.
    void cincoProcesosEnOrden()
    {
        QStringList codigos, etiquetas;
        for (const DescripcionProceso *d : procesosRegistrados()) {
            codigos << d->codigo();
            etiquetas << d->etiqueta();
            QVERIFY(!d->instrucciones().isEmpty());
            QVERIFY2(d->columnaEstado().startsWith("__Estado"), qPrintable(d->columnaEstado()));
        }
        QCOMPARE(codigos, (QStringList{"1", "2", "3", "4", "5"}));
        QCOMPARE(etiquetas, (QStringList{"Codificar literal de municipio", "Normalizar una dirección postal",
                                         "Codificar un literal de calle", "Asignar coordenadas a dirección postal",
                                         "Asignar unidades Estadísticas"}));
        QCOMPARE(proceso("1")->tablaTrabajo(), QString("tempMunis"));
        QVERIFY(proceso("1")->disponible());
        QVERIFY(!proceso("9"));
    }

    // Las filas de todos los procesos son los controles guardados del
    // asistente, sin repetidos aunque se busquen sin mayúsculas.
    void filasDeTodosLosProcesos()
    {
        // A default assistant already lists every process's rows: 54, starting with the
        // municipality literal and ending with the units qualifier.
        const QList<FilaParametro> filas = ParametrosAsistente().filas();
        QCOMPARE(filas.size(), 54);
        QCOMPARE(filas.first().nombre, QString("edCMLitMunEnt"));
        QCOMPARE(filas.last().nombre, QString("EdUECalif_ent"));
        QSet<QString> nombres;
        QMap<QString, int> clases;
        for (const FilaParametro &f : filas) {
            // Names are lowercased before insertion, so two rows differing only in case would
            // shrink the set and fail the size comparison.
            nombres.insert(f.nombre.toLower());
            ++clases[f.tipo];
        }
        QCOMPARE(nombres.size(), filas.size());
        // 36 + 11 + 6 + 1 = 54, so every row has one of these four classes.
        QCOMPARE(clases, (QMap<QString, int>{{"ed", 36}, {"ch", 11}, {"rb", 6}, {"lb", 1}}));
        // Sin tocar nada: cuadros vacíos y casillas sin marcar, salvo la del
        // literal de calle de la normalización, obligatorio.
        for (const FilaParametro &f : filas)
            QCOMPARE(f.valor, f.tipo == "ed" || f.tipo == "lb" ? QString()
                              : f.nombre == "ChNorDisPos3_2"  ? QString("S")
                                                              : QString("N"));
    }

    // Guardado en un proyecto, leído por un lector independiente y de vuelta.
    void idaYVueltaPorLaTablaParametros()
    {
        TDataQuelon datos;
        const QString ruta = dir.filePath("parametros.qln");
        datos.fijarBaseDatos(ruta);
        datos.abrir();
        ParametrosAsistente p;
        auto &m = p.de<ParametrosMunicipio>();
        // Quotes and brackets in the value check that it is stored and read back unchanged.
        m.colLitMunicipio = "MUN \"ICIPIO\" [x]";
        m.crearCodMun4 = true;
        m.colCodMun4 = "nuva_cmun4";
        auto &c = p.de<ParametrosCalles>();
        c.variantero = "12 Variantero de prueba";
        c.certeza2 = true;
        c.codigoVarianteroSel = "12";   // no se guarda
        guardarFilasParametros(datos, p.filas());
        // Una segunda vez actualiza las mismas filas.
        m.colCodMun3 = "nuva_cmun3";
        // Saved again after one change. The external read still finds 54 rows, so the second save
        // updates rather than appends.
        guardarFilasParametros(datos, p.filas());
        datos.motor().cerrar();

        QProcess python;
        // python3 must be on the PATH. Its sqlite3 module reads the table without Qt and prints
        // [nombre, valor, tipo] triples in rowid order as JSON.
        python.start("python3", {"-c", "import sqlite3,sys,json\n"
                                       "c=sqlite3.connect(sys.argv[1])\n"
                                       "print(json.dumps(c.execute('select nombre,valor,tipo from parametros order by rowid').fetchall()))",
                                 ruta});
        // The wait is in milliseconds; a timeout or non-zero exit fails before the output is
        // parsed.
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        const QJsonArray filas = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
        QCOMPARE(filas.size(), 54);
        // Returns value and class of the first row with that name, or an empty list when none
        // matches.
        auto fila = [&](const char *nombre) {
            for (const auto &f : filas)
                if (f.toArray().at(0).toString() == nombre)
                    return QStringList{f.toArray().at(1).toString(), f.toArray().at(2).toString()};
            return QStringList{};
        };
        QCOMPARE(fila("edCMLitMunEnt"), (QStringList{"MUN \"ICIPIO\" [x]", "ed"}));
        QCOMPARE(fila("edCMCodMunTres"), (QStringList{"nuva_cmun3", "ed"}));
        QCOMPARE(fila("chSelCMCodMunCuatro"), (QStringList{"S", "ch"}));
        // Never set, so the checkbox is saved as "N".
        QCOMPARE(fila("chSelCMLitMunNor"), (QStringList{"N", "ch"}));
        QCOMPARE(fila("lbVariantero"), (QStringList{"12 Variantero de prueba", "lb"}));
        QCOMPARE(fila("RbCod3"), (QStringList{"S", "rb"}));

        // The same file is reopened and read into a new assistant. The comparison by index relies
        // on filas() keeping one fixed order.
        datos.abrir();
        ParametrosAsistente leido;
        leido.leer(leerFilasParametros(datos));
        QCOMPARE(leido.filas().size(), 54);
        for (int i = 0; i < 54; ++i)
            QCOMPARE(leido.filas().at(i).valor, p.filas().at(i).valor);
        QVERIFY(leido.de<ParametrosCalles>().codigoVarianteroSel.isEmpty());
        // The saved rows read back give coding level "2".
        QCOMPARE(leido.de<ParametrosCalles>().nivelCodificacion(), QString("2"));
        datos.motor().cerrar();
    }

    // Lectura de filas como las deja cualquier versión del programa.
    void filasQueSeLeenYLasQueNo()
    {
        ParametrosAsistente p = conFilas("1", {"EDCMLITMUNENT=MUNI",            // sin distinguir mayúsculas
                                               "edCMCodMunTres=S=ch",           // clase equivocada: se salta
                                               "chSelCMCodMunCuatro=S=rb",      // botón con la otra clase: vale
                                               "chSelCMLitMunNor=s=ch",         // solo "S" marca
                                               "ControlQueNoExiste=x",
                                               "edACx=X"});
        const auto &m = p.de<ParametrosMunicipio>();
        QCOMPARE(m.colLitMunicipio, QString("MUNI"));
        QVERIFY(m.colCodMun3.isEmpty());
        QVERIFY(m.crearCodMun4);
        QVERIFY(!m.crearLitMunNorm);
        // A coordinates row is read even though the assistant was built for process 1, so rows of
        // every process are taken.
        QCOMPARE(p.de<ParametrosCoordenadas>().coColX, QString("X"));
        // Una fila que falta deja el valor que había.
        p.leer({{"edCMCodMunCuatro", "C4", "ed"}});
        // Reading only edCMCodMunCuatro leaves the earlier literal column untouched.
        QCOMPARE(m.colLitMunicipio, QString("MUNI"));
    }

    void resumenDeCadaProceso()
    {
        struct Caso {
            const char *nombre;
            QString codigo;
            QStringList filas;
            QStringList esperado;
        };
        // Fields that are unset still print their label with nothing after ": ". Outputs whose
        // checkbox is "N" are left out, like the four-digit code in the first case.
        const Caso casos[] = {
            {"municipio con la entrada vacía", "1",
             {"edCMCodMunTres=C3", "chSelCMCodMunCuatro=N=ch", "edCMCodMunCuatro=C4", "chSelCMLitMunNor=S=ch"},
             cabecera("Codificar literal de municipio") +
                 QStringList{"Columna con literales de municipio : ", "", "La/s columna/s de resultado son : ", "",
                             "Columna con código de municipio a tres dígitos : C3",
                             "Literal de municipio normalizado : "}},
            {"municipio completo", "1",
             {"edCMLitMunEnt=MUNI", "edCMCodMunTres=C3", "chSelCMCodMunCuatro=S=ch", "edCMCodMunCuatro=C4",
              "chSelCMLitMunNor=S=ch", "edCMLitMunNor=LIT"},
             cabecera("Codificar literal de municipio") +
                 QStringList{"Columna con literales de municipio : MUNI", "", "La/s columna/s de resultado son : ", "",
                             "Columna con código de municipio a tres dígitos : C3",
                             "Código de municipio a 4 dígitos : C4", "Literal de municipio normalizado : LIT"}},
            {"calles sin certeza ni variantero", "3",
             {"edCCCodMunTres=CMUN", "edCCLitVia_ent=CALLE", "EdCCMetCod_sal=METODO"},
             cabecera("Codificar literal de vía") +
                 QStringList{"Columna con código de municipio a tres digitos : CMUN",
                             "Columna que contenga literal de vía : CALLE",
                             "Columna con el método de codificación : METODO",
                             "Método de codificación seleccionado : "}},
            {"normalización en varias columnas", "2",
             {"RbNorDirPos2=S=rb", "EdNorDisPos2_1=T", "EdNorDisPos2_2=L", "EdNorDisPos3_2=QLON_LVIA"},
             cabecera("Normalizar una dirección postal") +
                 QStringList{"Normalizar dirección postal en varias columnas", "Columna que contenga tipo de vía : T",
                             "Columna que contenga literal de vía : L",
                             "Columna que contenga literal de calle de salida : QLON_LVIA"}},
            {"normalización en varias columnas con calificador", "2",
             {"RbNorDirPos2=S=rb", "EdNorDisPos2_1=T", "EdNorDisPos2_2=L", "EdNorDisPos2_6=CAL",
              "EdNorDisPos3_2=QLON_LVIA"},
             cabecera("Normalizar una dirección postal") +
                 QStringList{"Normalizar dirección postal en varias columnas", "Columna que contenga tipo de vía : T",
                             "Columna que contenga literal de vía : L", "Columna que contenga calificador : CAL",
                             "Columna que contenga literal de calle de salida : QLON_LVIA"}},
            // Lo elegido en la otra forma sigue guardado, pero no sale.
            {"normalización en una columna tras elegir varias", "2",
             {"RbNorDirPos1=S=rb", "EdNorDisPos1_1=DIR", "EdNorDisPos2_1=T", "EdNorDisPos2_2=L",
              "EdNorDisPos3_2=QLON_LVIA"},
             cabecera("Normalizar una dirección postal") +
                 QStringList{"Normalizar dirección postal en una columna", "Columna de la dirección postal : DIR",
                             "Columna que contenga literal de calle de salida : QLON_LVIA"}},
            {"normalización en varias columnas tras elegir una", "2",
             {"RbNorDirPos2=S=rb", "EdNorDisPos1_1=DIR", "EdNorDisPos2_1=T", "EdNorDisPos2_2=L",
              "EdNorDisPos3_2=QLON_LVIA"},
             cabecera("Normalizar una dirección postal") +
                 QStringList{"Normalizar dirección postal en varias columnas", "Columna que contenga tipo de vía : T",
                             "Columna que contenga literal de vía : L",
                             "Columna que contenga literal de calle de salida : QLON_LVIA"}},
            {"coordenadas", "4", {"edACcodvia=VIA", "edACnumero=NUM", "edACx=X", "edACy=Y"},
             cabecera("Asignar coordenadas") +
                 QStringList{"Columna con código de vía codificado : VIA",
                             "Columna que contenga número o km de salida : NUM",
                             "Columna que contenga coordenada x de salida : X",
                             "Columna que contenga coordenada y de salida : Y"}},
            {"unidades", "5", {"EdUEcodmun_ent=M", "EdUETipo_Num_ent=T", "EdUECalif_ent=C"},
             cabecera("Asignar unidades estadísticas") +
                 QStringList{"Columna que contenga Código de municipio : M", "Columna que contenga calificador : C"}},
        };
        // On a mismatch the actual summary is printed line by line under the case name.
        for (const Caso &c : casos) {
            const ParametrosAsistente p = conFilas(c.codigo, c.filas);
            QVERIFY2(proceso(c.codigo)->resumen(*p.de(c.codigo)) == c.esperado,
                     qPrintable(QString(c.nombre) + ":\n" + proceso(c.codigo)->resumen(*p.de(c.codigo)).join('\n')));
        }

        // Calles con variantero y nivel: el variantero elegido no es una fila guardada.
        ParametrosAsistente p = conFilas("3", {"edCCCodMunTres=CMUN", "edCCTipVia_ent=TIPO", "edCCCodVia_sal=COD",
                                               "RbCod3=S=rb"});
        // Neither field is a saved row; the summary joins them into "12 Mi variantero".
        p.de<ParametrosCalles>().codigoVarianteroSel = "12";
        p.de<ParametrosCalles>().nombreVarianteroSel = "Mi variantero";
        QCOMPARE(proceso("3")->resumen(*p.de("3")),
                 (cabecera("Codificar literal de vía") +
                  QStringList{"Columna con código de municipio a tres digitos : CMUN",
                              "Columna que contenga tipo de vía : TIPO", "Columna con código de vía codificado : COD",
                              "Variantero seleccionado : 12 Mi variantero", "Método de codificación seleccionado : 2"}));
    }

    void columnasPorDefecto()
    {
        ParametrosAsistente p = conFilas("1", {"edCMLitMunEnt=MUNI", "edCMCodMunTres=MIA3"});
        // Only empty outputs get a default: MIA3 stays, the others are filled in and their
        // creation checkboxes are turned on.
        asignarColumnasDefecto(*proceso("1"), *p.de("1"));
        const auto &m = p.de<ParametrosMunicipio>();
        QCOMPARE(m.colCodMun3, QString("MIA3"));   // la que ya tenía se queda
        QCOMPARE(m.colCodMun4, QString("nuva_cmun4"));
        QCOMPARE(m.colLitMunNorm, QString("nuva_lmun"));
        QVERIFY(m.crearCodMun4 && m.crearLitMunNorm);
        // Grouping order: the input literal, then the three-, four-digit and normalized-literal
        // outputs.
        QCOMPARE(columnasMunicipio(m).agrupacion(), (QStringList{"MUNI", "MIA3", "nuva_cmun4", "nuva_lmun"}));

        QStringList normalizacion;
        // Each default column is printed as name(width) so names, widths and order are checked in
        // one string.
        for (const ColumnaDefecto &c : proceso("2")->columnasDefecto())
            normalizacion << c.nombre + "(" + QString::number(c.ancho) + ")";
        QCOMPARE(normalizacion.join(' '), QString("qlon_tpvia(5) qlon_lvia(50) qlon_tpnum(1) qlon_nume(6) "
                                                  "qlon_calif(7) qlon_lcomp(70) qlon_otros(50)"));
        // Una casilla sin marcar deja fuera su salida.
        p.de<ParametrosMunicipio>().crearCodMun4 = false;
        // The name nuva_cmun4 is still held in colCodMun4, but columnasMunicipio leaves it out
        // once the checkbox is off.
        QCOMPARE(columnasMunicipio(m).cod4, QString());
    }

    void columnasObligatorias()
    {
        struct Caso {
            QString codigo;
            QStringList filas;
            // Message for the first mandatory column still missing; empty means nothing is
            // missing.
            QString falta;
        };
        // Each case adds one column after another, so the reported column moves on: with nothing
        // set, process 1 names the literal first.
        const Caso casos[] = {
            {"1", {}, "Columna literal de municipio obligatoria"},
            {"1", {"edCMLitMunEnt=M"}, "Columna código de municipio a 3 dígitos obligatoria"},
            {"1", {"edCMLitMunEnt=M", "edCMCodMunTres=C"}, ""},
            {"2", {"RbNorDirPos1=S=rb"}, "Columna dirección postal obligatoria"},
            {"2", {"RbNorDirPos2=S=rb", "EdNorDisPos2_1=T"}, "Columna literal de vía obligatoria"},
            {"2", {"RbNorDirPos1=S=rb", "EdNorDisPos1_1=D"}, "Columna literal de calle obligatoria"},
            {"3", {"edCCCodMunTres=M", "edCCLitVia_ent=L", "EdCCMetCod_sal=MET"}, "Columna código de vía obligatoria"},
            {"4", {"edACcodvia=V", "edACnumero=N", "edACx=X"}, "Columna Coordenada Y obligatoria"},
            {"5", {"EdUEcodmun_ent=M", "EdUEcodvia_ent=V"}, "Columna número obligatoria"},
        };
        for (const Caso &c : casos) {
            const ParametrosAsistente p = conFilas(c.codigo, c.filas);
            // Compared exactly, so the message text itself is part of what is checked.
            QCOMPARE(proceso(c.codigo)->faltaObligatoria(*p.de(c.codigo)), c.falta);
        }
    }
};

QTEST_GUILESS_MAIN(PruebaDescripcionesProceso)
#include "prueba_descripcionesProceso.moc"
