// Cada proceso de quelon-lote matado con kill -9 a mitad de la ejecución deja
// un proyecto sano: pasa la comprobación de integridad, se abre, ningún
// registro tiene una respuesta distinta de la de una ejecución entera sobre
// una copia intacta, ninguna clave queda a medias, lo confirmado antes de la
// caída sigue ahí, y repetir la ejecución la completa igual que la entera.
//
// El proyecto es la muestra de demostración repetida: muchos registros por
// clave, repartidos por toda la tabla. Los servicios contestan con retraso
// para que la ejecución dure unos segundos y la caída la pille a medias.

#include "base/configQuelon.h"
#include "base/errorQuelon.h"
#include "comun/serviciosLocales.h"
#include "comun/utilPrueba.h"
#include "robustez/loteEnPrueba.h"
#include "store/dialectoSQL.h"
#include "store/motorBD.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace quelon;

namespace {

// Registros de `proyecto` que no son como se esperan, con el primero: los que
// tienen estado, como en la referencia; los que no, como en la partida, y en
// las columnas que la partida no tenía, vacíos (las internas, que la
// ejecución prepara antes de llamar, como la dirección completa, también
// como en la referencia).
// Los textos se comparan tal cual, sin la ordenación de sus columnas.
QString diferencia(const QString &proyecto, const QString &referencia, const QString &partida, const QString &estado)
{
    MotorBD m(QStringLiteral("comparar"));
    m.abrir(proyecto, MotorBD::Modo::Lectura);
    m.ejecutar(QStringLiteral("attach database ? as referencia"), {referencia});
    m.ejecutar(QStringLiteral("attach database ? as partida"), {partida});
    QStringList enPartida;
    const QString columnasPartida = QStringLiteral("select name from pragma_table_info('temporal1', 'partida')");
    for (const QVariantList &f : prueba::filasConsulta(m, columnasPartida))
        enPartida << f.first().toString().toLower();
    QStringList conRespuesta, sinRespuesta;
    for (const QString &columna : m.nombresColumnas(QStringLiteral("temporal1"))) {
        const QString c = sql::id(columna);
        conRespuesta << QStringLiteral("c.%1 is not r.%1 collate binary").arg(c);
        if (enPartida.contains(columna.toLower()))
            sinRespuesta << QStringLiteral("c.%1 is not p.%1 collate binary").arg(c);
        else if (columna.startsWith(QLatin1Char('_')))
            sinRespuesta << QStringLiteral("(c.%1 is not null and c.%1 is not r.%1 collate binary)").arg(c);
        else
            sinRespuesta << QStringLiteral("c.%1 is not null").arg(c);
    }
    const QList<QVariantList> distintos = prueba::filasConsulta(
        m, QStringLiteral("select count(*), min(c._clavepri) from temporal1 c join referencia.temporal1 r using (_clavepri) "
                          "join partida.temporal1 p using (_clavepri) where case when c.%1 is null then %2 else %3 end")
               .arg(sql::id(estado), sinRespuesta.join(QStringLiteral(" or ")), conRespuesta.join(QStringLiteral(" or "))));
    const qint64 registros = m.valor(QStringLiteral("select count(*) from temporal1")).toLongLong();
    const qint64 enReferencia = m.valor(QStringLiteral("select count(*) from referencia.temporal1")).toLongLong();
    if (registros != enReferencia)
        return QStringLiteral("%1 registros frente a %2 en la referencia").arg(registros).arg(enReferencia);
    if (distintos.first().first().toLongLong() == 0)
        return {};
    return QStringLiteral("%1 registros distintos; el primero, _clavepri %2")
        .arg(distintos.first().first().toString(), distintos.first().last().toString());
}

// Respuestas confirmadas hasta ahora: valores de la columna de estado del
// proceso en cualquier tabla del proyecto (temporal1, la de trabajo o la que
// las guarde mientras llegan), que en la partida no tiene ninguno.
qint64 respuestasGuardadas(const QString &proyecto, const QString &estado)
{
    try {
        MotorBD m(QStringLiteral("sondeo"));
        m.abrir(proyecto, MotorBD::Modo::Lectura);
        qint64 n = 0;
        for (const QString &tabla : m.tablas())
            if (m.nombresColumnas(tabla).contains(estado, Qt::CaseInsensitive))
                n += m.valor(QStringLiteral("select count(*) from %1 where %2 is not null").arg(tabla, estado)).toLongLong();
        // Las respuestas anotadas que aún no han llegado a temporal1.
        if (m.tablas().contains(QStringLiteral("respuestasPendientes"), Qt::CaseInsensitive))
            n += m.valor(QStringLiteral("select count(*) from respuestasPendientes")).toLongLong();
        return n;
    } catch (const ErrorQuelon &) {
        return 0; // la ejecución está cambiando el esquema
    }
}

const QStringList columnasCalles{"--municipio", "nuva_cmun3", "--tipo", "TIPOVIA", "--nombre", "NOMBREVIA", "--nivel", "3"};
const QStringList columnasPortal{"--via", "nuva_cdvia", "--numero", "NUMERO", "--calificador", "CALIFICADO"};

} // namespace

