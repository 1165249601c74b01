// Buscar y reemplazar sin ventanas: la prueba de coincidencia, el reemplazo
// de la primera aparición o de cada carácter, las búsquedas en el orden de
// la rejilla y las pasadas con sus respuestas, sobre un proyecto de verdad.

#include "base/errorQuelon.h"
#include "review/buscarReemplazar.h"
#include "store/dialectoSQL.h"
#include "store/motorBD.h"

#include <QQueue>
#include <QTemporaryDir>
#include <QtTest>

using namespace quelon;

// Registers the list of answers as a metatype so pasada_data can declare a column of that type and
// pasada can QFETCH it.
Q_DECLARE_METATYPE(QList<quelon::RespuestaReemplazo>)

namespace {

// Valores de NOMBRE (rowid 1..8): contienen "la" las filas 0, 2, 5 y 7.
const QVariantList nombres = {QStringLiteral("la casa la"), QStringLiteral("Peña"), QStringLiteral("la la la"),
                              QVariant(), QString(""), QStringLiteral("bala"), QStringLiteral("sin nada"),
                              QStringLiteral("lala")};

// Scripted tracker for a replace pass: it answers each question from a queue, keeps every question
// it was asked, and reports cancellation once enough records have been visited.
class SeguimientoPrueba : public SeguimientoPasada {
public:
    // Records the question as "current -> new", then runs the optional hook so a test can look at
    // the database while the pass waits; once the queue is empty every further answer is No.
    RespuestaReemplazo preguntar(const QString &actual, const QString &nuevo) override
    {
        preguntas << actual + QStringLiteral(" -> ") + nuevo;
        if (alPreguntar)
            alPreguntar();
        return respuestas.isEmpty() ? RespuestaReemplazo::No : respuestas.dequeue();
    }
    // Keeps only the second count, which the rows of pasada_data treat as the number of records
    // visited so far.
    void avance(qint64, qint64 v) override { visitados = v; }
    // A negative cancelarTras disables cancellation; with 3, cancelado turns true once three
    // records have been reported.
    bool cancelado() override { return cancelarTras >= 0 && visitados >= cancelarTras; }

    // Answers consumed in order, one per question asked.
    QQueue<RespuestaReemplazo> respuestas;
    // Every question asked, in order; pasada checks their number and the text of the first.
    QStringList preguntas;
    // Optional hook run inside preguntar before the answer is taken; empty unless a test sets it.
    std::function<void()> alPreguntar;
    // Visited count at which cancelado starts returning true; -1 means never.
    qint64 cancelarTras = -1;
    qint64 visitados = 0;
};

} // namespace

class PruebaBuscarReemplazar : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // One named connection reused by every test; init reopens it on a fresh file each time.
    MotorBD motor{QStringLiteral("prueba")};

    // Reads a column in rowid order; NULL becomes "<nulo>" so it stays distinct from the empty
    // string at rowid 5. sql::id quotes the name, which lets nombresYValoresRaros read a column
    // whose name holds brackets and quotes.
    QStringList valores(const QString &columna = QStringLiteral("NOMBRE"))
    {
        QStringList r;
        QSqlQuery q = motor.consultar(QStringLiteral("select ") + sql::id(columna) + QStringLiteral(" from temporal1 order by rowid"));
        while (q.next())
            r << (q.value(0).isNull() ? QStringLiteral("<nulo>") : q.value(0).toString());
        return r;
    }

    // Pass over temporal1.NOMBRE that replaces the first "la" of each value with "LA", starting at
    // the 0-based row desde; preguntar decides whether each match is put to the tracker.
    PasadaReemplazo pasadaLa(int desde, bool preguntar)
    {
        PasadaReemplazo p;
        p.tabla = QStringLiteral("temporal1");
        p.columna = QStringLiteral("NOMBRE");
        p.desde = desde;
        p.sustitucion = Sustitucion::literal(QStringLiteral("la"), QStringLiteral("LA"));
        p.preguntar = preguntar;
        return p;
    }

