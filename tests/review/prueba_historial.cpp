// Historial de cambios manuales: cada clase de cambio se anota con sus
// valores de antes y después, se deshace dejando las tablas byte a byte como
// estaban, y se niega a deshacerse cuando una ejecución o un cambio
// posterior ha vuelto a escribir sus registros. Las calles se codifican de
// verdad contra un servicio guionizado por HTTP; quelon-lote lista y deshace.

#include "base/configQuelon.h"
#include "base/errorQuelon.h"
#include "comun/interfazPrueba.h"
#include "comun/servicioGuion.h"
#include "comun/utilPrueba.h"
#include "location/coordenadasManuales.h"
#include "review/buscarReemplazar.h"
#include "services/variantero.h"
#include "services/beans.h"
#include "services/codecSoap.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "store/historial.h"
#include "store/utilQuelon.h"
#include "streets/motorCalles.h"
#include "streets/viasPosibles.h"

#include <QProcess>
#include <QtTest>

using namespace quelon;

namespace {

// Column set passed to every street call in this file; each name must match a column that
// crearProyecto creates in temporal1.
const ColumnasCalle columnas{"MUN", "TIPO", "NOMBRE", "TPOFI", "LITOFI", "CODVIA", "MET"};

// Cuatro registros ya codificados por el motor (estado 1, método "3"), dos
// de ellos de la calle 54 CL MAYOR, con sus tablas de calles y coordenadas.
void crearProyecto(TDataQuelon &datos, const QString &ruta)
{
    // Each test's init recreates the project at the same path, so the open connection is closed
    // before the file is removed and rebuilt.
    datos.motor().cerrar();
    QFile::remove(ruta);
    // crearBaseDatos signals success with an empty string, so any returned text fails the test and
    // is shown as the message.
    QCOMPARE(crearBaseDatos(ruta), QString());
    datos.fijarBaseDatos(ruta);
    datos.abrir();
    // The %1..%5 placeholders reuse the same widths: MUN and NUMERO get text 10, TIPO and TPOFI 5,
    // NOMBRE and LITOFI 50, CODVIA 8 and MET 1.
    datos.ejecutarSQL(QStringLiteral("create table temporal1 (MUN %1, TIPO %2, NOMBRE %3, CODVIA %4, TPOFI %2, "
                                     "LITOFI %3, MET %5, NUMERO %1, Coord_X DOUBLE, Coord_Y DOUBLE)")
                          .arg(sql::tipoTexto(10), sql::tipoTexto(5), sql::tipoTexto(50), sql::tipoTexto(8),
                               sql::tipoTexto(1)));
    // Each row gives MUN, TIPO, NOMBRE, NUMERO and Coord_X. The insert fixes Coord_Y, CODVIA
    // '09900000' and MET '3' for all rows. Rows 1 and 2 are 54 CL MAYOR, so street changes touch 2
    // records. Rows 1, 3 and 4 have NUMERO 1, so the coordinate change touches 3. Row 2 has a null
    // Coord_X and row 4 has 0.
    const QVariantList filas[] = {{"54", "CL", "MAYOR", "1", 440000.5},
                                  {"54", "CL", "MAYOR", "2", QVariant()},
                                  {"54", "AV", "SOL", "1", 441000.25},
                                  {"55", "CL", "MAYOR", "1", 0}};
    for (const QVariantList &f : filas)
        datos.ejecutarSQL(QStringLiteral("insert into temporal1 (MUN, TIPO, NOMBRE, NUMERO, Coord_X, Coord_Y, CODVIA, "
                                         "MET) values (?, ?, ?, ?, ?, 4470000, '09900000', '3')"),
                          f);
    // Status columns and the primary key are added after the inserts, and __EstadoCalle is then
    // set to 1 on every row, so all four rows start out already coded.
    datos.crearColumnasEstado();
    datos.crearClavePrimaria();
    datos.ejecutarSQL(QStringLiteral("update temporal1 set __EstadoCalle = 1"));
    // Builds tempCalles from temporal1 with the same column set, so street changes find the street
    // rows there.
    construirTempCalles(datos, columnas);
    // Groups by CODVIA, NUMERO, both coordinates and __EstadoCoord. The four Coord_X values all
    // differ, so tempCoord gets four groups with _freq 1 each.
    datos.ejecutarSQL(sql::crearTablaDesdeSelect(
        QStringLiteral("tempCoord"), QStringLiteral("select CODVIA, NUMERO, Coord_X, Coord_Y, __EstadoCoord, count(*) "
                                                    "as _freq from temporal1 group by 1, 2, 3, 4, 5")));
}

// Todas las filas de la tabla con cada valor tal como lo guarda SQLite (tipo
// incluido): un 3 no es un '3' ni un 3.0.
QStringList contenido(MotorBD &motor, const QString &tabla)
{
    // quote() keeps SQLite's storage type in the text: integer 3 gives 3, text gives '3' and real
    // gives 3.0. A change that only alters a value's type still shows up in the comparison.
    QStringList partes;
    for (const QString &c : motor.nombresColumnas(tabla))
        partes << QStringLiteral("quote(%1)").arg(sql::id(c));
    QStringList filas;
    // The columns of each row are joined with '|' into one string, and rows are ordered by rowid,
    // so two snapshots compare row by row in position.
    QSqlQuery q = motor.consultar(QStringLiteral("select %1 from %2 order by rowid")
                                      .arg(partes.join(QStringLiteral(" || '|' || ")), tabla));
    while (q.next())
        filas << q.value(0).toString();
    return filas;
}

// One snapshot of all three work tables, so a single comparison catches a change left behind in
// any of them.
QStringList tablasDeTrabajo(MotorBD &motor)
{
    QStringList r;
    for (const char *t : {"temporal1", "tempCalles", "tempCoord"})
        r << contenido(motor, t);
    return r;
}

// CodificadorVia contesta 05400001 a cualquier calle; Variantero da de alta
// cualquier forma.
class ServiciosGuion {
public:
    // The same handler answers every request. codificarViaV2 always gets code 05400001 with CL
    // MAYOR NUEVA. Any other operation gets a Variantero insertion reply with all three success
    // flags set.
    ServiciosGuion()
        : servicio_([](const soap::Peticion &p) {
              if (p.operacion->nombre == QLatin1String("codificarViaV2")) {
                  ResCodificarVia r;
                  r.tipoCodif = QStringLiteral("0");
                  r.codigoVia = QStringLiteral("05400001");
                  r.tipoViaOfi = QStringLiteral("CL");
                  r.literalViaOfi = QStringLiteral("MAYOR NUEVA");
                  return prueba::RespuestaGuion(aValor(r));
              }
              ResInsercionVariantero alta;
              alta.claveCorrecta = alta.inserccionCorrecta = alta.viaCodiCorrecto = true;
              return prueba::RespuestaGuion(aValor(alta));
          })
    {
    }
    bool escuchar()
    {
        // Returns whether the scripted service could start listening; initTestCase fails at once
        // if it cannot.
        return servicio_.escuchar({{"caminowsdl_via", "CodificadorVia"}, {"caminowsdl_varian", "Variantero"}});
    }

private:
    prueba::ServicioGuion servicio_;
};

// Answers Si to every replacement prompt, ignores progress and never cancels, so a pass runs over
// every matching row without a user.
class SinPreguntas : public SeguimientoPasada {
public:
    RespuestaReemplazo preguntar(const QString &, const QString &) override { return RespuestaReemplazo::Si; }
    void avance(qint64, qint64) override {}
    bool cancelado() override { return false; }
};

void pasada(MotorBD &motor, const QString &columna, const Sustitucion &s)
{
    SinPreguntas seguimiento;
    // The pass always works on temporal1; only the column and the substitution vary between
    // callers.
    reemplazarSiguientes(motor, {QStringLiteral("temporal1"), columna, 0, s, false}, seguimiento);
}

// Una ejecución de una calle, como la orden de un registro del resumen.
void codificarCalle(TDataQuelon &datos, const QVariantList &calle)
{
    OpcionesVia opciones;
    opciones.nivel = QStringLiteral("0");
    prueba::InterfazPrueba ui;
    // The street is passed as a single-element list, so only that street is coded. The test
    // interface means no dialog waits for a user.
    codificarViasFilas(datos, columnas, opciones, {calle}, 1, {}, ui);
}

// The six kinds of manual change that cambiar makes. Q_DECLARE_METATYPE lets Clase be used as a
// QTest data column.
enum class Clase { Calle, Registro, Limpiar, Coordenadas, Pasada, UnaFila };

} // namespace

