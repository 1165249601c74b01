// Calles resueltas a mano: la asignación de una candidata a todos los
// registros de la calle o a uno solo (tipos vacíos, nulos, comillas y
// apóstrofos), la limpieza de una calle, la búsqueda de candidatas y el alta
// en un variantero con cada combinación de banderas de la respuesta. Los
// servicios están guionizados por HTTP para ver qué llega y contestar lo
// que haga falta.

#include "app/bloqueoComandos.h"
#include "app/cuadroMensaje.h"
#include "base/configQuelon.h"
#include "comun/interfazPrueba.h"
#include "comun/servicioGuion.h"
#include "comun/utilPrueba.h"
#include "comun/ventanasPrueba.h"
#include "services/beans.h"
#include "services/codecSoap.h"
#include "services/codificadorVia.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "store/utilQuelon.h"
#include "streets/dlgVariantero.h"
#include "streets/motorCalles.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QtTest>

using namespace quelon;
using prueba::hijo;

namespace {

const ColumnasCalle columnas{"MUN", "TIPO", "NOMBRE", "TPOFI", "LITOFI", "CODVIA", "MET"};

struct Fila {
    QVariant mun, tipo, nombre;
};

// temporal1 con esas calles ya codificadas por el motor (estado 1, método
// "3") y su tempCalles.
void crearProyecto(TDataQuelon &datos, const QString &ruta, const QList<Fila> &filas)
{
    datos.motor().cerrar();
    QFile::remove(ruta);
    QCOMPARE(crearBaseDatos(ruta), QString());
    datos.fijarBaseDatos(ruta);
    datos.abrir();
    datos.ejecutarSQL(QStringLiteral("create table temporal1 (MUN %1, TIPO %2, NOMBRE %3, CODVIA %4, TPOFI %2, "
                                     "LITOFI %3, MET %5)")
                          .arg(sql::tipoTexto(10), sql::tipoTexto(5), sql::tipoTexto(50), sql::tipoTexto(8),
                               sql::tipoTexto(1)));
    for (const Fila &f : filas)
        datos.ejecutarSQL(QStringLiteral("insert into temporal1 (MUN, TIPO, NOMBRE, CODVIA, MET) values (?, ?, ?, "
                                         "'09900000', '3')"),
                          {f.mun, f.tipo, f.nombre});
    datos.crearColumnasEstado();
    datos.crearClavePrimaria();
    datos.ejecutarSQL(QStringLiteral("update temporal1 set __EstadoCalle = 1"));
    construirTempCalles(datos, columnas);
}

// Estado, código, tipo, literal y método de cada registro, por _clavepri.
QList<QVariantList> registros(TDataQuelon &datos, const QString &tabla = QStringLiteral("temporal1"))
{
    QList<QVariantList> filas = prueba::filasConsulta(
        datos.motor(), QStringLiteral("select __EstadoCalle, CODVIA, TPOFI, LITOFI, MET from %1 order by %2")
                           .arg(tabla, tabla == QLatin1String("temporal1") ? QStringLiteral("_clavepri")
                                                                          : QStringLiteral("rowid")));
    for (QVariantList &f : filas)
        for (QVariant &v : f)
            if (v.isNull())
                v = QVariant();
    return filas;
}

const QVariantList sinTocar{1, "09900000", QVariant(), QVariant(), "3"};
const QVariantList asignada{2, "05400007", "PZ", "MAYOR VIEJA", "M"};

// Servicios de vías y varianteros guionizados: guardan los argumentos de
// cada llamada y contestan lo que diga la prueba.
class ServiciosGuion {
public:
    ServiciosGuion()
        : servicio_([this](const soap::Peticion &p) {
              QStringList args;
              for (const auto &a : p.argumentos)
                  args << a.texto();
              llamadas.append(QStringList{p.operacion->nombre} + args);
              if (fallar)
                  return prueba::RespuestaGuion::error(
                      500, soap::codificarFallo(QStringLiteral("soapenv:Server"), QStringLiteral("base caída")));
              if (p.operacion->nombre == QLatin1String("viasPosibles"))
                  return prueba::RespuestaGuion(aValor(posibles));
              return prueba::RespuestaGuion(aValor(alta));
          })
    {
    }
    bool escuchar()
    {
        return servicio_.escuchar({{"caminowsdl_via", "CodificadorVia"}, {"caminowsdl_varian", "Variantero"}});
    }

