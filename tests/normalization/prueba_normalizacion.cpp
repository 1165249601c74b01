// Normalización de direcciones: la dirección completa en SQL, tempNorma,
// los valores escritos y sus cortes, estados 1, 2 y 999 y la dirección
// corregida de un registro suelto, contra un QlonApp guionizado por HTTP.

#include "base/configQuelon.h"
#include "comun/interfazPrueba.h"
#include "comun/servicioGuion.h"
#include "comun/serviciosLocales.h"
#include "comun/utilPrueba.h"
#include "normalization/motorNormalizacion.h"
#include "normalization/procesoNormalizacion.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "store/utilQuelon.h"

#include <QProcess>
#include <QtTest>

using namespace quelon;

namespace {

// QlonApp guionizado: anota cada texto recibido y contesta lo que diga la
// función; queda configurado en el INI mientras escucha.
class QlonFalso {
public:
    // Each request's first argument is recorded in recibidos before the scripted answer is
    // converted with aValor and returned. The tests therefore see exactly which texts reached the
    // service, and in what order.
    explicit QlonFalso(std::function<ResNormalizacion(const QString &)> contestar)
        : servicio_([this, contestar](const soap::Peticion &p) {
              // Uses at(0), so it assumes every request carries at least one argument. That first
              // argument is the address text that gets sent.
              const QString texto = p.argumentos.at(0).texto();
              recibidos << texto;
              return prueba::RespuestaGuion(aValor(contestar(texto)));
          })
    {
    }
    // Returns whether ServicioGuion started listening under the caminowsdl_qlon key. Tests QVERIFY
    // it before normalizing, because otherwise no scripted answer would come back.
    bool escuchar() { return servicio_.escuchar({{"caminowsdl_qlon", "QlonApp"}}); }
    // Holds the texts received, in arrival order. The tests compare its size or content to prove
    // which addresses were actually sent, and which were skipped.
    QStringList recibidos;

private:
    // Declared after recibidos, and members are built in declaration order. So recibidos already
    // exists when the lambda that appends to it is handed to servicio_.
    prueba::ServicioGuion servicio_;
};

// The char pointer fields are converted with fromUtf8. Literal, qualifier and other data are
// QString, so callers can pass computed strings such as largo60.
ResNormalizacion respuesta(const char *tipoVia, const QString &literal, const char *tipoNumero, const char *numero,
                           const QString &calificador, const QString &otros)
{
    ResNormalizacion r;
    r.tipoVia = QString::fromUtf8(tipoVia);
    r.literalVia = literal;
    r.tipoNumero = QString::fromUtf8(tipoNumero);
    r.numero = QString::fromUtf8(numero);
    r.calificador = calificador;
    r.otrosDatos = otros;
    return r;
}

// Sixty 'L' characters, longer than both the 50 and the 70 character cuts. This lets the
// truncation of every output show up in the results.
const QString largo60 = QString(60, QLatin1Char('L'));

// Respuestas del servicio guionizado por texto recibido.
ResNormalizacion contestarPorTexto(const QString &texto)
{
    // Matching is exact on the full address built from the input columns. For example, CALLE,
    // MAYOR, null, 5 arrives as "CALLE MAYOR 5".
    if (texto == "CALLE MAYOR 5")
        return respuesta("CL", "MAYOR", "N", "5", "", "");
    if (texto == "AV SOL 7")
        return respuesta("AV", "SOL", "N", "7", "", "");
    if (texto == "PZA LUNA BIS")
        return respuesta("PZ", "LUNA", "N", "", "BIS", "BAJO");
    // Matched by prefix. The eight-digit number, the qualifier with a leading blank and the
    // trailing blank on the other data exercise the six-digit, trim and length cuts.
    if (texto.startsWith("CL LARGA"))
        return respuesta("CL", largo60, "N", "12345678", " " + largo60, largo60 + " ");
    // Any other text comes back as its own literal, with no type, number or qualifier.
    return respuesta("CL", texto, "", "", "", "");
}

// temporal1 con la dirección en varias columnas, las siete salidas con "x"
// y las columnas de estado.
void crearProyecto(TDataQuelon &datos, const QString &ruta, const QList<QVariantList> &filas)
{
    // The file is deleted first so each test starts from an empty project. crearBaseDatos returns
    // error text, which is empty on success.
    QFile::remove(ruta);
    QCOMPARE(crearBaseDatos(ruta), QString());
    datos.fijarBaseDatos(ruta);
    datos.abrir();
    // The seven outputs are prefilled with 'x'. A row the process never touches keeps 'x', which
    // tells it apart from one that was written empty.
    datos.ejecutarSQL(QStringLiteral("create table temporal1 (T %1, L %1, TN %1, N integer, O %1, "
                                     "TV %1, LC %1, TNO %1, NO %1, CAL %1, LCOMP %1, OD %1)")
                          .arg(sql::tipoTexto(100)));
    // Each row supplies the five inputs T, L, TN, N and O in that order. N is an integer column.
    for (const QVariantList &f : filas)
        datos.ejecutarSQL(QStringLiteral("insert into temporal1 values (?, ?, ?, ?, ?, 'x', 'x', 'x', 'x', 'x', 'x', 'x')"), f);
    // State columns and the key are added after inserting. The tests read rows ordered by
    // _clavepri and match them by index to their input order.
    datos.crearColumnasEstado();
    datos.crearClavePrimaria();
}

// Maps the five address inputs and the seven outputs used by every test.
// unaColumnaYDireccionCorregida switches it to single-column mode.
ParametrosNormalizacion variasColumnas()
{
    ParametrosNormalizacion p;
    p.dirVariasColumnas = true;
    p.colTipoViaEnt = "T";
    p.colLitViaEnt = "L";
    p.colTipoNumEnt = "TN";
    p.colNumeroEnt = "N";
    p.colOtrosEnt = "O";
    p.colTipoViaSal = "TV";
    p.colLitCalleSal = "LC";
    p.colTipoNumSal = "TNO";
    p.colNumeroSal = "NO";
    p.colCalificadorSal = "CAL";
    p.colLitCompletoSal = "LCOMP";
    p.colOtrosSal = "OD";
    // Todas desmarcadas: una salida desmarcada con columna sigue escribiéndose.
    return p;
}

// The order here is the order of Caso::esperado. Index j in a case is column j of this list.
const char *const columnasResultado = "_dirCompleta, __EstadoNorma, TV, LC, TNO, NO, CAL, LCOMP, OD";

} // namespace

