// Localización de principio a fin por las ventanas de verdad, sin pantalla,
// contra quelon-servicios con los datos de demostración: municipios, calles
// y coordenadas de la muestra (contrastadas con la verdad), una coordenada
// tecleada a mano, y unidades estadísticas de dos capas de un año elegidas
// en la rejilla de zonas.

#include "app/asistente.h"
#include "app/comandosProyecto.h"
#include "app/cuadroMensaje.h"
#include "app/formPrincipal.h"
#include "app/pagResumen.h"
#include "base/configQuelon.h"
#include "comun/entornoVentanas.h"
#include "comun/serviciosLocales.h"
#include "comun/utilPrueba.h"
#include "comun/ventanasPrueba.h"
#include "import/nuevoProyecto.h"
#include "location/dlgAsigCoord.h"
#include "review/rejillaResultados.h"
#include "store/dataQuelon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace quelon;
using prueba::hijo;

namespace {

// Lo verdadero de cada registro de la muestra: su vía y su portal.
struct Verdad {
    QString codVia, numero, calificador;
    double x = 0, y = 0;
};

QList<QStringList> lineas(const QString &ruta, QChar separador)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("No se puede leer %s", qPrintable(ruta));
    f.readLine();
    QList<QStringList> r;
    while (!f.atEnd())
        r << QString::fromUtf8(f.readLine()).trimmed().split(separador);
    return r;
}

QHash<qint64, Verdad> leerVerdad(const QString &datos)
{
    // Portal de cada vía y posición: codvia, tiponum, numero, calificador, x, y.
    QHash<QString, QStringList> portales;
    for (const QStringList &p : lineas(datos + "/portales.tsv", '\t'))
        portales.insert(p.at(0) + ' ' + p.at(4) + ' ' + p.at(5), p);
    QHash<qint64, Verdad> v;
    for (const QStringList &c : lineas(datos + "/verdad.csv", ',')) {
        const QStringList p = portales.value(c.at(3) + ' ' + c.at(4) + ' ' + c.at(5));
        v.insert(c.at(0).toLongLong(), {c.at(3), p.value(2), p.value(3), c.at(4).toDouble(), c.at(5).toDouble()});
    }
    return v;
}

MotorBD &motor()
{
    return TDataQuelon::instancia().motor();
}

qint64 entero(const QString &sql)
{
    return motor().valor(sql).toLongLong();
}

// Todos los registros del proceso elegido por lotes, desde el resumen.
void procesarTodasPorLotes(TFormPrincipal &v, const QString &inicioMensaje)
{
    hijo<QSpinBox>(v.asistente().resumen(), "SpinEdLotes")->setValue(40);
    CuadroMensaje::olvidarTextos();
    hijo<QPushButton>(&v, "btProcesarTodasFilas")->click();
    const QStringList textos = CuadroMensaje::textosMostrados();
    QVERIFY2(!textos.isEmpty() && textos.first().startsWith(inicioMensaje), qPrintable(textos.join('|')));
}

QString paginaActual(TFormPrincipal &v)
{
    return v.asistente().pgSolapas()->currentWidget()->objectName();
}

QStringList columnaZonas(QTableView *rejilla, int columna)
{
    QStringList r;
    for (int f = 0; f < rejilla->model()->rowCount(); ++f)
        r << rejilla->model()->index(f, columna).data().toString();
    return r;
}

// Clic en la celda "generar zona" de una fila de la rejilla de zonas.
void pulsarZona(QTableView *rejilla, int fila)
{
    const QModelIndex i = rejilla->model()->index(fila, 5);
    rejilla->scrollTo(i);
    QTest::mouseClick(rejilla->viewport(), Qt::LeftButton, {}, rejilla->visualRect(i).center());
}

} // namespace

class PruebaVentanaUnidades : public QObject, public prueba::EntornoVentanas {
    Q_OBJECT
    std::unique_ptr<TFormPrincipal> v;
    QString proyecto;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(prepararEntorno(300));
        proyecto = muestra();
        TDataQuelon::instancia().motor().cerrar();

