// Las columnas de los procesos en las ventanas de verdad, sin pantalla: un
// proyecto nuevo abierto tras otro no hereda sus columnas; las páginas
// proponen las salidas de los procesos anteriores; una columna que falta o
// una salida que pisaría una entrada, una columna interna o un código se
// dicen antes de preguntar o cambiar nada.

#include "app/asistente.h"
#include "app/comandosProyecto.h"
#include "app/cuadroMensaje.h"
#include "app/formPrincipal.h"
#include "review/modeloRejilla.h"
#include "review/rejillaResultados.h"
#include "base/configQuelon.h"
#include "comun/utilPrueba.h"
#include "comun/ventanasPrueba.h"
#include "store/dataQuelon.h"
#include "store/motorBD.h"
#include "store/utilQuelon.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace quelon;
using prueba::hijo;

namespace {

const QString textoConfirmar = "Se generarán los nuevos campos del proceso\n\nSeleccionado\n\n"
                               "Esto puede tardar unos minutos\n\n¿continuar?";

// Proyecto como los que deja la importación, con esas columnas de texto
// (las que acaban en "#" son enteras) y dos filas.
void crearProyecto(const QString &ruta, const QStringList &columnas)
{
    QFile::remove(ruta);
    MotorBD m(QStringLiteral("fixture"));
    m.abrir(ruta);
    QStringList definiciones;
    for (const QString &c : columnas)
        definiciones << (c.endsWith('#') ? QString(c.chopped(1) + " INTEGER") : QString(c + " TEXT(50)"));
    m.ejecutar("CREATE TABLE temporal1 (" + definiciones.join(", ") + ")");
    for (int fila = 1; fila <= 2; ++fila) {
        QVariantList valores;
        for (const QString &c : columnas)
            valores << (c.endsWith('#') ? QVariant(fila) : QVariant(c + QString::number(fila)));
        m.ejecutar("INSERT INTO temporal1 VALUES (" + QStringList(columnas.size(), "?").join(", ") + ")", valores);
    }
    for (const QString &c : columnasEstado())
        m.ejecutar("ALTER TABLE temporal1 ADD COLUMN [" + c + "] INTEGER");
    m.ejecutar("ALTER TABLE temporal1 ADD COLUMN _clavepri INTEGER");
    m.ejecutar("UPDATE temporal1 SET _clavepri = rowid");
}

// Tablas (salvo la de parámetros, que las páginas guardan al avanzar) y columnas de temporal1.
QStringList tablasYColumnas()
{
    MotorBD &m = TDataQuelon::instancia().motor();
    QStringList tablas = m.tablas();
    tablas.removeIf([](const QString &t) { return t.compare("parametros", Qt::CaseInsensitive) == 0; });
    return tablas + m.nombresColumnas("temporal1");
}

} // namespace

class PruebaColumnasProyecto : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<TDataQuelon> datos;
    std::unique_ptr<TFormPrincipal> v;

    void abrir(const QString &ruta)
    {
        QVERIFY(v->proyecto().abrirProyecto(ruta));
        v->asistente().volverAInicio();
    }

    void empezar(const char *opcion)
    {
        hijo<QRadioButton>(v.get(), opcion)->click();
        hijo<QPushButton>(v.get(), "BtSiguiente_1")->click();
    }

    QString texto(const char *cuadro) { return hijo<QLineEdit>(v.get(), cuadro)->text(); }
    void poner(const char *cuadro, const QString &t) { hijo<QLineEdit>(v.get(), cuadro)->setText(t); }
    QString paginaActual() { return v->asistente().pgSolapas()->currentWidget()->objectName(); }