// All test functions share dir, datos and ui. crearProyecto points datos at a new file for each
// test.
class PruebaNormalizacion : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<TDataQuelon> datos;
    prueba::InterfazPrueba ui;

private Q_SLOTS:
    void initTestCase()
    {
        // The INI lives in the temporary directory. Services and tests later write the QlonApp URL
        // into it.
        config::fijarRutaIni(dir.filePath("quelon.ini"));
        QVERIFY(config::crearIniPorDefecto());
        datos = std::make_unique<TDataQuelon>();
    }
    // Clears the captured messages and errors so counts such as mensajes.size() apply only to the
    // current test.
    void init()
    {
        ui.mensajes.clear();
        ui.errores.clear();
    }

    void casosDeTodasLasFilas()
    {
        const QVariant nulo;
        struct Caso {
            QVariantList entrada;    // T, L, TN, N, O
            QVariantList esperado;   // columnasResultado; nulo donde no hay valor
        };
        const QString lc50 = largo60.left(50);
        // The full literal uses the uncut 60-character literal, then is cut to 70. "CL " plus 60
        // is 63 characters, plus " N 1234" gives 70, so the qualifier never appears.
        const QString completo70 = QString("CL " + largo60 + " N 123456  " + largo60 + " " + largo60).left(70);
        // Worked examples: " AV " is trimmed, giving "AV SOL 7", and 7 becomes "000007". The
        // quotes-only row keeps its _dirCompleta but is empty after cleaning, so it gets state 2.
        const QList<Caso> casos{
            // Las partes con un blanco entre ellas, la nula fuera; número a seis cifras.
            {{"CALLE", "MAYOR", nulo, 5, nulo},
             {"CALLE MAYOR 5", 1, "CL", "MAYOR", "N", "000005", "", "CL MAYOR N 000005", ""}},
            {{" AV ", "SOL", nulo, 7, nulo}, {"AV SOL 7", 1, "AV", "SOL", "N", "000007", "", "AV SOL N 000007", ""}},
            // Sin número: el literal completo deja dos blancos donde iría.
            {{"PZA", "LUNA", nulo, nulo, "BIS"},
             {"PZA LUNA BIS", 1, "PZ", "LUNA", "N", "", "BIS", "PZ LUNA N  BIS BAJO", "BAJO"}},
            // Cortes a 50 y 70 caracteres, el calificador y los otros datos recortados.
            {{"CL", "LARGA", nulo, nulo, nulo}, {"CL LARGA", 1, "CL", lc50, "N", "123456", largo60.left(49), completo70, lc50}},
            // Solo blancos y comillas: vacía tras limpiar, estado 2 y salidas vacías.
            {{" \" ", "\"\"", nulo, nulo, nulo}, {"\" \"\"", 2, "", "", "", "", "", "", ""}},
            // Todo nulo: sin dirección, sin fila de trabajo, sin tocar.
            {{nulo, nulo, nulo, nulo, nulo}, {nulo, nulo, "x", "x", "x", "x", "x", "x", "x"}},
        };
        QList<QVariantList> filas;
        for (const Caso &c : casos)
            filas << c.entrada;
        crearProyecto(*datos, dir.filePath("casos.qln"), filas);
        QlonFalso falso(contestarPorTexto);
        QVERIFY(falso.escuchar());

        const ColumnasNormalizacion columnas = columnasNormalizacion(variasColumnas());
        construirTempNorma(*datos, columnas);
        // Six cases give five work rows, because the all-null row builds no address and so gets no
        // tempNorma row.
        QCOMPARE(datos->consultarEntero("select count(*) from tempNorma"), casos.size() - 1);
        QCOMPARE(datos->motor().nombresColumnas("tempNorma").join(",").toLower(),
                 QString("_dircompleta,tv,lc,tno,no,cal,lcomp,od,__estadonorma,_frecuencia"));
        // Sends each distinct address, writes the outputs and states back to temporal1 and
        // tempNorma, and returns the counts checked below.
        const procesos::BalanceEjecucion r = normalizarDireccionesTodas(*datos, columnas);

        const QList<QVariantList> res = prueba::filasConsulta(
            datos->motor(), QStringLiteral("select %1 from temporal1 order by _clavepri").arg(columnasResultado));
        // A null expected value requires a null result. Anything else is compared as text, so the
        // integer state 1 and "000005" both match.
        for (int i = 0; i < casos.size(); ++i) {
            for (int j = 0; j < casos[i].esperado.size(); ++j) {
                const QVariant &e = casos[i].esperado[j], &v = res[i][j];
                QVERIFY2(e.isNull() ? v.isNull() : v.toString() == e.toString(),
                         qPrintable(QStringLiteral("fila %1 columna %2: %3").arg(i).arg(j).arg(v.toString())));
            }
        }
        // tempNorma recibe lo mismo que temporal1.
        QCOMPARE(prueba::filasConsulta(datos->motor(), QStringLiteral("select %1 from tempNorma where _dirCompleta = "
                                                                      "'CL LARGA'").arg(columnasResultado)).value(0),
                 res[3]);
        // Five work rows minus the one that is empty after cleaning leaves four requests.
        QCOMPARE(falso.recibidos.size(), 4);   // el vacío tras limpiar no se envía
        // procesados counts all five distinct values, including the blank one, which is also
        // counted in enBlanco.
        QCOMPARE(r.procesados, 5);
        QCOMPARE(r.enBlanco, 1);
        QCOMPARE(r.erroneos, 0);
        QCOMPARE(ui.mensajes.size(), 1);
        // Only the prefix is compared, because the processing time at the end varies between runs.
        QVERIFY(ui.mensajes[0].startsWith("Fin de la normalización de direcciones\n\nRegistros procesados: 5 (valores "
                                          "distintos), 5 registros \nRegistros en blanco: 1 (valores distintos), 1 "
                                          "registros \nRegistros erróneos: 0 (valores distintos), 0 registros \n\n"
                                          "Tiempo de proceso "));
    }

    void unaColumnaYDireccionCorregida()
    {
        // El texto corregido viaja; la respuesta va a las filas de la dirección guardada.
        crearProyecto(*datos, dir.filePath("corregida.qln"),
                      {{"C/ MAYOR 5", nulo(), nulo(), nulo(), nulo()}, {" C/ MAYOR 5", nulo(), nulo(), nulo(), nulo()},
                       {"AV SOL 7", nulo(), nulo(), nulo(), nulo()}});
        QlonFalso falso(contestarPorTexto);
        QVERIFY(falso.escuchar());
        ParametrosNormalizacion p = variasColumnas();
        p.dirVariasColumnas = false;
        p.dirUnaColumna = true;
        p.colDireccion = "T";
        const ColumnasNormalizacion columnas = columnasNormalizacion(p);
        construirTempNorma(*datos, columnas);
        // "C/ MAYOR 5" and " C/ MAYOR 5" collapse into one work row after trimming, leaving two
        // rows in total.
        QCOMPARE(datos->consultarEntero("select count(*) from tempNorma"), 2);
        // The corrected text is what gets sent. The answer is written to every temporal1 row whose
        // stored address is "C/ MAYOR 5", which here means both rows.
        normalizarDireccionesFilas(*datos, columnas, {{QStringLiteral("C/ MAYOR 5")}}, 1, QStringLiteral("CALLE MAYOR 5"));
        QCOMPARE(falso.recibidos, QStringList{"CALLE MAYOR 5"});
        QCOMPARE(datos->consultarEntero("select count(*) from temporal1 where __EstadoNorma = 1 and LC = 'MAYOR' "
                                        "and _dirCompleta = 'C/ MAYOR 5'"),
                 2);
        // The AV SOL 7 row was not in the list, so it keeps a null state and its 'x' outputs.
        QCOMPARE(datos->consultarEntero("select count(*) from temporal1 where __EstadoNorma is null and LC = 'x'"), 1);
        QVERIFY(ui.mensajes.isEmpty());   // sin resumen en el modo de filas
    }

    void servicioCaidoEsNovecientosNoventaYNueve()
    {
        crearProyecto(*datos, dir.filePath("caido.qln"), {{"CALLE", "MAYOR", nulo(), 5, nulo()}});
        // Points the QlonApp URL at a port from puertoLibre where nothing is started, so the call
        // cannot connect.
        config::ini().escribir("caminowsdl", "caminowsdl_qlon",
                               QStringLiteral("http://127.0.0.1:%1/quelon2/services/QlonApp").arg(prueba::puertoLibre()));
        const ColumnasNormalizacion columnas = columnasNormalizacion(variasColumnas());
        construirTempNorma(*datos, columnas);
        const procesos::BalanceEjecucion r = normalizarDireccionesTodas(*datos, columnas);
        QCOMPARE(r.erroneos, 1);
        // A failed call marks state 999 and empties the outputs, in both temporal1 and tempNorma.
        QCOMPARE(datos->consultarEntero("select count(*) from temporal1 where __EstadoNorma = 999 and LC = ''"), 1);
        QCOMPARE(datos->consultarEntero("select count(*) from tempNorma where __EstadoNorma = 999"), 1);
    }

    // Each row gives the command-line options, whether the service is reachable, the expected exit
    // code, a text expected in the output, and the columns holding type and literal.
    void ordenDeLote_data()
    {
        QTest::addColumn<QStringList>("opciones");
        QTest::addColumn<bool>("servicio");
        QTest::addColumn<int>("salida");
        QTest::addColumn<QString>("texto");   // en la salida o en los errores
        // Columnas donde quedan el tipo y el literal de vía normalizados.
        QTest::addColumn<QString>("salidas");
        // With --crear-columnas, type and literal land in qlon_tpvia and qlon_lvia. The "salida
        // con nombre" row shows --salida-tipo O redirecting the type to O.
        const QString defecto = QStringLiteral("qlon_tpvia, qlon_lvia");
        QTest::newRow("varias columnas") << QStringList{"--tipo", "T", "--nombre", "L", "--tipo-numero", "TN", "--numero", "N",
                                                        "--crear-columnas"}
                                         << true << 0 << "Fin de la normalización de direcciones" << defecto;
        QTest::newRow("salida con nombre")
            << QStringList{"--tipo", "T", "--nombre", "L", "--tipo-numero", "TN", "--numero", "N", "--salida-tipo", "O",
                           "--crear-columnas"}
            << true << 0 << "Fin de la normalización de direcciones" << "O, qlon_lvia";
        // Usage errors exit with 2. An unreachable service exits with 3.
        QTest::newRow("salida sobre una entrada")
            << QStringList{"--tipo", "T", "--nombre", "L", "--tipo-numero", "TN", "--numero", "N", "--salida-tipo", "T",
                           "--crear-columnas"}
            << true << 2 << "La columna T es de entrada del proceso" << defecto;
        QTest::newRow("una columna, sin servicio") << QStringList{"--direccion", "O", "--crear-columnas"} << false << 3
                                                   << "No se ha podido conectar con el servicio" << defecto;
        QTest::newRow("sin literal de vía") << QStringList{"--tipo", "T", "--crear-columnas"} << true << 2
                                            << "Columna literal de vía obligatoria: indique --nombre COLUMNA\n" << defecto;
        QTest::newRow("sin salidas")
            << QStringList{"--direccion", "O"} << true << 2
            << "Columna literal de calle obligatoria: indique --salida-nombre COLUMNA o añada --crear-columnas" << defecto;
        QTest::newRow("las dos formas") << QStringList{"--direccion", "O", "--tipo", "T", "--nombre", "L", "--crear-columnas"}
                                        << true << 2 << "Las opciones --direccion y --tipo no se pueden usar juntas" << defecto;
    }
    void ordenDeLote()
    {
        QFETCH(QStringList, opciones);
        QFETCH(bool, servicio);
        QFETCH(int, salida);
        QFETCH(QString, texto);
        QFETCH(QString, salidas);
        // Local services answer this test instead of contestarPorTexto. For the no-service row,
        // their QlonApp URL is then overwritten with an unused port.
        prueba::ServiciosLocales servicios;
        QVERIFY(servicios.arrancar());
        servicios.configurarIni();
        if (!servicio)
            config::ini().escribir("caminowsdl", "caminowsdl_qlon",
                                   QStringLiteral("http://127.0.0.1:%1/quelon2/services/QlonApp").arg(prueba::puertoLibre()));
        // One file per data row, so rows never share a project.
        const QString ruta = dir.filePath(QStringLiteral("lote-%1.qln").arg(QTest::currentDataTag()));
        crearProyecto(*datos, ruta, {{"CALLE", "MAYOR", nulo(), 5, "C/ Mayor 5"}, {"AV", "del Sol", "N", 7, "Av. del Sol, 7"}});
        // The connection is closed so the external process can open the file. It is reopened only
        // if the run succeeded.
        datos->motor().cerrar();
        QProcess p;
        p.start(prueba::ejecutable("quelon-lote"), QStringList{"--ini", config::rutaIni(), "normalizar", ruta} + opciones);
        QVERIFY(p.waitForFinished(60000));
        // Stdout and stderr are joined because the expected text may appear on either.
        const QString todo = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        QVERIFY2(p.exitCode() == salida && todo.contains(texto), qPrintable(todo));
        if (salida != 0)
            return;
        datos->abrir();
        // The original case stays in _dirCompleta ("AV del Sol N 7"), while the normalized literal
        // and type come back as "DEL SOL" and "AVDA". Numbers are padded to six digits.
        QCOMPARE(prueba::filasConsulta(datos->motor(), "select _dirCompleta, __EstadoNorma, " + salidas +
                                                           ", qlon_nume from temporal1 order by _clavepri"),
                 (QList<QVariantList>{{"CALLE MAYOR 5", 1, "CALLE", "MAYOR", "000005"},
                                      {"AV del Sol N 7", 1, "AVDA", "DEL SOL", "000007"}}));
    }

private:
    // Returns a null QVariant for the brace lists. Inside casosDeTodasLasFilas, the local nulo
    // hides it.
    static QVariant nulo() { return {}; }
};

// Provides main with a non-GUI application and runs every private slot as a test.
QTEST_GUILESS_MAIN(PruebaNormalizacion)
#include "prueba_normalizacion.moc"
