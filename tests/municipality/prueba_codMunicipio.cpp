// Codificación de municipios contra los servicios locales por HTTP: estados,
// códigos, casos límite, candidatos y asignación a mano.

#include "base/configQuelon.h"
#include "comun/interfazPrueba.h"
#include "comun/servicioGuion.h"
#include "comun/serviciosLocales.h"
#include "comun/utilPrueba.h"
#include "municipality/motorMunicipios.h"
#include "services/beans.h"
#include "services/codificadorMunicipio.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "store/utilQuelon.h"

#include <QtTest>

using namespace quelon;

namespace {

// literal goes into MUNI. A null cod3 is stored as NULL in C3 rather than as an empty string.
struct Fila {
    QVariant literal;
    QString cod3;   // valor previo de la salida C3
};

// Proyecto con temporal1(MUNI, C3, C4, LIT) y las columnas de estado.
void crearProyecto(TDataQuelon &datos, const QString &ruta, const QList<Fila> &filas)
{
    // Removing any earlier file makes crearBaseDatos start from an empty database. Removing a
    // missing file is harmless.
    QFile::remove(ruta);
    // An empty string from crearBaseDatos means success.
    QCOMPARE(crearBaseDatos(ruta), QString());
    datos.fijarBaseDatos(ruta);
    datos.abrir();
    // The column widths are 60, 3, 4 and 50. C4 and LIT are always inserted as 'x', so any value
    // other than 'x' shows that the coder wrote to them.
    datos.ejecutarSQL(QStringLiteral("create table temporal1 (MUNI %1, C3 %2, C4 %3, LIT %4)")
                          .arg(sql::tipoTexto(60), sql::tipoTexto(3), sql::tipoTexto(4), sql::tipoTexto(50)));
    for (const Fila &f : filas)
        datos.ejecutarSQL(QStringLiteral("insert into temporal1 (MUNI, C3, C4, LIT) values (?, ?, 'x', 'x')"),
                          {f.literal, f.cod3.isNull() ? QVariant() : QVariant(f.cod3)});
    // State columns and the primary key are added after the inserts, so _clavepri follows
    // insertion order and every state starts null.
    datos.crearColumnasEstado();
    datos.crearClavePrimaria();
}

struct Resultado {
    QVariant estado;
    QString c3, c4, lit;
};

// Ordering by _clavepri makes element i correspond to the i-th Fila passed to crearProyecto.
QList<Resultado> resultados(TDataQuelon &datos)
{
    QList<Resultado> r;
    QSqlQuery q = datos.motor().consultar(
        QStringLiteral("select __estadoMunic, C3, C4, LIT from temporal1 order by _clavepri"));
    while (q.next())
        r.append({q.value(0), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return r;
}

// Servicio de municipios guionizado: contesta lo que diga la función y queda
// configurado en el INI mientras escucha.
class ServicioFalso {
public:
    // Each SOAP request's first argument is taken as the literal. The function's answer is
    // converted with aValor into the scripted reply.
    explicit ServicioFalso(std::function<ResCodificarMunicipio(const QString &)> contestar)
        : servicio_([contestar](const soap::Peticion &p) {
              return prueba::RespuestaGuion(aValor(contestar(p.argumentos.at(0).texto())));
          })
    {
    }
    // Registers under the caminowsdl_munic key. Tests call servicios.configurarIni() after coding,
    // before asserting, so a failed check does not leave the INI pointing at this fake.
    bool escuchar() { return servicio_.escuchar({{"caminowsdl_munic", "CodificadorMunicipio"}}); }

private:
    prueba::ServicioGuion servicio_;
};

} // namespace

class PruebaCodMunicipio : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // The local services are started once and are what the INI points to between tests.
    prueba::ServiciosLocales servicios;
    std::unique_ptr<TDataQuelon> datos;
    prueba::InterfazPrueba ui;
    // All four output columns. soloC3TocaSoloC3 builds a narrower set.
    const ColumnasMunicipio todas{QStringLiteral("MUNI"), QStringLiteral("C3"), QStringLiteral("C4"), QStringLiteral("LIT")};

private Q_SLOTS:
    void initTestCase()
    {
        config::fijarRutaIni(dir.filePath("quelon.ini"));
        QVERIFY(config::crearIniPorDefecto());
        QVERIFY(servicios.arrancar());
        servicios.configurarIni();
        datos = std::make_unique<TDataQuelon>();
    }
    // ui is shared across slots, so its messages and errors are cleared before each one.
    void init()
    {
        ui.mensajes.clear();
        ui.errores.clear();
    }

    void casosDeUnaEjecucion()
    {
        // literal, estado esperado (nulo: sin estado), C3, C4, LIT esperados
        struct Caso {
            QVariant literal;
            QVariant estado;
            const char *c3, *c4, *lit;
        };
        // Estado 1 means coded and 2 means not coded. An invalid QVariant means the state must
        // stay null and the 'x' values untouched.
        const QList<Caso> casos{
            {"Veloria", 1, "054", "0549", "VELORIA"},
            {"VELORIA", 1, "054", "0549", "VELORIA"},                       // sin distinguir mayúsculas
            {"  Peñarrubia ", 1, "031", "0318", "PEÑARRUBIA"},              // blancos alrededor
            {"torrealba del rio", 1, "039", "0395", "TORREALBA DEL RÍO"},     // sin acentos
            {"Villanueva", 2, "", "", ""},                                  // ambiguo: varios municipios
            {"Peña\"rrubia", 2, "", "", ""},                                 // comillas: llega con un blanco
            {"Ciudad [Inexistente]", 2, "", "", ""},
            {"?\t\"", 2, "", "", ""},                                        // queda "__" tras limpiar
            {"   ", QVariant(), "x", "x", "x"},                             // vacío tras limpiar: sin estado
            {QVariant(), QVariant(), "x", "x", "x"},                        // celda vacía
        };
        QList<Fila> filas;
        for (const Caso &c : casos)
            filas.append({c.literal, QStringLiteral("x")});
        crearProyecto(*datos, dir.filePath("casos.qln"), filas);
        // tempMunis must be built from temporal1 before codificarMunicipiosTodos is run.
        construirTempMunis(*datos, todas);
        const BalanceMunicipios r = codificarMunicipiosTodos(*datos, todas);

        const QList<Resultado> res = resultados(*datos);
        for (int i = 0; i < casos.size(); ++i) {
            const Caso &c = casos[i];
            const QString donde = QStringLiteral("fila %1 (%2)").arg(i).arg(c.literal.toString());
            // For expected-null cases the check is isNull, because comparing an invalid QVariant
            // would not test the same thing.
            QVERIFY2(c.estado.isValid() ? res[i].estado == c.estado : res[i].estado.isNull(), qPrintable(donde + " estado " + res[i].estado.toString()));
            QVERIFY2(res[i].c3 == QString::fromUtf8(c.c3), qPrintable(donde + " C3 " + res[i].c3));
            QVERIFY2(res[i].c4 == QString::fromUtf8(c.c4), qPrintable(donde));
            QVERIFY2(res[i].lit == QString::fromUtf8(c.lit), qPrintable(donde + " LIT " + res[i].lit));
        }
        // The two rows that are empty after cleaning count in procesados but in none of the three
        // outcome counters.
        QCOMPARE(r.codificados + r.sinCodificar + r.erroneos, r.procesados - 2);   // dos vacíos tras limpiar
        QCOMPARE(r.erroneos, 0);
        QVERIFY(ui.errores.isEmpty());
        // A full run produces exactly one summary message.
        QCOMPARE(ui.mensajes.size(), 1);
        QVERIFY(ui.mensajes[0].startsWith("Fin de la codificación de municipios\n\nRegistros procesados: "));
        // tempMunis recibe lo mismo que temporal1
        QCOMPARE(datos->consultarEntero("select count(*) from tempMunis where __EstadoMunic=1 and C3='054'"), 1);
        // Expects SQLite's integrity check to report "ok" after all the updates.
        QCOMPARE(datos->motor().comprobarIntegridad(), QString("ok"));
    }

    void soloC3TocaSoloC3()
    {
        crearProyecto(*datos, dir.filePath("soloc3.qln"), {{"Veloria", "x"}, {"Nada de nada", "x"}});
        // The empty C4 and LIT names make tempMunis carry only MUNI, C3, the state and
        // _frecuencia, as the next check shows.
        const ColumnasMunicipio soloC3{QStringLiteral("MUNI"), QStringLiteral("C3"), {}, {}};
        construirTempMunis(*datos, soloC3);
        QCOMPARE(datos->motor().nombresColumnas("tempMunis").join(",").toLower(),
                 QString("muni,c3,__estadomunic,_frecuencia"));
        codificarMunicipiosTodos(*datos, soloC3);
        const QList<Resultado> res = resultados(*datos);
        QCOMPARE(res[0].c3, QString("054"));
        QCOMPARE(res[1].c3, QString(""));
        // Neither row has C4 or LIT changed; "Nada de nada" gets only an empty C3.
        for (const Resultado &r : res)
            QVERIFY(r.c4 == "x" && r.lit == "x");
    }

    void mismoLiteralEnDosFilasDeTrabajo()
    {
        // Dos filas de tempMunis con el mismo literal (distinto C3 previo): se
        // envía dos veces y cada actualización alcanza a todas sus filas.
        crearProyecto(*datos, dir.filePath("dos.qln"), {{"Torrealba", "a"}, {"Torrealba", "b"}, {"Torrealba", "b"}});
        construirTempMunis(*datos, todas);
        // The previous C3 splits the three rows into 'a' (one row) and 'b' (two rows). The first
        // work row has _frecuencia 2, so the more frequent group comes first.
        QCOMPARE(datos->consultarEntero("select count(*) from tempMunis"), 2);
        QCOMPARE(datos->consultarEntero("select _frecuencia from tempMunis order by rowid limit 1"), 2);
        const BalanceMunicipios r = codificarMunicipiosTodos(*datos, todas);
        // procesados counts the 2 work rows, yet the updates reach all 3 rows of temporal1.
        QCOMPARE(r.procesados, 2);
        QCOMPARE(r.codificados, 2);
        QCOMPARE(datos->consultarEntero("select count(*) from temporal1 where C3='037' and __estadoMunic=1"), 3);
        QCOMPARE(datos->consultarEntero("select count(*) from tempMunis where C3='037'"), 2);
    }

    void codigoVacioEsEstadoDos()
    {
        // Un servidor que contesta un solo municipio pero sin código.
        ServicioFalso falso([](const QString &) {
            // One code is reported and the answer is correct, but codigosMunicipio is left empty.
            ResCodificarMunicipio r;
            r.numeroCodigosDevueltos = 1;
            r.correcto = true;
            r.literalCodificado = QStringLiteral("Algo");
            return r;
        });
        QVERIFY(falso.escuchar());
        crearProyecto(*datos, dir.filePath("vacio.qln"), {{"Veloria", "x"}});
        construirTempMunis(*datos, todas);
        const BalanceMunicipios r = codificarMunicipiosTodos(*datos, todas);
        // Restores the real services before the checks.
        servicios.configurarIni();
        QCOMPARE(r.sinCodificar, 1);
        QCOMPARE(resultados(*datos)[0].estado.toInt(), estadoSinCodificar);
        QCOMPARE(resultados(*datos)[0].c3, QString(""));
    }

    void losLiteralesVanDelMasFrecuenteAlMenos()
    {
        // El orden alfabético sería Alfa, Beta, Gamma.
        QStringList recibidos;
        ServicioFalso falso([&recibidos](const QString &literal) {
            recibidos << literal;
            // A default-constructed answer is enough here, because only the order of requests is
            // checked.
            return ResCodificarMunicipio{};
        });
        QVERIFY(falso.escuchar());
        crearProyecto(*datos, dir.filePath("orden.qln"),
                      {{"Beta", "x"}, {"Gamma", "x"}, {"Alfa", "x"}, {"Gamma", "x"}, {"Alfa", "x"}, {"Alfa", "x"}});
        construirTempMunis(*datos, todas);
        codificarMunicipiosTodos(*datos, todas);
        servicios.configurarIni();
        // Frequencies are Alfa 3, Gamma 2 and Beta 1, so requests go in that order, not
        // alphabetically.
        QCOMPARE(recibidos, QStringList({"Alfa", "Gamma", "Beta"}));
    }

    void alCancelarSoloQuedaEscritoLoProcesado()
    {
        // La petición del literal siguiente ya ha salido cuando se cancela:
        // su respuesta no debe escribirse.
        crearProyecto(*datos, dir.filePath("cancelar.qln"),
                      {{"Veloria", "x"}, {"Veloria", "x"}, {"Veloria", "x"}, {"Torrealba del Río", "x"},
                       {"Torrealba del Río", "x"}, {"Peñarrubia", "x"}, {"Villanueva", "x"}});
        construirTempMunis(*datos, todas);
        // The scripted counter cancels after two steps. It is reset to -1 right after the run so
        // later slots are not cancelled.
        ui.contador_.cancelarTras = 2;
        const BalanceMunicipios r = codificarMunicipiosTodos(*datos, todas);
        ui.contador_.cancelarTras = -1;
        QVERIFY(r.cancelado);
        // One request may already be in flight at cancellation, so procesados is 1 or 2. Only that
        // many work rows may have a state.
        QVERIFY(r.procesados >= 1 && r.procesados <= 2);
        QCOMPARE(qint64(datos->consultarEntero("select count(*) from tempMunis where __EstadoMunic is not null")),
                 r.procesados);
        QCOMPARE(datos->consultarEntero("select count(*) from temporal1 where __EstadoMunic is not null and "
                                        "MUNI in ('Peñarrubia', 'Villanueva')"),
                 0);
        // Veloria is the most frequent literal and is processed first, so all three of its rows
        // end coded.
        QCOMPARE(datos->consultarEntero("select count(*) from temporal1 where __EstadoMunic = 1 and MUNI = 'Veloria'"), 3);
    }

    void servicioCaidoEsNovecientosNoventaYNueve()
    {
        // A free port has no listener, so every call fails with a connection error.
        config::ini().escribir("caminowsdl", "caminowsdl_munic",
                               QStringLiteral("http://127.0.0.1:%1/quelon2/services/CodificadorMunicipio").arg(prueba::puertoLibre()));
        crearProyecto(*datos, dir.filePath("caido.qln"), {{"Veloria", "x"}, {"Torrealba", "x"}});
        construirTempMunis(*datos, todas);
        const BalanceMunicipios r = codificarMunicipiosTodos(*datos, todas);
        servicios.configurarIni();
        // The two literals give two errors, both counted as connection failures.
        QCOMPARE(r.erroneos, 2);
        QCOMPARE(r.fallosConexion, 2);
        for (const Resultado &res : resultados(*datos)) {
            QCOMPARE(res.estado.toInt(), estadoErroneo);
            QCOMPARE(res.c3, QString(""));
        }
    }

    void reEjecutarSinServicioConservaLoQueTeniaRespuesta()
    {
        crearProyecto(*datos, dir.filePath("reejecutar.qln"),
                      {{"Veloria", "x"}, {"Veloria", "x"}, {"Torrealba", "x"}, {"Villanueva", "x"}, {"Peñarrubia", "x"}});
        construirTempMunis(*datos, todas);
        codificarMunicipiosTodos(*datos, todas);
        // The manual assignment for Villanueva must also survive the failed rerun.
        asignarMunicipioElegido(*datos, todas, "Villanueva", {"0590", "Villanueva del Campo"});
        // Un registro llegado después, aún sin respuesta.
        datos->ejecutarSQL("insert into temporal1 (MUNI, C3, C4, LIT) values ('Valdelobos', 'x', 'x', 'x')");
        // Rebuilding tempMunis picks up the new Valdelobos row.
        construirTempMunis(*datos, todas);
        const QString filas = "select MUNI, C3, C4, LIT, __EstadoMunic from %1 order by rowid";
        const QList<QVariantList> antes = prueba::filasConsulta(datos->motor(), filas.arg("temporal1"));
        const QList<QVariantList> antesTrabajo = prueba::filasConsulta(datos->motor(), filas.arg("tempMunis"));
        // Before the rerun only Valdelobos lacks a state.
        QCOMPARE(datos->consultarEntero("select count(*) from temporal1 where __EstadoMunic is null"), 1);

        config::ini().escribir("caminowsdl", "caminowsdl_munic",
                               QStringLiteral("http://127.0.0.1:%1/quelon2/services/CodificadorMunicipio").arg(prueba::puertoLibre()));
        ui.preguntas.clear();
        const BalanceMunicipios r = codificarMunicipiosTodos(*datos, todas);
        servicios.configurarIni();

        const QVariantList sinRespuesta{"Valdelobos", "", "", "", estadoErroneo};
        // Both tables must match the snapshot row for row, except Valdelobos, which gets empty
        // codes and estadoErroneo.
        for (const auto &[tabla, previas] : {std::pair{"temporal1", antes}, std::pair{"tempMunis", antesTrabajo}}) {
            const QList<QVariantList> despues = prueba::filasConsulta(datos->motor(), filas.arg(tabla));
            QCOMPARE(despues.size(), previas.size());
            for (qsizetype i = 0; i < despues.size(); ++i) {
                const QVariantList esperada = previas[i][0] == "Valdelobos" ? sinRespuesta : previas[i];
                QVERIFY2(despues[i] == esperada, qPrintable(QString("%1 fila %2").arg(tabla).arg(i)));
            }
        }
        // The five distinct literals are all resent, and all fail, yet rows with an earlier answer
        // keep it.
        QCOMPARE(r.llamadasFallidas, 5);
        QCOMPARE(r.fallosConexion, 5);
        // La causa, una vez; tras cinco fallos seguidos se pregunta.
        QCOMPARE(ui.errores.size(), 1);
        QVERIFY2(ui.errores[0].startsWith("Llamadas al servicio fallidas (sin conexión): 5. Primer error: "),
                 qPrintable(ui.errores[0]));
        QCOMPARE(ui.preguntas, QStringList{"El servicio no responde. ¿Continuar?"});
    }

    void cincoFallosSeguidosPreguntanSiSeguir_data()
    {
        QTest::addColumn<bool>("seguir");
        QTest::addColumn<int>("conFallo");
        // Answering no stops after the fifth consecutive failure, leaving 5 rows failed and 2
        // untouched. Answering yes lets all 7 fail.
        QTest::newRow("no: para") << false << 5;
        QTest::newRow("sí: sigue") << true << 7;
    }
    void cincoFallosSeguidosPreguntanSiSeguir()
    {
        QFETCH(bool, seguir);
        QFETCH(int, conFallo);
        QList<Fila> filas;
        for (int i = 0; i < 7; ++i)
            filas.append({QStringLiteral("Lugar %1").arg(i), "x"});
        crearProyecto(*datos, dir.filePath(QStringLiteral("cinco-%1.qln").arg(seguir)), filas);
        construirTempMunis(*datos, todas);
        config::ini().escribir("caminowsdl", "caminowsdl_munic",
                               QStringLiteral("http://127.0.0.1:%1/quelon2/services/CodificadorMunicipio").arg(prueba::puertoLibre()));
        ui.preguntas.clear();
        ui.respuestas.clear();
        // One queued answer covers the single question asked.
        ui.respuestas.enqueue(seguir);
        const BalanceMunicipios r = codificarMunicipiosTodos(*datos, todas);
        servicios.configurarIni();
        QCOMPARE(ui.preguntas, QStringList{"El servicio no responde. ¿Continuar?"});
        // servicioSinRespuesta is set only when the user chose to stop.
        QCOMPARE(r.servicioSinRespuesta, !seguir);
        QCOMPARE(r.procesados, conFallo);
        QCOMPARE(datos->consultarEntero("select count(*) from temporal1 where __EstadoMunic = 999"), conFallo);
        QCOMPARE(datos->consultarEntero("select count(*) from temporal1 where __EstadoMunic is null"), 7 - conFallo);
    }

    void actualizacionFallidaVaALaListaDeErrores()
    {
        crearProyecto(*datos, dir.filePath("sinfila.qln"), {{"Veloria", "x"}, {"Torrealba", "x"}});
        construirTempMunis(*datos, todas);
        // Un literal que ya no está en las tablas: el update no alcanza filas.
        datos->ejecutarSQL("update tempMunis set MUNI='Desaparecido' where MUNI='Veloria'");
        datos->ejecutarSQL("update temporal1 set MUNI='Otro' where MUNI='Veloria'");
        const BalanceMunicipios r = codificarMunicipiosTodos(*datos, todas);
        QCOMPARE(r.erroneos, 1);
        QCOMPARE(r.codificados, 1);
        // El que no se pudo escribir cuenta solo como erróneo, no también sin codificar.
        QCOMPARE(r.sinCodificar, 0);
        // With no empty literals, the three outcome counters add up exactly to procesados.
        QCOMPARE(r.codificados + r.sinCodificar + r.erroneos, r.procesados);
        QCOMPARE(ui.errores.size(), 1);
        // The error text is matched literally, including its trailing blank and wording.
        QVERIFY(ui.errores[0].startsWith("Error 1: Error de sql \n"));
        QVERIFY(ui.errores[0].endsWith("El update tiene 0 RowsAffecteds"));
    }

    void variasFilasDesdeLaActual()
    {
        crearProyecto(*datos, dir.filePath("filas.qln"), {{"Veloria", "x"}, {"Torrealba", "x"}, {"Valdelobos", "x"}});
        construirTempMunis(*datos, todas);
        // With a limit of 2, only the first two literals of the list, Torrealba and Valdelobos,
        // are processed. Veloria in row 0 keeps a null state.
        const BalanceMunicipios r =
            codificarMunicipiosFilas(*datos, todas, {"Torrealba", "Valdelobos", "Veloria"}, 2);
        QCOMPARE(r.procesados, 2);
        // Running from a list of rows produces no summary message.
        QVERIFY(ui.mensajes.isEmpty());   // sin resumen en este modo
        const QList<Resultado> res = resultados(*datos);
        QVERIFY(res[0].estado.isNull());
        QCOMPARE(res[1].c3, QString("037"));
        QCOMPARE(res[2].c3, QString("046"));
    }

    void listaDeCandidatos_data()
    {
        QTest::addColumn<QString>("lista");
        QTest::addColumn<QStringList>("elementos");
        QTest::newRow("tres") << "059,057,032" << QStringList{"059", "057", "032"};
        QTest::newRow("con blancos") << "059, 057 ,032" << QStringList{"059", "057", "032"};
        // Quoted items may contain commas, and a blank after a closing quote also starts a new
        // item.
        QTest::newRow("comillas con comas") << "\"Villanueva, La\",\"Arce del Río\" Otro"
                                            << QStringList{"Villanueva, La", "Arce del Río", "Otro"};
        // An empty string gives an empty list, not a list with one empty item.
        QTest::newRow("vacía") << "" << QStringList{};
    }
    void listaDeCandidatos()
    {
        QFETCH(QString, lista);
        QFETCH(QStringList, elementos);
        QCOMPARE(partirListaCandidatos(lista), elementos);
    }

    void candidatosDelServicioYAsignacion()
    {
        // The ambiguous literal, sent to the local service, must return at least two candidates,
        // each starting with the literal.
        auto cliente = crearProxyCodificadorMunicipio(false, config::ini().leer("caminowsdl", "caminowsdl_munic"));
        const ResCodificarMunicipio r = cliente->codificarMunicipio("Villanueva");
        const QList<CandidatoMunicipio> c = candidatosMunicipio(r);
        QVERIFY(c.size() >= 2);
        QCOMPARE(c.size(), r.numeroCodigosDevueltos);
        for (const auto &cand : c)
            QVERIFY(cand.literal.startsWith("Villanueva", Qt::CaseInsensitive));

        ResCodificarMunicipio tres;
        tres.numeroCodigosDevueltos = 3;
        tres.codigosMunicipio = "001,002,003";
        // The quoted third literal keeps its inner comma, which is what t[2] checks.
        tres.literalesCodificados = "Uno,Dos,\"Tres, el\"";
        const QList<CandidatoMunicipio> t = candidatosMunicipio(tres);
        QCOMPARE(t.size(), 3);
        QCOMPARE(t[2].codigo, QString("003"));
        QCOMPARE(t[2].literal, QString("Tres, el"));

        crearProyecto(*datos, dir.filePath("asigna.qln"), {{"Villanueva", "x"}, {"Villanueva", "x"}, {"Veloria", "x"}});
        construirTempMunis(*datos, todas);
        codificarMunicipiosTodos(*datos, todas);
        // The chosen literal carries both kinds of quotes. The checks below expect the double
        // quotes to be dropped and the apostrophe kept.
        asignarMunicipioElegido(*datos, todas, "Villanueva", {c[0].codigo, "O'Villa \"Nueva\""});
        const QList<Resultado> res = resultados(*datos);
        // The state stays 2 after the manual assignment. C4 takes the full code and C3 takes its
        // first three characters.
        QCOMPARE(res[0].estado.toInt(), 2);
        QCOMPARE(res[0].c4, c[0].codigo);
        QCOMPARE(res[1].c3, c[0].codigo.left(3));
        QCOMPARE(res[1].lit, QString("O'Villa Nueva"));
        // Veloria, in row 2, keeps the 054 from the automatic run.
        QCOMPARE(res[2].c3, QString("054"));   // otras filas intactas
        QCOMPARE(datos->consultarEntero("select __EstadoMunic from tempMunis where MUNI='Villanueva'"), 2);
        QCOMPARE(datos->motor().valor("select LIT from tempMunis where MUNI='Villanueva'").toString(),
                 QString("O'Villa Nueva"));
    }
};

// These tests use no widgets, so the GUILESS entry point is enough.
QTEST_GUILESS_MAIN(PruebaCodMunicipio)
#include "prueba_codMunicipio.moc"