class PruebaCaidasProcesos : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Los mismos datos: unos contestan enseguida, otros con retraso.
    prueba::ServiciosLocales servicios, lentos;
    // Los proyectos de partida de cada proceso, por nombre.
    QMap<QString, QString> partidas;

    prueba::Lote lote() const { return prueba::Lote(dir.path()); }

    // Arranca esos servicios con las opciones dadas y los pone en el INI de quelon-lote.
    static bool arrancar(prueba::ServiciosLocales &s, const QStringList &opciones = {})
    {
        if (!s.arrancar(opciones, {QStringLiteral("--registros"), QStringLiteral("2000")}))
            return false;
        s.configurarIni();
        return true;
    }

    QString copia(const QString &origen, const QString &nombre) const
    {
        const QString ruta = dir.filePath(nombre + QStringLiteral(".qln"));
        QFile::remove(ruta);
        if (!QFile::copy(origen, ruta))
            qFatal("No se copia %s", qPrintable(origen));
        return ruta;
    }

    // La orden con el proyecto tras su nombre, que termina bien.
    bool ejecutarOrden(const QString &orden, const QString &proyecto, const QStringList &opciones, QString *salida = nullptr)
    {
        const prueba::SalidaLote s = lote().ejecutar(QStringList{orden, proyecto} + opciones);
        if (salida)
            *salida = s.salida;
        if (s.estado != 0)
            qWarning("%s %s: %d\n%s", qPrintable(orden), qPrintable(proyecto), s.estado, qPrintable(s.texto()));
        return s.estado == 0;
    }

    // Qué falla en lo que guarda el proyecto tras la caída, o nada: un
    // registro con una respuesta distinta de la referencia, o una clave con
    // unos registros respondidos y otros no.
    static QString incoherencia(const QString &proyecto, const QString &referencia, const QString &partida,
                                const QString &estado, const QString &clave)
    {
        const QString d = diferencia(proyecto, referencia, partida, estado);
        if (!d.isEmpty())
            return d;
        const qint64 aMedias = prueba::contar(proyecto, QStringLiteral("select count(*) from (select 1 from temporal1 "
                                                                       "group by %1 having count(%2) not in (0, count(*)))")
                                                            .arg(clave, estado));
        return aMedias == 0 ? QString() : QStringLiteral("%1 claves a medias").arg(aMedias);
    }

