// Asignación de unidades estadísticas por HTTP contra un servicio
// guionizado que anota cada petición: reparto de resulCodif por capas,
// estados, direcciones incompletas, lotes y capas elegidas por año.

#include "base/configQuelon.h"
#include "base/registroActividad.h"
#include "comun/interfazPrueba.h"
#include "comun/servicioGuion.h"
#include "location/motorUnidades.h"
#include "location/zonas.h"
#include "services/beans.h"
#include "services/transporteSoap.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "store/utilQuelon.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace quelon;


namespace {

// One input row; a null mun is used for the empty-municipality case.
struct Direccion {
    QVariant mun, via, numero;
};

void crearProyecto(TDataQuelon &datos, const QString &ruta, const QList<Direccion> &filas)
{
    QFile::remove(ruta);
    QCOMPARE(crearBaseDatos(ruta), QString());
    datos.fijarBaseDatos(ruta);
    datos.abrir();
    datos.ejecutarSQL(QStringLiteral("create table temporal1 (MUN %1, VIA %2, NUM %3)")
                          .arg(sql::tipoTexto(5), sql::tipoTexto(8), sql::tipoTexto(10)));
    for (const Direccion &f : filas)
        datos.ejecutarSQL(QStringLiteral("insert into temporal1 (MUN, VIA, NUM) values (?, ?, ?)"),
                          {f.mun, f.via, f.numero});
    datos.crearColumnasEstado();
    datos.crearClavePrimaria();
    // Four layers share code length '6'. Only the two chosen 2011 layers should get columns and
    // travel.
    crearTablaZonasSiFalta(datos);
    // Dos capas de 2011 elegidas, una de 2011 sin elegir y una de 2021 elegida.
    const char *zonas[][5] = {{"1", "2011", "Secciones", "SU_SECC11", "si"},
                              {"2", "2011", "Distritos", "SU_DIST11", "si"},
                              {"3", "2011", "Barrios", "SU_BARR11", "no"},
                              {"1", "2021", "Secciones", "SU_SECC21", "si"}};
    for (const auto &z : zonas)
        datos.ejecutarSQL(QStringLiteral("insert into zonas (codigo_zona, ano, nombre_zona, longitud_codigo, "
                                         "campo_crear, generar_zona) values (?, ?, ?, '6', ?, ?)"),
                          {z[0], z[1], z[2], z[3], z[4]});
}

// What one call carried: one filter for codificarCapas, one per list item otherwise.
struct PeticionAnotada {
    QString operacion;
    QList<FiltroCapasBean> filtros;
};

// resulCodif por número: "1" da "12#,0034"; "2" deja vacía la segunda capa;
// "3" trae un solo valor; "4" ninguno; "5", tres para dos capas; "666" hace
// fallar la llamada.
QString resultadoDe(const QString &numero)
{
    // The tests expect "12#,0034" to give SU_DIST11 "12" and SU_SECC11 "0034", in the order of
    // capas.campos. Any number not listed, "1" and "666" included, gets that default answer.
    if (numero == QLatin1String("2"))
        return QStringLiteral("77#,");
    if (numero == QLatin1String("3"))
        return QStringLiteral("55");
    if (numero == QLatin1String("4"))
        return QStringLiteral("#,");
    if (numero == QLatin1String("5"))
        return QStringLiteral("12,0034,99");
    return QStringLiteral("12#,0034");
}

// Cómo falla el servicio entero, si falla.
enum class Fallo { Ninguno, Http500, Basura };

// fallo is set by a test and applies to every call that follows, after the call has been recorded.
class ServicioUnidades {
public:
    ServicioUnidades() : servicio_([this](const soap::Peticion &p) { return contestar(p); }) {}
    bool escuchar() { return servicio_.escuchar({{"caminowsdl_unest", "AsignarUnidadesTerritoriales"}}); }
    QList<PeticionAnotada> peticiones;
    Fallo fallo = Fallo::Ninguno;

private:
    prueba::RespuestaGuion contestar(const soap::Peticion &peticion)
    {
        PeticionAnotada anotada{peticion.operacion->nombre, {}};
        prueba::RespuestaGuion r;
        // A single call reads six positional arguments. Its answer carries an empty key, while
        // list answers echo each filter's claveFich.
        if (anotada.operacion == QLatin1String("codificarCapas")) {
            const auto &a = peticion.argumentos;
            FiltroCapasBean f;
            f.cmun = a.at(0).texto();
            f.cvia = a.at(1).texto();
            f.TNumero = a.at(2).texto();
            f.numero = a.at(3).texto();
            f.calif = a.at(4).texto();
            f.capasAcodif = a.at(5).texto();
            anotada.filtros << f;
            r.resultado = aValor(ResCodificarCapa{{}, resultadoDe(f.numero)});
        } else {
            Lista<ResCodificarCapa> lista;
            for (const auto &f : desdeValor<ListaFiltroCapasBean>(peticion.argumentos.at(0)).listaFiltroCapas) {
                anotada.filtros << *f;
                lista << ResCodificarCapa{f->claveFich, resultadoDe(f->numero)};
            }
            r.resultado = aValor(lista);
        }
        peticiones << anotada;
        // Http500 and Basura (a status 200 with a non-SOAP body) fail every call. "666" fails only
        // the call that carries it, so the whole batch loses its answers.
        if (fallo == Fallo::Http500)
            return prueba::RespuestaGuion::error(500, "fallo");
        if (fallo == Fallo::Basura)
            return prueba::RespuestaGuion::error(200, "<html>no es SOAP</html>");
        for (const FiltroCapasBean &f : std::as_const(anotada.filtros))
            if (f.numero == QLatin1String("666"))
                return prueba::RespuestaGuion::error(500, "fallo");
        return r;
    }

