// Catálogo de capas de zonas contra quelon-servicios por HTTP: carga, años,
// elección de capas, proyectos que ya las tienen y recargas que fallan.

#include "base/configQuelon.h"
#include "base/errorQuelon.h"
#include "comun/interfazPrueba.h"
#include "comun/serviciosLocales.h"
#include "location/zonas.h"
#include "services/transporteSoap.h"
#include "services/asignarUnidadesTerritoriales.h"
#include "store/dataQuelon.h"
#include "store/utilQuelon.h"

#include <QtTest>

using namespace quelon;

namespace {

QStringList nombres(const QList<Zona> &zonas)
{
    QStringList l;
    for (const Zona &z : zonas)
        l << z.nombre;
    return l;
}

qint64 idDe(MotorBD &motor, const QString &nombre)
{
    return motor.valor(QStringLiteral("select idZona from zonas where nombre_zona=?"), {nombre}).toLongLong();
}

// Cliente de un servicio que no escucha.
std::shared_ptr<AsignarUnidadesTerritoriales> clienteSinServicio()
{
    return crearProxyAsignarUnidadesTerritoriales(
        false, QStringLiteral("http://127.0.0.1:%1/quelon2/services/AsignarUnidadesTerritoriales").arg(prueba::puertoLibre()),
        soap::transporteConvenio());
}

} // namespace

class PruebaZonas : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    prueba::ServiciosLocales servicios;
    std::unique_ptr<TDataQuelon> datos;
    prueba::InterfazPrueba ui;

    void proyectoNuevo(const QString &nombre)
    {
        const QString ruta = dir.filePath(nombre);
        QCOMPARE(crearBaseDatos(ruta), QString());
        datos->motor().cerrar();
        datos->fijarBaseDatos(ruta);
        datos->abrir();
    }

