// Codificación de municipios de principio a fin por las ventanas de verdad,
// sin pantalla, contra quelon-servicios con los datos de demostración:
// importar la muestra, asignar columnas, procesar desde el resumen,
// comprobar contra la verdad, resolver un literal ambiguo y exportar.

#include "base/configQuelon.h"
#include "app/cuadroMensaje.h"
#include "app/asistente.h"
#include "app/comandosProyecto.h"
#include "app/controlEjecucion.h"
#include "app/formPrincipal.h"
#include "app/pagResumen.h"
#include "app/paginaPosibles.h"
#include "review/dlgBusc.h"
#include "review/rejillaResultados.h"
#include "app/formContador.h"
#include "comun/entornoVentanas.h"
#include "comun/serviciosLocales.h"
#include "comun/ventanasPrueba.h"
#include "import/nuevoProyecto.h"
#include "municipality/motorMunicipios.h"
#include "app/formMostrarErrores.h"
#include "procesos/descripcionProceso.h"
#include "store/dataQuelon.h"
#include "store/dlgExportaExcel.h"
#include "store/utilQuelon.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHorizontalBarSeries>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QMenuBar>
#include <QStatusBar>
#include <QtTest>

using namespace quelon;

namespace {

// Las ventanas de verdad salvo la lista de errores, que se recoge.
using prueba::hijo;

const QString textoConfirmar = "Se generarán los nuevos campos del proceso\n\nSeleccionado\n\n"
                               "Esto puede tardar unos minutos\n\n¿continuar?";

struct Verdad {
    QString cmun3, cmun4;
};

QHash<qint64, Verdad> leerVerdad(const QString &ruta)
{
    QHash<qint64, Verdad> v;
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("No se puede leer %s", qPrintable(ruta));
    f.readLine();
    while (!f.atEnd()) {
        const QStringList c = QString::fromUtf8(f.readLine()).trimmed().split(',');
        v.insert(c.at(0).toLongLong(), {c.at(1), c.at(2)});
    }
    return v;
}

qint64 entero(const QString &sql, const QVariantList &p = {})
{
    return TDataQuelon::instancia().motor().valor(sql, p).toLongLong();
}

} // namespace

class PruebaVentanaMunicipios : public QObject, public prueba::EntornoVentanas {
    Q_OBJECT
    QString proyecto;

    static void capturar(QWidget *w, const QString &nombre)
    {
        const QString carpeta = qEnvironmentVariable("QUELON_CAPTURAS");
        if (!carpeta.isEmpty())
            w->grab().save(carpeta + "/municipios-" + nombre + ".png");
    }

    // Página de municipios con MUNICIPIO de entrada y las columnas automáticas.
    static void asignarColumnas(TFormPrincipal &v)
    {
        hijo<QRadioButton>(&v, "RbCodificarMunicipio")->click();
        hijo<QPushButton>(&v, "BtSiguiente_1")->click();
        hijo<QLineEdit>(&v, "EdCMLitMunEnt")->setText("MUNICIPIO");
        hijo<QCheckBox>(&v, "chColumnasDefectoCodMun")->click();
    }

