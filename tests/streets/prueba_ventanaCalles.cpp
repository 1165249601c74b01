// Codificación de calles de principio a fin por las ventanas de verdad, sin
// pantalla, contra quelon-servicios con los datos de demostración: importar
// la muestra, codificar municipios, asignar las columnas de calles, procesar
// todas a nivel 3 por lotes y comparar con la verdad; después, quelon-lote
// codificar-calles sobre el mismo proyecto.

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
#include "municipality/motorMunicipios.h"
#include "review/rejillaResultados.h"
#include "store/dataQuelon.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlQueryModel>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

using namespace quelon;
using prueba::hijo;

namespace {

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

qint64 entero(const QString &sql)
{
    return TDataQuelon::instancia().motor().valor(sql).toLongLong();
}

struct Aciertos {
    qint64 codificados = 0, bien = 0;
};

Aciertos contrastar(const QHash<qint64, QString> &verdad)
{
    Aciertos a;
    QSqlQuery q = TDataQuelon::instancia().motor().consultar(
        "select ID, NUVA_CDVIA from temporal1 where __EstadoCalle = 1");
    while (q.next()) {
        ++a.codificados;
        a.bien += q.value(1).toString().trimmed() == verdad.value(q.value(0).toLongLong());
    }
    return a;
}

} // namespace

