// Columnas de quelon-lote contra los servicios locales y la muestra de
// demostración: las salidas que pisarían entradas, columnas internas o
// códigos se rechazan sin cambiar nada; las columnas usadas se guardan, así
// que la orden siguiente no necesita opciones; sin nada guardado, las
// entradas se proponen con las salidas de los procesos anteriores.

#include "base/configQuelon.h"
#include "comun/serviciosLocales.h"
#include "comun/utilPrueba.h"
#include "robustez/loteEnPrueba.h"
#include "procesos/parametrosAsistente.h"
#include "store/dataQuelon.h"
#include "store/motorBD.h"
#include "streets/procesoCalles.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace quelon;

namespace {

// Lo que se compara para saber que un proyecto no cambió: columnas, filas y parámetros.
struct Instantanea {
    // Column names with their types as returned by prueba::tiposColumnas, so a changed type also
    // breaks equality.
    QStringList columnas;
    // Every temporal1 row ordered by _clavepri, so that reading order cannot make two equal tables
    // differ.
    QList<QVariantList> filas;
    // Stays empty when the project has no parametros table. If quelon-lote created that table, the
    // snapshot would then differ.
    QList<QVariantList> parametros;
    // The defaulted comparison (C++20) compares the three members one by one.
    bool operator==(const Instantanea &) const = default;
};

Instantanea instantanea(const QString &proyecto)
{
    // A separate connection named "instantanea", opened read-only, so taking the snapshot cannot
    // itself change the project.
    MotorBD m(QStringLiteral("instantanea"));
    m.abrir(proyecto, MotorBD::Modo::Lectura);
    Instantanea i{prueba::tiposColumnas(m), prueba::filasConsulta(m, "select * from temporal1 order by _clavepri"), {}};
    if (m.tablas().contains("parametros", Qt::CaseInsensitive))
        i.parametros = prueba::filasConsulta(m, "select nombre, valor from parametros order by nombre");
    m.cerrar();
    return i;
}

// Opens a private TDataQuelon on the project, loads the saved parameter rows into a
// ParametrosCalles and closes the engine before returning the parsed values.
ParametrosCalles callesGuardadas(const QString &proyecto)
{
    TDataQuelon datos;
    datos.fijarBaseDatos(proyecto);
    datos.abrir();
    ParametrosCalles p;
    p.leer(leerFilasParametros(datos));
    datos.motor().cerrar();
    return p;
}

} // namespace