private Q_SLOTS:
    void initTestCase()
    {
        config::fijarRutaIni(lote().ruta(QStringLiteral("quelon.ini")));
        QVERIFY(config::crearIniPorDefecto());
        QVERIFY(arrancar(servicios));

        // La muestra (2.000 registros) repetida dieciséis veces.
        const QString importada = dir.filePath(QStringLiteral("importada.qln"));
        QVERIFY(ejecutarOrden(QStringLiteral("importar"), servicios.datos() + QStringLiteral("/muestra.dbf"), {importada}));
        {
            MotorBD m(QStringLiteral("repetir"));
            m.abrir(importada);
            QStringList columnas = m.nombresColumnas(QStringLiteral("temporal1"));
            columnas.removeAll(QStringLiteral("_clavepri"));
            const QString lista = columnas.join(QStringLiteral(", "));
            for (int i = 0; i < 4; ++i)
                m.ejecutar(QStringLiteral("insert into temporal1 (%1) select %1 from temporal1").arg(lista));
            QCOMPARE(m.valor(QStringLiteral("select count(*) from temporal1")).toInt(), 32000);
        }
        partidas["importada"] = importada;

        // Las calles trabajan con los municipios codificados; coordenadas y
        // unidades, además con las calles.
        partidas["conMunicipios"] = copia(importada, QStringLiteral("conMunicipios"));
        QVERIFY(ejecutarOrden(QStringLiteral("codificar-municipios"), partidas["conMunicipios"],
                              {"--entrada", "MUNICIPIO", "--crear-columnas"}));
        partidas["conCalles"] = copia(partidas["conMunicipios"], QStringLiteral("conCalles"));
        QVERIFY(ejecutarOrden(QStringLiteral("codificar-calles"), partidas["conCalles"],
                              columnasCalles + QStringList{"--lote", "100", "--crear-columnas"}));
    }

    void matarYReanudar_data()
    {
        QTest::addColumn<QString>("orden");
        QTest::addColumn<QStringList>("opciones");
        QTest::addColumn<QString>("partida");
        QTest::addColumn<QString>("estado");
        // Las columnas de la clave del proceso, con los textos tal cual.
        QTest::addColumn<QString>("clave");
        // Milisegundos de cada respuesta: la ejecución dura unos siete
        // segundos, y la caída llega a mitad aunque la máquina vaya cargada.
        QTest::addColumn<int>("latencia");
        QTest::addColumn<QStringList>("opcionesRepetir");

        const QString claveCalle = QStringLiteral("nuva_cmun3, TIPOVIA collate binary, NOMBREVIA collate binary");
        const QString clavePortal = QStringLiteral("nuva_cdvia, trim(NUMERO) collate binary, CALIFICADO collate binary");
        QTest::newRow("municipios") << "codificar-municipios" << QStringList{"--entrada", "MUNICIPIO", "--crear-columnas"}
                                    << "importada" << "__estadoMunic"
                                    << "MUNICIPIO collate binary" << 130 << QStringList{};
        QTest::newRow("normalización") << "normalizar" << QStringList{"--direccion", "DIRECCION", "--crear-columnas"}
                                       << "importada" << "__estadoNorma"
                                       << "DIRECCION collate binary" << 6 << QStringList{};
        QTest::newRow("calles de una en una")
            << "codificar-calles" << columnasCalles + QStringList{"--lote", "1", "--crear-columnas"}
            << "conMunicipios" << "__estadoCalle" << claveCalle << 8
            << QStringList{"--solo-en-blanco"};
        QTest::newRow("calles por lotes")
            << "codificar-calles" << columnasCalles + QStringList{"--lote", "10", "--crear-columnas"}
            << "conMunicipios" << "__estadoCalle" << claveCalle << 80
            << QStringList{"--solo-en-blanco"};
        QTest::newRow("coordenadas por lotes")
            << "asignar-coordenadas" << columnasPortal + QStringList{"--lote", "10", "--crear-columnas"}
            << "conCalles" << "__estadoCoord" << clavePortal << 65
            << QStringList{"--solo-en-blanco"};
        QTest::newRow("unidades por lotes")
            << "asignar-unidades"
            << QStringList{"--municipio", "nuva_cmun3"} + columnasPortal +
                   QStringList{"--capas", "SU_SECC11,SU_DIST11,SU_SECC01", "--lote", "10"}
            << "conCalles" << "__estadoUnEst" << "nuva_cmun3, " + clavePortal << 65
            << QStringList{};
    }

    void matarYReanudar()
    {
        QFETCH(QString, orden);
        QFETCH(QStringList, opciones);
        QFETCH(QString, partida);
        QFETCH(QString, estado);
        QFETCH(QString, clave);
        QFETCH(int, latencia);
        QFETCH(QStringList, opcionesRepetir);
        const QString nombre = QTest::currentDataTag();

        // La referencia: la ejecución entera sobre una copia intacta.
        servicios.configurarIni();
        const QString referencia = copia(partidas[partida], nombre + QStringLiteral("-referencia"));
        QVERIFY(ejecutarOrden(orden, referencia, opciones));

        // Se deja trabajar hasta que haya respuestas confirmadas y se mata a mitad.
        QVERIFY(arrancar(lentos, {QStringLiteral("--latencia"), QString::number(latencia)}));
        const QString caida = copia(partidas[partida], nombre);
        const std::unique_ptr<QProcess> p(lote().lanzar(QStringList{orden, caida} + opciones, nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(respuestasGuardadas(caida, estado) > 0 || p->state() != QProcess::Running, 60000);
        QTest::qWait(300);
        const QString respondidos = QStringLiteral("select count(*) from temporal1 where %1 is not null").arg(estado);
        const qint64 confirmados = prueba::contar(caida, respondidos);
        QVERIFY2(p->state() == QProcess::Running, "la ejecución terminó antes de la caída");
        ::kill(static_cast<pid_t>(p->processId()), SIGKILL);
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitStatus(), QProcess::CrashExit);

        // Se abre tal como quedó (info solo lee), está sano y lo que guarda es
        // coherente; también después de abrirlo para escribir con un
        // reemplazo que no encuentra nada.
        QVERIFY(ejecutarOrden(QStringLiteral("info"), caida, {}));
        {
            MotorBD m(QStringLiteral("integridad"));
            m.abrir(caida, MotorBD::Modo::Lectura);
            QCOMPARE(m.comprobarIntegridad(), QStringLiteral("ok"));
        }
        QString fallo = incoherencia(caida, referencia, partidas[partida], estado, clave);
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        QVERIFY(ejecutarOrden(QStringLiteral("reemplazar"), caida,
                              {"--columna", "RESTO", "--literal", "~ningún resto~", "--por", "x"}));
        fallo = incoherencia(caida, referencia, partidas[partida], estado, clave);
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        // Lo confirmado antes de la caída sigue ahí: al menos una respuesta, y
        // todas las que temporal1 ya tenía antes de matarla.
        const qint64 guardados = prueba::contar(caida, respondidos);
        QVERIFY(guardados > 0);
        QVERIFY2(guardados >= confirmados, qPrintable(QStringLiteral("%1 de %2").arg(guardados).arg(confirmados)));

        // Repetirla completa el trabajo, igual que la ejecución entera.
        servicios.configurarIni();
        QString salida;
        QVERIFY(ejecutarOrden(orden, caida, opciones + opcionesRepetir, &salida));
        QVERIFY2(salida.startsWith(QStringLiteral("Fin de")), qPrintable(salida));
        fallo = diferencia(caida, referencia, referencia, estado);
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
    }
};

QTEST_GUILESS_MAIN(PruebaCaidasProcesos)
#include "prueba_caidasProcesos.moc"