    static void prepararTabla(TFormPrincipal &v)
    {
        asignarColumnas(v);
        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Ok);
        hijo<QPushButton>(&v, "BtSigCodMun")->click();
    }

    // Registros por estado del gráfico del resumen (vacío si está oculto).
    static QMap<QString, qint64> barrasDibujadas(TFormPrincipal &v)
    {
        auto *grafico = hijo<QChartView>(&v, "GraficoPorEstado");
        QMap<QString, qint64> dibujadas;
        if (!grafico->isVisible())
            return dibujadas;
        const auto *serie = qobject_cast<QHorizontalBarSeries *>(grafico->chart()->series().value(0));
        if (!serie || serie->barSets().size() != 1)
            return {{QStringLiteral("serie inesperada"), 0}};
        const QStringList categorias =
            qobject_cast<QBarCategoryAxis *>(grafico->chart()->axes(Qt::Vertical).value(0))->categories();
        for (int i = 0; i < categorias.size(); ++i)
            dibujadas.insert(categorias.at(i).section(':', 0, 0), qint64(serie->barSets().first()->at(i)));
        return dibujadas;
    }

    // Lo que guarda temporal1: registros por estado de municipios.
    static QMap<QString, qint64> cuentasEstado()
    {
        QMap<QString, qint64> contadas;
        QSqlQuery cuentas = TDataQuelon::instancia().motor().consultar(
            "select ifnull(__EstadoMunic, 'sin procesar'), count(*) from temporal1 group by 1");
        while (cuentas.next())
            contadas.insert(cuentas.value(0).toString(), cuentas.value(1).toLongLong());
        return contadas;
    }

    static QString literalFila(TFormPrincipal &v, int fila)
    {
        return v.rejilla().modelo()->record(fila).value("MUNICIPIO").toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // La muestra de demostración importada una vez; cada prueba trabaja en una copia.
        QVERIFY(prepararEntorno(300));
        QCOMPARE(filasImportadas(), qint64(300));
        TDataQuelon::instancia().motor().cerrar();
    }

    void init()
    {
        proyecto = empezarConCopia();
        QVERIFY(!proyecto.isEmpty());
    }

    void cleanup() { terminarConCopia(); }

    void cleanupTestCase()
    {
        ventanas.reset();
    }

    void todosLosRegistrosContraLaVerdad()
    {
        auto v = ventanaCon(proyecto);
        QVERIFY(CuadroMensaje::textosMostrados().isEmpty());   // INI completo: ningún aviso
        QCOMPARE(hijo<QLabel>(v.get(), "LabRegistros")->text(), QString("300"));
        asignarColumnas(*v);
        capturar(v.get(), "PagCodLitMun");

        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Ok);
        hijo<QPushButton>(v.get(), "BtSigCodMun")->click();
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{textoConfirmar});
        QCOMPARE(v->asistente().pgSolapas()->currentWidget()->objectName(), QString("pagResumen"));
        QVERIFY(v->pageControlGrid()->isTabVisible(1));
        QVERIFY(hijo<QWidget>(v.get(), "PanelCodificar")->isVisible());
        QCOMPARE(v->rejilla().tabla(), QString("tempMunis"));
        const qint64 filas = entero("select count(*) from tempMunis");
        QCOMPARE(hijo<QLabel>(v.get(), "LabRegistros")->text(), QString::number(filas));
        const QSqlRecord r = v->rejilla().modelo()->record();
        for (int i = 0; i < r.count(); ++i)
            QCOMPARE(v->rejilla().tablaVista()->isColumnHidden(i), r.fieldName(i).startsWith("__"));
        QCOMPARE(hijo<QLineEdit>(v.get(), "edModLit")->text(), literalFila(*v, 0));
        // La tabla de trabajo lleva su índice; temporal1 ninguno para la
        // ejecución (recibe las respuestas en pasadas que la recorren).
        QCOMPARE(TDataQuelon::instancia().motor().valor(
                     "select group_concat(tbl_name) from sqlite_master where type='index' "
                     "and tbl_name in ('temporal1','tempMunis') and sql like '%MUNICIPIO%'").toString(),
                 QString("tempMunis"));

        // Registros relacionados de la fila actual, por su valor de entrada.
        v->rejilla().tablaVista()->setCurrentIndex(v->rejilla().modelo()->index(1, 0));
        QCOMPARE(hijo<QLineEdit>(v.get(), "edModLit")->text(), literalFila(*v, 1));
        v->asistente().pgSolapas()->setCurrentWidget(v->asistente().pagina("pagRelacionados"));
        QCOMPARE(qint64(v->asistente().relacionados()->modelo()->rowCount()),
                 entero("select _frecuencia from tempMunis where rowid=2"));
        const QSqlRecord relacionados = v->asistente().relacionados()->modelo()->record();
        for (int i = 0; i < relacionados.count(); ++i)
            QCOMPARE(hijo<QTableView>(v.get(), "dbGridRelacionados")->isColumnHidden(i),
                     relacionados.fieldName(i).startsWith("__") || relacionados.fieldName(i) == "_clavepri");
        v->asistente().pgSolapas()->setCurrentWidget(v->asistente().pagina("pagResumen"));
        QCOMPARE(v->asistente().relacionados()->modelo()->rowCount(), 0);
        capturar(v.get(), "resumen");

        // Todos: la ventana de progreso de verdad, con su mensaje; la principal
        // no admite otra ejecución ni otro proyecto mientras tanto.
        QString mensajeContador;
        bool capturado = false, principalBloqueada = false;
        QTimer sondeo;
        connect(&sondeo, &QTimer::timeout, this, [&] {
            auto &contador = static_cast<TFormContador &>(ventanas->contador());
            if (contador.isVisible() && !capturado && contador.calculo().cuenta() > 5) {
                principalBloqueada = !v->menuBar()->isEnabled() &&
                                     !hijo<QPushButton>(v.get(), "btProcesarTodasFilas")->isEnabled();
                mensajeContador = contador.findChild<QLabel *>("lbMensaje")->text();
                capturar(&contador, "progreso");
                capturado = true;
            }
        });
        sondeo.start(5);
        CuadroMensaje::olvidarTextos();
        hijo<QPushButton>(v.get(), "btProcesarTodasFilas")->click();
        sondeo.stop();
        QCOMPARE(mensajeContador, QString("Codificando municipios"));
        QVERIFY(principalBloqueada);
        QVERIFY(v->menuBar()->isEnabled() && hijo<QPushButton>(v.get(), "btProcesarTodasFilas")->isEnabled());
        QCOMPARE(CuadroMensaje::textosMostrados().size(), 1);
        QVERIFY(CuadroMensaje::textosMostrados().first().startsWith(
            QString("Fin de la codificación de municipios\n\nRegistros procesados: %1 (valores distintos), ").arg(filas)));
        QVERIFY2(ventanas->errores.isEmpty(), qPrintable(ventanas->errores.join('\n')));
        // De nuevo tempMunis, ahora con los estados a la vista.
        QCOMPARE(v->rejilla().tabla(), QString("tempMunis"));
        QCOMPARE(v->rejilla().modelo()->rowCount() > 0, true);
        const int estado = v->rejilla().modelo()->record().indexOf("__EstadoMunic");
        QVERIFY(estado >= 0 && !v->rejilla().tablaVista()->isColumnHidden(estado));

        // El resumen dibuja los registros por estado, con las cuentas de temporal1.
        QVERIFY(!hijo<QChartView>(v.get(), "GraficoPorMetodo")->isVisible());
        QCOMPARE(barrasDibujadas(*v), cuentasEstado());
        // Las columnas asignadas en la página, con su color en la rejilla.
        for (const auto &[columna, color] : {std::pair{"MUNICIPIO", QColor(39, 198, 0)}, {"nuva_cmun3", QColor(0, 153, 0)}})
            QCOMPARE(v->rejilla().modelo()->index(0, int(v->rejilla().columnas().indexOf(columna)))
                         .data(Qt::BackgroundRole).value<QColor>(), color);
        QCoreApplication::processEvents();
        capturar(v.get(), "resumenConGrafico");

        // Contra la verdad: ningún código equivocado; los de otras regiones sin código;
        // casi todos los de la región con literal codificados.
        const auto verdad = leerVerdad(servicios.datos() + "/verdad.csv");
        QSqlQuery q = TDataQuelon::instancia().motor().consultar(
            "select ID, MUNICIPIO, nuva_cmun3, nuva_cmun4, __EstadoMunic from temporal1");
        int region = 0, regionCodificados = 0, ajenos = 0, equivocados = 0;
        QStringList fallos;
        while (q.next()) {
            const Verdad vd = verdad.value(q.value(0).toLongLong());
            const bool conLiteral = !q.value(1).toString().trimmed().isEmpty();
            const int est = q.value(4).toInt();
            if (!conLiteral) {
                QVERIFY(q.value(4).isNull());
                continue;
            }
            if (vd.cmun3.isEmpty()) {
                ++ajenos;
                QVERIFY2(est != 1, qPrintable(q.value(1).toString()));
                continue;
            }
            ++region;
            if (est == 1) {
                ++regionCodificados;
                if (q.value(2).toString() != vd.cmun3 || q.value(3).toString() != vd.cmun4) {
                    ++equivocados;
                    fallos << q.value(1).toString() + " -> " + q.value(3).toString() + " (" + vd.cmun4 + ")";
                }
            } else {
                QVERIFY(est == 2 || est == 999);
                QVERIFY(q.value(2).toString().isEmpty());
            }
        }
        qInfo("Región: %d con literal, %d codificados; %d de otras regiones", region, regionCodificados, ajenos);
        // El ruido de la muestra puede dejar un literal que es, tal cual, el
        // nombre de otro municipio ("San Martín de Veloria" -> "VELORIA"): el
        // servicio lo codifica bien a ese otro. Se admite como mucho un 1 %.
        QVERIFY2(equivocados * 100 <= regionCodificados, qPrintable(fallos.join(", ")));
        QVERIFY(regionCodificados >= region * 85 / 100);

        // Un literal sin codificar con varios candidatos, resuelto a mano.
        QString resuelto;
        for (int fila = 0; fila < v->rejilla().modelo()->rowCount() && resuelto.isEmpty(); ++fila) {
            v->pageControlGrid()->setCurrentIndex(0);
            if (v->rejilla().modelo()->record(fila).value("__EstadoMunic").toInt() != 2)
                continue;
            v->rejilla().tablaVista()->setCurrentIndex(v->rejilla().modelo()->index(fila, 0));
            CuadroMensaje::olvidarTextos();
            v->pageControlGrid()->setCurrentIndex(1);
            if (v->pageControlGrid()->currentIndex() == 0) {
                QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{"No hay municipios posibles"});
                continue;
            }
            auto *posibles = v->posibles().rejilla();
            if (posibles->rowCount() < 2)
                continue;
            const QString literal = literalFila(*v, fila);
            QCOMPARE(hijo<QLabel>(v.get(), "LbLitCod")->text(), literal);
            QCOMPARE(posibles->horizontalHeaderItem(0)->text(), QString("Código de Municipio"));
            QCOMPARE(posibles->horizontalHeaderItem(1)->text(), QString("Literal de Municipio"));
            capturar(v.get(), "posibles");
            posibles->setCurrentCell(1, 0);
            const QString codigo = posibles->item(1, 0)->text();
            hijo<QPushButton>(v.get(), "BtAsignarLiteral")->click();
            QCOMPARE(v->pageControlGrid()->currentIndex(), 0);
            QCOMPARE(barrasDibujadas(*v), cuentasEstado());
            QCOMPARE(v->rejilla().tablaVista()->currentIndex().row(), fila + 1);
            QCOMPARE(entero("select count(*) from temporal1 where MUNICIPIO=? and (__EstadoMunic<>2 or nuva_cmun4<>? "
                            "or nuva_cmun3<>?)", {literal, codigo, codigo.left(3)}), qint64(0));
            QCOMPARE(entero("select __EstadoMunic from tempMunis where MUNICIPIO=?", {literal}), qint64(2));
            QCOMPARE(TDataQuelon::instancia().motor().valor("select nuva_cmun4 from tempMunis where MUNICIPIO=?",
                                                            {literal}).toString(), codigo);
            resuelto = literal;
        }
        QVERIFY2(!resuelto.isEmpty(), "ningún literal con varios candidatos en la muestra");

        // Exportación a Excel, leída con un lector independiente: las columnas
        // nuevas con sus códigos.
        const QString libro = dir.filePath("municipios.xlsx");
        const QString codigoResuelto =
            TDataQuelon::instancia().motor().valor("select nuva_cmun4 from tempMunis where MUNICIPIO=?", {resuelto}).toString();
        prueba::responderDialogo<TDlgExportaExcel>(this, [&](TDlgExportaExcel *d) {
            d->fijar(dir.filePath("municipios"), "hoja1");
            hijo<QPushButton>(d, "BtOK")->click();
        });
        v->accion("MnExportarExcel")->trigger();
        QProcess lector;
        lector.start("python3", {LECTOR_EXPORTADO, "xlsx", libro, "hoja1"});
        QVERIFY(lector.waitForFinished(60000) && lector.exitCode() == 0);
        const QJsonArray filasLibro = QJsonDocument::fromJson(lector.readAllStandardOutput())["filas"].toArray();
        QCOMPARE(filasLibro.size(), 301);
        QStringList nombres;
        for (const auto &c : filasLibro.at(0).toArray())
            nombres << c.toString().toLower();
        const int iMun = nombres.indexOf("municipio"), iCod = nombres.indexOf("nuva_cmun4");
        QVERIFY2(iMun >= 0 && iCod >= 0, qPrintable(nombres.join(',')));
        int conResuelto = 0;
        for (qsizetype i = 1; i < filasLibro.size(); ++i) {
            const QJsonArray f = filasLibro.at(i).toArray();
            if (f.at(iMun).toString() == resuelto) {
                ++conResuelto;
                QCOMPARE(f.at(iCod).toString(), codigoResuelto);
            }
        }
        QVERIFY(conResuelto > 0);
    }

    // Los cuadros del final de una ejecución, para mirarlos: cómo acabó
    // delante de las cifras, la lista de errores con líneas largas y la
    // dirección que se ofrece para copiar cuando no se abre el navegador.
    void capturaDelCuadroFinal()
    {
        if (qEnvironmentVariable("QUELON_CAPTURAS").isEmpty())
            QSKIP("Solo con QUELON_CAPTURAS");
        CuadroMensaje::modoGuion(false);
        auto v = ventanaCon(proyecto);
        const auto capturarAlAbrirse = [this](const QString &nombre) {
            QTimer::singleShot(300, this, [nombre] {
                if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                    capturar(d, nombre);
                    d->done(0);
                }
            });
        };
        BalanceMunicipios r;
        r.procesados = 42;
        r.codificados = 37;
        r.erroneos = 1;
        r.sinCodificar = 4;
        r.milisegundos = 5200;
        r.registros = {4566, 4210, 12, 344, 0};
        capturarAlAbrirse("cuadro-final");
        CuadroMensaje::informar(v.get(), desenlace({.procesados = 42, .cancelado = true}) + "\n\n" + r.mensajeFinal());
        capturarAlAbrirse("lista-errores");
        TFormMostrarErrores::mostrar(
            v.get(), {"Error 1: Error de sql \nupdate temporal1 set [NUVA_CMUN3] = '057' where trim([MUNICIPIO]) = "
                      "'VILLANUEVA DEL ARZOBISPO DE LA SIERRA' collate nocase\nEl update tiene 0 RowsAffecteds",
                      "Llamadas al servicio fallidas (sin conexión): 12. Primer error: No se ha podido conectar con "
                      "http://127.0.0.1:8180/quelon2/services/CodificadorMunicipio (Connection refused)"});
        capturarAlAbrirse("copiar-direccion");
        CuadroMensaje::avisarConCopia(v.get(),
                                      "No se ha podido abrir el navegador. Copie esta dirección y ábrala en un "
                                      "navegador:\n\nhttps://callejero.example/visor?municipio=057&via=00123",
                                      "https://callejero.example/visor?municipio=057&via=00123");
    }

    void variosYUnRegistro()
    {
        auto v = ventanaCon(proyecto);
        prepararTabla(*v);
        auto *bloque = hijo<QSpinBox>(v.get(), "SpinBloque");
        auto procesados = [] { return entero("select count(*) from tempMunis where __EstadoMunic is not null"); };

        // 0: aviso y nada procesado.
        CuadroMensaje::olvidarTextos();
        bloque->setValue(0);
        hijo<QPushButton>(v.get(), "btProcesarVariasFilas")->click();
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{"Indique el número de registros a procesar"});
        QCOMPARE(procesados(), qint64(0));

        // 5000: se pregunta; No no procesa nada.
        CuadroMensaje::olvidarTextos();
        bloque->setValue(5000);
        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::No);
        hijo<QPushButton>(v.get(), "btProcesarVariasFilas")->click();
        QCOMPARE(CuadroMensaje::textosMostrados(),
                 QStringList{"Para procesar una gran cantidad de registros es conveniente usar el botón de procesar "
                             "todos. ¿Desea continuar?"});
        QCOMPARE(procesados(), qint64(0));

        // El registro actual: solo esa fila, y la rejilla pasa a la siguiente.
        CuadroMensaje::olvidarTextos();
        v->rejilla().tablaVista()->setCurrentIndex(v->rejilla().modelo()->index(2, 0));
        const QString literal = literalFila(*v, 2);
        hijo<QPushButton>(v.get(), "btProcesarUnaFila")->click();
        QVERIFY(CuadroMensaje::textosMostrados().isEmpty());
        QVERIFY(hijo<QPushButton>(v.get(), "btProcesarUnaFila")->isEnabled());
        QCOMPARE(procesados(), entero("select count(*) from tempMunis where MUNICIPIO=?", {literal}));
        QVERIFY(entero("select count(*) from temporal1 where MUNICIPIO=? and __EstadoMunic is null", {literal}) == 0);
        QCOMPARE(v->rejilla().tablaVista()->currentIndex().row(), 3);

        // 4999, sin pregunta: desde la fila actual hasta el final, con la
        // ventana principal desactivada mientras.
        CuadroMensaje::olvidarTextos();
        bloque->setValue(4999);
        QList<bool> activaDurante;
        QTimer sondeo;
        connect(&sondeo, &QTimer::timeout, this, [&] {
            if (static_cast<TFormContador &>(ventanas->contador()).isVisible())
                activaDurante << v->centralWidget()->isEnabled();
        });
        sondeo.start(2);
        hijo<QPushButton>(v.get(), "btProcesarVariasFilas")->click();
        sondeo.stop();
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{"Proceso finalizado"});
        QVERIFY(!activaDurante.isEmpty() && !activaDurante.contains(true));
        QVERIFY(v->centralWidget()->isEnabled());
        // Las filas 0 y 1 quedaron atrás; de la 2 al final, todas con estado
        // salvo las de literal vacío.
        QCOMPARE(entero("select count(*) from tempMunis where rowid<=2 and __EstadoMunic is not null"), qint64(0));
        QCOMPARE(entero("select count(*) from tempMunis where rowid>2 and trim(coalesce(MUNICIPIO,''))<>'' and "
                        "__EstadoMunic is null"),
                 qint64(0));
        QVERIFY(procesados() > 0);
    }

    // El gráfico del resumen dice lo que guarda el proyecto: oculto mientras
    // no hay nada procesado, al día tras un registro, y de nuevo al volver al
    // resumen con el proyecto abierto otra vez, sin ejecutar nada.
    void graficoConLoQueGuardaElProyecto()
    {
        {
            auto v = ventanaCon(proyecto);
            prepararTabla(*v);
            QCOMPARE(barrasDibujadas(*v), (QMap<QString, qint64>{}));
            hijo<QPushButton>(v.get(), "btProcesarUnaFila")->click();
            QVERIFY(!barrasDibujadas(*v).isEmpty());
            QCOMPARE(barrasDibujadas(*v), cuentasEstado());
        }
        TDataQuelon::instancia().motor().cerrar();
        auto v = ventanaCon(proyecto);
        prepararTabla(*v);
        QVERIFY(!barrasDibujadas(*v).isEmpty());
        QCOMPARE(barrasDibujadas(*v), cuentasEstado());
    }

    // Con el servicio caído, un solo aviso dice cómo acabó, con las cifras;
    // no se apilan el resumen y "Conexión fallida".
    void servicioCaidoUnSoloAviso()
    {
        config::ini().escribir("caminowsdl", "caminowsdl_munic",
                               QStringLiteral("http://127.0.0.1:%1/quelon2/services/CodificadorMunicipio")
                                   .arg(prueba::puertoLibre()));
        const auto restaurar = qScopeGuard([this] { servicios.configurarIni(); });
        auto v = ventanaCon(proyecto);
        prepararTabla(*v);
        CuadroMensaje::olvidarTextos();
        hijo<QPushButton>(v.get(), "btProcesarTodasFilas")->click();
        QStringList finales;
        for (const QString &t : CuadroMensaje::textosMostrados())
            if (t.contains("Fin de la codificación de municipios") || t.contains("Conexión fallida"))
                finales << t;
        QCOMPARE(finales.size(), 1);
        QVERIFY2(finales.first().startsWith("No se ha podido conectar con el servicio: no ha contestado bien a ninguna "
                                            "llamada.\n\nFin de la codificación de municipios"),
                 qPrintable(finales.first()));
    }

    // Un registro manda el literal guardado (el de "Modificar Literal" es
    // para buscar candidatos) y la barra de estado dice qué se mandó y qué volvió.
    void unRegistroDiceQueSeMandoYQueVolvio()
    {
        auto v = ventanaCon(proyecto);
        prepararTabla(*v);
        int fila = 0;
        while (literalFila(*v, fila).trimmed().isEmpty())
            ++fila;
        // Con "Filtrar no codificados" la fila, ya codificada, sale de la
        // rejilla al volver a abrirla: lo que se dice no se lee de otra fila.
        auto *filtros = hijo<QComboBox>(v.get(), "CbFiltrar");
        filtros->setCurrentIndex(filtros->findText("Filtrar no codificados"));
        Q_EMIT filtros->activated(filtros->currentIndex());
        v->rejilla().irAFila(fila);
        const QString literal = literalFila(*v, fila);
        hijo<QLineEdit>(v.get(), "edModLit")->setText("Otro sitio");
        CuadroMensaje::olvidarTextos();
        hijo<QPushButton>(v.get(), "btProcesarUnaFila")->click();
        QVERIFY(CuadroMensaje::textosMostrados().isEmpty());

        QCOMPARE(entero("select count(*) from temporal1 where MUNICIPIO=? and __EstadoMunic is null", {literal}), 0);
        const qint64 estado = entero("select __EstadoMunic from tempMunis where MUNICIPIO=?", {literal});
        const QString cod3 = TDataQuelon::instancia().motor().valor("select NUVA_CMUN3 from tempMunis where MUNICIPIO=?",
                                                                    {literal}).toString();
        const QString mensaje = v->statusBar()->currentMessage();
        QVERIFY2(mensaje.startsWith(QString("Enviado: «%1». Respuesta: estado %2 (")
                                        .arg(limpiarTexto(literal.trimmed()))
                                        .arg(estado)),
                 qPrintable(mensaje));
        QVERIFY2(mensaje.contains("NUVA_CMUN3 = " + cod3.trimmed() + ","), qPrintable(mensaje));
        QVERIFY(mensaje.endsWith("«Modificar Literal» solo sirve para buscar posibles."));
    }

    // Una columna con comillas y corchetes en el nombre: la rejilla la
    // muestra tal cual y las órdenes leen sus literales.
    void columnaConComillasYCorchetes()
    {
        const QString columna = "MUN\"IC[x]";
        {
            MotorBD m("renombrar");
            m.abrir(proyecto);
            m.ejecutar("ALTER TABLE temporal1 RENAME COLUMN MUNICIPIO TO \"MUN\"\"IC[x]\"");
        }
        auto v = ventanaCon(proyecto);
        hijo<QRadioButton>(v.get(), "RbCodificarMunicipio")->click();
        hijo<QPushButton>(v.get(), "BtSiguiente_1")->click();
        hijo<QLineEdit>(v.get(), "EdCMLitMunEnt")->setText(columna);
        hijo<QCheckBox>(v.get(), "chColumnasDefectoCodMun")->click();
        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Ok);
        hijo<QPushButton>(v.get(), "BtSigCodMun")->click();
        QCOMPARE(v->rejilla().tabla(), QString("tempMunis"));
        QCOMPARE(v->rejilla().modelo()->headerData(0, Qt::Horizontal).toString(), columna);

        const QString literal =
            TDataQuelon::instancia().motor().valor("select \"MUN\"\"IC[x]\" from tempMunis where rowid=1").toString();
        QVERIFY(!literal.isEmpty());
        v->rejilla().tablaVista()->setCurrentIndex(v->rejilla().modelo()->index(0, 0));
        QCOMPARE(hijo<QLineEdit>(v.get(), "edModLit")->text(), literal);
        auto procesados = [] { return entero("select count(*) from tempMunis where __EstadoMunic is not null"); };
        hijo<QPushButton>(v.get(), "btProcesarUnaFila")->click();
        QCOMPARE(procesados(), qint64(1));
        hijo<QSpinBox>(v.get(), "SpinBloque")->setValue(3);
        hijo<QPushButton>(v.get(), "btProcesarVariasFilas")->click();
        QVERIFY(procesados() >= 3);
    }

    // Los procesos sin motor lo dicen; Buscar y reemplazar abre su diálogo
    // sobre la rejilla de la ventana, sin las columnas "__".
    // Sin la tabla de trabajo del proceso en la rejilla, las órdenes del
    // resumen no hacen nada ni dicen nada: no hay filas que mandar.
    void procesoSinTablaDeTrabajoYBuscarReemplazar()
    {
        auto v = ventanaCon(proyecto);
        v->asistente().param().codigoProceso = "5";
        v->asistente().mostrarPagina(v->asistente().pagina("pagResumen"));
        CuadroMensaje::olvidarTextos();
        const QString antes = TDataQuelon::instancia().motor().valor("select group_concat(__estadoUnEst) from temporal1").toString();
        hijo<QPushButton>(v.get(), "btProcesarTodasFilas")->click();
        hijo<QPushButton>(v.get(), "btProcesarUnaFila")->click();
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList());
        QCOMPARE(TDataQuelon::instancia().motor().valor("select group_concat(__estadoUnEst) from temporal1").toString(), antes);
        v->asistente().volverAInicio();
        QStringList ofrecidas;
        prueba::responderDialogo<TDlgBuscar>(this, [&](TDlgBuscar *d) {
            auto *campos = hijo<QComboBox>(d, "CbCampos");
            for (int i = 0; i < campos->count(); ++i)
                ofrecidas << campos->itemText(i);
            hijo<QPushButton>(d, "BtCerrar")->click();
        });
        v->accion("MnBuscarReemplazar")->trigger();
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList());
        // Ni estados ni la clave _clavepri: son del programa.
        QStringList sinInternas;
        for (const QString &c : v->rejilla().columnas())
            if (!c.startsWith("__") && c != "_clavepri")
                sinInternas << c;
        QVERIFY(sinInternas.size() > 1);
        QCOMPARE(ofrecidas, sinInternas);
    }

    void servicioDeMunicipiosCaidoYClaveQueFalta()
    {
        // La ventana crea su cliente de municipios con una dirección donde no
        // escucha nadie; el motor, que lee el INI en cada ejecución, con la buena.
        // Sin la dirección del servicio de números: aviso al mostrarse.
        FicheroIni ini = config::ini();
        const QString municipios = ini.leer("caminowsdl", "caminowsdl_munic");
        ini.escribir("caminowsdl", "caminowsdl_numero", "");
        ini.escribir("caminowsdl", "caminowsdl_munic",
                     QString("http://127.0.0.1:%1/quelon2/services/CodificadorMunicipio").arg(prueba::puertoLibre()));
        auto v = ventanaCon(proyecto);
        servicios.configurarIni();
        QCOMPARE(CuadroMensaje::textosMostrados(),
                 QStringList{"Falta la variable \"caminowsdl_numero\" en la sección \"caminowsdl\" del fichero ini"});

        prepararTabla(*v);
        v->pageControlGrid()->setCurrentIndex(1);
        QVERIFY(v->ejecucion().conexionFallida);
        QCOMPARE(v->posibles().rejilla()->rowCount(), 0);
        QVERIFY(hijo<QLabel>(v.get(), "LbAvisoPosibles")->isVisible());
        capturar(v.get(), "posibles-sin-servicio");
        v->pageControlGrid()->setCurrentIndex(0);

        CuadroMensaje::olvidarTextos();
        hijo<QPushButton>(v.get(), "btProcesarUnaFila")->click();
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{"Conexión fallida, no se ha completado el proceso"});
        QVERIFY(!v->ejecucion().conexionFallida);

        // El servicio cae también para el motor: los registros quedan con 999
        // y cada orden lo explica, no solo con la cuenta de erróneos.
        ini.escribir("caminowsdl", "caminowsdl_munic",
                     QString("http://127.0.0.1:%1/quelon2/services/CodificadorMunicipio").arg(prueba::puertoLibre()));
        const QString fallida = "Conexión fallida, no se ha completado el proceso";
        CuadroMensaje::olvidarTextos();
        hijo<QPushButton>(v.get(), "btProcesarUnaFila")->click();
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{fallida});
        QCOMPARE(entero("select count(*) from tempMunis where __EstadoMunic=999"), qint64(1));

        CuadroMensaje::olvidarTextos();
        hijo<QSpinBox>(v.get(), "SpinBloque")->setValue(3);
        hijo<QPushButton>(v.get(), "btProcesarVariasFilas")->click();
        // Un solo aviso, que dice cómo acabó en lugar de "Proceso finalizado".
        const QString sinServicio = "No se ha podido conectar con el servicio: no ha contestado bien a ninguna llamada.";
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{sinServicio});

        CuadroMensaje::olvidarTextos();
        // Tras cinco llamadas fallidas seguidas se pregunta si seguir; el No
        // del guion para la ejecución ahí, y el mensaje final lo dice con las cifras.
        hijo<QPushButton>(v.get(), "btProcesarTodasFilas")->click();
        QCOMPARE(CuadroMensaje::textosMostrados().size(), 2);
        QCOMPARE(CuadroMensaje::textosMostrados().first(), QString("El servicio no responde. ¿Continuar?"));
        QVERIFY(CuadroMensaje::textosMostrados().at(1).startsWith(
            sinServicio + "\n\nFin de la codificación de municipios\n\nRegistros procesados: 5 "));
        QVERIFY(!v->ejecucion().conexionFallida);
    }
};

QTEST_MAIN(PruebaVentanaMunicipios)
#include "prueba_ventanaMunicipios.moc"
