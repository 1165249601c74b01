// El disco se llena a media codificación: quelon-lote con un límite de
// tamaño de fichero que se le pone mientras trabaja, justo antes de la
// primera confirmación o de la última. Acaba con error y la causa, el
// proyecto queda sano y cada respuesta que cuenta el resumen está en él
// (anotada: llega a temporal1 la próxima vez que se abre el proyecto).

#include "base/configQuelon.h"
#include "comun/servicioGuion.h"
#include "loteEnPrueba.h"
#include "services/beans.h"
#include "store/motorBD.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sys/resource.h>

using namespace quelon;

namespace {

constexpr int municipios = 16;
// Cada respuesta tarda: la ejecución dura más de un segundo y confirma
// varias veces.
constexpr int esperaRespuestaMs = 150;

} // namespace

class PruebaDiscoLleno : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    prueba::Lote lote{dir.path()};
    QProcess *hijo = nullptr;
    QString proyecto;
    int peticiones = 0;
    int limitarEn = 0;   // número de petición (desde 1) al que se pone el límite

    // El diario de escritura ya no puede crecer: lo que falte por confirmar no cabe.
    void limitarHijo()
    {
        const qint64 tamano = QFileInfo(proyecto + "-wal").size();
        const rlimit limite{rlim_t(tamano), rlim_t(tamano)};
        QCOMPARE(::prlimit(pid_t(hijo->processId()), RLIMIT_FSIZE, &limite, nullptr), 0);
    }

    prueba::RespuestaGuion responder(const soap::Peticion &p)
    {
        if (++peticiones == limitarEn)
            limitarHijo();
        QThread::msleep(esperaRespuestaMs);
        ResCodificarMunicipio r;
        r.correcto = true;
        r.numeroCodigosDevueltos = 1;
        r.codigoMunicipio = QStringLiteral("0%1").arg(p.argumentos.at(0).texto().section(' ', -1).toInt(), 2, 10,
                                                     QLatin1Char('0'));
        r.literalCodificado = p.argumentos.at(0).texto();
        return prueba::RespuestaGuion(aValor(r));
    }

private Q_SLOTS:
    void initTestCase()
    {
        config::fijarRutaIni(lote.ruta("quelon.ini"));
        QVERIFY(config::crearIniPorDefecto());
    }

    void commitFallido_data()
    {
        QTest::addColumn<bool>("alUltimo");
        QTest::newRow("primera confirmación") << false;
        QTest::newRow("última confirmación") << true;
    }

    void commitFallido()
    {
        QFETCH(bool, alUltimo);
        proyecto = lote.ruta(QStringLiteral("p%1.qln").arg(alUltimo));
        prueba::crearProyectoMunicipios(proyecto, municipios);
        peticiones = 0;
        limitarEn = alUltimo ? municipios : 1;
        prueba::ServicioGuion servicio([this](const soap::Peticion &p) { return responder(p); });
        QVERIFY(servicio.escuchar({{"caminowsdl_munic", "CodificadorMunicipio"}}));

        hijo = lote.lanzar({"codificar-municipios", proyecto, "--entrada", "MUNI", "--cod3", "C3"}, this);
        QTRY_VERIFY_WITH_TIMEOUT(hijo->state() == QProcess::NotRunning, 60000);
        const prueba::SalidaLote s = prueba::Lote::esperar(hijo);
        // Tras el fallo no se sigue llamando al servicio.
        QVERIFY2(peticiones >= limitarEn && (alUltimo || peticiones < municipios), qPrintable(s.texto()));
        QVERIFY2(s.estado == 1, qPrintable(s.texto()));
        QVERIFY2(s.texto().contains("No se ha podido guardar en el proyecto: "), qPrintable(s.texto()));

        const QRegularExpressionMatch cifra = QRegularExpression("Registros codificados: (\\d+)").match(s.texto());
        QVERIFY2(cifra.hasMatch(), qPrintable(s.texto()));
        const int contados = cifra.captured(1).toInt();
        if (alUltimo)
            QVERIFY2(contados > 0 && contados < municipios, qPrintable(s.texto()));
        else
            QCOMPARE(contados, 0);

        // Lo contado está en el proyecto, y nada más: cada fila tiene su
        // código entero o sigue como estaba. Abrirlo de nuevo, ya sin el
        // límite, lleva a temporal1 las respuestas anotadas.
        const prueba::SalidaLote info = lote.ejecutar({"info", proyecto});
        QVERIFY2(info.estado == 0, qPrintable(info.texto()));
        MotorBD m(QStringLiteral("comprobar"));
        m.abrir(proyecto, MotorBD::Modo::Lectura);
        QCOMPARE(m.comprobarIntegridad(), QString("ok"));
        QCOMPARE(m.valor("select count(*) from temporal1 where __estadoMunic = 1 and C3 = '0' || "
                         "substr('0' || substr(MUNI, 7), -2)")
                     .toInt(),
                 contados);
        QCOMPARE(m.valor("select count(*) from temporal1 where __estadoMunic is null and C3 is null").toInt(),
                 municipios - contados);
    }
};

QTEST_GUILESS_MAIN(PruebaDiscoLleno)
#include "prueba_discoLleno.moc"
