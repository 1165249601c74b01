// Calles sin código resueltas a mano por las ventanas de verdad, sin
// pantalla, contra quelon-servicios con los datos de demostración: elegir el
// variantero, codificar a nivel 0, abrir las candidatas de una calle sin
// código y asignar una a toda la calle o a un solo registro relacionado,
// dar de alta la forma escrita en el variantero con la clave de prueba y
// volver a codificar (método "V", también tras reiniciar el servicio), y
// limpiar una calle.

#include "app/asistente.h"
#include "app/comandosProyecto.h"
#include "app/controlEjecucion.h"
#include "app/cuadroMensaje.h"
#include "app/formPrincipal.h"
#include "app/pagResumen.h"
#include "app/paginaPosibles.h"
#include "base/configQuelon.h"
#include "base/registroActividad.h"
#include "comun/entornoVentanas.h"
#include "comun/serviciosLocales.h"
#include "comun/utilPrueba.h"
#include "comun/ventanasPrueba.h"
#include "import/nuevoProyecto.h"
#include "municipality/motorMunicipios.h"
#include "review/rejillaResultados.h"
#include "store/dataQuelon.h"
#include "streets/dlgVariantero.h"
#include "streets/viasPosibles.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

using namespace quelon;
using prueba::capturar;
using prueba::hijo;

namespace {

qint64 entero(const QString &sql, const QVariantList &valores = {})
{
    return TDataQuelon::instancia().motor().valor(sql, valores).toLongLong();
}

QString texto(const QString &sql, const QVariantList &valores = {})
{
    return TDataQuelon::instancia().motor().valor(sql, valores).toString();
}

// CODVIA de verdad.csv por ID.
QHash<qint64, QString> leerVerdad(const QString &ruta)
{
    QHash<qint64, QString> v;
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("No se puede leer %s", qPrintable(ruta));
    f.readLine();
    while (!f.atEnd()) {
        const QStringList c = QString::fromUtf8(f.readLine()).trimmed().split(',');
        v.insert(c.at(0).toLongLong(), c.at(3));
    }
    return v;
}

// Condición de los registros de temporal1 de una calle de tempCalles; un
// tipo de vía nulo en la rejilla llega como texto nulo.
const QString deLaCalle = QStringLiteral("NUVA_CMUN3 = ? and coalesce(TIPOVIA, '') = coalesce(?, '') and NOMBREVIA = ?");

struct Calle {
    int fila = -1;
    QVariantList valores;   // municipio, tipo y literal
};

} // namespace

class PruebaPosiblesCalles : public QObject, public prueba::EntornoVentanas {
    Q_OBJECT
    std::unique_ptr<TFormPrincipal> v;
    QString proyecto;
    QHash<qint64, QString> verdad;

    // Fila de tempCalles sin código (estado 2 y código vacío: una asignación
    // a mano no cambia el estado de tempCalles), con municipio y al menos
    // `registros` registros, que no sea ninguna de las ya usadas.
    Calle calleSinCodigo(int registros, const QList<int> &usadas = {})
    {
        RejillaResultados &r = v->rejilla();
        for (int fila = 0; fila < r.modelo()->rowCount(); ++fila) {
            const QVariantList valores{r.valor(fila, "NUVA_CMUN3"), r.valor(fila, "TIPOVIA").toString(),
                                       r.valor(fila, "NOMBREVIA")};
            if (r.valor(fila, "__EstadoCalle").toInt() != 2 || !r.valor(fila, "nuva_cdvia").toString().isEmpty() ||
                valores.at(0).toString().isEmpty() ||
                usadas.contains(fila) || entero("select count(*) from temporal1 where " + deLaCalle, valores) < registros)
                continue;
            return {fila, valores};
        }
        return {};
    }

    // Abre las candidatas de la calle y devuelve la fila de la rejilla de
    // candidatas con el código de verdad (la 0 si no está).
    int abrirPosibles(const Calle &c)
    {
        v->pageControlGrid()->setCurrentIndex(0);
        v->rejilla().irAFila(c.fila);
        v->pageControlGrid()->setCurrentIndex(1);
        QTableWidget *posibles = v->posibles().rejilla();
        const QString buena =
            verdad.value(entero("select min(ID) from temporal1 where " + deLaCalle, c.valores));
        for (int i = 0; i < posibles->rowCount(); ++i)
            if (posibles->item(i, 0)->text() == buena)
                return i;
        return 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(prepararEntorno(400));
        // Con el registro de actividad: la clave no debe aparecer en él.
        config::ini().escribir("log", "hacer", "S");
        config::ini().escribir("log", "fichero", dir.filePath("quelon.log"));
        reiniciarLog();
        verdad = leerVerdad(servicios.datos() + "/verdad.csv");
        proyecto = muestra();
        CuadroMensaje::modoGuion(true);
        const ColumnasMunicipio municipios{"MUNICIPIO", "NUVA_CMUN3", {}, {}};
        datos->ejecutarSQL("alter table temporal1 add column NUVA_CMUN3 varchar(3)");
        construirTempMunis(*datos, municipios);
        QVERIFY(codificarMunicipiosTodos(*datos, municipios).codificados > 0);
        datos->motor().cerrar();

        v = ventanaCon(proyecto);
    }

