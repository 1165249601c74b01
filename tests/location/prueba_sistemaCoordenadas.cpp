// El sistema de referencia de las coordenadas es el de su asignación: se
// asignan en ED50 contra los servicios locales, el INI pasa a ETRS89 y la
// capa exportada sigue diciendo ED50 / UTM 30N (leída con Python y con
// ogrinfo); una asignación en ETRS89 sobre esas columnas se rechaza sin
// tocarlas, y en columnas nuevas se exporta como ETRS89.

#include "base/configQuelon.h"
#include "comun/serviciosLocales.h"
#include "comun/utilPrueba.h"
#include "robustez/loteEnPrueba.h"
#include "store/dataQuelon.h"
#include "store/motorBD.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace quelon;

namespace {

QJsonObject leerCapa(const QString &fichero)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral(LECTOR_CAPA), QStringLiteral("gpkg"), fichero});
    p.waitForFinished(60000);
    if (p.exitCode() != 0)
        qWarning("%s", p.readAllStandardError().constData());
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QString ogrinfo(const QString &fichero)
{
    QProcess p;
    p.start(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-so"), fichero});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// X de cada punto de la capa, por ID.
QHash<qint64, double> equisPorId(const QJsonObject &capa)
{
    QHash<qint64, double> r;
    for (const QJsonValue &v : capa.value("puntos").toArray())
        r.insert(v.toObject().value("atributos").toObject().value("ID").toVariant().toLongLong(),
                 v.toObject().value("x").toDouble());
    return r;
}

} // namespace

class PruebaSistemaCoordenadas : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    prueba::ServiciosLocales servicios;
    QString proyecto;

    // quelon-lote con el INI de la prueba (dir/quelon.ini).
    prueba::SalidaLote lote(const QStringList &argumentos)
    {
        return prueba::Lote(dir.path()).ejecutar(argumentos, 180000);
    }

    static void fijarSistema(const char *sistema)
    {
        QVERIFY(config::ini().escribir("caminowsdl", "sistemacoordenadas", sistema));
    }

    QList<QVariantList> coordenadas(const QString &x, const QString &y)
    {
        MotorBD m(QStringLiteral("coordenadas"));
        m.abrir(proyecto, MotorBD::Modo::Lectura);
        const QList<QVariantList> filas =
            prueba::filasConsulta(m, QString("select _clavepri, [%1], [%2], __EstadoCoord from temporal1 order by _clavepri").arg(x, y));
        m.cerrar();
        return filas;
    }

private Q_SLOTS:
    // La muestra con el código de vía de verdad.csv en CODVIA.
    void initTestCase()
    {
        config::fijarRutaIni(dir.filePath("quelon.ini"));
        QVERIFY(config::crearIniPorDefecto());
        QVERIFY(servicios.arrancar({}, {"--registros", "120"}));
        servicios.configurarIni();
        TDataQuelon datos;
        proyecto = dir.filePath("coordenadas.qln");
        QVERIFY(servicios.importarMuestra(proyecto));
        datos.ejecutarSQL("alter table temporal1 add column CODVIA TEXT(8)");
        QFile verdad(servicios.datos() + "/verdad.csv");
        QVERIFY(verdad.open(QIODevice::ReadOnly));
        verdad.readLine();
        datos.motor().enUnaTransaccion([&] {
            while (!verdad.atEnd()) {
                const QStringList c = QString::fromUtf8(verdad.readLine()).trimmed().split(',');
                datos.ejecutarSQL("update temporal1 set CODVIA = ? where ID = ?", {c.at(3), c.at(0).toLongLong()});
            }
        });
        datos.motor().cerrar();
    }

    void capaEnElSistemaDeLaAsignacion()
    {
        fijarSistema("ED50");
        prueba::SalidaLote s = lote({"asignar-coordenadas", proyecto, "--via", "CODVIA", "--numero", "NUMERO", "--crear-columnas"});
        QVERIFY2(s.estado == 0, qPrintable(s.texto()));

        fijarSistema("ETRS89");
        const QString ed50 = dir.filePath("ed50.gpkg");
        s = lote({"exportar", proyecto, ed50});
        QVERIFY2(s.estado == 0, qPrintable(s.texto()));
        const QJsonObject capa = leerCapa(ed50);
        QCOMPARE(capa.value("epsg").toInt(), 23030);
        QVERIFY(capa.value("puntos").toArray().size() > 50);
        QVERIFY2(ogrinfo(ed50).contains("ED50 / UTM zone 30N"), qPrintable(ogrinfo(ed50)));

        // En ETRS89 sobre columnas con coordenadas en ED50: exit 2 y nada cambia.
        const QList<QVariantList> antes = coordenadas("Coord_X", "Coord_Y");
        s = lote({"asignar-coordenadas", proyecto});
        QVERIFY2(s.estado == 2 && s.texto().contains("La columna Coord_X tiene coordenadas en ED50 y el INI pide ETRS89"),
                 qPrintable(s.texto()));
        QCOMPARE(coordenadas("Coord_X", "Coord_Y"), antes);

        // En columnas nuevas sí, y su capa va en ETRS89, a unos cientos de metros de la otra.
        {
            MotorBD m(QStringLiteral("columnas"));
            m.abrir(proyecto);
            m.ejecutar("alter table temporal1 add column X_ETRS DOUBLE");
            m.ejecutar("alter table temporal1 add column Y_ETRS DOUBLE");
            m.cerrar();
        }
        s = lote({"asignar-coordenadas", proyecto, "--via", "CODVIA", "--numero", "NUMERO", "--x", "X_ETRS", "--y", "Y_ETRS"});
        QVERIFY2(s.estado == 0, qPrintable(s.texto()));
        fijarSistema("ED50");
        const QString etrs = dir.filePath("etrs.gpkg");
        s = lote({"exportar", proyecto, etrs, "--x", "X_ETRS", "--y", "Y_ETRS"});
        QVERIFY2(s.estado == 0, qPrintable(s.texto()));
        const QJsonObject capaEtrs = leerCapa(etrs);
        QCOMPARE(capaEtrs.value("epsg").toInt(), 25830);
        const QHash<qint64, double> xEd50 = equisPorId(capa), xEtrs = equisPorId(capaEtrs);
        QVERIFY(!xEtrs.isEmpty());
        for (auto i = xEtrs.begin(); i != xEtrs.end(); ++i)
            QVERIFY2(std::abs(i.value() - xEd50.value(i.key())) > 50, qPrintable(QString::number(i.key())));
    }
};

QTEST_MAIN(PruebaSistemaCoordenadas)
#include "prueba_sistemaCoordenadas.moc"