        v = std::make_unique<TFormPrincipal>();
        QSignalSpy mostrada(v.get(), &TFormPrincipal::primeraVezMostrada);
        v->resize(1200, 850);
        v->show();
        QVERIFY(mostrada.wait(5000));
        QVERIFY(v->proyecto().abrirProyecto(proyecto));
        CuadroMensaje::modoGuion(true);
    }

    void cleanupTestCase()
    {
        CuadroMensaje::modoGuion(false);
        v.reset();
        ventanas.reset();
        datos.reset();
    }

    // Municipios, calles y coordenadas, cada uno por sus páginas; las
    // coordenadas de las calles bien codificadas son las del portal.
    void municipiosCallesYCoordenadas()
    {
        hijo<QRadioButton>(v.get(), "RbCodificarMunicipio")->click();
        hijo<QPushButton>(v.get(), "BtSiguiente_1")->click();
        hijo<QLineEdit>(v.get(), "EdCMLitMunEnt")->setText("MUNICIPIO");
        hijo<QCheckBox>(v.get(), "chColumnasDefectoCodMun")->click();
        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Ok);
        hijo<QPushButton>(v.get(), "BtSigCodMun")->click();
        QCOMPARE(paginaActual(*v), QString("pagResumen"));
        procesarTodasPorLotes(*v, "Fin de la codificación de municipios");
        hijo<QPushButton>(v.get(), "BtAntResumen")->click();

        hijo<QRadioButton>(v.get(), "RbCodificarCalle")->click();
        hijo<QPushButton>(v.get(), "BtSiguiente_1")->click();
        hijo<QRadioButton>(v.get(), "RbCod4")->click();
        hijo<QPushButton>(v.get(), "btCCsig")->click();
        hijo<QLineEdit>(v.get(), "EdCCCodMuntres")->setText("nuva_cmun3");
        hijo<QLineEdit>(v.get(), "EdCCTipVia_ent")->setText("TIPOVIA");
        hijo<QLineEdit>(v.get(), "EdCCLitVia_ent")->setText("NOMBREVIA");
        hijo<QCheckBox>(v.get(), "chColumnasDefectoCodvia")->click();
        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Ok);
        hijo<QPushButton>(v.get(), "btCCSig_2")->click();
        QCOMPARE(v->rejilla().tabla(), QString("tempCalles"));
        procesarTodasPorLotes(*v, "Fin de la codificación de vías");
        hijo<QPushButton>(v.get(), "BtAntResumen")->click();

        hijo<QRadioButton>(v.get(), "RbAsignarCoordenadas")->click();
        hijo<QPushButton>(v.get(), "BtSiguiente_1")->click();
        QCOMPARE(paginaActual(*v), QString("PagCoordenadas"));
        QVERIFY(hijo<QToolButton>(v.get(), "btAsignarCoord")->isHidden());
        hijo<QLineEdit>(v.get(), "edACcodvia")->setText("nuva_cdvia");
        hijo<QLineEdit>(v.get(), "edACnumero")->setText("NUMERO");
        hijo<QLineEdit>(v.get(), "edACcalif")->setText("CALIFICADO");
        hijo<QCheckBox>(v.get(), "chColumnasDefectoAsigCoor")->click();
        prueba::capturar(v.get(), "coordenadas-pagina");
        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Ok);
        hijo<QPushButton>(v.get(), "btACSig")->click();
        QCOMPARE(v->rejilla().tabla(), QString("tempCoord"));
        QVERIFY(hijo<QToolButton>(v.get(), "btAsignarCoord")->isVisible());
        procesarTodasPorLotes(*v, "Fin de la asignación de coordenadas");
        QVERIFY2(ventanas->errores.isEmpty(), qPrintable(ventanas->errores.join('|')));

        // Con la vía y el portal verdaderos (la muestra trae también números
        // con erratas), las coordenadas son las del portal.
        const QHash<qint64, Verdad> verdad = leerVerdad(servicios.datos());
        qint64 conPortal = 0, bien = 0;
        QSqlQuery q = motor().consultar("select ID, nuva_cdvia, NUMERO, CALIFICADO, Coord_X, Coord_Y from temporal1");
        while (q.next()) {
            const Verdad r = verdad.value(q.value(0).toLongLong());
            if (r.codVia.isEmpty() || q.value(1).toString().trimmed() != r.codVia ||
                q.value(2).toString().trimmed() != r.numero || q.value(3).toString().trimmed() != r.calificador)
                continue;
            ++conPortal;
            bien += std::abs(q.value(4).toDouble() - r.x) <= 0.01 && std::abs(q.value(5).toDouble() - r.y) <= 0.01;
        }
        QVERIFY(conPortal > 100);
        QVERIFY2(bien * 100 >= conPortal * 99, qPrintable(QString("%1 de %2").arg(bien).arg(conPortal)));
    }

    // Una coordenada tecleada a mano llega a todas las filas de la dirección
    // (tabla de trabajo y temporal1) sin cambiar su estado.
    void coordenadaAMano()
    {
        RejillaResultados &rejilla = v->rejilla();
        QCOMPARE(rejilla.tabla(), QString("tempCoord"));
        // La dirección más repetida con vía: la primera fila con código.
        int fila = 0;
        while (rejilla.valor(fila, "nuva_cdvia").toString().isEmpty())
            ++fila;
        rejilla.irAFila(fila);
        const QString via = rejilla.valor(fila, "nuva_cdvia").toString();
        const QVariant numero = rejilla.valor(fila, "NUMERO");
        const QVariant estado = rejilla.valor(fila, "__EstadoCoord");
        prueba::responderDialogo<TDlgAsigCoord>(this, [](TDlgAsigCoord *d) {
            hijo<QLineEdit>(d, "EdCoordenadaX")->setText("431000,5");
            hijo<QLineEdit>(d, "EdCoordenadaY")->setText("4421000.25");
            prueba::capturar(d, "coordenada-a-mano");
            hijo<QPushButton>(d, "BtAceptar")->click();
        });
        hijo<QToolButton>(v.get(), "btAsignarCoord")->click();
        QCOMPARE(rejilla.filaActual(), fila);
        QCOMPARE(rejilla.valor(fila, "Coord_X").toDouble(), 431000.5);
        QCOMPARE(rejilla.valor(fila, "__EstadoCoord"), estado);
        const QVariantList dir{via, numero};
        QCOMPARE(motor().valor("select count(*) from temporal1 where nuva_cdvia = ? and NUMERO is ? and "
                               "(Coord_X <> 431000.5 or Coord_Y <> 4421000.25)", dir).toInt(), 0);
        // El calificador no cuenta: puede haber más filas que las del grupo.
        QVERIFY(motor().valor("select count(*) from temporal1 where nuva_cdvia = ? and NUMERO is ?", dir).toInt() >=
                rejilla.valor(fila, "_freq").toInt());
        hijo<QPushButton>(v.get(), "BtAntResumen")->click();
        QVERIFY(hijo<QToolButton>(v.get(), "btAsignarCoord")->isHidden());
    }

    // Dos capas de 2011 elegidas a clics en la rejilla de zonas; una capa de
    // 2021 elegida con "todos" no cuenta al avanzar con 2011.
    void unidadesDeDosCapas()
    {
        hijo<QRadioButton>(v.get(), "RbUnidadesEstadisticas")->click();
        hijo<QPushButton>(v.get(), "BtSiguiente_1")->click();
        QCOMPARE(paginaActual(*v), QString("PagUnEst"));
        // Los códigos de municipio y de vía se proponen con las salidas de sus procesos.
        QCOMPARE(hijo<QLineEdit>(v.get(), "EdUEcodmun_ent")->text().toLower(), QString("nuva_cmun3"));
        QCOMPARE(hijo<QLineEdit>(v.get(), "EdUEcodvia_ent")->text().toLower(), QString("nuva_cdvia"));
        CuadroMensaje::olvidarTextos();
        hijo<QPushButton>(v.get(), "BtUESigu_1")->click();
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{"Columna número obligatoria"});
        hijo<QLineEdit>(v.get(), "EdUEcodmun_ent")->setText("nuva_cmun3");
        hijo<QLineEdit>(v.get(), "EdUEcodvia_ent")->setText("nuva_cdvia");
        hijo<QLineEdit>(v.get(), "EdUENum_ent")->setText("NUMERO");
        prueba::capturar(v.get(), "unidades-columnas");
        hijo<QPushButton>(v.get(), "BtUESigu_1")->click();
        QCOMPARE(paginaActual(*v), QString("PagUnEst_2"));
        // Dejar la página no toca ningún estado: lo respondido antes se queda.
        QCOMPARE(entero("select count(*) from temporal1 where __EstadoUnEst is not null"), 0);

        auto *rejilla = hijo<QTableView>(v.get(), "DBGridZonas");
        auto *ano = hijo<QComboBox>(v.get(), "ComboBoxAno");
        QStringList titulos;
        for (int c = 0; c < rejilla->model()->columnCount(); ++c)
            titulos << rejilla->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titulos, (QStringList{"Código de zona", "Año", "Nombre de zona", "Longitud de código",
                                       "Campo a crear", "generar zona"}));
        QVERIFY(rejilla->isColumnHidden(0));
        QCOMPARE(rejilla->model()->rowCount(), 14);
        QStringList anos;
        for (int i = 0; i < ano->count(); ++i)
            anos << ano->itemText(i);
        QCOMPARE(anos, (QStringList{"todos", "2001", "2007", "2011", "2021"}));
        const QModelIndex generar = rejilla->model()->index(0, 5);
        QVERIFY(generar.data(Qt::FontRole).value<QFont>().bold());
        QCOMPARE(generar.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
        QCOMPARE(Qt::Alignment(generar.data(Qt::TextAlignmentRole).toInt()), Qt::Alignment(Qt::AlignCenter));

        // Con "todos": una capa de 2021.
        const int secciones21 = int(columnaZonas(rejilla, 2).indexOf("Secciones censales 2021"));
        pulsarZona(rejilla, secciones21);
        QCOMPARE(rejilla->model()->index(secciones21, 5).data().toString(), QString("si"));

        // 2011: barrios, distritos, secciones. Dos clics seguidos en la fila
        // actual eligen distritos y secciones: cada clic baja una fila.
        ano->setCurrentText("2011");
        QCOMPARE(columnaZonas(rejilla, 2), (QStringList{"Barrios 2011", "Distritos censales 2011",
                                                        "Secciones censales 2011"}));
        pulsarZona(rejilla, 1);
        QCOMPARE(rejilla->currentIndex().row(), 2);
        pulsarZona(rejilla, rejilla->currentIndex().row());
        QCOMPARE(columnaZonas(rejilla, 5), (QStringList{"no", "si", "si"}));
        // Un clic más en barrios y otro que lo deshace.
        pulsarZona(rejilla, 0);
        pulsarZona(rejilla, 0);
        QCOMPARE(columnaZonas(rejilla, 5), (QStringList{"no", "si", "si"}));
        prueba::capturar(v.get(), "unidades-zonas");

        // Recargar: cancelar no toca nada.
        CuadroMensaje::olvidarTextos();
        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Cancel);
        hijo<QToolButton>(v.get(), "BtRecargarZonas")->click();
        QVERIFY(CuadroMensaje::textosMostrados().first().startsWith("¿Realmente desea recargar las unidades estadísticas?"));
        QCOMPARE(columnaZonas(rejilla, 5), (QStringList{"no", "si", "si"}));

        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Ok);
        hijo<QPushButton>(v.get(), "BtUESigu_2")->click();
        QCOMPARE(paginaActual(*v), QString("pagResumen"));
        QCOMPARE(v->rejilla().tabla(), QString("tempUnEst"));
        const QStringList columnas = motor().nombresColumnas("temporal1");
        QVERIFY(columnas.contains("SU_DIST11") && columnas.contains("SU_SECC11"));
        QVERIFY(!columnas.contains("SU_SECC21"));
        QCOMPARE(entero("select sum(_freq) from tempUnEst"), entero("select count(*) from temporal1"));

        // Un registro: el de la fila actual, con su número; la rejilla pasa al siguiente.
        RejillaResultados &grid = v->rejilla();
        int fila = 0;
        while (grid.valor(fila, "nuva_cdvia").toString().isEmpty())
            ++fila;
        grid.irAFila(fila);
        const QString numero = grid.valor(fila, "NUMERO").toString();
        hijo<QPushButton>(v.get(), "btProcesarUnaFila")->click();
        QCOMPARE(grid.filaActual(), fila + 1);
        QCOMPARE(grid.valor(fila, "__EstadoUnEst").toInt(), 1);
        QCOMPARE(grid.valor(fila, "SU_SECC11").toString().left(7), grid.valor(fila, "SU_DIST11").toString());
        QVERIFY2(v->statusBar()->currentMessage().startsWith(QString("Enviado: «%1». Respuesta: estado 1").arg(numero)),
                 qPrintable(v->statusBar()->currentMessage()));

        procesarTodasPorLotes(*v, "Fin de la asignación de Unidades estadísticas");
        QCOMPARE(v->rejilla().tabla(), QString("tempUnEst"));
        QVERIFY2(ventanas->errores.isEmpty(), qPrintable(ventanas->errores.join('|')));
        // Las zonas de la región anidan: la sección empieza por su distrito,
        // y este por la provincia y el municipio.
        const qint64 asignados = entero("select count(*) from temporal1 where __EstadoUnEst = 1");
        QVERIFY(asignados > 100);
        QCOMPARE(entero("select count(*) from temporal1 where __EstadoUnEst = 1 and length(SU_SECC11) = 10 and "
                        "substr(SU_SECC11, 1, 7) = SU_DIST11 and substr(SU_DIST11, 1, 5) = '53' || nuva_cmun3"),
                 asignados);
        // Sin número no se pide nada: siguen en 2, sin códigos.
        QCOMPARE(entero("select count(*) from temporal1 where (NUMERO is null or NUMERO = '') and "
                        "(__EstadoUnEst <> 2 or SU_SECC11 <> '')"), 0);
        prueba::capturar(v.get(), "unidades-resumen");

        // Volver a las zonas no llama al servicio: la elección sigue; una
        // recarga aceptada deja todas sin elegir.
        hijo<QPushButton>(v.get(), "BtAntResumen")->click();
        hijo<QRadioButton>(v.get(), "RbUnidadesEstadisticas")->click();
        hijo<QPushButton>(v.get(), "BtSiguiente_1")->click();
        hijo<QPushButton>(v.get(), "BtUESigu_1")->click();
        QCOMPARE(columnaZonas(rejilla, 5).count("si"), 3);
        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Ok);
        hijo<QToolButton>(v.get(), "BtRecargarZonas")->click();
        QCOMPARE(ano->currentText(), QString("todos"));
        QCOMPARE(columnaZonas(rejilla, 5), QStringList(14, "no"));
    }

    // quelon-lote asignar-unidades sobre lo que dejó la ventana, con las
    // columnas guardadas: capas de otro año por su columna, una capa que no
    // existe (nada cambia) y la elección guardada en el proyecto.
    void quelonLote()
    {
        // Las columnas las guardó cada "Siguiente >": el proyecto tiene nombre.
        v.reset();
        TDataQuelon::instancia().motor().cerrar();
        // Una copia: el proyecto de la ventana sigue bloqueado por este programa.
        const QString copia = dir.filePath("lote.qln");
        QVERIFY(QFile::copy(proyecto, copia));
        const auto lanzar = [&](const QStringList &opciones) {
            QProcess p;
            p.start(prueba::ejecutable("quelon-lote"),
                    QStringList{"--ini", dir.filePath("quelon.ini"), "asignar-unidades", copia} + opciones);
            if (!p.waitForFinished(120000))
                qFatal("quelon-lote no terminó");
            return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
        };
        const auto abrir = [&] {
            TDataQuelon::instancia().fijarBaseDatos(copia);
            TDataQuelon::instancia().abrir();
        };

        // Lo que una orden rechazada no debe tocar: estados, elección y columnas.
        const auto estado = [&] {
            abrir();
            const QList<QVariantList> r =
                prueba::filasConsulta(motor(), "select (select group_concat(__EstadoUnEst || '-' || n) from (select "
                                               "__EstadoUnEst, count(*) n from temporal1 group by 1)), "
                                               "(select group_concat(generar_zona) from zonas), "
                                               "(select count(*) from pragma_table_info('temporal1'))");
            TDataQuelon::instancia().motor().cerrar();
            return r;
        };
        const QList<QVariantList> antes = estado();
        const auto [mala, textoMala] = lanzar({"--ano", "2021", "--capas", "SU_SECC21,SU_NADA21"});
        QCOMPARE(mala, 2);
        QVERIFY2(textoMala.contains("No existe la capa SU_NADA21 del año 2021"), qPrintable(textoMala));
        // Sin ninguna capa que asignar no se cambia nada y se dice por qué.
        const QList<std::pair<QStringList, QString>> rechazadas{
            {{"--ano", "1999"}, "No hay capas de zonas del año 1999"},
            {{"--capas", ""}, "No se ha indicado ninguna capa"},
            {{"--capas", ",,,"}, "No se ha indicado ninguna capa"},
            {{"--ano", "2011"}, "No hay ninguna capa elegida del año 2011: indíquelas con --capas"}};
        for (const auto &[opciones, texto] : rechazadas) {
            const auto [codigo, salida] = lanzar(opciones);
            QVERIFY2(codigo == 2 && salida.contains(texto), qPrintable(opciones.join(' ') + ": " + salida));
        }
        QCOMPARE(estado(), antes);

        const auto [bien, salida] = lanzar({"--ano", "2021", "--capas", "su_zbs21,SU_SECC21", "--lote", "25"});
        QCOMPARE(bien, 0);
        QVERIFY2(salida.contains("Fin de la asignación de Unidades estadísticas"), qPrintable(salida));
        abrir();
        QVERIFY(prueba::tiposColumnas(motor()).contains("SU_ZBS21 TEXT(4)"));
        const qint64 asignados = entero("select count(*) from temporal1 where __EstadoUnEst = 1");
        QVERIFY(asignados > 100);
        QCOMPARE(entero("select count(*) from temporal1 where __EstadoUnEst = 1 and length(SU_ZBS21) = 4 and "
                        "substr(SU_SECC21, 1, 5) = '53' || nuva_cmun3"),
                 asignados);
        QCOMPARE(entero("select count(*) from zonas where generar_zona = 'si' and ano = '2021'"), 2);
        TDataQuelon::instancia().motor().cerrar();

        // Sin --capas: la elección guardada, aquí las dos de 2021.
        const auto [guardada, textoGuardada] = lanzar({"--ano", "2021", "--lote", "0"});
        QCOMPARE(guardada, 0);
        QVERIFY2(!textoGuardada.contains("Registros codificados: 0 "), qPrintable(textoGuardada));
    }
};

QTEST_MAIN(PruebaVentanaUnidades)
#include "prueba_ventanaUnidades.moc"