    void cleanupTestCase()
    {
        v.reset();
        datos.reset();
        ventanas.reset();
        CuadroMensaje::modoGuion(false);
    }

    // Variantero Padrón (2) elegido en su diálogo, clave tecleada y oculta,
    // calles a nivel 0 por lotes.
    void prepararYCodificar()
    {
        hijo<QRadioButton>(v.get(), "RbCodificarCalle")->click();
        hijo<QPushButton>(v.get(), "BtSiguiente_1")->click();
        hijo<QRadioButton>(v.get(), "RbCodMuySegura")->click();
        hijo<QPushButton>(v.get(), "btCCsig")->click();
        hijo<QLineEdit>(v.get(), "EdCCCodMuntres")->setText("NUVA_CMUN3");
        hijo<QLineEdit>(v.get(), "EdCCTipVia_ent")->setText("TIPOVIA");
        hijo<QLineEdit>(v.get(), "EdCCLitVia_ent")->setText("NOMBREVIA");
        hijo<QCheckBox>(v.get(), "chColumnasDefectoCodvia")->click();

        // Se contesta cuando la lista ha llegado: la llamada espera debajo y
        // no puede terminar mientras la respuesta del guion la tapa.
        QStringList listados;
        auto *sondeo = new QTimer(this);
        connect(sondeo, &QTimer::timeout, this, [&, sondeo] {
            auto *d = qobject_cast<TDlgVariantero *>(QApplication::activeModalWidget());
            if (!d || hijo<QLabel>(d, "lbProcesando")->isVisible())
                return;
            sondeo->deleteLater();
            sondeo->stop();
            QListWidget *lista = hijo<QListWidget>(d, "CheckListBoxVariantero");
            capturar(d, "variantero-elegir");
            for (int i = 0; i < lista->count(); ++i)
                listados << lista->item(i)->text();
            lista->item(1)->setCheckState(Qt::Checked);
            hijo<QPushButton>(d, "btOk")->click();
        });
        sondeo->start(10);
        hijo<QToolButton>(v.get(), "btSeleccionarVariantero")->click();
        QCOMPARE(listados.size(), 3);
        QCOMPARE(listados.value(0), QString("1 General"));
        QCOMPARE(hijo<QLabel>(v.get(), "lbVariantero")->text(), QString("2 Padrón municipal de habitantes"));
        auto *clave = hijo<QLineEdit>(v.get(), "EdClaveUsu");
        QCOMPARE(clave->echoMode(), QLineEdit::Password);
        clave->setText(" PADRON-53 ");
        capturar(v.get(), "calles-columnas-variantero");
        CuadroMensaje::olvidarTextos();

        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Ok);
        hijo<QPushButton>(v.get(), "btCCSig_2")->click();
        QVERIFY2(CuadroMensaje::textosMostrados().size() <= 1, qPrintable(CuadroMensaje::textosMostrados().join('|')));
        QCOMPARE(v->asistente().pgSolapas()->currentWidget()->objectName(), QString("pagResumen"));
        QCOMPARE(v->rejilla().tabla(), QString("tempCalles"));
        QVERIFY(!hijo<QPushButton>(v.get(), "btLimpiarCodvia")->isHidden());
        hijo<QSpinBox>(v->asistente().resumen(), "SpinEdLotes")->setValue(25);
        CuadroMensaje::olvidarTextos();
        hijo<QPushButton>(v.get(), "btProcesarTodasFilas")->click();
        QVERIFY(CuadroMensaje::textosMostrados().value(0).startsWith("Fin de la codificación de vías"));
        QVERIFY(entero("select count(*) from tempCalles where __EstadoCalle = 2") >= 3);
        // La clave nunca se guarda en el proyecto.
        QCOMPARE(entero("select count(*) from parametros where valor like '%PADRON%'"), qint64(0));
    }

    // Candidatas de una calle sin código y "Asignar literal": todos sus
    // registros quedan con la candidata, estado 2 y método "M".
    void asignarATodaLaCalle()
    {
        const Calle c = calleSinCodigo(2);
        QVERIFY2(c.fila >= 0, "ninguna calle sin código con dos registros");
        const int elegida = abrirPosibles(c);
        QCOMPARE(v->pageControlGrid()->currentIndex(), 1);
        QCOMPARE(hijo<QLabel>(v.get(), "LbLitCod")->text(),
                 c.valores.at(0).toString() + ' ' + c.valores.at(1).toString() + ' ' + c.valores.at(2).toString());
        QTableWidget *posibles = v->posibles().rejilla();
        QVERIFY(posibles->rowCount() > 0);
        QCOMPARE(posibles->horizontalHeaderItem(2)->text(), QString("Literal de Vía"));
        QVERIFY(hijo<QPushButton>(v.get(), "btAsignarVariantero")->isVisible());
        capturar(v.get(), "calles-posibles");
        posibles->setCurrentCell(elegida, 0);
        const QStringList candidata{posibles->item(elegida, 0)->text(), posibles->item(elegida, 1)->text(),
                                    posibles->item(elegida, 2)->text()};
        hijo<QPushButton>(v.get(), "BtAsignarLiteral")->click();

        QCOMPARE(v->pageControlGrid()->currentIndex(), 0);
        QCOMPARE(v->rejilla().filaActual(), c.fila + 1);
        const qint64 registros = entero("select count(*) from temporal1 where " + deLaCalle, c.valores);
        QCOMPARE(entero("select count(*) from temporal1 where " + deLaCalle +
                            " and __EstadoCalle = 2 and metodo = 'M' and nuva_cdvia = ? and nuva_tpvia = ? and "
                            "nuva_lvia = ?",
                        c.valores + QVariantList{candidata.at(0), candidata.at(1), candidata.at(2)}),
                 registros);
        QCOMPARE(texto("select metodo from tempCalles where NUVA_CMUN3 = ? and coalesce(TIPOVIA, '') = coalesce(?, '') and "
                       "NOMBREVIA = ?",
                       c.valores),
                 QString("M"));
    }

    // Desde "Registros Relacionados", la candidata a un solo registro: su
    // código, tipo y literal; su estado y su método siguen como estaban.
    void asignarAUnRelacionado()
    {
        const Calle c = calleSinCodigo(2);
        QVERIFY(c.fila >= 0);
        const int elegida = abrirPosibles(c);
        auto *asignar = hijo<QPushButton>(v.get(), "btAsignarArelacionado");
        QVERIFY(!asignar->isHidden());
        v->asistente().mostrarPagina(v->asistente().relacionados());
        QTableView *rejilla = v->asistente().relacionados()->rejilla();
        QTRY_VERIFY(rejilla->model()->rowCount() >= 2);
        hijo<QToolButton>(v.get(), "btUltimoRelacionado")->click();
        const QVariant clave = v->asistente().relacionados()->clavePrimariaActual();
        QVERIFY(!clave.isNull());
        capturar(v.get(), "calles-relacionados");
        QTableWidget *posibles = v->posibles().rejilla();
        posibles->setCurrentCell(elegida, 0);
        asignar->click();
        const QString codigo = posibles->item(elegida, 0)->text();
        QCOMPARE(texto("select nuva_cdvia from temporal1 where _clavepri = ?", {clave}), codigo);
        QCOMPARE(entero("select __EstadoCalle from temporal1 where _clavepri = ?", {clave}), qint64(2));
        QCOMPARE(texto("select metodo from temporal1 where _clavepri = ?", {clave}), QString(" "));
        // El resto de la calle y tempCalles no cambian.
        QCOMPARE(entero("select count(*) from temporal1 where " + deLaCalle + " and nuva_cdvia = ?",
                        c.valores + QVariantList{codigo}),
                 qint64(1));
        QCOMPARE(texto("select nuva_cdvia from tempCalles where NUVA_CMUN3 = ? and coalesce(TIPOVIA, '') = coalesce(?, '') and "
                       "NOMBREVIA = ?",
                       c.valores),
                 QString(""));
        // La página muestra ya el valor escrito, en el mismo registro.
        QSqlQueryModel *modelo = v->asistente().relacionados()->modelo();
        QCOMPARE(v->asistente().relacionados()->clavePrimariaActual(), clave);
        const int fila = rejilla->currentIndex().row();
        QCOMPARE(modelo->data(modelo->index(fila, modelo->record().indexOf("nuva_cdvia"))).toString(), codigo);
        v->asistente().irAResumen();
    }

    // Alta de la forma escrita de la calle como variante de la candidata, con
    // la clave de prueba: la calle se codifica de nuevo y sale por el
    // variantero; el alta sigue ahí tras reiniciar el servicio.
    void altaEnVarianteroYRecodificar()
    {
        const Calle c = calleSinCodigo(1);
        QVERIFY(c.fila >= 0);
        const int elegida = abrirPosibles(c);
        QTableWidget *posibles = v->posibles().rejilla();
        posibles->setCurrentCell(elegida, 0);
        const QString codigo = posibles->item(elegida, 0)->text();
        QString original;
        prueba::responderDialogo<TdlgAltaVariantero>(this, [&](TdlgAltaVariantero *d) {
            original = hijo<QLabel>(d, "lbViaoriginal")->text();
            capturar(d, "variantero-alta");
            hijo<QPushButton>(d, "btOk")->click();
        });
        CuadroMensaje::olvidarTextos();
        hijo<QPushButton>(v.get(), "btAsignarVariantero")->click();
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList());
        QCOMPARE(original, c.valores.at(0).toString() + ' ' + c.valores.at(1).toString() + ' ' +
                               c.valores.at(2).toString());
        QCOMPARE(v->pageControlGrid()->currentIndex(), 0);
        const auto recodificada = [&] {
            return entero("select count(*) from temporal1 where " + deLaCalle +
                              " and __EstadoCalle = 1 and upper(metodo) = 'V' and nuva_cdvia = ?",
                          c.valores + QVariantList{codigo});
        };
        const qint64 registros = entero("select count(*) from temporal1 where " + deLaCalle, c.valores);
        QCOMPARE(recodificada(), registros);

        // En la carpeta del servicio, con el usuario del sistema y sin la clave.
        QFile altas(servicios.datos() + "/variantes-altas.tsv");
        QVERIFY(altas.open(QIODevice::ReadOnly));
        const QString anotadas = QString::fromUtf8(altas.readAll());
        QVERIFY2(anotadas.contains(codigo + '\t' + nombreUsuarioSistema()), qPrintable(anotadas));
        QVERIFY(!anotadas.contains("PADRON-53"));

        // Limpiar la calle y codificarla otra vez con el servicio reiniciado.
        servicios.parar();
        QVERIFY(servicios.arrancar({}, {"--registros", "400"}));
        servicios.configurarIni();
        v->rejilla().irAFila(c.fila);
        hijo<QPushButton>(v.get(), "btLimpiarCodvia")->click();
        QCOMPARE(v->rejilla().filaActual(), c.fila + 1);
        QCOMPARE(entero("select count(*) from temporal1 where " + deLaCalle +
                            " and __EstadoCalle is null and nuva_cdvia = '' and metodo = ' '",
                        c.valores),
                 registros);
        v->rejilla().irAFila(c.fila);
        hijo<QPushButton>(v.get(), "btProcesarUnaFila")->click();
        QCOMPARE(recodificada(), registros);

        // Ni el registro de actividad ni el proyecto guardan la clave.
        QFile log(dir.filePath("quelon.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray lineas = log.readAll();
        QVERIFY(lineas.contains("Ejecutando vias posibles"));
        QVERIFY(!lineas.contains("PADRON-53"));
        QVERIFY(ventanas->errores.isEmpty());
    }

    // Sin servicio: el aviso de vías, la pestaña sin candidatas y la
    // conexión fallida que se dice tras la orden siguiente.
    void posiblesSinServicio()
    {
        servicios.parar();
        v->pageControlGrid()->setCurrentIndex(0);
        v->rejilla().irAFila(0);
        CuadroMensaje::olvidarTextos();
        v->pageControlGrid()->setCurrentIndex(1);
        const QStringList textos = CuadroMensaje::textosMostrados();
        QVERIFY2(textos.size() == 1 && textos.first().startsWith("Se ha producido un error al recuperar la lista de "
                                                                 "vías\n\nError: "),
                 qPrintable(textos.join('|')));
        QCOMPARE(v->posibles().rejilla()->rowCount(), 0);
        QVERIFY(v->ejecucion().conexionFallida);
        QVERIFY(hijo<QPushButton>(v.get(), "btAsignarArelacionado")->isHidden());
    }
};

QTEST_MAIN(PruebaPosiblesCalles)
#include "prueba_posiblesCalles.moc"
