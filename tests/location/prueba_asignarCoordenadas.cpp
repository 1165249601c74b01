// Asignación de coordenadas por HTTP: contra un servicio guionizado que anota
// cada petición (casos límite de una en una y por lotes) y contra los
// servicios locales, cuyas coordenadas se comparan con verdad.csv.

#include "base/configQuelon.h"
#include "base/registroActividad.h"
#include "comun/interfazPrueba.h"
#include "comun/servicioGuion.h"
#include "location/motorCoordenadas.h"
#include "services/beans.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "store/utilQuelon.h"

#include <QtTest>

#include <tuple>

using namespace quelon;

namespace {

// One input row; QVariant keeps a null value (stored as NULL) apart from an empty string, and the
// cases below use both.
struct Direccion {
    QVariant via, tipo, numero, calif;
};

// Proyecto con temporal1(VIA, TIPO, NUM, CALIF, X, Y) y las columnas de estado.
void crearProyecto(TDataQuelon &datos, const QString &ruta, const QList<Direccion> &filas)
{
    // Each call starts from a fresh file at the same path, and crearBaseDatos is expected to
    // return an empty message.
    QFile::remove(ruta);
    QCOMPARE(crearBaseDatos(ruta), QString());
    datos.fijarBaseDatos(ruta);
    datos.abrir();
    // X and Y both take the double type through the shared %5 placeholder; the text widths go to
    // sql::tipoTexto.
    datos.ejecutarSQL(QStringLiteral("create table temporal1 (VIA %1, TIPO %2, NUM %3, CALIF %4, X %5, Y %5)")
                          .arg(sql::tipoTexto(8), sql::tipoTexto(2), sql::tipoTexto(10), sql::tipoTexto(4),
                               QLatin1String(sql::tipoDoble)));
    // All inserts run in one transaction; lotesYLoteFallido inserts 450 rows through here.
    datos.motor().enUnaTransaccion([&] {
        for (const Direccion &f : filas)
            datos.ejecutarSQL(QStringLiteral("insert into temporal1 (VIA, TIPO, NUM, CALIF) values (?, ?, ?, ?)"),
                              {f.via, f.tipo, f.numero, f.calif});
    });
    // State columns and the primary key are added after the data. The tests read results by
    // insertion position (f.at(0) is the first Direccion), so they rely on _clavepri following the
    // insert order.
    datos.crearColumnasEstado();
    datos.crearClavePrimaria();
}

// Raw QVariants, so a NULL state or coordinate can be told apart from 0.
struct Resultado {
    QVariant estado;
    QVariant x, y;
};

// One Resultado per row of temporal1, in _clavepri order, which is the order crearProyecto
// inserted them.
QList<Resultado> resultados(TDataQuelon &datos)
{
    QList<Resultado> r;
    QSqlQuery q = datos.motor().consultar(QStringLiteral("select __EstadoCoord, X, Y from temporal1 order by _clavepri"));
    while (q.next())
        r.append({q.value(0), q.value(1), q.value(2)});
    return r;
}

// What the scripted service received in one call. codificarNumero records one bean, and a list
// call records one bean per list item.
struct PeticionAnotada {
    QString operacion;
    QList<NumeroBean> numeros;   // una para codificarNumero
};

// Coordenadas que da el servicio guionizado: la vía y el número las fijan.
// "99" no tiene coordenadas; "666" hace fallar la llamada (y el lote que lo
// lleva); los de coordenadasNoValidas traen una X o una Y que no es un número.
double xDe(const NumeroBean &n) { return n.codigoVia.toInt() * 10.0 + n.numero.toInt() + 0.25; }
// Worked example: via "100", number "1" gives X = 100*10 + 1 + 0.25 = 1001.25 and Y = 4000001.5.
// These are the values lotesYLoteFallido looks for in the log as "X: 1001.25 | Y: 4000001.50".
double yDe(const NumeroBean &n) { return 4000000.0 + n.numero.toInt() + 0.5; }

// Keyed by number; the pair replaces both X and Y. The entries are a non-numeric X, a NaN X, an
// infinite Y, and a 5000-digit X too large for a finite double.
const QHash<QString, std::pair<QString, QString>> coordenadasNoValidas{
    {QStringLiteral("701"), {QStringLiteral("abc"), QStringLiteral("4000000.5")}},
    {QStringLiteral("702"), {QStringLiteral("nan"), QStringLiteral("4000000.5")}},
    {QStringLiteral("703"), {QStringLiteral("1000.5"), QStringLiteral("inf")}},
    {QStringLiteral("704"), {QString(5000, QLatin1Char('7')), QStringLiteral("4000000.5")}},
};

// Wraps a ServicioGuion. Every request goes through contestar and is appended to peticiones, which
// init and some tests clear before counting.
class ServicioNumeros {
public:
    // The callback captures this, so the object has to stay where it was built; it lives as a
    // member of the test class.
    ServicioNumeros() : servicio_([this](const soap::Peticion &p) { return contestar(p); }) {}
    // initTestCase fails unless this returns true, so every test can count on the service
    // listening.
    bool escuchar() { return servicio_.escuchar({{"caminowsdl_numero", "CodificadorNumero"}}); }
    QList<PeticionAnotada> peticiones;

private:
    // The response echoes the request and adds X and Y with two decimals, except for "99", which
    // stays without coordinates. Numbers in coordenadasNoValidas then overwrite both, e.g. "701"
    // gives X "abc" and Y "4000000.5".
    static ResCodificarNumero respuesta(const NumeroBean &n)
    {
        ResCodificarNumero r;
        // Assigning through the base reference copies every NumeroBean field into the response,
        // claveFich included.
        static_cast<NumeroBean &>(r) = n;
        if (n.numero != QLatin1String("99")) {
            r.x = QString::number(xDe(n), 'f', 2);
            r.y = QString::number(yDe(n), 'f', 2);
        }
        // std::tie assigns both fields from the pair at once.
        if (coordenadasNoValidas.contains(n.numero))
            std::tie(r.x, r.y) = coordenadasNoValidas.value(n.numero);
        return r;
    }

