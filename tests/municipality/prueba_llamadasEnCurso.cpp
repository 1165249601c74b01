// Mientras una orden espera al servicio (lento: cada respuesta tarda), la
// ventana principal no admite otras órdenes; cerrarla pregunta y, si se
// confirma, la llamada se corta y la ventana se cierra al volver la orden.

#include "app/asistente.h"
#include "app/comandosProyecto.h"
#include "app/controlEjecucion.h"
#include "app/cuadroMensaje.h"
#include "app/formPrincipal.h"
#include "base/configQuelon.h"
#include "comun/entornoVentanas.h"
#include "comun/ventanasPrueba.h"
#include "import/nuevoProyecto.h"
#include "review/rejillaResultados.h"
#include "store/dataQuelon.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

using namespace quelon;
using prueba::hijo;

namespace {

// Lo que se ve de los comandos de la ventana en un momento dado.
struct Comandos {
    bool menus, barra, contenido;
    bool operator==(const Comandos &) const = default;
};

Comandos comandos(TFormPrincipal &v)
{
    return {v.menuBar()->isEnabled(), v.findChild<QToolBar *>()->isEnabled(), v.centralWidget()->isEnabled()};
}

constexpr Comandos activos{true, true, true};
constexpr Comandos desactivados{false, false, false};

// Cada respuesta del servicio tarda esto.
constexpr int latencia = 700;

} // namespace

namespace QTest {
template <>
char *toString(const Comandos &c)
{
    return qstrdup(QStringLiteral("menús %1, barra %2, contenido %3").arg(c.menus).arg(c.barra).arg(c.contenido).toUtf8());
}
} // namespace QTest

class PruebaLlamadasEnCurso : public QObject, public prueba::EntornoVentanas {
    Q_OBJECT
    QString proyecto;

    std::unique_ptr<TFormPrincipal> ventanaConTempMunis()
    {
        auto v = ventanaCon(proyecto);
        hijo<QRadioButton>(v.get(), "RbCodificarMunicipio")->click();
        hijo<QPushButton>(v.get(), "BtSiguiente_1")->click();
        hijo<QLineEdit>(v.get(), "EdCMLitMunEnt")->setText("MUNICIPIO");
        hijo<QCheckBox>(v.get(), "chColumnasDefectoCodMun")->click();
        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Ok);
        hijo<QPushButton>(v.get(), "BtSigCodMun")->click();
        if (v->rejilla().tabla() != "tempMunis")
            qFatal("No se generó tempMunis");
        return v;
    }

    // Fila de tempMunis con un literal no vacío, elegida en la rejilla.
    static QString elegirFila(TFormPrincipal &v, int fila)
    {
        v.rejilla().irAFila(fila);
        return v.rejilla().valor(fila, "MUNICIPIO").toString();
    }

    static QVariant estadoDe(const QString &literal)
    {
        return TDataQuelon::instancia().motor().valor("select __EstadoMunic from tempMunis where MUNICIPIO=?", {literal});
    }

    // Anota los comandos cada 20 ms mientras dura la orden.
    QList<Comandos> durante(TFormPrincipal &v, const std::function<void()> &orden)
    {
        QList<Comandos> vistos;
        QTimer sondeo;
        connect(&sondeo, &QTimer::timeout, this, [&] { vistos << comandos(v); });
        sondeo.start(20);
        orden();
        sondeo.stop();
        return vistos;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(prepararEntorno(60, {"--latencia", QString::number(latencia)}));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("ajustes"));
        TDataQuelon::instancia().motor().cerrar();
    }

    void init()
    {
        proyecto = empezarConCopia();
        QVERIFY(!proyecto.isEmpty());
    }

    void cleanup() { terminarConCopia(); }

    void cleanupTestCase() { ventanas.reset(); }

    // Un registro y la búsqueda de candidatos: los comandos desactivados
    // mientras la llamada está en vuelo y activos al volver.
    void comandosDesactivadosDuranteLaLlamada()
    {
        auto v = ventanaConTempMunis();
        const QString literal = elegirFila(*v, 0);
        QElapsedTimer reloj;
        reloj.start();
        QList<Comandos> vistos = durante(*v, [&] { hijo<QPushButton>(v.get(), "btProcesarUnaFila")->click(); });
        QVERIFY(reloj.elapsed() >= latencia);
        QVERIFY2(vistos.size() >= 5, "la llamada no dio tiempo a mirar");
        QVERIFY(std::all_of(vistos.begin(), vistos.end(), [](const Comandos &c) { return c == desactivados; }));
        QCOMPARE(comandos(*v), activos);
        QVERIFY(!estadoDe(literal).isNull());

        elegirFila(*v, 1);
        vistos = durante(*v, [&] { v->pageControlGrid()->setCurrentIndex(1); });
        QVERIFY(vistos.size() >= 5);
        QVERIFY(std::all_of(vistos.begin(), vistos.end(), [](const Comandos &c) { return c == desactivados; }));
        QCOMPARE(comandos(*v), activos);
    }

    // Una cancelación de una orden anterior no corta la llamada siguiente.
    void unaCancelacionViejaNoCortaLaLlamada()
    {
        auto v = ventanaConTempMunis();
        ventanas->formContador().pedirCancelacion();
        const QString literal = elegirFila(*v, 0);
        v->pageControlGrid()->setCurrentIndex(1);
        QVERIFY(!v->ejecucion().conexionFallida);
        QVERIFY(hijo<QLabel>(v.get(), "LbAvisoPosibles")->isHidden());
        QCOMPARE(hijo<QLabel>(v.get(), "LbLitCod")->text(), literal);
    }

    void cerrarDuranteLaLlamada_data()
    {
        QTest::addColumn<bool>("confirmar");
        QTest::newRow("se confirma: la llamada se corta y la ventana se cierra") << true;
        QTest::newRow("no se confirma: la llamada acaba y la ventana sigue") << false;
    }

    void cerrarDuranteLaLlamada()
    {
        QFETCH(bool, confirmar);
        auto v = ventanaConTempMunis();
        const QString literal = elegirFila(*v, 0);
        QVERIFY(estadoDe(literal).isNull());
        bool cerro = true;
        QTimer::singleShot(latencia / 3, v.get(), [&] {
            CuadroMensaje::fijarSiguienteRespuesta(confirmar ? QMessageBox::Yes : QMessageBox::No);
            cerro = v->close();
        });
        CuadroMensaje::olvidarTextos();
        hijo<QPushButton>(v.get(), "btProcesarUnaFila")->click();
        QVERIFY(!cerro);   // nunca bajo la llamada
        QCOMPARE(CuadroMensaje::textosMostrados(),
                 QStringList{"Hay una llamada al servicio en curso. ¿Desea detenerla y cerrar Quelon?"});
        QTRY_COMPARE(v->isVisible(), !confirmar);
        // Cortada, el registro queda como estaba; si no, con su respuesta.
        QCOMPARE(estadoDe(literal).isNull(), confirmar);
        if (confirmar)
            QVERIFY(QSettings(QSettings::IniFormat, QSettings::UserScope, "Quelon", "quelon").contains("ventana/geometria"));
    }
};

QTEST_MAIN(PruebaLlamadasEnCurso)
#include "prueba_llamadasEnCurso.moc"