// One temporary directory holds the INI, the imported base project and the per-test copies. The
// local services are started once for every test.
class PruebaColumnasLote : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    prueba::ServiciosLocales servicios;
    QString base;

    // quelon-lote con el INI de la prueba (dir/quelon.ini).
    prueba::SalidaLote lote(const QStringList &argumentos)
    {
        // Every run goes through the INI created in initTestCase inside dir.
        return prueba::Lote(dir.path()).ejecutar(argumentos, 180000);
    }

    QString copia(const QString &nombre)
    {
        const QString ruta = dir.filePath(nombre);
        // The old copy is removed first because QFile::copy does not overwrite an existing file;
        // without this the second data row would fail.
        QFile::remove(ruta);
        if (!QFile::copy(base, ruta))
            qFatal("No se copió el proyecto");
        return ruta;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The INI path must be set before the default INI is created and before the services write
        // their settings into it.
        config::fijarRutaIni(dir.filePath("quelon.ini"));
        QVERIFY(config::crearIniPorDefecto());
        QVERIFY(servicios.arrancar({}, {"--registros", "150"}));
        servicios.configurarIni();
        TDataQuelon datos;
        // The demonstration sample is imported once into base.qln, and every test works on a copy
        // of it.
        base = dir.filePath("base.qln");
        QVERIFY(servicios.importarMuestra(base));
        // The engine is closed before any copy of base.qln is made.
        datos.motor().cerrar();
    }

    void salidasQueSeRechazan_data()
    {
        // Statements to run on the copy before the command, separated by ';'. An empty string
        // means none.
        QTest::addColumn<QString>("preparar");   // sentencias (separadas por ;) sobre la copia antes de la orden
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QString>("peticiones");   // [servicios] peticiones del INI
        // Shared prefix for the municipality rows; position 1 is replaced by the copy's path in
        // the test.
        const QStringList mun{"codificar-municipios", "P", "--entrada", "MUNICIPIO"};
        QTest::newRow("--cod3 sobre la entrada") << "" << mun + QStringList{"--cod3", "MUNICIPIO"}
                                                 << "La columna MUNICIPIO es de entrada" << "";
        QTest::newRow("--cod3 sobre ID") << "" << mun + QStringList{"--cod3", "ID"} << "La columna ID es numérica"
                                         << "";
        QTest::newRow("--cod4 sobre _clavepri")
            << "" << mun + QStringList{"--crear-columnas", "--cod4", "_clavepri"} << "La columna _clavepri es de Quelon"
            << "";
        QTest::newRow("--cod3 sobre un estado")
            << "" << mun + QStringList{"--cod3", "__EstadoCalle"} << "La columna __EstadoCalle es de Quelon" << "";
        QTest::newRow("entrada que no existe")
            << "" << QStringList{"codificar-municipios", "P", "--entrada", "MUNI", "--crear-columnas"}
            << "No existe la columna MUNI en temporal1" << "";
        // Adding an INTEGER nuva_cmun3 makes the default three-digit output land in a numeric
        // column.
        QTest::newRow("nuva_cmun3 entera con --crear-columnas")
            << "alter table temporal1 add column nuva_cmun3 INTEGER" << mun + QStringList{"--crear-columnas"}
            << "La columna nuva_cmun3 es numérica (INTEGER)" << "";
        QTest::newRow("calles: salida sobre el nombre de vía")
            << "alter table temporal1 add column NUVA_CMUN3 TEXT(3); alter table temporal1 add column nuva_lvia TEXT(50)"
            << QStringList{"codificar-calles", "P", "--municipio", "NUVA_CMUN3", "--nombre", "nuva_lvia", "--nivel", "3",
                           "--crear-columnas"}
            << "La columna nuva_lvia es de entrada" << "";
        QTest::newRow("normalizar: salida sobre la dirección")
            << "alter table temporal1 add column qlon_lvia TEXT(50)"
            << QStringList{"normalizar", "P", "--direccion", "qlon_lvia", "--crear-columnas"}
            << "La columna qlon_lvia es de entrada" << "";
        // The INI key must lie between 1 and 8, so 9 and 0 are the first values outside the range
        // on each side.
        QTest::newRow("peticiones en vuelo: 9") << "" << mun + QStringList{"--crear-columnas"}
                                                << "La clave peticiones de la sección [servicios] de la configuración "
                                                   "debe ser un número de 1 a 8 (peticiones en vuelo), no \"9\""
                                                << "9";
        QTest::newRow("peticiones en vuelo: 0") << "" << mun + QStringList{"--crear-columnas"}
                                                << "debe ser un número de 1 a 8 (peticiones en vuelo), no \"0\""
                                                << "0";
    }

    // Exit 2, el motivo, y el proyecto como estaba (sin columnas nuevas ni parámetros).
    void salidasQueSeRechazan()
    {
        QFETCH(QString, preparar);
        QFETCH(QStringList, argumentos);
        QFETCH(QString, mensaje);
        QFETCH(QString, peticiones);
        config::ini().escribir("servicios", "peticiones", peticiones);
        const QString proyecto = copia("rechazo.qln");
        if (!preparar.isEmpty()) {
            MotorBD m(QStringLiteral("preparar"));
            m.abrir(proyecto);
            // Each piece between semicolons is run in order, so a later ALTER can rely on an
            // earlier one.
            for (const QString &sentencia : preparar.split(';'))
                m.ejecutar(sentencia);
            m.cerrar();
        }
        // Puts the copy's path where the data table left the project argument.
        argumentos.replace(1, proyecto);
        const Instantanea antes = instantanea(proyecto);
        const prueba::SalidaLote s = lote(argumentos);
        // The exit code must be 2 and the output must contain the reason; on failure both are
        // shown.
        QVERIFY2(s.estado == 2 && s.texto().contains(mensaje), qPrintable(QString::number(s.estado) + ": " + s.texto()));
        // A rejected command must leave columns, rows and saved parameters exactly as before.
        QVERIFY(instantanea(proyecto) == antes);
        config::ini().escribir("servicios", "peticiones", "");
    }

    // Municipios y normalización con sus opciones; las calles, sin columnas:
    // toman las salidas de aquellos. Con columnas en la línea de órdenes se
    // guardan, y la orden siguiente sin columnas (solo en blanco) las usa.
    void columnasGuardadasYPropuestas()
    {
        const QString p = copia("cadena.qln");
        // The street command has no column options, so it can only succeed with inputs proposed
        // from the outputs of the two commands before it.
        for (const QStringList &orden :
             {QStringList{"codificar-municipios", p, "--entrada", "MUNICIPIO", "--crear-columnas"},
              QStringList{"normalizar", p, "--tipo", "TIPOVIA", "--nombre", "NOMBREVIA", "--crear-columnas"},
              QStringList{"codificar-calles", p, "--nivel", "3", "--lote", "50", "--crear-columnas"}}) {
            const prueba::SalidaLote s = lote(orden);
            QVERIFY2(s.estado == 0, qPrintable(orden.first() + ": " + s.texto()));
        }
        // The proposed inputs are the default outputs of the earlier processes: nuva_cmun3,
        // qlon_tpvia and qlon_lvia, together with level 3 from the command line.
        ParametrosCalles guardadas = callesGuardadas(p);
        QCOMPARE(guardadas.colMunicipio, QString("nuva_cmun3"));
        QCOMPARE(guardadas.colTipoVia, QString("qlon_tpvia"));
        QCOMPARE(guardadas.colLiteralVia, QString("qlon_lvia"));
        QCOMPARE(guardadas.colCodigoVia, QString("nuva_cdvia"));
        QCOMPARE(guardadas.nivelCodificacion(), QString("3"));

        // Explicit columns replace the proposed ones and are saved along with level 2.
        prueba::SalidaLote s = lote({"codificar-calles", p, "--municipio", "NUVA_CMUN3", "--tipo", "TIPOVIA", "--nombre",
                         "NOMBREVIA", "--nivel", "2", "--crear-columnas"});
        QVERIFY2(s.estado == 0, qPrintable(s.texto()));
        guardadas = callesGuardadas(p);
        QCOMPARE(guardadas.colTipoVia, QString("TIPOVIA"));
        QCOMPARE(guardadas.colLiteralVia, QString("NOMBREVIA"));
        QCOMPARE(guardadas.nivelCodificacion(), QString("2"));

        // Without column options, --solo-en-blanco must reuse the saved NOMBREVIA. That shows in
        // tempCalles having NOMBREVIA and not qlon_lvia.
        s = lote({"codificar-calles", p, "--solo-en-blanco"});
        QVERIFY2(s.estado == 0 && s.texto().contains("Registros procesados: "), qPrintable(s.texto()));
        MotorBD m(QStringLiteral("cadena"));
        m.abrir(p, MotorBD::Modo::Lectura);
        QVERIFY(m.nombresColumnas("tempCalles").contains("NOMBREVIA", Qt::CaseInsensitive));
        QVERIFY(!m.nombresColumnas("tempCalles").contains("qlon_lvia", Qt::CaseInsensitive));
        m.cerrar();
        // Running with saved columns must not overwrite them with proposals.
        QCOMPARE(callesGuardadas(p).colLiteralVia, QString("NOMBREVIA"));
    }
};

QTEST_MAIN(PruebaColumnasLote)
#include "prueba_columnasLote.moc"