private Q_SLOTS:
    void initTestCase()
    {
        config::fijarRutaIni(dir.filePath("quelon.ini"));
        QVERIFY(config::crearIniPorDefecto());
        TFormPrincipal::omitirDialogoInicio(true);
        datos = std::make_unique<TDataQuelon>();
        v = std::make_unique<TFormPrincipal>();
        v->show();
    }

    void init()
    {
        CuadroMensaje::modoGuion(true);
        CuadroMensaje::olvidarTextos();
    }

    void cleanup() { CuadroMensaje::modoGuion(false); }

    void cleanupTestCase()
    {
        v.reset();
        TDataQuelon::instancia().motor().cerrar();
    }

    // A con calles preparadas; B, nuevo y con otras columnas: sus páginas
    // muestran lo de B (las salidas de la normalización que tiene, nada del
    // municipio de A), y una columna que B no tiene se nombra sin preguntar
    // ni crear nada.
    void proyectoNuevoTrasOtro()
    {
        const QString a = dir.filePath("a.qln"), b = dir.filePath("b.qln");
        crearProyecto(a, {"ID#", "MUNICIPIO", "TIPOVIA", "NOMBREVIA", "NUVA_CMUN3"});
        crearProyecto(b, {"CLAVE#", "POBLACION", "qlon_tpvia", "qlon_lvia"});

        abrir(a);
        empezar("RbCodificarCalle");
        hijo<QRadioButton>(v.get(), "RbCod4")->click();
        hijo<QPushButton>(v.get(), "btCCsig")->click();
        QCOMPARE(texto("EdCCCodMuntres"), QString("NUVA_CMUN3"));   // propuesta: la de por defecto de municipios
        poner("EdCCTipVia_ent", "TIPOVIA");
        poner("EdCCLitVia_ent", "NOMBREVIA");
        hijo<QCheckBox>(v.get(), "chColumnasDefectoCodvia")->click();
        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Ok);
        hijo<QPushButton>(v.get(), "btCCSig_2")->click();
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{textoConfirmar});
        QCOMPARE(paginaActual(), QString("pagResumen"));

        abrir(b);
        empezar("RbCodificarCalle");
        hijo<QPushButton>(v.get(), "btCCsig")->click();
        QCOMPARE(texto("EdCCCodMuntres"), QString());
        QCOMPARE(texto("EdCCTipVia_ent").toUpper(), QString("QLON_TPVIA"));
        QCOMPARE(texto("EdCCLitVia_ent").toUpper(), QString("QLON_LVIA"));
        QVERIFY(!hijo<QCheckBox>(v.get(), "chColumnasDefectoCodvia")->isChecked());
        for (const char *salida : {"EdCCcodvia_sal", "EdCCMetCod_sal", "EdCCtipvia_sal", "EdCClitvia_sal"})
            QCOMPARE(texto(salida), QString());

        // La de A en B: se nombra, no se pregunta ni se crea nada.
        poner("EdCCCodMuntres", "NUVA_CMUN3");
        hijo<QCheckBox>(v.get(), "chColumnasDefectoCodvia")->click();
        const QStringList antes = tablasYColumnas();
        CuadroMensaje::olvidarTextos();
        hijo<QPushButton>(v.get(), "btCCSig_2")->click();
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{"No existe la columna NUVA_CMUN3 en temporal1"});
        QCOMPARE(tablasYColumnas(), antes);
        QCOMPARE(paginaActual(), QString("PagCodLitCall_2"));

        // De vuelta en A, lo suyo sigue guardado.
        abrir(a);
        empezar("RbCodificarCalle");
        QVERIFY(hijo<QRadioButton>(v.get(), "RbCod4")->isChecked());
        hijo<QPushButton>(v.get(), "btCCsig")->click();
        QCOMPARE(texto("EdCCTipVia_ent"), QString("TIPOVIA"));
        QCOMPARE(texto("EdCCcodvia_sal").toUpper(), QString("NUVA_CDVIA"));
    }

    void salidasQueSeRechazan_data()
    {
        QTest::addColumn<QString>("cod3");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("la entrada") << "POBLACION" << "La columna POBLACION es de entrada";
        QTest::newRow("_clavepri") << "_CLAVEPRI" << "La columna _CLAVEPRI es de Quelon";
        QTest::newRow("un estado") << "__ESTADOMUNIC" << "La columna __ESTADOMUNIC es de Quelon";
        QTest::newRow("una entera") << "CLAVE" << "La columna CLAVE es numérica (INTEGER)";
        QTest::newRow("una que no existe") << "NUVA_CMUN3" << "No existe la columna NUVA_CMUN3 en temporal1";
    }

    // Página de municipios: el motivo, sin la pregunta de generar ni cambios.
    void salidasQueSeRechazan()
    {
        QFETCH(QString, cod3);
        QFETCH(QString, mensaje);
        static int n = 0;
        const QString b = dir.filePath(QString("municipios%1.qln").arg(++n));
        crearProyecto(b, {"CLAVE#", "POBLACION"});
        abrir(b);
        empezar("RbCodificarMunicipio");
        poner("EdCMLitMunEnt", "POBLACION");
        poner("EdCMCodMunTres", cod3);
        const QStringList antes = tablasYColumnas();
        hijo<QPushButton>(v.get(), "BtSigCodMun")->click();
        QCOMPARE(CuadroMensaje::textosMostrados().size(), 1);
        QVERIFY2(CuadroMensaje::textosMostrados().first().startsWith(mensaje),
                 qPrintable(CuadroMensaje::textosMostrados().first()));
        QCOMPARE(tablasYColumnas(), antes);
        QCOMPARE(paginaActual(), QString("PagCodLitMun"));
    }

    // La normalización en varias columnas tiene calificador, y lo elegido en
    // una columna no sale en el resumen tras pasar a varias.
    void normalizacionEnVariasColumnas()
    {
        const QString n = dir.filePath("normalizacion.qln");
        crearProyecto(n, {"DIRECCION", "TIPO", "CALLE", "CALIF"});
        abrir(n);
        empezar("RbNormalizarDireccion");
        hijo<QRadioButton>(v.get(), "RbNorDirPos1")->click();
        hijo<QPushButton>(v.get(), "BtSiguiente_3")->click();
        poner("EdNorDisPos1_1", "DIRECCION");
        hijo<QPushButton>(v.get(), "SpeedButton2")->click();
        hijo<QPushButton>(v.get(), "SpeedButton5")->click();
        hijo<QPushButton>(v.get(), "SpeedButton1")->click();
        hijo<QRadioButton>(v.get(), "RbNorDirPos2")->click();
        hijo<QPushButton>(v.get(), "BtSiguiente_3")->click();
        poner("EdNorDisPos2_1", "TIPO");
        poner("EdNorDisPos2_2", "CALLE");
        poner("EdNorDisPos2_6", "CALIF");
        prueba::capturar(v.get(), "normalizacion-varias-entradas");
        // La rejilla resalta las entradas de la forma elegida, no las de la otra.
        const auto resaltada = [&](const char *columna) {
            const QSqlRecord r = v->rejilla().modelo()->record();
            return v->rejilla().modelo()->index(0, r.indexOf(columna)).data(Qt::BackgroundRole).isValid();
        };
        QVERIFY(resaltada("CALIF"));
        QVERIFY(!resaltada("DIRECCION"));
        hijo<QPushButton>(v.get(), "SpeedButton4")->click();
        prueba::capturar(v.get(), "normalizacion-varias-salidas");
        // El literal de calle, obligatorio, se puede elegir en un proyecto sin parámetros.
        QVERIFY(hijo<QCheckBox>(v.get(), "ChNorDisPos3_2")->isChecked());
        hijo<QCheckBox>(v.get(), "chColumnasDefectoNorDirPos")->click();
        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Ok);
        hijo<QPushButton>(v.get(), "BtSiguNor")->click();
        QCOMPARE(paginaActual(), QString("pagResumen"));
        const QString resumen = hijo<QPlainTextEdit>(v.get(), "edResumen")->toPlainText();
        QVERIFY2(resumen.contains("Columna que contenga calificador : CALIF"), qPrintable(resumen));
        QVERIFY2(!resumen.contains("Columna de la dirección postal"), qPrintable(resumen));
        MotorBD &m = TDataQuelon::instancia().motor();
        QCOMPARE(m.valor("select _dirCompleta from temporal1 where _clavepri = 1").toString(),
                 QString("TIPO1 CALLE1 CALIF1"));
    }
};

QTEST_MAIN(PruebaColumnasProyecto)
#include "prueba_columnasProyecto.moc"