private Q_SLOTS:
    void initTestCase()
    {
        config::fijarRutaIni(dir.filePath("quelon.ini"));
        QVERIFY(config::crearIniPorDefecto());
        QVERIFY(servicios.arrancar());
        servicios.configurarIni();
        datos = std::make_unique<TDataQuelon>();
    }

    void cargarDelServicio()
    {
        proyectoNuevo("carga.qln");
        QVERIFY(prepararZonas(*datos));
        MotorBD &m = datos->motor();
        QCOMPARE(datos->consultarEntero("select count(*) from zonas"), 14);
        // idZona es la clave entera de SQLite.
        QCOMPARE(m.valor("select type || pk from pragma_table_info('zonas') where name='idZona'").toString(),
                 QString("INTEGER1"));
        QCOMPARE(anosZonas(m), (QStringList{"2001", "2007", "2011", "2021"}));
        const QList<Zona> de2011 = zonasListadas(m, "2011");
        QCOMPARE(nombres(de2011), (QStringList{"Barrios 2011", "Distritos censales 2011", "Secciones censales 2011"}));
        QCOMPARE(de2011.at(2).codigo, QString("1"));
        QCOMPARE(de2011.at(2).campoCrear, QString("SU_SECC11"));
        QCOMPARE(de2011.at(2).longitud, 10);
        QCOMPARE(de2011.at(1).campoCrear, QString("SU_DIST11"));
        QCOMPARE(de2011.at(1).longitud, 7);
        for (const Zona &z : zonasListadas(m, todosLosAnos()))
            QVERIFY(!z.generar);
        QCOMPARE(zonasListadas(m, todosLosAnos()).size(), 14);
        QVERIFY(ui.textosProcesando.contains("Cargando unidades estadísticas ..."));
        // Ya cargado: no se vuelve a pedir.
        QVERIFY(!prepararZonas(*datos));
    }

    // Solo cuentan las capas elegidas del año de la lista, en el orden de la
    // lista, y "si" exactamente.
    void capasSeleccionadasPorAno()
    {
        proyectoNuevo("eleccion.qln");
        QVERIFY(prepararZonas(*datos));
        MotorBD &m = datos->motor();
        QVERIFY(capasSeleccionadas(m, todosLosAnos()).vacia());
        QCOMPARE(capasSeleccionadas(m, todosLosAnos()).codigos, QString());
        for (const char *capa : {"Secciones censales 2011", "Distritos censales 2011", "Secciones censales 2007"})
            QCOMPARE(alternarZona(*datos, idDe(m, capa)), std::optional<bool>(true));

        const CapasSeleccionadas de2011 = capasSeleccionadas(m, "2011");
        QCOMPARE(de2011.codigos, QString("2,1"));
        QCOMPARE(de2011.campos, (QStringList{"SU_DIST11", "SU_SECC11"}));
        QCOMPARE(de2011.longitudes, (QList<int>{7, 10}));
        QCOMPARE(capasSeleccionadas(m, todosLosAnos()).codigos, QString("2,5,1"));
        QCOMPARE(capasSeleccionadas(m, QString()).codigos, QString("2,5,1"));
        QVERIFY(capasSeleccionadas(m, "2001").vacia());

        QCOMPARE(alternarZona(*datos, idDe(m, "Distritos censales 2011")), std::optional<bool>(false));
        QCOMPARE(capasSeleccionadas(m, "2011").codigos, QString("1"));
        QCOMPARE(alternarZona(*datos, 9999), std::nullopt);
        // Un valor escrito por otro programa que no es "si" no elige la capa;
        // el clic lo deja en "si".
        m.ejecutar("update zonas set generar_zona='SI' where idZona=?", {idDe(m, "Barrios 2011")});
        QCOMPARE(capasSeleccionadas(m, "2011").codigos, QString("1"));
        QCOMPARE(alternarZona(*datos, idDe(m, "Barrios 2011")), std::optional<bool>(true));
        QCOMPARE(capasSeleccionadas(m, "2011").codigos, QString("9,1"));
    }

    // quelon-lote elige capas por su columna de salida: las pedidas del año
    // quedan en "si" y las demás del año en "no"; otros años no cambian. Lo
    // que no existe se rechaza sin cambiar nada.
    void elegirCapasPorColumna_data()
    {
        QTest::addColumn<QString>("ano");
        QTest::addColumn<QString>("columnas");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("elegidas");   // campos elegidos de todos los años
        QTest::newRow("dos de 2011, sin distinguir mayúsculas")
            << "2011" << "su_secc11, SU_DIST11" << "" << QStringList{"SU_DIST11", "SU_SECC11", "SU_ZBS21"};
        QTest::newRow("todas las de 2007") << "2007" << "todas" << ""
                                           << QStringList{"SU_BARR07", "SU_DIST07", "SU_SECC07", "SU_ZBS07",
                                                          "SU_ZBS21"};
        QTest::newRow("ninguna de 2021")
            << "2021" << "" << "No se ha indicado ninguna capa: escriba sus columnas separadas por comas, o todas"
            << QStringList{"SU_ZBS21"};
        QTest::newRow("de otro año") << "2011" << "SU_SECC21" << "No existe la capa SU_SECC21 del año 2011"
                                     << QStringList{"SU_ZBS21"};
        QTest::newRow("sin año, cualquiera") << "todos" << "SU_SECC21" << "" << QStringList{"SU_SECC21"};
        QTest::newRow("año sin capas") << "1999" << "todas" << "No hay capas de zonas del año 1999"
                                       << QStringList{"SU_ZBS21"};
    }
    void elegirCapasPorColumna()
    {
        QFETCH(QString, ano);
        QFETCH(QString, columnas);
        QFETCH(QString, error);
        QFETCH(QStringList, elegidas);
        proyectoNuevo(QStringLiteral("elegir-%1.qln").arg(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(prepararZonas(*datos));
        alternarZona(*datos, idDe(datos->motor(), "Zonas básicas de salud 2021"));
        try {
            elegirCapas(*datos, ano, columnas);
            QVERIFY(error.isEmpty());
        } catch (const ErrorQuelon &e) {
            QCOMPARE(e.mensaje(), error);
        }
        QCOMPARE(capasSeleccionadas(datos->motor(), todosLosAnos()).campos, elegidas);
    }

    // Un proyecto que ya tiene capas no llama al servicio, ni siquiera al
    // volver a abrirlo, y conserva la elección.
    void proyectoConCapasNoLlamaAlServicio()
    {
        proyectoNuevo("guardado.qln");
        QVERIFY(prepararZonas(*datos));
        alternarZona(*datos, idDe(datos->motor(), "Zonas básicas de salud 2021"));
        datos->motor().cerrar();
        datos->abrir();
        bool llamado = false;
        QVERIFY(!prepararZonas(*datos, [&llamado] {
            llamado = true;
            return clienteSinServicio();
        }));
        QVERIFY(!llamado);
        QCOMPARE(capasSeleccionadas(datos->motor(), "2021").campos, QStringList{"SU_ZBS21"});
    }

    // Si el servicio no contesta, el catálogo y la elección se quedan como
    // estaban; una recarga que funciona deja todas las capas sin elegir.
    void recargas()
    {
        proyectoNuevo("recarga.qln");
        QVERIFY(prepararZonas(*datos));
        MotorBD &m = datos->motor();
        alternarZona(*datos, idDe(m, "Secciones censales 2021"));
        QVERIFY_THROWS_EXCEPTION(ErrorQuelon, cargarZonas(*datos, *clienteSinServicio()));
        QCOMPARE(datos->consultarEntero("select count(*) from zonas"), 14);
        QCOMPARE(capasSeleccionadas(m, todosLosAnos()).campos, QStringList{"SU_SECC21"});

        QCOMPARE(cargarZonas(*datos, *crearClienteZonas()), 14);
        QVERIFY(capasSeleccionadas(m, todosLosAnos()).vacia());
        QCOMPARE(datos->consultarEntero("select count(*) from zonas"), 14);
    }
};

QTEST_GUILESS_MAIN(PruebaZonas)
#include "prueba_zonas.moc"