private Q_SLOTS:
    // Qt Test runs this before every test function, so each one starts from the same eight rows;
    // porCaracterTodasLasApariciones also calls it to reset midway.
    void init()
    {
        const QString ruta = dir.filePath(QStringLiteral("p.qln"));
        // The connection is closed first so the file can be deleted and created again.
        motor.cerrar();
        MotorBD::borrarBaseDatos(ruta);
        motor.abrir(ruta);
        // NOMBRE compara sin mayúsculas en SQL (como todas las columnas de
        // texto del proyecto): la búsqueda no debe fiarse de eso.
        motor.ejecutar(QStringLiteral("create table temporal1 (_clavepri INTEGER PRIMARY KEY, NOMBRE %1, NUM INTEGER, "
                                      "__estadoMunic INTEGER)")
                           .arg(sql::tipoTexto(50)));
        // NUM gets i + 1, so it equals the rowid (1..8); the grid query in
        // buscarSigueLaConsultaDeLaRejilla filters and orders on it.
        for (int i = 0; i < nombres.size(); ++i)
            motor.ejecutar(QStringLiteral("insert into temporal1 (NOMBRE, NUM) values (?, ?)"), {nombres.at(i), i + 1});
        // Work table with a single row; soloTemporal1AdmiteReemplazos checks it is still unchanged
        // after the refused replacements.
        motor.ejecutar(QStringLiteral("create table tempMunis (NOMBRE %1, _frecuencia INTEGER)").arg(sql::tipoTexto(50)));
        motor.ejecutar(QStringLiteral("insert into tempMunis values ('la casa la', 1)"));
    }

    // Only ASCII a-z folds when case is ignored: "PEñA" matches "peña" because P, E and A fold and
    // the ñ is already equal, while Ñ against ñ or Á against á never match; an empty literal
    // matches nothing.
    void contieneLiteral_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<bool>("ignorar");
        QTest::addColumn<bool>("esperado");
        QTest::newRow("con mayúsculas") << "Calle Mayor" << "Mayor" << false << true;
        QTest::newRow("distingue mayúsculas") << "Calle Mayor" << "mayor" << false << false;
        QTest::newRow("ignora a-z") << "Calle Mayor" << "mAYOR" << true << true;
        QTest::newRow("ñ no pliega a Ñ") << "PEÑA" << "peña" << true << false;
        QTest::newRow("Ñ no pliega a ñ") << "peña" << "PEÑA" << true << false;
        QTest::newRow("solo la ñ igual") << "peña" << "PEñA" << true << true;
        QTest::newRow("acentos tampoco") << "ÁVILA" << "ávila" << true << false;
        QTest::newRow("literal vacío") << "algo" << "" << true << false;
    }
    void contieneLiteral()
    {
        QFETCH(QString, valor);
        QFETCH(QString, literal);
        QFETCH(bool, ignorar);
        QFETCH(bool, esperado);
        QCOMPARE(quelon::contieneLiteral(valor, literal, ignorar), esperado);
    }

    // Literal mode changes only the first occurrence, respecting case; character mode changes
    // every occurrence and may put several characters in place of one, including a character
    // outside the BMP that QString stores as two UTF-16 units.
    void sustitucion_data()
    {
        QTest::addColumn<bool>("porCaracter");
        QTest::addColumn<QString>("buscado");
        QTest::addColumn<QString>("reemplazo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("literal: solo la primera") << false << "la" << "LA" << "la casa la" << "LA casa la";
        QTest::newRow("literal: distingue mayúsculas") << false << "la" << "X" << "LA la" << "LA X";
        QTest::newRow("literal: sin aparición") << false << "zz" << "X" << "la casa" << "la casa";
        QTest::newRow("literal: más largo") << false << "C/" << "CALLE " << "C/MAYOR C/" << "CALLE MAYOR C/";
        QTest::newRow("carácter: todas") << true << "a" << "4" << "la casa la" << "l4 c4s4 l4";
        QTest::newRow("carácter: por varios") << true << "ñ" << "ny" << "Peña Ñoña" << "Penya Ñonya";
        QTest::newRow("carácter: fuera del plano básico") << true << "𝄞" << "?" << "a𝄞b𝄞" << "a?b?";
        QTest::newRow("comillas y corchetes") << false << "\"" << "']" << "a\"b\"" << "a']b\"";
    }
    void sustitucion()
    {
        QFETCH(bool, porCaracter);
        QFETCH(QString, buscado);
        QFETCH(QString, reemplazo);
        QFETCH(QString, valor);
        QFETCH(QString, esperado);
        // toUcs4 turns the searched text into code points, so the non-BMP character arrives as one
        // value rather than a surrogate pair.
        const Sustitucion s = porCaracter ? Sustitucion::caracter(buscado.toUcs4().first(), reemplazo)
                                          : Sustitucion::literal(buscado, reemplazo);
        // afecta must be true exactly when aplicar changes the value, e.g. false for "zz" in "la
        // casa", whose expected output equals the input.
        QCOMPARE(s.afecta(valor), valor != esperado);
        QCOMPARE(s.aplicar(valor), esperado);
    }

    // La búsqueda recorre la misma consulta que la rejilla (filtro, orden y
    // parámetros), así que la fila que devuelve es la que ve el usuario.
    void buscarSigueLaConsultaDeLaRejilla_data()
    {
        // The grid query keeps NUM >= 2 in descending order, giving rows 0..6 = lala, sin nada,
        // bala, "", NULL, la la la, Peña; fila is the matching row or -1, and ultima is the last
        // row, 6, when nothing is found and -1 otherwise.
        QTest::addColumn<QString>("literal");
        QTest::addColumn<bool>("ignorar");
        QTest::addColumn<int>("desde");
        QTest::addColumn<int>("fila");
        QTest::addColumn<int>("ultima");
        // Filas de la consulta: lala, sin nada, bala, "", NULL, la la la, Peña.
        QTest::newRow("la fila actual coincide: se queda") << "la" << false << 0 << 0 << -1;
        // Row 1 (sin nada) does not match, so the search moves on to bala at row 2.
        QTest::newRow("desde la siguiente") << "la" << false << 1 << 2 << -1;
        // Row 3 is the empty string and row 4 NULL; neither matches, so the result is la la la at
        // row 5.
        QTest::newRow("salta vacíos y nulos") << "la" << false << 3 << 5 << -1;
        // Peña at row 6 has no "la": nothing is found and ultima reports that last row.
        QTest::newRow("sin más: queda al final") << "la" << false << 6 << -1 << 6;
        // A start past the last row (7 of 0..6) gives the same result as running out of rows.
        QTest::newRow("más allá del final") << "la" << false << 7 << -1 << 6;
        QTest::newRow("mayúsculas a-z ignoradas") << "pEñA" << true << 0 << 6 << -1;
        QTest::newRow("Ñ no encuentra ñ") << "PEÑA" << true << 0 << -1 << 6;
        // Exact case is required here, so lala at row 0 is not a match for LALA.
        QTest::newRow("sin ignorar no pliega") << "LALA" << false << 0 << -1 << 6;
    }
    void buscarSigueLaConsultaDeLaRejilla()
    {
        QFETCH(QString, literal);
        QFETCH(bool, ignorar);
        QFETCH(int, desde);
        QFETCH(int, fila);
        QFETCH(int, ultima);
        // Table, SQL text and bound parameter as the grid would hold them, so the row numbers
        // refer to the ordered result, not to rowids.
        const ConsultaRejilla c{QStringLiteral("temporal1"),
                                QStringLiteral("select * from temporal1 where NUM >= ? order by NUM desc"), {2}};
        const ResultadoBusqueda r = buscarLiteral(motor, c, 1, literal, ignorar, desde);
        QCOMPARE(r.fila, fila);
        QCOMPARE(r.ultima, ultima);
    }

    // Matches of "la" sit at rows 0, 2, 5 and 7; each row gives the expected NOMBRE values,
    // questions asked, replacements, records visited, whether cancelada is set and the final row.
    void pasada_data()
    {
        using R = RespuestaReemplazo;
        QTest::addColumn<int>("desde");
        QTest::addColumn<bool>("preguntar");
        QTest::addColumn<QList<R>>("respuestas");
        QTest::addColumn<int>("cancelarTras");
        QTest::addColumn<QStringList>("esperado");
        QTest::addColumn<int>("preguntas");
        QTest::addColumn<qint64>("reemplazados");
        QTest::addColumn<qint64>("visitados");
        QTest::addColumn<bool>("cancelada");
        QTest::addColumn<int>("filaFinal");
        const QString n = QStringLiteral("<nulo>");
        const QStringList todos{"LA casa la", "Peña", "LA la la", n, "", "baLA", "sin nada", "LAla"};
        // No questions: all four matches replaced, all eight records visited, ending on row 7.
        QTest::newRow("sin preguntar, desde el principio")
            << 0 << false << QList<R>{} << -1 << todos << 0 << qint64(4) << qint64(8) << false << 7;
        // Starting at row 2 leaves "la casa la" untouched; rows 2..7 are six visits holding three
        // matches.
        QTest::newRow("desde la fila actual: las de antes quedan")
            << 2 << false << QList<R>{} << -1
            << QStringList{"la casa la", "Peña", "LA la la", n, "", "baLA", "sin nada", "LAla"} << 0 << qint64(3)
            << qint64(6) << false << 7;
        // Answers fall on rows 0, 2, 5 and 7 in turn, so only rows 0 and 5 change.
        QTest::newRow("Si y No alternos")
            << 0 << true << QList<R>{R::Si, R::No, R::Si, R::No} << -1
            << QStringList{"LA casa la", "Peña", "la la la", n, "", "baLA", "sin nada", "lala"} << 4 << qint64(2)
            << qint64(8) << false << 7;
        // Cerrada counts as No: rows 0 and 5 stay, rows 2 and 7 change.
        QTest::newRow("cerrar la ventana vale No")
            << 0 << true << QList<R>{R::Cerrada, R::Si, R::Cerrada, R::Si} << -1
            << QStringList{"la casa la", "Peña", "LA la la", n, "", "bala", "sin nada", "LAla"} << 4 << qint64(2)
            << qint64(8) << false << 7;
        // After No on row 0, SiATodos on row 2 replaces it and then rows 5 and 7 without asking,
        // so only two questions are put.
        QTest::newRow("Si a todos: no vuelve a preguntar")
            << 0 << true << QList<R>{R::No, R::SiATodos} << -1
            << QStringList{"la casa la", "Peña", "LA la la", n, "", "baLA", "sin nada", "LAla"} << 2 << qint64(3)
            << qint64(8) << false << 7;
        // Row 0 is replaced, Cancelar on row 2 leaves that row as it was and ends the pass after
        // three visits with cancelada set and row 3 as the final row.
        QTest::newRow("Cancelar: no reemplaza ese y para en el siguiente")
            << 0 << true << QList<R>{R::Si, R::Cancelar} << -1
            << QStringList{"LA casa la", "Peña", "la la la", n, "", "bala", "sin nada", "lala"} << 2 << qint64(1)
            << qint64(3) << true << 3;
        // With cancelarTras 3 the pass stops after rows 0..2 with two replacements, and cancelada
        // stays false because no Cancelar answer was given.
        QTest::newRow("cancelado: para tras el registro en curso")
            << 0 << false << QList<R>{} << 3
            << QStringList{"LA casa la", "Peña", "LA la la", n, "", "bala", "sin nada", "lala"} << 0 << qint64(2)
            << qint64(3) << false << 3;
        // From row 6 with cancelarTras 2, rows 6 and 7 are visited and lala changes; with no next
        // row, the final row stays 7.
        QTest::newRow("cancelado en el último: queda en él")
            << 6 << false << QList<R>{} << 2
            << QStringList{"la casa la", "Peña", "la la la", n, "", "bala", "sin nada", "LAla"} << 0 << qint64(1)
            << qint64(2) << false << 7;
    }
    void pasada()
    {
        QFETCH(int, desde);
        QFETCH(bool, preguntar);
        QFETCH(QList<RespuestaReemplazo>, respuestas);
        QFETCH(int, cancelarTras);
        QFETCH(QStringList, esperado);
        QFETCH(int, preguntas);
        QFETCH(qint64, reemplazados);
        QFETCH(qint64, visitados);
        QFETCH(bool, cancelada);
        QFETCH(int, filaFinal);
        SeguimientoPrueba s;
        for (RespuestaReemplazo r : respuestas)
            s.respuestas.enqueue(r);
        s.cancelarTras = cancelarTras;
        const ResultadoPasada r = reemplazarSiguientes(motor, pasadaLa(desde, preguntar), s);
        QCOMPARE(valores(), esperado);
        QCOMPARE(s.preguntas.size(), preguntas);
        QCOMPARE(r.reemplazados, reemplazados);
        QCOMPARE(r.visitados, visitados);
        QCOMPARE(r.cancelada, cancelada);
        QCOMPARE(r.filaFinal, filaFinal);
        // The first question pairs the current value with the value after the substitution.
        if (preguntas > 0)
            QCOMPARE(s.preguntas.first(), QStringLiteral("la casa la -> LA casa la"));
        // Whether the pass runs to the end, is answered or is cancelled, no transaction may remain
        // open.
        QVERIFY(!motor.enTransaccion());
    }

    void porCaracterTodasLasApariciones()
    {
        PasadaReemplazo p = pasadaLa(0, false);
        p.sustitucion = Sustitucion::caracter(U'a', QStringLiteral("4"));
        SeguimientoPrueba s;
        const ResultadoPasada r = reemplazarSiguientes(motor, p, s);
        QCOMPARE(valores(), (QStringList{"l4 c4s4 l4", "Peñ4", "l4 l4 l4", "<nulo>", "", "b4l4", "sin n4d4", "l4l4"}));
        // reemplazados counts records, six here, not the fourteen characters replaced; NULL and ""
        // are left as they were.
        QCOMPARE(r.reemplazados, qint64(6));
        // Un registro suelto: solo el de esa fila.
        init();
        // Row 2 holds "la la la" and changes, so the call returns true; row 3 holds NULL, nothing
        // changes and it returns false.
        QVERIFY(reemplazarEnFila(motor, QStringLiteral("temporal1"), QStringLiteral("NOMBRE"), 2,
                                 Sustitucion::caracter(U' ', QStringLiteral("_"))));
        QVERIFY(!reemplazarEnFila(motor, QStringLiteral("temporal1"), QStringLiteral("NOMBRE"), 3,
                                  Sustitucion::caracter(U' ', QStringLiteral("_"))));
        QCOMPARE(valores().mid(0, 4), (QStringList{"la casa la", "Peña", "la_la_la", "<nulo>"}));
    }

    // Las tablas de trabajo se rehacen desde temporal1: ahí solo se busca.
    void soloTemporal1AdmiteReemplazos()
    {
        // The table name is compared without regard to case.
        QVERIFY(admiteReemplazo(QStringLiteral("temporal1")));
        QVERIFY(admiteReemplazo(QStringLiteral("TEMPORAL1")));
        for (const char *t : {"tempMunis", "tempNorma", "tempCalles", "tempCoord", "tempUnEst"})
            QVERIFY(!admiteReemplazo(QLatin1String(t)));
        PasadaReemplazo p = pasadaLa(0, false);
        p.tabla = QStringLiteral("tempMunis");
        SeguimientoPrueba s;
        // Both the pass and the single-row replacement throw for a work table, and tempMunis keeps
        // its value.
        QVERIFY_THROWS_EXCEPTION(ErrorQuelon, reemplazarSiguientes(motor, p, s));
        QVERIFY_THROWS_EXCEPTION(ErrorQuelon, reemplazarEnFila(motor, p.tabla, p.columna, 0, p.sustitucion));
        QCOMPARE(motor.valor(QStringLiteral("select NOMBRE from tempMunis")).toString(), QStringLiteral("la casa la"));
    }

    // Estados y clave son del programa: ni se ofrecen ni se reemplazan.
    void columnasInternasNoSeOfrecen()
    {
        // _clavepri in any case and names starting with two underscores, "__" included, are
        // dropped; "_x__" has a single leading underscore and is kept.
        QCOMPARE(columnasOfrecidas({"_clavepri", "NOMBRE", "__estadoMunic", "_x__", "__", "_CLAVEPRI"}),
                 (QStringList{"NOMBRE", "_x__"}));
        const QString antes = valores(QStringLiteral("_clavepri")).join(QLatin1Char('|'));
        PasadaReemplazo p = pasadaLa(0, false);
        p.columna = QStringLiteral("_clavepri");
        p.sustitucion = Sustitucion::literal(QStringLiteral("1"), QStringLiteral("9"));
        SeguimientoPrueba s;
        // Replacing in the key column throws in both forms, and the keys read afterwards match
        // those read before.
        QVERIFY_THROWS_EXCEPTION(ErrorQuelon, reemplazarSiguientes(motor, p, s));
        QVERIFY_THROWS_EXCEPTION(ErrorQuelon, reemplazarEnFila(motor, p.tabla, p.columna, 0, p.sustitucion));
        QCOMPARE(valores(QStringLiteral("_clavepri")).join(QLatin1Char('|')), antes);
    }

    // Una columna numérica no recibe texto (SQLite lo guardaría sin avisar).
    void columnaNumericaSoloRecibeNumeros()
    {
        PasadaReemplazo p = pasadaLa(0, false);
        p.columna = QStringLiteral("NUM");
        p.sustitucion = Sustitucion::literal(QStringLiteral("1"), QStringLiteral("9"));
        SeguimientoPrueba s;
        // "1" matches only NUM 1, so exactly one record is replaced; the typeof check shows it
        // stored as integer, not as the text "9".
        QCOMPARE(reemplazarSiguientes(motor, p, s).reemplazados, qint64(1));
        QCOMPARE(motor.valor(QStringLiteral("select typeof(NUM) || NUM from temporal1 where rowid = 1")).toString(),
                 QStringLiteral("integer9"));
        // "dos" is not a number, so the pass must throw with a message naming the numeric column,
        // and NUM 2 keeps its value.
        p.sustitucion = Sustitucion::literal(QStringLiteral("2"), QStringLiteral("dos"));
        try {
            reemplazarSiguientes(motor, p, s);
            QFAIL("debía fallar");
        } catch (const ErrorQuelon &e) {
            QVERIFY2(e.mensaje().contains(QStringLiteral("numérica NUM")), qPrintable(e.mensaje()));
        }
        QCOMPARE(valores(QStringLiteral("NUM")), (QStringList{"9", "2", "3", "4", "5", "6", "7", "8"}));
    }

    // Un fallo de la base al escribir termina la pasada; lo escrito antes queda.
    void unFalloDejaLoEscritoAntes()
    {
        // The trigger aborts the update that would write "baLA" at row 5, after rows 0 and 2 have
        // already been written.
        motor.ejecutar(QStringLiteral("create trigger prohibido before update on temporal1 when new.NOMBRE = 'baLA' "
                                      "begin select raise(abort, 'valor prohibido'); end"));
        SeguimientoPrueba s;
        QVERIFY_THROWS_EXCEPTION(ErrorQuelon, reemplazarSiguientes(motor, pasadaLa(0, false), s));
        QVERIFY(!motor.enTransaccion());
        // A second connection sees only committed data, which shows the earlier rows were kept.
        MotorBD lector(QStringLiteral("lector"));
        lector.abrir(motor.ruta());
        // group_concat skips NULL, so the string has seven parts and the empty value shows as
        // "||".
        QCOMPARE(lector.valor(QStringLiteral("select group_concat(NOMBRE, '|') from temporal1")).toString(),
                 QStringLiteral("LA casa la|Peña|LA la la||bala|sin nada|lala"));
    }

    // Lo contestado ya está confirmado mientras se espera la respuesta
    // siguiente: otra conexión lo ve (una caída no lo perdería).
    void loContestadoSeConfirmaAntesDePreguntar()
    {
        // Second connection that reads while the pass is waiting for an answer.
        MotorBD lector(QStringLiteral("lector"));
        lector.abrir(motor.ruta());
        SeguimientoPrueba s;
        for (RespuestaReemplazo r : {RespuestaReemplazo::Si, RespuestaReemplazo::Si, RespuestaReemplazo::No, RespuestaReemplazo::No})
            s.respuestas.enqueue(r);
        QStringList vistos;
        // Runs before each answer is taken; glob compares with case, so it counts rows already
        // holding "LA" whatever the column's collation.
        s.alPreguntar = [&] {
            vistos << lector.valor(QStringLiteral("select count(*) from temporal1 where NOMBRE glob '*LA*'")).toString();
        };
        reemplazarSiguientes(motor, pasadaLa(0, true), s);
        // Before the first question nothing is written; rows 0 and 2 appear after their Si
        // answers, and the count stays at 2 after row 5 gets No.
        QCOMPARE(vistos, (QStringList{"0", "1", "2", "2"}));
    }

    // Nombres y valores raros van enlazados o como identificadores, nunca pegados.
    void nombresYValoresRaros()
    {
        // Column name holding a closing bracket plus double and single quotes.
        const QString raro = QStringLiteral("co]l \"x\" 'y'");
        motor.ejecutar(sql::anadirColumna(QStringLiteral("temporal1"), raro, sql::tipoTexto(50)));
        // The value is bound as a parameter, not written into the statement text.
        motor.ejecutar(QStringLiteral("update temporal1 set ") + sql::id(raro) + QStringLiteral(" = ? where rowid = 1"),
                       {QStringLiteral("a'b\"c]d")});
        PasadaReemplazo p = pasadaLa(0, false);
        p.columna = raro;
        // This replacement text would end the statement and drop the table if it were pasted into
        // SQL.
        p.sustitucion = Sustitucion::literal(QStringLiteral("'b\""), QStringLiteral("\"); drop table temporal1; --"));
        SeguimientoPrueba s;
        QCOMPARE(reemplazarSiguientes(motor, p, s).reemplazados, qint64(1));
        // The text is stored as given, and temporal1 still exists for the read.
        QCOMPARE(valores(raro).first(), QStringLiteral("a\"); drop table temporal1; --c]d"));
    }
};

// Runs without a GUI application, as no widgets are created here.
QTEST_GUILESS_MAIN(PruebaBuscarReemplazar)
#include "prueba_buscarReemplazar.moc"
