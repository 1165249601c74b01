// Mapa de resultados desde la ventana principal: pulsar un punto lleva la
// rejilla a su registro y el registro actual de la rejilla se resalta en el
// mapa; la leyenda cambia de estados a métodos.

#include "app/comandosProyecto.h"
#include "app/cuadroMensaje.h"
#include "app/formPrincipal.h"
#include "base/configQuelon.h"
#include "calidad/mapaResultados.h"
#include "comun/interfazPrueba.h"
#include "comun/ventanasPrueba.h"
#include "location/procesoCoordenadas.h"
#include "review/rejillaResultados.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "store/utilQuelon.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

using namespace quelon;

namespace {

constexpr int filas = 60;

// Registro i: en una malla de 10 x 6 puntos separados 1 km; estado 1, salvo
// uno de cada siete (999), y método "0" o "M".
QPointF punto(int i)
{
    return QPointF(440000.0 + (i % 10) * 1000.0 + 0.25, 4460000.0 + (i / 10) * 1000.0 + 0.5);
}

void crearProyecto(TDataQuelon &datos, const QString &ruta)
{
    QFile::remove(ruta);
    QCOMPARE(crearBaseDatos(ruta), QString());
    datos.fijarBaseDatos(ruta);
    datos.abrir();
    datos.ejecutarSQL(QStringLiteral("create table temporal1 (VIA %1, NUM %2, METODO %3, X %4, Y %4)")
                          .arg(sql::tipoTexto(8), sql::tipoTexto(10), sql::tipoTexto(1), QLatin1String(sql::tipoDoble)));
    datos.crearColumnasEstado();
    datos.motor().enUnaTransaccion([&] {
        for (int i = 0; i < filas; ++i)
            datos.ejecutarSQL(QStringLiteral("insert into temporal1 (VIA, NUM, METODO, X, Y, __EstadoCoord) values (?, ?, ?, ?, ?, ?)"),
                              {QStringLiteral("00100%1").arg(i % 10), QString::number(i), i % 2 ? "M" : "0", punto(i).x(),
                               punto(i).y(), i % 7 ? 1 : 999});
    });
    datos.crearClavePrimaria();
    ParametrosCoordenadas p;
    p.coColCodVia = QStringLiteral("VIA");
    p.coColNumero = QStringLiteral("NUM");
    p.coColX = QStringLiteral("X");
    p.coColY = QStringLiteral("Y");
    QList<FilaParametro> guardadas = p.filas();
    guardadas.append({QStringLiteral("EdCCMetCod_sal"), QStringLiteral("METODO"), textoClase(ClaseControl::Cuadro)});
    guardarFilasParametros(datos, guardadas);
    datos.motor().cerrar();
}

} // namespace