    QList<QStringList> llamadas;
    ResViasPosibles posibles;
    ResInsercionVariantero alta;
    bool fallar = false;

private:
    prueba::ServicioGuion servicio_;
};

} // namespace

Q_DECLARE_METATYPE(Fila)
Q_DECLARE_METATYPE(quelon::CalleActual)

class PruebaViasPosibles : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<ServiciosGuion> servicios;
    std::unique_ptr<TDataQuelon> datos;
    std::unique_ptr<QMainWindow> ventana;
    std::unique_ptr<BloqueoComandos> bloqueo;
    prueba::InterfazPrueba ui;

private Q_SLOTS:
    void initTestCase()
    {
        config::fijarRutaIni(dir.filePath("quelon.ini"));
        QVERIFY(config::crearIniPorDefecto());
        servicios = std::make_unique<ServiciosGuion>();
        QVERIFY(servicios->escuchar());
        datos = std::make_unique<TDataQuelon>();
        ventana = std::make_unique<QMainWindow>();
        bloqueo = std::make_unique<BloqueoComandos>(*ventana);
        CuadroMensaje::modoGuion(true);
    }
    void init()
    {
        servicios->llamadas.clear();
        servicios->fallar = false;
        CuadroMensaje::olvidarTextos();
    }

    // "Asignar literal" desde una fila de tempCalles: alcanza a todos los
    // registros de esa calle (un tipo vacío, a cualquier tipo) y a ninguno más.
    void asignarATodaLaCalle_data()
    {
        QTest::addColumn<QList<Fila>>("filas");
        QTest::addColumn<Fila>("calle");
        QTest::addColumn<QList<bool>>("alcanzados");
        const Fila mayor{"54", "CL", "MAYOR"};
        QTest::newRow("con tipo") << QList<Fila>{mayor, {"54", "AV", "MAYOR"}, {"54", "CL", "MAYOR"}, {"55", "CL", "MAYOR"}}
                                  << mayor << QList<bool>{true, false, true, false};
        QTest::newRow("tipo vacío vale cualquiera")
            << QList<Fila>{{"54", "", "MAYOR"}, {"54", QVariant(), "MAYOR"}, {"54", "AV", "MAYOR"}, {"54", "", "MENOR"}}
            << Fila{"54", "", "MAYOR"} << QList<bool>{true, true, true, false};
        QTest::newRow("apóstrofo") << QList<Fila>{{"54", "CL", "O'DONNELL"}, {"54", "CL", "ODONNELL"}}
                                   << Fila{"54", "CL", "O'DONNELL"} << QList<bool>{true, false};
        QTest::newRow("comillas y corchetes") << QList<Fila>{{"54", "CL", "EL \"PILAR\" [1]"}, {"54", "CL", "EL PILAR"}}
                                              << Fila{"54", "CL", "EL \"PILAR\" [1]"} << QList<bool>{true, false};
        QTest::newRow("municipio nulo") << QList<Fila>{{QVariant(), "CL", "MAYOR"}, {"", "CL", "MAYOR"}}
                                        << Fila{QVariant(), "CL", "MAYOR"} << QList<bool>{true, false};
        QTest::newRow("inyección") << QList<Fila>{{"54", "CL", "X' or '1'='1"}, {"54", "CL", "OTRA"}}
                                   << Fila{"54", "CL", "X' or '1'='1"} << QList<bool>{true, false};
    }
    void asignarATodaLaCalle()
    {
        QFETCH(QList<Fila>, filas);
        QFETCH(Fila, calle);
        QFETCH(QList<bool>, alcanzados);
        crearProyecto(*datos, dir.filePath("asignar.qln"), filas);
        // La candidata trae blancos y comillas en el literal: se guarda sin ellas.
        asignarViaElegida(*datos, columnas, {calle.mun, calle.tipo, calle.nombre},
                          {" 05400007 ", "PZ ", "\"MAYOR\" VIEJA"});
        const QList<QVariantList> r = registros(*datos);
        for (int i = 0; i < filas.size(); ++i)
            QVERIFY2(r.at(i) == (alcanzados.at(i) ? asignada : sinTocar), qPrintable(QString::number(i)));
        // En tempCalles la fila de la calle lleva la candidata y "M", pero
        // conserva su estado; la tabla se rehace desde temporal1 tras "todos".
        const qint64 enCalles = datos->consultarEntero(
            "select count(*) from tempCalles where __EstadoCalle = 1 and CODVIA = '05400007' and TPOFI = 'PZ' and "
            "LITOFI = 'MAYOR VIEJA' and MET = 'M'");
        QVERIFY(enCalles >= 1);
        QCOMPARE(datos->consultarEntero("select count(*) from tempCalles where MET = 'M'"), enCalles);
    }

    // Un registro relacionado: solo él, con su estado y su método de antes;
    // tempCalles no cambia.
    void asignarARelacionado()
    {
        crearProyecto(*datos, dir.filePath("relacionado.qln"), {{"54", "CL", "MAYOR"}, {"54", "CL", "MAYOR"}});
        const QList<QVariantList> calles = registros(*datos, "tempCalles");
        const QVariant segundo = datos->consultarEntero("select max(_clavepri) from temporal1");
        asignarViaARelacionado(*datos, columnas, segundo, {"05400007", "PZ", "\"MAYOR\" VIEJA"});
        QCOMPARE(registros(*datos), (QList<QVariantList>{sinTocar, {1, "05400007", "PZ", "MAYOR VIEJA", "3"}}));
        QCOMPARE(registros(*datos, "tempCalles"), calles);
    }

    // Limpiar una calle: estado nulo, salidas vacías y un blanco en el método
    // de todos sus registros, también los asignados a mano; las demás calles
    // no cambian.
    void limpiar_data()
    {
        QTest::addColumn<QList<Fila>>("filas");
        QTest::addColumn<QList<bool>>("limpios");
        QTest::newRow("tipo vacío y nulo") << QList<Fila>{{"54", "", "MAYOR"}, {"54", QVariant(), "MAYOR"}, {"54", "CL", "MAYOR"}}
                                           << QList<bool>{true, true, false};
        QTest::newRow("apóstrofo") << QList<Fila>{{"54", "CL", "O'DONNELL"}, {"54", "CL", "ODONNELL"}} << QList<bool>{true, false};
        QTest::newRow("comillas") << QList<Fila>{{"54", "CL", "EL \"PILAR\""}, {"54", "CL", "EL PILAR"}} << QList<bool>{true, false};
    }
    void limpiar()
    {
        QFETCH(QList<Fila>, filas);
        QFETCH(QList<bool>, limpios);
        crearProyecto(*datos, dir.filePath("limpiar.qln"), filas);
        const Fila &f = filas.first();
        asignarViaElegida(*datos, columnas, {f.mun, f.tipo, f.nombre}, {"05400007", "PZ", "MAYOR VIEJA"});
        const QList<QVariantList> antes = registros(*datos);
        limpiarCodificacionVia(*datos, columnas, {f.mun, f.tipo, f.nombre});
        const QVariantList limpio{QVariant(), "", "", "", " "};
        const QList<QVariantList> r = registros(*datos);
        for (int i = 0; i < filas.size(); ++i)
            QVERIFY2(r.at(i) == (limpios.at(i) ? limpio : antes.at(i)), qPrintable(QString::number(i)));
    }

    // La búsqueda: municipio a tres cifras, 50 con municipio y 500 sin él,
    // el literal corregido tal cual (sin limpiar, recortado).
    void buscar_data()
    {
        QTest::addColumn<CalleActual>("calle");
        QTest::addColumn<QStringList>("argumentos");
        QTest::newRow("municipio 7") << CalleActual{"7", "CL", "MAYOR"} << QStringList{"007", "CL", "MAYOR  Ñ", "50"};
        QTest::newRow("cinco cifras") << CalleActual{"05401", " AV ", "X"} << QStringList{"054", "AV", "MAYOR  Ñ", "50"};
        QTest::newRow("sin municipio") << CalleActual{QVariant(), QVariant(), "X"} << QStringList{"", "", "MAYOR  Ñ", "500"};
    }
    void buscar()
    {
        QFETCH(CalleActual, calle);
        QFETCH(QStringList, argumentos);
        servicios->posibles.listaVias = {ViaBean{}, std::nullopt, ViaBean{}};
        servicios->posibles.listaVias[0]->codigoVia = "05400007";
        servicios->posibles.listaVias[0]->tipoViaOfi = "CL";
        servicios->posibles.listaVias[0]->literalViaOfi = "MAYOR";
        auto cliente = crearProxyCodificadorVia(false, config::ini().leer("caminowsdl", "caminowsdl_via"));
        const ListaPosibles l = buscarViasPosibles(*cliente, calle, "  MAYOR  Ñ ");
        QCOMPARE(servicios->llamadas, (QList<QStringList>{QStringList{"viasPosibles"} + argumentos}));
        QCOMPARE(l.cabeceras, (QStringList{"Código de Vía", "Tipo de Vía", "Literal de Vía"}));
        // El elemento nulo de la respuesta no da fila.
        QCOMPARE(l.filas, (QList<QStringList>{{"05400007", "CL", "MAYOR"}, {"", "", ""}}));
        servicios->fallar = true;
        QVERIFY_THROWS_EXCEPTION(ErrorQuelon, buscarViasPosibles(*cliente, calle, "MAYOR"));
    }

    // El alta por su diálogo: qué viaja y qué aviso sale con cada respuesta.
    // Aceptar cierra aceptado siempre (quien lo abrió codifica de nuevo).
    void alta_data()
    {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QList<bool>>("banderas");   // clave, existe, insertada, código
        QTest::addColumn<bool>("fallo");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("todo bien") << " PADRON-53 " << QList<bool>{true, false, true, true} << false << "";
        QTest::newRow("ya existía") << "K" << QList<bool>{true, true, false, true} << false << "";
        QTest::newRow("clave mala") << "K" << QList<bool>{false, false, true, true} << false << "Clave de usuario incorrecta";
        QTest::newRow("no insertada") << "K" << QList<bool>{true, false, false, true} << false << "Inserción incorrecta";
        QTest::newRow("clave mala y no insertada") << "K" << QList<bool>{false, false, false, true} << false
                                                   << "Inserción incorrecta";
        QTest::newRow("código inexistente") << "K" << QList<bool>{true, false, true, false} << false
                                            << "No existe el código de vía";
        QTest::newRow("todo mal") << "K" << QList<bool>{false, false, false, false} << false << "No existe el código de vía";
        QTest::newRow("servicio caído") << "K" << QList<bool>{} << true
                                        << "Se ha producido un error al procesar el variantero\n\nError: ";
        QTest::newRow("sin clave") << "  " << QList<bool>{} << false << "Introduzca clave de usuario";
    }
    void alta()
    {
        QFETCH(QString, clave);
        QFETCH(QList<bool>, banderas);
        QFETCH(bool, fallo);
        QFETCH(QString, aviso);
        if (!banderas.isEmpty())
            servicios->alta = {banderas[0], banderas[1], banderas[2], banderas[3]};
        servicios->fallar = fallo;
        TdlgAltaVariantero dlg(*bloqueo, ventana.get());
        dlg.preparar({"2", "05401", "CL", "O'DONNELL", " 05400007 ", clave}, {"05400007", "CL", "ODONNELL"});
        QCOMPARE(hijo<QLabel>(&dlg, "lbViaoriginal")->text(), QString("05401 CL O'DONNELL"));
        QCOMPARE(hijo<QLabel>(&dlg, "lbLitVia")->text(), QString("05400007 CL ODONNELL"));
        QTimer::singleShot(0, &dlg, [&dlg] { hijo<QPushButton>(&dlg, "btOk")->click(); });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        const QStringList textos = CuadroMensaje::textosMostrados();
        if (aviso.isEmpty())
            QCOMPARE(textos, QStringList());
        else
            QVERIFY2(textos.size() == 1 && textos.first().startsWith(aviso), qPrintable(textos.join('|')));
        if (clave.trimmed().isEmpty()) {
            QCOMPARE(servicios->llamadas.size(), 0);
            return;
        }
        // Clave y código recortados, el municipio a tres cifras, el usuario del sistema.
        QCOMPARE(servicios->llamadas, (QList<QStringList>{{"altaCallesVariantero", "2", "054", "CL", "O'DONNELL",
                                                            "05400007", nombreUsuarioSistema(), clave.trimmed()}}));
        QVERIFY(!nombreUsuarioSistema().isEmpty());
    }
};

QTEST_MAIN(PruebaViasPosibles)
#include "prueba_viasPosibles.moc"