class PruebaVentanaCalles : public QObject, public prueba::EntornoVentanas {
    Q_OBJECT
    QString proyecto;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(prepararEntorno(300));
        proyecto = muestra();
        // Los municipios, con su motor: las calles parten de su código a tres
        // cifras. Su mensaje final va al guion, no a un cuadro modal.
        CuadroMensaje::modoGuion(true);
        const ColumnasMunicipio municipios{"MUNICIPIO", "NUVA_CMUN3", {}, {}};
        datos->ejecutarSQL("alter table temporal1 add column NUVA_CMUN3 varchar(3)");
        construirTempMunis(*datos, municipios);
        const BalanceMunicipios r = codificarMunicipiosTodos(*datos, municipios);
        QVERIFY(r.codificados > 0);
        CuadroMensaje::modoGuion(false);
        datos->motor().cerrar();
    }

    void cleanupTestCase() { ventanas.reset(); }

    // Cada nivel pone sus líneas en la caja de ayuda con su estilo: título
    // en negrita subrayada, líneas destacadas en negrita, notas en azul.
    void textosDeAyuda()
    {
        auto v = ventanaCon(proyecto);
        hijo<QRadioButton>(v.get(), "RbCodificarCalle")->click();
        hijo<QPushButton>(v.get(), "BtSiguiente_1")->click();
        auto *ayuda = hijo<QTextEdit>(v.get(), "RichEdTipoCod");
        QCOMPARE(ayuda->toPlainText(), QString("Seleccione el tipo de codificación para recibir información."));
        enum Estilo { Normal, Titulo, Negrita, Azul };
        struct Linea {
            const char *boton;
            int lineas;   // de todo el texto del nivel
            const char *texto;
            Estilo estilo;
        };
        const QList<Linea> casos{
            {"RbCodMuySegura", 17, "Método 0 (Método Muy Seguro)", Titulo},
            {"RbCodMuySegura", 17, "Si no sabe qué método utilizar use este", Negrita},
            {"RbCodMuySegura", 17, "d.- Tiene que coincidir el tipo de vía", Normal},
            {"RbCodMuySegura", 17, "* Si en cualquier método que se usa devuelve 2 o mas calles posibles esa calle no se ", Azul},
            {"RbCodSegura", 17, "d.- No Tiene que coincidir el tipo de vía", Negrita},
            {"RbCodSegura", 17, "Encuentra: Camimo Charquillo", Normal},
            {"RbCod3", 47, "Submetodo 2B", Negrita},
            {"RbCod3", 47, "Se busca:  Plaza Antonio Andrés", Normal},
            {"RbCod3", 47, "c.- Las palabras se buscan por parecido fonético (fuzzy)", Negrita},
            {"RbCod3", 47, "fonéticamente", Azul},
            {"RbCod4", 32, "Método 3 (El menos seguro)", Titulo},
            {"RbCod4", 32, "a.- El resultado puede tener más palabras que las que se buscan", Negrita},
            {"RbCod4", 32, "palabras y coincidió el tipo de vía", Azul},
        };
        for (const Linea &c : casos) {
            hijo<QRadioButton>(v.get(), c.boton)->click();
            const QTextDocument *doc = ayuda->document();
            QCOMPARE(doc->blockCount(), c.lineas);
            const QTextBlock b = doc->find(QString::fromUtf8(c.texto)).block();
            QVERIFY2(b.isValid() && b.text() == QString::fromUtf8(c.texto), c.texto);
            const QTextCharFormat f = b.begin().fragment().charFormat();
            QCOMPARE(f.fontWeight() == QFont::Bold, c.estilo == Titulo || c.estilo == Negrita);
            QCOMPARE(f.fontUnderline(), c.estilo == Titulo);
            QCOMPARE(f.foreground().color() == QColor(Qt::blue), c.estilo == Azul);
        }
        // La línea vacía es de verdad vacía y la ayuda empieza arriba.
        QCOMPARE(ayuda->document()->findBlockByNumber(1).text(), QString());
        QCOMPARE(ayuda->textCursor().position(), 0);
        prueba::capturar(v.get(), "calles-ayuda-nivel3");
        TDataQuelon::instancia().motor().cerrar();
    }

    void callesPorLotesContraLaVerdad()
    {
        CuadroMensaje::modoGuion(true);
        auto v = ventanaCon(proyecto);
        hijo<QRadioButton>(v.get(), "RbCodificarCalle")->click();
        hijo<QPushButton>(v.get(), "BtSiguiente_1")->click();
        hijo<QRadioButton>(v.get(), "RbCod4")->click();
        QVERIFY(hijo<QTextEdit>(v.get(), "RichEdTipoCod")->toPlainText().startsWith("Método 3"));
        prueba::capturar(v.get(), "calles-nivel");
        hijo<QPushButton>(v.get(), "btCCsig")->click();
        hijo<QLineEdit>(v.get(), "EdCCCodMuntres")->setText("NUVA_CMUN3");
        hijo<QLineEdit>(v.get(), "EdCCTipVia_ent")->setText("TIPOVIA");
        hijo<QLineEdit>(v.get(), "EdCCLitVia_ent")->setText("NOMBREVIA");
        hijo<QCheckBox>(v.get(), "chColumnasDefectoCodvia")->click();
        QCOMPARE(hijo<QLineEdit>(v.get(), "EdCCcodvia_sal")->text(), QString("NUVA_CDVIA"));
        prueba::capturar(v.get(), "calles-columnas");
        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Ok);
        hijo<QPushButton>(v.get(), "btCCSig_2")->click();
        QCOMPARE(v->asistente().pgSolapas()->currentWidget()->objectName(), QString("pagResumen"));
        prueba::capturar(v.get(), "calles-resumen");
        QCOMPARE(v->rejilla().tabla(), QString("tempCalles"));
        const qint64 calles = entero("select count(*) from tempCalles");
        QVERIFY(calles > 10);
        QCOMPARE(entero("select sum(_freq) from tempCalles"),
                 entero("select count(*) from temporal1 where NOMBREVIA is not null and NOMBREVIA <> ''"));
        // El índice, solo en la tabla de trabajo: temporal1 no lleva uno para la ejecución.
        QCOMPARE(entero("select count(*) from sqlite_master where type='index' and name like '%calles_idx' "
                        "and tbl_name = 'tempCalles'"),
                 1);
        QCOMPARE(entero("select count(*) from sqlite_master where type='index' and tbl_name = 'temporal1' "
                        "and name like '%calles_idx'"),
                 0);

        QVERIFY(!hijo<QCheckBox>(v.get(), "CheckBoxViasEnBlanco")->isHidden());
        hijo<QSpinBox>(v->asistente().resumen(), "SpinEdLotes")->setValue(25);
        CuadroMensaje::olvidarTextos();
        hijo<QPushButton>(v.get(), "btProcesarTodasFilas")->click();
        const QStringList textos = CuadroMensaje::textosMostrados();
        QVERIFY2(!textos.isEmpty() && textos.first().startsWith("Fin de la codificación de vías"), qPrintable(textos.join('|')));
        QVERIFY(ventanas->errores.isEmpty());
        // La tabla de calles se rehízo con los grupos nuevos.
        QCOMPARE(v->rejilla().tabla(), QString("tempCalles"));
        QVERIFY(entero("select count(*) from tempCalles where __EstadoCalle = 1") > 0);
        QCOMPARE(entero("select count(*) from temporal1 where NOMBREVIA <> '' and __EstadoCalle is null"), 0);

        // Cinco métodos en un gráfico estrecho: cada etiqueta cabe en lo que
        // el gráfico deja al eje y conserva el principio del nombre (antes, el
        // eje las dejaba todas en "...").
        QCoreApplication::processEvents();
        auto *porMetodo = hijo<QChartView>(v.get(), "GraficoPorMetodo");
        QVERIFY(porMetodo->isVisible());
        auto *eje = qobject_cast<QBarCategoryAxis *>(porMetodo->chart()->axes(Qt::Vertical).value(0));
        QVERIFY(eje && eje->count() >= 4 && !eje->truncateLabels());
        const QFontMetrics medida(eje->labelsFont());
        for (const QString &etiqueta : eje->categories()) {
            QVERIFY2(medida.horizontalAdvance(etiqueta) <= 0.4 * porMetodo->width(), qPrintable(etiqueta));
            QVERIFY2(QString(etiqueta).remove(QChar(0x2026)).size() >= 3, qPrintable(etiqueta));
        }
        prueba::capturar(v.get(), "calles-tras-lotes");

        // Los registros relacionados de la calle más repetida: tantos como su _freq.
        RejillaResultados &rejilla = v->rejilla();
        int masRepetida = 0;
        for (int fila = 1; fila < rejilla.modelo()->rowCount(); ++fila)
            if (rejilla.valor(fila, "_freq").toInt() > rejilla.valor(masRepetida, "_freq").toInt())
                masRepetida = fila;
        QVERIFY(rejilla.valor(masRepetida, "_freq").toInt() > 1);
        rejilla.irAFila(masRepetida);
        v->asistente().pgSolapas()->setCurrentWidget(v->asistente().relacionados());
        QCOMPARE(v->asistente().relacionados()->modelo()->rowCount(), rejilla.valor(masRepetida, "_freq").toInt());
        prueba::capturar(v.get(), "calles-relacionados");

        const Aciertos a = contrastar(leerVerdad(servicios.datos() + "/verdad.csv"));
        QVERIFY(a.codificados > 0);
        // Nivel 3 es el más flojo, pero los códigos que da casi nunca fallan.
        QVERIFY2(a.bien * 100 >= a.codificados * 95, qPrintable(QString("%1 de %2").arg(a.bien).arg(a.codificados)));
        CuadroMensaje::modoGuion(false);
        TDataQuelon::instancia().motor().cerrar();
    }

    // quelon-lote sobre lo que dejó la ventana, con las columnas guardadas
    // (en mayúsculas, como las muestran las ventanas): solo en blanco y a
    // nivel 0 no toca lo ya codificado y manda solo las calles sin código;
    // con columnas, lote y variantero en la línea de órdenes, el resumen
    // lleva las cifras por nivel y tempCalles queda al día.
    void quelonLote()
    {
        // Una copia: el proyecto de la ventana sigue bloqueado por ella.
        const QString copia = dir.filePath("lote.qln");
        QVERIFY(QFile::copy(proyecto, copia));
        const auto lanzar = [&](const QStringList &opciones) {
            QProcess p;
            p.start(prueba::ejecutable("quelon-lote"),
                    QStringList{"--ini", dir.filePath("quelon.ini"), "codificar-calles", copia} + opciones);
            if (!p.waitForFinished(120000))
                qFatal("quelon-lote no terminó");
            return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
        };
        const auto procesados = [](const QString &salida) {
            static const QRegularExpression re("Registros procesados: (\\d+) ");
            return re.match(salida).captured(1).toLongLong();
        };
        const auto [malo, textoMalo] = lanzar({"--nivel", "7"});
        QVERIFY2(malo == 2 && textoMalo.contains("Nivel de certeza no válido"), qPrintable(textoMalo));

        const QString codificadas = "select ID, NUVA_CDVIA, METODO from temporal1 where __EstadoCalle = 1 order by ID";
        TDataQuelon::instancia().fijarBaseDatos(copia);
        TDataQuelon::instancia().abrir();
        const QList<QVariantList> antes = prueba::filasConsulta(TDataQuelon::instancia().motor(), codificadas);
        const qint64 enBlanco = entero("select count(*) from tempCalles where nuva_cdvia is null or nuva_cdvia = ''");
        TDataQuelon::instancia().motor().cerrar();
        QVERIFY(enBlanco > 0);

        const auto [codigo, salida] = lanzar({"--nivel", "0", "--lote", "1", "--solo-en-blanco", "--crear-columnas"});
        QCOMPARE(codigo, 0);
        QVERIFY2(salida.contains("Registros codificados por metodo 0: "), qPrintable(salida));
        QCOMPARE(procesados(salida), enBlanco);
        TDataQuelon::instancia().abrir();
        const QList<QVariantList> despues = prueba::filasConsulta(TDataQuelon::instancia().motor(), codificadas);
        TDataQuelon::instancia().motor().cerrar();
        for (const QVariantList &f : antes)
            QVERIFY2(despues.contains(f), qPrintable(f.value(0).toString()));

        // Las calles distintas que leerá: una fila de tempCalles por cada una.
        TDataQuelon::instancia().abrir();
        const qint64 calles = entero("select count(*) from (select distinct nuva_cmun3, tipovia, NOMBREVIA, "
                                     "nuva_tpvia, nuva_lvia, nuva_cdvia, metodo, __EstadoCalle from temporal1 "
                                     "where NOMBREVIA is not null and NOMBREVIA <> '')");
        TDataQuelon::instancia().motor().cerrar();
        const auto [codigoLotes, salidaLotes] = lanzar({"--municipio", "nuva_cmun3", "--tipo", "tipovia", "--nombre",
                                                        "NOMBREVIA", "--nivel", "3", "--lote", "40", "--variantero",
                                                        "1", "--crear-columnas"});
        QCOMPARE(codigoLotes, 0);
        for (const char *linea : {"Registros codificados por metodo 3: ", "Registros codificados por variantero: "})
            QVERIFY2(salidaLotes.contains(linea), qPrintable(salidaLotes));
        QCOMPARE(procesados(salidaLotes), calles);
        // Como tras las ventanas, tempCalles se rehace y muestra lo escrito.
        TDataQuelon::instancia().abrir();
        QCOMPARE(entero("select sum(_freq) from tempCalles where __EstadoCalle = 1"),
                 entero("select count(*) from temporal1 where __EstadoCalle = 1 and NOMBREVIA <> ''"));
        TDataQuelon::instancia().motor().cerrar();
    }
};

QTEST_MAIN(PruebaVentanaCalles)
#include "prueba_ventanaCalles.moc"