Q_DECLARE_METATYPE(Clase)

class PruebaHistorial : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<TDataQuelon> datos;
    std::unique_ptr<ServiciosGuion> servicios;

    MotorBD &motor() { return datos->motor(); }

    // Makes exactly one manual change on the fresh project. Each case touches a known number of
    // the fixture's rows: 2 for Calle and Limpiar, 1 for Registro and UnaFila, 3 for Coordenadas
    // and 4 for Pasada.
    void cambiar(Clase clase)
    {
        switch (clase) {
        case Clase::Calle:
            asignarViaElegida(*datos, columnas, {"54", "CL", "MAYOR"}, {"05400007", "PZ", "\"MAYOR\" VIEJA"});
            break;
        case Clase::Registro:
            asignarViaARelacionado(*datos, columnas, 2, {"05400007", "PZ", "MAYOR VIEJA"});
            break;
        case Clase::Limpiar: limpiarCodificacionVia(*datos, columnas, {"54", "CL", "MAYOR"}); break;
        case Clase::Coordenadas:
            // The coordinates use a decimal comma, yet the data rows expect them in the
            // description as 442925.5 and 4474002.75.
            asignarCoordenadasManuales(motor(), "tempCoord", {"CODVIA", "09900000"}, {"NUMERO", "1"}, "Coord_X",
                                       "Coord_Y", "442925,5", "4474002,75");
            break;
        // Every row has MET '3', so this pass rewrites all four records.
        case Clase::Pasada: pasada(motor(), "MET", Sustitucion::literal("3", "X")); break;
        case Clase::UnaFila:
            // Row 0's NOMBRE is MAYOR, so replacing the character Y with LL changes exactly that
            // one record.
            QVERIFY(reemplazarEnFila(motor(), "temporal1", "NOMBRE", 0, Sustitucion::caracter(U'Y', "LL")));
            break;
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The configuration file lives in the temporary directory, so the test writes no ini
        // outside it.
        config::fijarRutaIni(dir.filePath("quelon.ini"));
        QVERIFY(config::crearIniPorDefecto());
        servicios = std::make_unique<ServiciosGuion>();
        // The scripted service must be listening before any test codes a street or adds a variant.
        QVERIFY(servicios->escuchar());
        datos = std::make_unique<TDataQuelon>();
    }

    // Runs before each test function and each data row, so every case starts from the same
    // four-row project with an empty history.
    void init() { crearProyecto(*datos, dir.filePath("historial.qln")); }

    // Cada clase de cambio: anotada con quién, qué y cuántos registros;
    // deshecha, las tres tablas vuelven a ser las de antes; deshecha dos
    // veces, se dice.
    void deshacerCadaClase_data()
    {
        QTest::addColumn<Clase>("clase");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("descripcion");
        QTest::addColumn<int>("registros");
        QTest::newRow("candidata a la calle")
            << Clase::Calle << cambio::asignarCalle << "Asignar 05400007 PZ MAYOR VIEJA a la calle 54 CL MAYOR" << 2;
        QTest::newRow("candidata a un registro")
            << Clase::Registro << cambio::asignarRegistro << "Asignar 05400007 PZ MAYOR VIEJA al registro 2" << 1;
        QTest::newRow("calle limpiada") << Clase::Limpiar << cambio::limpiarCalle << "Limpiar la calle 54 CL MAYOR" << 2;
        QTest::newRow("coordenadas a mano")
            << Clase::Coordenadas << cambio::coordenadas
            << "Coordenadas X=442925.5 Y=4474002.75 a la vía 09900000 número 1" << 3;
        QTest::newRow("pasada de reemplazo")
            << Clase::Pasada << cambio::reemplazo << "Reemplazar \"3\" por \"X\" en la columna MET" << 4;
        QTest::newRow("reemplazo en un registro")
            << Clase::UnaFila << cambio::reemplazo << "Reemplazar el carácter \"Y\" por \"LL\" en la columna NOMBRE"
            << 1;
    }
    // Also checks who made the change and when, its id, and that undoing it restores the tables
    // and leaves nothing more to undo.
    void deshacerCadaClase()
    {
        QFETCH(Clase, clase);
        QFETCH(QString, tipo);
        QFETCH(int, registros);
        const QStringList antes = tablasDeTrabajo(motor());
        cambiar(clase);
        // Confirms the change really altered the tables; otherwise the restore check below would
        // pass trivially.
        QVERIFY(tablasDeTrabajo(motor()) != antes);

        const QList<CambioManual> historial = leerHistorial(motor());
        QCOMPARE(historial.size(), 1);
        const CambioManual c = historial.first();
        QCOMPARE(c.tipo, tipo);
        QTEST(c.descripcion, "descripcion");
        QCOMPARE(c.registros, qint64(registros));
        QCOMPARE(c.usuario, nombreUsuarioSistema());
        // fecha is stored as ISO text, and a freshly made change must be less than a minute old.
        QVERIFY(QDateTime::fromString(c.fecha, Qt::ISODate).secsTo(QDateTime::currentDateTime()) < 60);
        QCOMPARE(ultimoCambio(motor()).id, c.id);

        QCOMPARE(deshacerCambio(motor(), c.id).cambio.descripcion, c.descripcion);
        QCOMPARE(tablasDeTrabajo(motor()), antes);
        QVERIFY(!leerHistorial(motor()).first().deshecho.isEmpty());
        // An id of 0 from ultimoCambio means there is no change left that is still in force.
        QCOMPARE(ultimoCambio(motor()).id, qint64(0));
        // A second undo of the same id must throw an ErrorQuelon mentioning "ya se deshizo" rather
        // than succeed silently.
        try {
            deshacerCambio(motor(), c.id);
            QFAIL("deshecho dos veces");
        } catch (const ErrorQuelon &e) {
            QVERIFY2(e.mensaje().contains("ya se deshizo"), qPrintable(e.mensaje()));
        }
    }

    // Una ejecución o un cambio posterior que vuelve a escribir los mismos
    // registros: no se deshace nada y se dice por qué.
    void negarseSiCambiaronDespues_data()
    {
        QTest::addColumn<Clase>("clase");
        // When true, a coding run rewrites 54 CL MAYOR after the change. When false, a second
        // manual change of the same kind touches the same records.
        QTest::addColumn<bool>("ejecucion");   // si no, otro cambio manual igual
        QTest::addColumn<QString>("motivo");
        const QString porEjecucion = "han cambiado después (una ejecución posterior los ha vuelto a escribir).";
        const QString porCambio = "tocó los mismos registros. Deshaga antes ese cambio.";
        QTest::newRow("candidata a la calle") << Clase::Calle << true << "2 de sus 2 registros " + porEjecucion;
        QTest::newRow("candidata a un registro") << Clase::Registro << true << "1 de sus 1 registros " + porEjecucion;
        QTest::newRow("calle limpiada") << Clase::Limpiar << true << "2 de sus 2 registros " + porEjecucion;
        // The run rewrites only rows 1 and 2 (54 CL MAYOR), while the MET pass had touched all
        // four rows, hence "2 de sus 4".
        QTest::newRow("pasada de reemplazo") << Clase::Pasada << true << "2 de sus 4 registros " + porEjecucion;
        QTest::newRow("coordenadas a mano") << Clase::Coordenadas << false << porCambio;
        QTest::newRow("reemplazo en un registro") << Clase::UnaFila << false << porCambio;
    }
    void negarseSiCambiaronDespues()
    {
        QFETCH(Clase, clase);
        QFETCH(bool, ejecucion);
        QFETCH(QString, motivo);
        cambiar(clase);
        const qint64 id = ultimoCambio(motor()).id;
        // The later step must hit the same rows: the coding run covers the street of rows 1 and 2,
        // and the other branches repeat the coordinate change or reverse the LL replacement in row
        // 0.
        if (ejecucion)
            codificarCalle(*datos, {"54", "CL", "MAYOR"});
        else if (clase == Clase::Coordenadas)
            asignarCoordenadasManuales(motor(), {}, {"CODVIA", "09900000"}, {"NUMERO", "1"}, "Coord_X", "Coord_Y", "1",
                                       "2");
        else
            QVERIFY(reemplazarEnFila(motor(), "temporal1", "NOMBRE", 0, Sustitucion::literal("LL", "Y")));
        // A refused undo must leave the tables exactly as they were after the later step.
        const QStringList despues = tablasDeTrabajo(motor());
        try {
            deshacerCambio(motor(), id);
            QFAIL("se deshizo sobre registros cambiados después");
        } catch (const ErrorQuelon &e) {
            QVERIFY2(e.mensaje().startsWith("No se puede deshacer \"" + leerHistorial(motor()).last().descripcion),
                     qPrintable(e.mensaje()));
            QVERIFY2(e.mensaje().endsWith(motivo), qPrintable(e.mensaje()));
        }
        QCOMPARE(tablasDeTrabajo(motor()), despues);
        // The refused change also stays unmarked in the history.
        QVERIFY(leerHistorial(motor()).last().deshecho.isEmpty());
    }

    // Una ejecución sobre otros registros no impide deshacer; el cambio
    // deshecho no se lleva lo que escribió la ejecución.
    void deshacerTrasEjecucionEnOtrosRegistros()
    {
        // Only temporal1 is compared. The street change covers rows 1 and 2, and the run on 55 CL
        // MAYOR rewrites row 4 (index 3).
        const QStringList antes = contenido(motor(), "temporal1");
        cambiar(Clase::Calle);
        codificarCalle(*datos, {"55", "CL", "MAYOR"});
        const QString otra = contenido(motor(), "temporal1").at(3);
        QVERIFY(otra != antes.at(3));
        deshacerCambio(motor(), ultimoCambio(motor()).id);
        // After the undo, rows 1–3 match the original again, while row 4 keeps what the run wrote.
        QCOMPARE(contenido(motor(), "temporal1"), (antes.mid(0, 3) << otra));
    }

    // Una tabla de trabajo rehecha después del cambio tiene otras filas en
    // esos rowid: no se tocan y se dice que hay que rehacerla.
    void tablaDeTrabajoRehecha()
    {
        cambiar(Clase::Calle);
        // The street change touches temporal1 and tempCalles; the coordinate change touches
        // temporal1 and tempCoord.
        cambiar(Clase::Coordenadas);
        // Rehecha en orden inverso: cada rowid es ahora el de otra calle.
        datos->ejecutarSQL("create table copia as select * from tempCalles order by rowid desc");
        datos->ejecutarSQL("drop table tempCalles");
        datos->ejecutarSQL("alter table copia rename to tempCalles");
        const QStringList calles = contenido(motor(), "tempCalles");
        const QStringList coordenadas = contenido(motor(), "tempCoord");
        // Undoing the coordinates first restores tempCoord and reports no stale table, because
        // only tempCalles was rebuilt.
        QCOMPARE(deshacerCambio(motor(), ultimoCambio(motor()).id).tablasDesfasadas, QStringList());
        QVERIFY(contenido(motor(), "tempCoord") != coordenadas);
        // Undoing the street change names tempCalles as stale, and the rebuilt table's content is
        // left as it was.
        QCOMPARE(deshacerCambio(motor(), ultimoCambio(motor()).id).tablasDesfasadas, QStringList{"tempCalles"});
        QCOMPARE(contenido(motor(), "tempCalles"), calles);
        // temporal1 is still restored: no row keeps the MET value 'M' that the street assignment
        // wrote.
        QCOMPARE(motor().valor("select count(*) from temporal1 where MET = 'M'").toInt(), 0);
    }

    // Deshacer va del último al primero; un cambio que no cambió nada no se
    // anota; uno que falla a medias no deja ni valores ni historial.
    void ordenYCambiosVacios()
    {
        QVERIFY(leerHistorial(motor()).isEmpty());
        QCOMPARE(ultimoCambio(motor()).id, qint64(0));
        cambiar(Clase::Coordenadas);
        const qint64 primero = ultimoCambio(motor()).id;
        cambiar(Clase::Calle);
        const qint64 segundo = ultimoCambio(motor()).id;
        // Change ids grow with each new change.
        QVERIFY(segundo > primero);
        cambiar(Clase::Calle);   // la misma candidata otra vez: nada cambia
        QCOMPARE(ultimoCambio(motor()).id, segundo);
        // "NADA" appears in no NOMBRE, so this pass changes nothing and adds no entry.
        pasada(motor(), "NOMBRE", Sustitucion::literal("NADA", "X"));
        QCOMPARE(leerHistorial(motor()).size(), 2);

        const QStringList antes = tablasDeTrabajo(motor());
        // The first update succeeds, the second fails on a missing column, and the whole change is
        // rolled back. That includes the Coord_X = 1 already written, and no history entry is
        // kept.
        QVERIFY_THROWS_EXCEPTION(ErrorQuelon, hacerCambioManual(motor(), cambio::coordenadas, "a medias",
                                                                {{"temporal1", {"Coord_X"}, "1", {}}}, [&] {
                                                                    motor().ejecutar("update temporal1 set Coord_X = 1");
                                                                    motor().ejecutar("update temporal1 set NOEXISTE = 1");
                                                                }));
        QCOMPARE(tablasDeTrabajo(motor()), antes);
        QCOMPARE(leerHistorial(motor()).size(), 2);

        // Undoing the newest change (the street) makes the coordinate change the last one again,
        // so undo goes from newest to oldest.
        deshacerCambio(motor(), ultimoCambio(motor()).id);
        QCOMPARE(ultimoCambio(motor()).id, primero);
    }

    // La variante vive en el servicio: queda en el historial, pero el
    // servicio no tiene con qué borrarla y deshacerla se niega con el porqué.
    void varianteNoSeDeshace()
    {
        const auto cliente = crearProxyVariantero(
            false, config::ini().leer(QLatin1String(config::seccionWsdl), QLatin1String(config::claveVarian)));
        // The alta only touches the remote service, so the entry counts 0 local records.
        darAltaVariante(*cliente, motor(), {"1", "54", "CL", "MAYOR VIEJA", "05400007", "CLAVE"});
        const CambioManual c = ultimoCambio(motor());
        QCOMPARE(c.tipo, cambio::variante);
        QCOMPARE(c.registros, qint64(0));
        QVERIFY2(c.descripcion.contains("Alta en el variantero 1 de 54 CL MAYOR VIEJA como variante de 05400007"),
                 qPrintable(c.descripcion));
        try {
            deshacerCambio(motor(), c.id);
            QFAIL("variante deshecha");
        } catch (const ErrorQuelon &e) {
            QVERIFY2(e.mensaje().contains("el servicio Variantero no tiene una operación para borrar variantes"),
                     qPrintable(e.mensaje()));
        }
    }

    // quelon-lote historial lista los cambios del primero al último y deshace uno.
    void ordenDeQuelonLote()
    {
        // The street change marks rows 1 and 2 with MET 'M', and the M→Z pass then rewrites those
        // same two rows, so change 1 cannot be undone while change 2 is in force.
        cambiar(Clase::Calle);
        pasada(motor(), "MET", Sustitucion::literal("M", "Z"));
        const QString ruta = motor().ruta();
        // The database is closed so the external process opens the project with no connection from
        // this test.
        datos->motor().cerrar();
        auto lote = [&](const QStringList &args) {
            QProcess p;
            p.start(prueba::ejecutable("quelon-lote"),
                    QStringList{"--ini", config::rutaIni(), "historial", ruta} + args);
            // QVERIFY returns from the function it is in, and that must return void, so it runs in
            // an immediately invoked lambda instead of in lote itself.
            [&] { QVERIFY(p.waitForFinished(60000)); }();
            // Standard output and standard error are merged so every message can be searched in
            // one text.
            return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
        };
        auto [estado, salida] = lote({});
        QCOMPARE(estado, 0);
        // The list prints one line per change, id first, with tab-separated type, record count and
        // description.
        QStringList lineas = salida.trimmed().split('\n');
        QCOMPARE(lineas.size(), 2);
        QVERIFY2(lineas.at(0).startsWith("1\t") && lineas.at(0).contains("\tasignar-calle\t2 registros\tAsignar "),
                 qPrintable(salida));
        QVERIFY2(lineas.at(1).contains("\treemplazo\t2 registros\tReemplazar \"M\" por \"Z\""), qPrintable(salida));

        // Undoing change 1 fails with exit code 1 because change 2 rewrote its records. Undoing 2
        // first then succeeds.
        std::tie(estado, salida) = lote({"--deshacer", "1"});
        QCOMPARE(estado, 1);
        QVERIFY2(salida.contains("No se puede deshacer"), qPrintable(salida));
        std::tie(estado, salida) = lote({"--deshacer", "2"});
        QCOMPARE(estado, 0);
        std::tie(estado, salida) = lote({});
        QVERIFY2(salida.trimmed().split('\n').at(1).contains("(deshecho el "), qPrintable(salida));
        // An id that is not a number is a usage error, with exit code 2.
        std::tie(estado, salida) = lote({"--deshacer", "uno"});
        QCOMPARE(estado, 2);
        datos->abrir();
        // Only the pass was undone, so the street assignment's 'M' is back in temporal1.
        QVERIFY(contenido(motor(), "temporal1").join(' ').contains("'M'"));
    }
};

QTEST_MAIN(PruebaHistorial)
#include "prueba_historial.moc"