    // The request is recorded before the failure check, so failed calls still show up in
    // peticiones. Any "666" in a call turns the whole call into an HTTP 500, so a batch that
    // carries one loses every answer in it.
    prueba::RespuestaGuion contestar(const soap::Peticion &peticion)
    {
        PeticionAnotada anotada{peticion.operacion->nombre, {}};
        prueba::RespuestaGuion r;
        if (anotada.operacion == QLatin1String("codificarNumero")) {
            const auto &a = peticion.argumentos;
            NumeroBean n;
            n.codigoVia = a.at(0).texto();
            n.numero = a.at(1).texto();
            n.calificador = a.at(2).texto();
            n.tipoNumero = a.at(3).texto();
            // With only four arguments, proyeccion is left empty.
            n.proyeccion = a.size() > 4 ? a.at(4).texto() : QString();
            anotada.numeros << n;
            r.resultado = aValor(respuesta(n));
        } else {
            Lista<ResCodificarNumero> lista;
            for (const auto &n : desdeValor<ListaNumerosBean>(peticion.argumentos.at(0)).listaNumeros) {
                anotada.numeros << *n;
                lista << respuesta(*n);
            }
            r.resultado = aValor(lista);
        }
        peticiones << anotada;
        for (const NumeroBean &n : std::as_const(anotada.numeros))
            if (n.numero == QLatin1String("666"))
                return prueba::RespuestaGuion::error(500, "fallo");
        return r;
    }