    prueba::ServicioGuion servicio_;
};

// Municipality, via and number columns; the last two entries are empty. In the log, tiponum and
// calif travel empty.
const ColumnasUnidades columnas{QStringLiteral("MUN"), QStringLiteral("VIA"), QStringLiteral("NUM"), {}, {}};

// For each row in _clavepri order: the state, or "-" when it is NULL, then SU_DIST11 and
// SU_SECC11. A NULL code reads as "", so tests that need NULL query it directly.
QList<QStringList> filas(TDataQuelon &datos)
{
    QList<QStringList> r;
    QSqlQuery q = datos.motor().consultar(
        QStringLiteral("select __EstadoUnEst, SU_DIST11, SU_SECC11 from temporal1 order by _clavepri"));
    while (q.next())
        r.append({q.value(0).isNull() ? QStringLiteral("-") : q.value(0).toString(), q.value(1).toString(),
                  q.value(2).toString()});
    return r;
}

} // namespace

// Same layout as the coordinates test: a shared temp dir, service, project and ui, reset by init.
class PruebaAsignarUnidades : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    ServicioUnidades servicio;
    std::unique_ptr<TDataQuelon> datos;
    prueba::InterfazPrueba ui;

    QString proyecto() const { return dir.filePath(QStringLiteral("unest.qln")); }
    QString log() const
    {
        QFile f(dir.filePath(QStringLiteral("quelon.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Builds the project, reads the chosen layers for the year (2011 by default) and builds
    // tempUnEst. After this temporal1 has the SU_DIST11 and SU_SECC11 columns that filas reads.
    CapasSeleccionadas preparar(const QList<Direccion> &direcciones, const QString &ano = QStringLiteral("2011"))
    {
        crearProyecto(*datos, proyecto(), direcciones);
        const CapasSeleccionadas capas = capasSeleccionadas(datos->motor(), ano);
        construirTempUnEst(*datos, columnas, capas);
        return capas;
    }

private Q_SLOTS:
    // The INI path comes first, logging goes to a file in the temp dir, and the service must be
    // listening before any test runs.
    void initTestCase()
    {
        config::fijarRutaIni(dir.filePath("quelon.ini"));
        QVERIFY(config::crearIniPorDefecto());
        config::ini().escribir("log", "hacer", QStringLiteral("S"));
        config::ini().escribir("log", "fichero", dir.filePath(QStringLiteral("quelon.log")));
        reiniciarLog();
        QVERIFY(servicio.escuchar());
        datos = std::make_unique<TDataQuelon>();
    }
    // Clears recorded requests, collected messages and the previous test's log file.
    void init()
    {
        servicio.peticiones.clear();
        ui.mensajes.clear();
        ui.errores.clear();
        QFile::remove(dir.filePath(QStringLiteral("quelon.log")));
    }
    void cleanup() { datos->motor().cerrar(); }

    // Cada dirección, de una en una y por lotes: estado y códigos escritos.
    void casosDeDireccion_data()
    {
        QTest::addColumn<int>("lote");
        QTest::addColumn<QVariant>("mun");
        QTest::addColumn<QVariant>("via");
        QTest::addColumn<QVariant>("numero");
        QTest::addColumn<bool>("enviada");
        QTest::addColumn<QStringList>("fila");   // estado, SU_DIST11, SU_SECC11: las capas van por nombre
        // Every case runs in single mode and in batch mode, the latter with names prefixed "lote:
        // ".
        for (int lote : {1, 10}) {
            const QByteArray m = lote > 1 ? "lote: " : "";
            QTest::newRow(QByteArray(m + "dos capas \"12#,0034\"").constData()) << lote << QVariant("05301") << QVariant("77") << QVariant("1")
                                                        << true << QStringList{"1", "12", "0034"};
            // Only the first layer gets a code, so state 3 marks the address as partly assigned.
            QTest::newRow(QByteArray(m + "segunda vacía").constData()) << lote << QVariant("05301") << QVariant("77") << QVariant("2") << true
                                               << QStringList{"3", "77", ""};
            QTest::newRow(QByteArray(m + "falta la segunda").constData()) << lote << QVariant("05301") << QVariant("77") << QVariant("3")
                                                  << true << QStringList{"3", "55", ""};
            // Ninguna capa con código: no encontrada, no asignada en parte.
            QTest::newRow(QByteArray(m + "ninguna capa").constData()) << lote << QVariant("05301") << QVariant("77")
                                                                       << QVariant("4") << true << QStringList{"2", "", ""};
            // Más códigos que capas: la respuesta no es válida.
            QTest::newRow(QByteArray(m + "un código de más").constData())
                << lote << QVariant("05301") << QVariant("77") << QVariant("5") << true << QStringList{"999", "", ""};
            // Una dirección incompleta no viaja: queda sin asignar.
            QTest::newRow(QByteArray(m + "número vacío").constData()) << lote << QVariant("05301") << QVariant("77")
                                                                       << QVariant("") << false << QStringList{"2", "", ""};
            // The failed call leaves 999 and writes no codes.
            QTest::newRow(QByteArray(m + "fallo de la llamada").constData()) << lote << QVariant("05301") << QVariant("77")
                                                                              << QVariant("666") << true
                                                                              << QStringList{"999", "", ""};
        }
        // Single mode only: a NULL municipality is not sent and the rows get state 2.
        QTest::newRow("municipio vacío") << 1 << QVariant() << QVariant("77") << QVariant("1") << false
                                         << QStringList{"2", "", ""};
    }
    void casosDeDireccion()
    {
        QFETCH(int, lote);
        QFETCH(QVariant, mun);
        QFETCH(QVariant, via);
        QFETCH(QVariant, numero);
        QFETCH(bool, enviada);
        QFETCH(QStringList, fila);
        // Two identical rows make one processed value, and both rows must end up alike.
        const CapasSeleccionadas capas = preparar({{mun, via, numero}, {mun, via, numero}});
        const procesos::BalanceEjecucion r = asignarUnidadesTodas(*datos, columnas, capas, lote, ui);
        QCOMPARE(r.procesados, 1);
        QCOMPARE(servicio.peticiones.size(), enviada ? 1 : 0);
        if (enviada) {
            const FiltroCapasBean &f = servicio.peticiones.at(0).filtros.at(0);
            // Only the first three characters of the municipality travel: "05301" becomes "053".
            QCOMPARE(f.cmun, mun.toString().left(3));
            QCOMPARE(f.capasAcodif, capas.codigos);
        }
        QCOMPARE(filas(*datos), QList<QStringList>({fila, fila}));
    }

    // Solo las capas elegidas del año de la lista viajan, en el orden de la
    // rejilla (por nombre); sin ninguna elegida no se procesa nada.
    void capasDelAnoYNinguna()
    {
        // Fields are sorted by name, DIST before SECC, and the codes follow them as "2,1". Barrios
        // is not chosen, and the 2021 layer belongs to another year.
        CapasSeleccionadas capas = preparar({{"05301", "77", "1"}});
        QCOMPARE(capas.campos, QStringList({"SU_DIST11", "SU_SECC11"}));
        QCOMPARE(capas.codigos, QStringLiteral("2,1"));
        QVERIFY(!datos->motor().nombresColumnas(QStringLiteral("temporal1")).contains(QStringLiteral("SU_SECC21")));
        // With every layer unchecked, capasSeleccionadas returns nothing. Neither entry point
        // processes anything or calls the service.
        datos->ejecutarSQL(QStringLiteral("update zonas set generar_zona = 'no'"));
        capas = capasSeleccionadas(datos->motor(), QStringLiteral("2011"));
        QCOMPARE(asignarUnidadesTodas(*datos, columnas, capas, 1, ui).procesados, 0);
        QCOMPARE(asignarUnidadesFilas(*datos, columnas, capas, {{"05301", "77", "1"}}, 1, {}, ui).procesados, 0);
        QVERIFY(servicio.peticiones.isEmpty());
    }

    // 250 direcciones con lote 100: tres peticiones de 100, 100 y 50,
    // numeradas 1, 2 y 3 en el registro, con las dos capas en cada una; el
    // lote fallido suma sus 50 direcciones a las erróneas y no escribe nada.
    void lotesYLoteFallido()
    {
        // Vias 1001..1250 make every address distinct. All numbers are "1" except the last, which
        // is "666": 450 rows and 250 values in all.
        QList<Direccion> direcciones;
        // Las 200 primeras dos veces: la frecuencia las pone delante y el
        // lote fallido (el que lleva el 666) es el tercero.
        for (int i = 1; i <= 250; ++i)
            for (int veces = i <= 200 ? 2 : 1; veces > 0; --veces)
                direcciones.append({"05301", QString::number(1000 + i), i < 250 ? "1" : "666"});
        const CapasSeleccionadas capas = preparar(direcciones);
        const procesos::BalanceEjecucion r = asignarUnidadesTodas(*datos, columnas, capas, 100, ui);
        QList<int> tamanos;
        for (const PeticionAnotada &p : std::as_const(servicio.peticiones)) {
            QCOMPARE(p.operacion, QStringLiteral("codificarListaCapas"));
            tamanos << int(p.filtros.size());
            // claveFich restarts at 0 in each request, and every filter carries both layers.
            for (qsizetype i = 0; i < p.filtros.size(); ++i) {
                QCOMPARE(p.filtros.at(i).claveFich, QString::number(i));
                QCOMPARE(p.filtros.at(i).capasAcodif, QStringLiteral("2,1"));
            }
        }
        QCOMPARE(tamanos, QList<int>({100, 100, 50}));
        QCOMPARE(r.procesados, 250);
        QCOMPARE(r.codificados, 200);
        QCOMPARE(r.erroneos, 50);
        const QString texto = log();
        for (int n : {1, 2, 3})
            QVERIFY(texto.contains(QStringLiteral("Procesando Lote %1").arg(n)));
        // The log shows the trimmed municipality 053 and the empty tiponum and calif.
        QVERIFY(texto.contains(QStringLiteral("Capas a codificar: municipio: 053 codvia: 1001 número: 1 tiponum:  calif: ")));
        QVERIFY(texto.contains(QStringLiteral("[053-1001-1--]")));
        QVERIFY(texto.contains(QStringLiteral("Grabar datos en temporal 1: Ok")));
        QVERIFY(texto.contains(QStringLiteral("Excepción WebService: ")));
        // The failed batch produces one error message, not one per address.
        QCOMPARE(ui.errores.size(), 1);
        // Lo del lote fallido queda erróneo y sin códigos.
        MotorBD &m = datos->motor();
        // The 50 rows of the failed batch are 999 with no codes. The 400 rows of the first 200
        // values get 12 and 0034.
        QCOMPARE(m.valor("select count(*) from temporal1 where __EstadoUnEst = 999 and SU_SECC11 is null").toInt(), 50);
        QCOMPARE(m.valor("select count(*) from temporal1 where __EstadoUnEst = 1 and SU_DIST11 = '12' "
                         "and SU_SECC11 = '0034'").toInt(), 400);
        QVERIFY(ui.mensajes.last().startsWith(
            QStringLiteral("Fin de la asignación de Unidades estadísticas\n\n"
                           "Registros procesados: 250 (valores distintos), 450 registros \n\n"
                           "Registros codificados: 200 (valores distintos), 400 registros \n"
                           "Registros erróneos: 50 (valores distintos), 50 registros \n"
                           "Registros sin codificar: 0 (valores distintos), 0 registros ")));
    }

    // Un registro con el número corregido: viaja el corregido y se escribe en
    // las filas del número guardado; el resumen final cuenta lo procesado.
    void filaConNumeroCorregidoYResumen()
    {
        // Only the "1B" address is sent, with the corrected number "2". Its answer "77#," leaves
        // it partly assigned (state 3, DIST 77), and the "9" row stays untouched.
        const CapasSeleccionadas capas = preparar({{"05301", "77", "1B"}, {"05301", "77", "9"}});
        asignarUnidadesFilas(*datos, columnas, capas, {{"05301", "77", "1B"}}, 1, QStringLiteral("2"), ui);
        QCOMPARE(servicio.peticiones.at(0).filtros.at(0).numero, QStringLiteral("2"));
        QCOMPARE(filas(*datos), QList<QStringList>({{"3", "77", ""}, {"-", "", ""}}));
        // Rebuilt so the full pass sends both stored numbers. Both get the default two-layer
        // answer, so 2 are coded.
        construirTempUnEst(*datos, columnas, capas);
        asignarUnidadesTodas(*datos, columnas, capas, 1, ui);
        QVERIFY(ui.mensajes.last().startsWith(
            QStringLiteral("Fin de la asignación de Unidades estadísticas\n\n"
                           "Registros procesados: 2 (valores distintos), 2 registros \n\n"
                           "Registros codificados: 2 (valores distintos), 2 registros \n"
                           "Registros erróneos: 0 (valores distintos), 0 registros \n"
                           "Registros sin codificar: 0 (valores distintos), 0 registros ")));
    }

    // Un registro suelto comprueba el número corregido, no el guardado: un
    // número tecleado donde no lo había viaja.
    void filaSinNumeroConNumeroCorregido()
    {
        // The stored number is empty, but the corrected "1" is checked and sent. The rows get the
        // default answer, unlike the "número vacío" case, which never travels.
        const CapasSeleccionadas capas = preparar({{"05301", "77", ""}});
        asignarUnidadesFilas(*datos, columnas, capas, {{"05301", "77", ""}}, 1, QStringLiteral("1"), ui);
        QCOMPARE(servicio.peticiones.size(), 1);
        QCOMPARE(filas(*datos), QList<QStringList>({{"1", "12", "0034"}}));
    }

    // Cualquier fallo del servicio, de una en una y por lotes: 999 en lo que
    // no tenía respuesta y lo asignado (1, 3) o no encontrado (2) se queda
    // como estaba, con sus códigos.
    void fallosGuardanRespuestas_data()
    {
        // The failure kind travels as an int and is cast back to Fallo in the test.
        QTest::addColumn<int>("lote");
        QTest::addColumn<int>("fallo");
        for (int lote : {1, 10}) {
            QTest::addRow("lote %d: HTTP 500", lote) << lote << int(Fallo::Http500);
            QTest::addRow("lote %d: basura", lote) << lote << int(Fallo::Basura);
        }
    }
    void fallosGuardanRespuestas()
    {
        QFETCH(int, lote);
        QFETCH(int, fallo);
        // First pass with a working service: the three addresses end up coded (1), partly assigned
        // (3) and not found (2).
        const CapasSeleccionadas capas = preparar({{"05301", "77", "1"}, {"05301", "77", "2"}, {"05301", "77", "4"}});
        asignarUnidadesTodas(*datos, columnas, capas, lote, ui);
        const QList<QStringList> respondidas{{"1", "12", "0034"}, {"3", "77", ""}, {"2", "", ""}};
        QCOMPARE(filas(*datos), respondidas);
        // Adds a fourth address that has never been answered. tempUnEst is rebuilt so it takes
        // part in the failing pass.
        datos->ejecutarSQL(QStringLiteral("insert into temporal1 (MUN, VIA, NUM) values ('05301', '78', '1')"));
        construirTempUnEst(*datos, columnas, capas);
        servicio.fallo = Fallo(fallo);
        // Every one of the four addresses counts as erroneous, yet only the new row gets 999; the
        // three answered rows keep their states and codes.
        const procesos::BalanceEjecucion r = asignarUnidadesTodas(*datos, columnas, capas, lote, ui);
        // Reset before the checks, so a failing comparison cannot leave the shared service failing
        // for later tests.
        servicio.fallo = Fallo::Ninguno;
        QCOMPARE(r.erroneos, 4);
        QVERIFY(r.ningunaLlamadaBien());
        const QList<QStringList> conFallida = respondidas + QList<QStringList>{{"999", "", ""}};
        QCOMPARE(filas(*datos), conFallida);
    }

    // Un servicio que no contesta se deja con el tiempo de espera del INI,
    // el mismo de los seis servicios: 999 y no un minuto por llamada.
    void servicioMudoConElTiempoDeEsperaDelIni()
    {
        // Accepts connections and keeps the sockets, but never answers on them.
        QTcpServer mudo;
        QVERIFY(mudo.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> abiertas;
        connect(&mudo, &QTcpServer::newConnection, [&] { abiertas << mudo.nextPendingConnection(); });
        // Saves the configured address so it can be restored below.
        const QString direccion = config::ini().leer(QLatin1String(config::seccionWsdl), "caminowsdl_unest");
        config::ini().escribir(QLatin1String(config::seccionWsdl), "caminowsdl_unest",
                               QStringLiteral("http://127.0.0.1:%1/quelon2/services/AsignarUnidadesTerritoriales")
                                   .arg(mudo.serverPort()));
        // reiniciarTiemposEspera makes the new INI value take effect for the calls that follow.
        config::ini().escribir("servicios", "tiempoespera", "300");
        soap::reiniciarTiemposEspera();
        const CapasSeleccionadas capas = preparar({{"05301", "77", "1"}});
        QElapsedTimer reloj;
        reloj.start();
        const procesos::BalanceEjecucion r = asignarUnidadesTodas(*datos, columnas, capas, 1, ui);
        // The address and timeout are restored before the checks, so a failure cannot leave this
        // setup for later tests.
        config::ini().escribir(QLatin1String(config::seccionWsdl), "caminowsdl_unest", direccion);
        config::ini().escribir("servicios", "tiempoespera", "");
        soap::reiniciarTiemposEspera();
        QCOMPARE(r.erroneos, 1);
        QCOMPARE(filas(*datos), QList<QStringList>({{"999", "", ""}}));
        // The whole run has to finish within 10 seconds, which shows the INI timeout was applied.
        QVERIFY2(reloj.elapsed() < 10000, qPrintable(QString::number(reloj.elapsed())));
    }
};

QTEST_GUILESS_MAIN(PruebaAsignarUnidades)
#include "prueba_asignarUnidades.moc"