class PruebaMapaResultados : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<prueba::InterfazPrueba> ui;
    std::unique_ptr<TDataQuelon> datos;
    std::unique_ptr<TFormPrincipal> ventana;
    VentanaMapa *mapa = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        config::fijarRutaIni(dir.filePath("quelon.ini"));
        QVERIFY(config::crearIniPorDefecto());
        TFormPrincipal::omitirDialogoInicio(true);
        datos = std::make_unique<TDataQuelon>();
        const QString ruta = dir.filePath("mapa.qln");
        crearProyecto(*datos, ruta);
        ventana = std::make_unique<TFormPrincipal>();
        QSignalSpy mostrada(ventana.get(), &TFormPrincipal::primeraVezMostrada);
        ventana->show();
        QVERIFY(mostrada.wait(5000));
        QVERIFY(ventana->proyecto().abrirProyecto(ruta));
        ventana->accion(QStringLiteral("MnMapaResultados"))->trigger();
        mapa = ventana->proyecto().mapa();
        QVERIFY(mapa);
        QVERIFY(QTest::qWaitForWindowExposed(mapa));
        QCOMPARE(mapa->lienzo()->puntos().size(), size_t(filas));
    }

    void cleanupTestCase()
    {
        ventana.reset();
        TFormPrincipal::omitirDialogoInicio(false);
    }

    // Pulsar el punto de un registro lleva la rejilla (temporal1, en su
    // orden) a su fila; ir a una fila de la rejilla resalta su punto.
    void puntoYFila_data()
    {
        QTest::addColumn<int>("fila");
        QTest::newRow("primera") << 0;
        QTest::newRow("erróneo") << 14;
        QTest::newRow("en medio") << 37;
        QTest::newRow("última") << filas - 1;
    }
    void puntoYFila()
    {
        QFETCH(int, fila);
        RejillaResultados &rejilla = ventana->rejilla();
        LienzoMapa *lienzo = mapa->lienzo();
        rejilla.irAFila(fila == 0 ? 1 : 0);
        QTest::mouseClick(lienzo, Qt::LeftButton, {}, lienzo->aPantalla(punto(fila).x(), punto(fila).y()).toPoint());
        QCOMPARE(rejilla.filaActual(), fila);
        QCOMPARE(rejilla.valor(fila, QStringLiteral("NUM")).toString(), QString::number(fila));

        const int otra = (fila + 23) % filas;
        rejilla.irAFila(otra);
        QCOMPARE(lienzo->resaltado(), std::optional<QPointF>(punto(otra)));
    }

    // Arrastrar mueve la vista sin elegir registro; la rueda acerca dejando
    // quieto el punto bajo el ratón; "Ver todo" vuelve a encuadrar.
    void zoomYDesplazamiento()
    {
        RejillaResultados &rejilla = ventana->rejilla();
        LienzoMapa *lienzo = mapa->lienzo();
        rejilla.irAFila(5);
        const QPoint desde = lienzo->aPantalla(punto(3).x(), punto(3).y()).toPoint();
        QTest::mousePress(lienzo, Qt::LeftButton, {}, desde);
        QTest::mouseMove(lienzo, desde + QPoint(60, 40));
        QTest::mouseRelease(lienzo, Qt::LeftButton, {}, desde + QPoint(60, 40));
        QCOMPARE(rejilla.filaActual(), 5);
        QCOMPARE(lienzo->aPantalla(punto(3).x(), punto(3).y()).toPoint(), desde + QPoint(60, 40));

        const double escala = lienzo->escala();
        const QPointF raton = lienzo->aPantalla(punto(20).x(), punto(20).y());
        QWheelEvent rueda(raton, lienzo->mapToGlobal(raton), {}, QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(lienzo, &rueda);
        QVERIFY(lienzo->escala() < escala);
        QVERIFY((lienzo->aPantalla(punto(20).x(), punto(20).y()) - raton).manhattanLength() < 0.01);
        prueba::hijo<QPushButton>(mapa, "BtVerTodo")->click();
        QCOMPARE(lienzo->escala(), escala);
    }

    // La leyenda es la de los estados o la de los métodos, con sus nombres.
    void leyenda()
    {
        const PuntosMapa &p = mapa->lienzo()->puntos();
        QCOMPARE(QSet<QString>(p.estados.begin(), p.estados.end()),
                 QSet<QString>({QStringLiteral("1: coordenadas asignadas"), QStringLiteral("999: error")}));
        QCOMPARE(QSet<QString>(p.metodos.begin(), p.metodos.end()), QSet<QString>({QStringLiteral("0 Muy seguro"), QStringLiteral("Manual")}));
        auto *color = prueba::hijo<QComboBox>(mapa, "CbColorMapa");
        QCOMPARE(color->count(), 2);
        color->setCurrentIndex(1);
        prueba::capturar(mapa, QStringLiteral("mapa-metodos"));
        color->setCurrentIndex(0);
        prueba::capturar(mapa, QStringLiteral("mapa-estados"));
    }
};

QTEST_MAIN(PruebaMapaResultados)
#include "prueba_mapaResultados.moc"