    // Declared after peticiones, so it is built after the list and destroyed before it; the
    // callback never sees a destroyed list.
    prueba::ServicioGuion servicio_;
};

// conTodas names all six columns. sinTipoNiCalif leaves tipo and calificador empty, so those
// values are never read from the table.
const ColumnasCoordenadas conTodas{QStringLiteral("VIA"), QStringLiteral("TIPO"), QStringLiteral("NUM"),
                                   QStringLiteral("CALIF"), QStringLiteral("X"), QStringLiteral("Y")};
const ColumnasCoordenadas sinTipoNiCalif{QStringLiteral("VIA"), {}, QStringLiteral("NUM"), {},
                                         QStringLiteral("X"), QStringLiteral("Y")};

} // namespace

// One temporary directory holds the INI, the log and the project. The service, the TDataQuelon and
// ui are shared by every test, and init resets them.
class PruebaAsignarCoordenadas : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    ServicioNumeros servicio;
    // Created in initTestCase, after the INI and log are set.
    std::unique_ptr<TDataQuelon> datos;
    prueba::InterfazPrueba ui;

    // Every test reuses this path; crearProyecto removes the old file first.
    QString proyecto() const { return dir.filePath(QStringLiteral("coord.qln")); }
    QString log() const
    {
        QFile f(dir.filePath(QStringLiteral("quelon.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private Q_SLOTS:
    // Order matters here. The INI path is set before anything is written, logging goes to a file
    // in the temp dir, and reiniciarLog makes the log take those settings. The service must be
    // listening before the first test.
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
    // Clears messages and recorded requests, and puts the projection back to etrs89, since
    // tipoPorDefectoYProyeccion writes ED50. It also deletes and restarts the log so log() only
    // holds this test's output.
    void init()
    {
        ui.mensajes.clear();
        ui.errores.clear();
        servicio.peticiones.clear();
        config::ini().escribir("caminowsdl", "sistemacoordenadas", QStringLiteral("etrs89"));
        QFile::remove(dir.filePath(QStringLiteral("quelon.log")));
        reiniciarLog();
    }
    // Closes the project after each test. Tests that loop close it themselves before the next
    // crearProyecto.
    void cleanup() { datos->motor().cerrar(); }

    // De una en una y por lotes, cada dirección con su estado, X e Y y lo que
    // viajó al servicio.
    void casosDeDireccion_data()
    {
        QTest::addColumn<int>("lote");
        QTest::addColumn<QVariant>("via");
        QTest::addColumn<QVariant>("tipo");
        QTest::addColumn<QVariant>("numero");
        QTest::addColumn<QVariant>("calif");
        QTest::addColumn<QVariant>("estado");     // nulo: sin estado
        QTest::addColumn<bool>("conCoordenadas"); // X e Y del servicio; si no, 0 (o nulas sin estado)
        QTest::addColumn<QString>("enviado");     // "via|tipo|numero|calif" o vacío si no se envió
        // A default QVariant, inserted as NULL. QVariant("") instead stores an empty string.
        const QVariant nulo;
        QTest::newRow("codificada") << 1 << QVariant("123") << QVariant("n") << QVariant("12") << QVariant("b")
                                   << QVariant(1) << true << "123|n|12|b";
        QTest::newRow("número vacío") << 1 << QVariant("123") << nulo << QVariant("") << nulo << QVariant(2) << false
                                      << "";
        QTest::newRow("código vacío") << 1 << nulo << nulo << QVariant("5") << nulo << QVariant(2) << false << "";
        // Calificador "0" travels empty, and a null tipo travels empty in single mode: "123||7|".
        QTest::newRow("calificador 0") << 1 << QVariant("123") << nulo << QVariant("7") << QVariant("0")
                                       << QVariant(1) << true << "123||7|";
        QTest::newRow("sin X ni Y") << 1 << QVariant("123") << nulo << QVariant("99") << nulo << QVariant(2) << false
                                    << "123||99|";
        QTest::newRow("fallo de la llamada") << 1 << QVariant("123") << nulo << QVariant("666") << nulo
                                             << QVariant(999) << false << "123||666|";
        // In batch mode the calificador "ñ" arrives upper-cased as "Ñ".
        QTest::newRow("lote: acentos en mayúsculas") << 10 << QVariant("123") << QVariant("n") << QVariant("12")
                                                     << QVariant("ñ") << QVariant(1) << true << "123|n|12|Ñ";
        // In batch mode an empty number is not sent and its rows keep a null state and null X/Y.
        // It still counts as processed, while single mode writes state 2.
        QTest::newRow("lote: número vacío solo se cuenta") << 10 << QVariant("123") << nulo << QVariant("") << nulo
                                                           << nulo << false << "";
        QTest::newRow("lote: calificador 0") << 10 << QVariant("123") << nulo << QVariant("7") << QVariant("0")
                                             << QVariant(1) << true << "123||7|";
        // Sin posición no hay coordenadas, también por lotes.
        QTest::newRow("lote: sin X ni Y") << 10 << QVariant("123") << nulo << QVariant("99") << nulo << QVariant(2)
                                          << false << "123||99|";
        // The 666 makes the one-address batch fail, so its rows get 999.
        QTest::newRow("lote fallido") << 10 << QVariant("123") << nulo << QVariant("666") << nulo << QVariant(999)
                                      << false << "123||666|";
        // Una X o una Y que no es un número finito es una respuesta no válida: 999.
        for (const QString &numero : coordenadasNoValidas.keys())
            for (int lote : {1, 10})
                QTest::addRow("no válida %s, lote %d", qPrintable(numero), lote)
                    << lote << QVariant("123") << nulo << QVariant(numero) << nulo << QVariant(999) << false
                    << "123||" + numero + "|";
    }
    void casosDeDireccion()
    {
        QFETCH(int, lote);
        QFETCH(QVariant, via);
        QFETCH(QVariant, tipo);
        QFETCH(QVariant, numero);
        QFETCH(QVariant, calif);
        QFETCH(QVariant, estado);
        QFETCH(bool, conCoordenadas);
        QFETCH(QString, enviado);
        // Dos filas con la misma dirección: las dos reciben la respuesta.
        crearProyecto(*datos, proyecto(), {{via, tipo, numero, calif}, {via, tipo, numero, calif}});
        construirTempCoord(*datos, conTodas);
        // The false argument means all addresses are processed, not only blank ones (see
        // soloEnBlanco). The two identical rows count as one processed value.
        const procesos::BalanceEjecucion r = asignarCoordenadasTodas(*datos, conTodas, lote, false, ui);
        QCOMPARE(r.procesados, 1);

        // An empty enviado means nothing reached the service at all.
        if (enviado.isEmpty()) {
            QVERIFY(servicio.peticiones.isEmpty());
        } else {
            QCOMPARE(servicio.peticiones.size(), 1);
            // Any lote above 1 uses the list operation, even for a single address.
            QCOMPARE(servicio.peticiones.at(0).operacion,
                     lote > 1 ? QStringLiteral("codificarListaNumeros") : QStringLiteral("codificarNumero"));
            const NumeroBean &n = servicio.peticiones.at(0).numeros.at(0);
            QCOMPARE(QStringList({n.codigoVia, n.tipoNumero, n.numero, n.calificador}).join(QLatin1Char('|')), enviado);
            // The INI value "etrs89" arrives upper-cased.
            QCOMPARE(n.proyeccion, QStringLiteral("ETRS89"));
        }
        // Only via and number are filled, because xDe and yDe read nothing else.
        NumeroBean pedido;
        pedido.codigoVia = via.toString();
        pedido.numero = numero.toString();
        for (const Resultado &f : resultados(*datos)) {
            // The state is normalised to an int or a null QVariant so it compares equal whatever
            // type the column returns.
            QCOMPARE(f.estado.isNull() ? QVariant() : QVariant(f.estado.toInt()), estado);
            if (conCoordenadas) {
                QCOMPARE(f.x.toDouble(), xDe(pedido));
                QCOMPARE(f.y.toDouble(), yDe(pedido));
            } else if (estado.isNull()) {
                QVERIFY(f.x.isNull() && f.y.isNull());
            } else {
                QCOMPARE(f.x.toDouble(), 0.0);
                QCOMPARE(f.y.toDouble(), 0.0);
            }
        }
        // Counters are per distinct address, so they are 1 or 0 here even though two rows exist.
        const qint64 esperadoCodificados = estado == QVariant(1) ? 1 : 0;
        QCOMPARE(r.codificados, esperadoCodificados);
        QCOMPARE(r.erroneos, estado == QVariant(999) ? 1 : 0);
        // La causa, una vez.
        QCOMPARE(ui.errores.size(), estado == QVariant(999) ? 1 : 0);
    }

    // Una respuesta no válida no borra las coordenadas que ya había, ni de
    // una en una ni por lotes, y dice por qué.
    void respuestaNoValidaNoBorra()
    {
        // Both modes run on a fresh project. Row 0 is "701", whose X comes back as "abc"; row 1 is
        // the valid "12".
        for (int lote : {1, 10}) {
            crearProyecto(*datos, proyecto(), {{"123", {}, "701", {}}, {"123", {}, "12", {}}});
            // Prefilled values make any overwrite visible.
            datos->ejecutarSQL(QStringLiteral("update temporal1 set X = 5, Y = 6, __EstadoCoord = 1"));
            construirTempCoord(*datos, sinTipoNiCalif);
            ui.errores.clear();
            const procesos::BalanceEjecucion r = asignarCoordenadasTodas(*datos, sinTipoNiCalif, lote, false, ui);
            const QList<Resultado> f = resultados(*datos);
            QCOMPARE(f.at(0).estado.toInt(), 1);
            QCOMPARE(f.at(0).x.toDouble(), 5.0);
            QCOMPARE(f.at(0).y.toDouble(), 6.0);
            QCOMPARE(f.at(1).estado.toInt(), 1);
            // 123*10 + 12 + 0.25 = 1242.25, so the valid row did get new coordinates in the same
            // run.
            QVERIFY(f.at(1).x.toDouble() > 1000);
            QCOMPARE(r.erroneos, 1);
            QCOMPARE(ui.errores.size(), 1);
            QVERIFY2(ui.errores.first().contains(QStringLiteral("la coordenada X no es un número (\"abc\")")),
                     qPrintable(ui.errores.first()));
            // Closed so the next iteration's crearProyecto can replace the file.
            datos->motor().cerrar();
        }
    }

    // Sin columna de tipo: por lotes viaja "N"; de una en una, vacío.
    // Y con ED50 en el INI, las dos formas mandan "ED50".
    void tipoPorDefectoYProyeccion()
    {
        config::ini().escribir("caminowsdl", "sistemacoordenadas", QStringLiteral("ED50"));
        for (int lote : {1, 5}) {
            // TIPO "X" and CALIF "A" are in the table, but sinTipoNiCalif names neither column, so
            // neither value travels.
            crearProyecto(*datos, proyecto(), {{"77", "X", "3", "A"}});
            construirTempCoord(*datos, sinTipoNiCalif);
            servicio.peticiones.clear();
            asignarCoordenadasTodas(*datos, sinTipoNiCalif, lote, false, ui);
            QCOMPARE(servicio.peticiones.size(), 1);
            const NumeroBean &n = servicio.peticiones.at(0).numeros.at(0);
            QCOMPARE(n.tipoNumero, lote > 1 ? QStringLiteral("N") : QString());
            QCOMPARE(n.calificador, QString());
            QCOMPARE(n.proyeccion, QStringLiteral("ED50"));
            datos->motor().cerrar();
        }
    }

    // 250 direcciones con lote 100: tres peticiones de 100, 100 y 50,
    // numeradas 1, 2 y 3 en el registro; un lote fallido suma sus 50
    // direcciones a las erróneas y las deja en 999.
    void lotesYLoteFallido()
    {
        // The loop puts numbers 1..200 in twice, 201..249 once, and 666 once in place of 250. That
        // gives 450 rows and 250 distinct values.
        QList<Direccion> filas;
        // Las 200 primeras dos veces: la frecuencia las pone delante y el
        // lote fallido (el que lleva el 666) es el tercero.
        for (int i = 1; i <= 250; ++i)
            for (int veces = i <= 200 ? 2 : 1; veces > 0; --veces)
                filas.append({"100", {}, QString::number(i < 250 ? i : 666), {}});
        crearProyecto(*datos, proyecto(), filas);
        construirTempCoord(*datos, sinTipoNiCalif);
        // With lote 100 the 250 distinct values split into ceil(250/100) = 3 requests.
        const procesos::BalanceEjecucion r = asignarCoordenadasTodas(*datos, sinTipoNiCalif, 100, false, ui);
        QList<int> tamanos;
        for (const PeticionAnotada &p : std::as_const(servicio.peticiones))
            tamanos << int(p.numeros.size());
        QCOMPARE(tamanos, QList<int>({100, 100, 50}));
        // claveFich is the position inside each request and starts again at 0 in every request.
        for (const PeticionAnotada &p : std::as_const(servicio.peticiones))
            for (qsizetype i = 0; i < p.numeros.size(); ++i)
                QCOMPARE(p.numeros.at(i).claveFich, QString::number(i));
        // There are 250 values: 200 in the first two batches, all answered except 99, so 199 are
        // coded. The third batch carries the 666 and fails, so 50 are erroneous.
        QCOMPARE(r.procesados, 250);
        // El 99 no tiene posición.
        QCOMPARE(r.codificados, 199);
        QCOMPARE(r.erroneos, 50);
        const QString texto = log();
        for (int n : {1, 2, 3})
            QVERIFY(texto.contains(QStringLiteral("Ejecutando WebService listaNumerosAsignar | Número de Lote: %1").arg(n)));
        // Keys are logged as via-tipo-numero-calif, with the batch default tipo N and an empty
        // calificador.
        QVERIFY(texto.contains(QStringLiteral("Coordenadas a [100-N-1-]")));
        QVERIFY(texto.contains(QStringLiteral("[100-N-1-] X: 1001.25 | Y: 4000001.50 Resultado: ")));
        QVERIFY(texto.contains(QStringLiteral("GrabarDatosEnTemporal1: Ok")));
        QVERIFY(texto.contains(QStringLiteral("Excepción: ")));
        // The 50 addresses of the failed batch each occur once, so 50 rows.
        QCOMPARE(datos->motor().valor(QStringLiteral("select count(*) from temporal1 where __EstadoCoord = 999")).toInt(), 50);
        // 199 coded values that all appear twice give 398 rows. The two rows of 99 are the ones
        // left uncoded.
        QCOMPARE(datos->motor().valor(QStringLiteral("select count(*) from temporal1 where __EstadoCoord = 1")).toInt(), 398);
        QVERIFY(ui.mensajes.last().startsWith(
            QStringLiteral("Fin de la asignación de coordenadas\n\n"
                           "Registros procesados: 250 (valores distintos), 450 registros \n\n"
                           "Registros codificados: 199 (valores distintos), 398 registros \n"
                           "Registros erróneos: 50 (valores distintos), 50 registros \n"
                           "Registros sin codificar: 1 (valores distintos), 2 registros ")));
    }

    // Un registro suelto con el número corregido: viaja el corregido y la
    // respuesta va a las filas con el número tal como está guardado.
    void filaConNumeroCorregido()
    {
        // Two rows store "12B" and one stores "13". Only the pair 55/12B is asked for, with the
        // corrected number " 12 ".
        crearProyecto(*datos, proyecto(), {{"55", {}, "12B", {}}, {"55", {}, "12B", {}}, {"55", {}, "13", {}}});
        construirTempCoord(*datos, sinTipoNiCalif);
        asignarCoordenadasFilas(*datos, sinTipoNiCalif, {{"55", "12B"}}, 1, QStringLiteral(" 12 "), ui);
        QCOMPARE(servicio.peticiones.size(), 1);
        // The corrected number travels trimmed.
        QCOMPARE(servicio.peticiones.at(0).numeros.at(0).numero, QStringLiteral("12"));
        const QList<Resultado> r = resultados(*datos);
        NumeroBean pedido;
        pedido.codigoVia = QStringLiteral("55");
        pedido.numero = QStringLiteral("12");
        // Both "12B" rows take the answer for 55/12: 550 + 12 + 0.25 = 562.25. The "13" row is
        // untouched and its state stays NULL.
        QCOMPARE(r.at(0).x.toDouble(), xDe(pedido));
        QCOMPARE(r.at(1).estado.toInt(), 1);
        QVERIFY(r.at(2).estado.isNull());
        QCOMPARE(datos->motor().valor(QStringLiteral("select __EstadoCoord from tempCoord where NUM = '12B'")).toInt(), 1);
    }

    // Solo en blanco: las direcciones con X e Y distintas de 0 no se leen.
    void soloEnBlanco()
    {
        // NUM 1 has X and Y both non-zero, NUM 2 has Y = 0, and NUM 3 has no coordinates. Only 2
        // and 3 count as blank.
        crearProyecto(*datos, proyecto(), {{"1", {}, "1", {}}, {"1", {}, "2", {}}, {"1", {}, "3", {}}});
        datos->ejecutarSQL(QStringLiteral("update temporal1 set X = 5, Y = 6 where NUM = '1'"));
        datos->ejecutarSQL(QStringLiteral("update temporal1 set X = 5, Y = 0 where NUM = '2'"));
        construirTempCoord(*datos, sinTipoNiCalif);
        for (int lote : {1, 10}) {
            servicio.peticiones.clear();
            const procesos::BalanceEjecucion r = asignarCoordenadasTodas(*datos, sinTipoNiCalif, lote, true, ui);
            QCOMPARE(r.procesados, 2);
            QStringList numeros;
            for (const PeticionAnotada &p : std::as_const(servicio.peticiones))
                for (const NumeroBean &n : p.numeros)
                    numeros << n.numero;
            numeros.sort();
            QCOMPARE(numeros, QStringList({"2", "3"}));
            // Clears X again for rows 2 and 3, which the first pass filled, and rebuilds tempCoord
            // so the batch pass sees the same two blanks.
            datos->ejecutarSQL(QStringLiteral("update temporal1 set X = 0 where NUM <> '1'"));
            construirTempCoord(*datos, sinTipoNiCalif);
        }
    }

    // Columnas de salida que no son de coma flotante: no se construye nada.
    void salidasNoFlotantes()
    {
        crearProyecto(*datos, proyecto(), {{"1", {}, "1", {}}});
        ColumnasCoordenadas c = sinTipoNiCalif;
        // NUM is a text column, so the X check fails with the message that names X.
        c.x = QStringLiteral("NUM");
        QCOMPARE(faltaColumnaFlotante(*datos, c), QStringLiteral("El campo Coordenada X debe de ser de tipo FLOAT"));
        c = sinTipoNiCalif;
        c.y = QStringLiteral("TIPO");
        QCOMPARE(faltaColumnaFlotante(*datos, c), QStringLiteral("El campo Coordenada Y debe de ser de tipo FLOAT"));
        // construirTempCoord throws ErrorQuelon and leaves no tempCoord table behind.
        QVERIFY_THROWS_EXCEPTION(ErrorQuelon, construirTempCoord(*datos, c));
        QVERIFY(!existeTabla(QStringLiteral("tempCoord"), datos->motor()));
        // With X and Y both of the double type there is no message.
        QCOMPARE(faltaColumnaFlotante(*datos, sinTipoNiCalif), QString());
    }
};

QTEST_GUILESS_MAIN(PruebaAsignarCoordenadas)
#include "prueba_asignarCoordenadas.moc"
