// Los diálogos estándar en español aunque el sistema no lo esté (la prueba
// corre con LANG=C.UTF-8) y la carpeta en que se abren los diálogos de
// ficheros, con las ventanas de verdad.

#include "app/dialogoFichero.h"
#include "app/dialogoNuevoAbrir.h"
#include "app/idiomaEspanol.h"
#include "base/configQuelon.h"
#include "comun/ventanasPrueba.h"
#include "store/dlgExportaSqlite.h"
#include "store/dlgExportaExcel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using namespace quelon;
using prueba::capturar;
using prueba::hijo;

namespace {

// Lo que el usuario lee en el diálogo: títulos, botones, etiquetas, ayudas,
// listas desplegables y las celdas y cabeceras de las vistas.
QStringList textosVisibles(QWidget *dialogo)
{
    QStringList t{dialogo->windowTitle()};
    for (auto *w : dialogo->findChildren<QWidget *>()) {
        t << w->toolTip();
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            t << b->text();
        if (auto *l = qobject_cast<QLabel *>(w))
            t << l->text();
        if (auto *c = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < c->count(); ++i)
                t << c->itemText(i);
        if (auto *v = qobject_cast<QAbstractItemView *>(w); v && v->model()) {
            const QAbstractItemModel *m = v->model();
            for (int c = 0; c < m->columnCount(v->rootIndex()); ++c) {
                t << m->headerData(c, Qt::Horizontal).toString();
                for (int f = 0; f < m->rowCount(v->rootIndex()); ++f)
                    t << m->index(f, c, v->rootIndex()).data().toString();
            }
        }
    }
    t.replaceInStrings(QStringLiteral("&"), QString());
    return t;
}

QStringList enIngles(const QStringList &textos)
{
    static const QRegularExpression ingles(
        QStringLiteral("\\b(OK|Cancel|Open|Save|Folder|Close|Look in|File name|Files of type|Date Modified|"
                       "Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\\b"));
    return textos.filter(ingles);
}

QStringList botonesEstandar(QWidget *dialogo)
{
    QStringList t;
    for (QAbstractButton *b : hijo<QDialogButtonBox>(dialogo, "")->buttons())
        t << b->text();
    return t;
}

int filaDe(const QTreeView *vista, const QString &nombre)
{
    const QAbstractItemModel *m = vista->model();
    for (int f = 0; f < m->rowCount(vista->rootIndex()); ++f)
        if (m->index(f, 0, vista->rootIndex()).data().toString() == nombre)
            return f;
    return -1;
}

QString celda(const QTreeView *vista, int fila, int columna)
{
    return vista->model()->index(fila, columna, vista->rootIndex()).data().toString();
}

} // namespace

class PruebaDialogosEstandar : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString casa;   // la carpeta del usuario de la prueba
    QString demo;

    // Contesta al próximo diálogo de ficheros; lo cierra aunque la
    // comprobación falle, para que la prueba no se quede esperando.
    void responderFichero(std::function<void(QFileDialog *)> accion)
    {
        prueba::responderDialogo<QFileDialog>(this, [accion](QFileDialog *d) {
            const auto cerrar = qScopeGuard([d] {
                if (d->isVisible())
                    d->reject();
            });
            accion(d);
        });
    }

    // Como el usuario: el nombre en el cuadro del diálogo y Aceptar.
    static void escribirYAceptar(QFileDialog *d, const QString &nombre)
    {
        hijo<QLineEdit>(d, "fileNameEdit")->setText(nombre);
        static_cast<QDialog *>(d)->accept();   // el de QFileDialog, protegido
    }

    QString carpetaRecordada() const
    {
        return FicheroIni(config::rutaIni()).leer(QStringLiteral("dialogos"), QStringLiteral("carpeta"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QLocale::system().language() != QLocale::Spanish);   // si no, la prueba no prueba nada
        casa = dir.filePath("casa");
        demo = casa + "/quelon-demo";
        QVERIFY(QDir().mkpath(demo + "/subcarpeta"));
        qputenv("HOME", casa.toLocal8Bit());
        qunsetenv("QUELON_DEMO");
        config::fijarRutaIni(dir.filePath("quelon.ini"));
        QVERIFY(config::crearIniPorDefecto());
        ponerEspanol(*qApp);
    }

    // Botones estándar de nuestros diálogos: de la traducción de Qt, en
    // español. El de inicio enseña también la dirección de los varianteros.
    void botonesEstandarEnEspanol()
    {
        TDlgExportaExcel excel;
        TDlgExportaSqlite access;
        TdialogoNuevoAbrir inicio;
        for (QDialog *d : std::initializer_list<QDialog *>{&excel, &access, &inicio}) {
            d->show();
            QCOMPARE(botonesEstandar(d), (QStringList{"Aceptar", "Cancelar"}));
            QCOMPARE(enIngles(textosVisibles(d)), QStringList{});
            capturar(d, d->objectName());
            d->hide();
        }
        const char *claves[] = {config::claveMunic, config::claveQlon,   config::claveVia,
                                config::claveUnest, config::claveNumero, config::claveVarian};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(hijo<QLabel>(&inicio, qPrintable(QString("LbWs%1").arg(i + 1)))->text(),
                     config::ini().leer(config::seccionWsdl, claves[i]));
        QVERIFY(hijo<QLabel>(&inicio, "LbWs6")->text().endsWith("/quelon2/services/Variantero"));
    }

    // El diálogo de ficheros de Qt (no el del escritorio): textos, tipos y
    // fechas en español. La primera vez se abre en los datos de demostración.
    void dialogoDeFicherosEnEspanol()
    {
        const QString fichero = demo + "/muestra.dbf";
        {
            QFile f(fichero);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("no importa");
            f.flush();   // si no, la escritura al cerrar cambiaría la fecha
            QVERIFY(f.setFileTime(QDateTime(QDate(2024, 1, 31), QTime(9, 5)), QFileDevice::FileModificationTime));
        }
        responderFichero([&](QFileDialog *d) {
            QVERIFY(d->testOption(QFileDialog::DontUseNativeDialog));
            QCOMPARE(d->directory().absolutePath(), demo);
            QCOMPARE(d->viewMode(), QFileDialog::Detail);
            auto *vista = hijo<QTreeView>(d, "treeView");
            QTRY_VERIFY(filaDe(vista, "muestra.dbf") >= 0 && filaDe(vista, "subcarpeta") >= 0);
            QCOMPARE(celda(vista, filaDe(vista, "subcarpeta"), 2), QString("Carpeta"));
            QCOMPARE(celda(vista, filaDe(vista, "muestra.dbf"), 3), QString("31/1/24 9:05"));
            QCOMPARE(enIngles(textosVisibles(d)), QStringList{});
            capturar(d, "DialogoFichero");
            escribirYAceptar(d, "muestra.dbf");   // el de QFileDialog, protegido
        });
        QCOMPARE(DialogoFichero::abrir(nullptr, "Archivo dBase", "dBase (*.dbf)"), fichero);
    }

    // Después, en la carpeta del último fichero elegido, también en otra
    // sesión (se guarda en el INI); si ya no existe, en la de demostración o
    // en la del usuario.
    void carpetaInicialDeLosDialogos()
    {
        config::ini().escribir("dialogos", "carpeta", "");
        QCOMPARE(DialogoFichero::carpetaInicial(), demo);

        const QString otra = dir.filePath("otra");
        QVERIFY(QDir().mkpath(otra));
        responderFichero([&](QFileDialog *d) {
            QCOMPARE(d->acceptMode(), QFileDialog::AcceptSave);
            escribirYAceptar(d, otra + "/nuevo.qln");   // el de QFileDialog, protegido
        });
        QCOMPARE(DialogoFichero::guardar(nullptr, "Nombre del nuevo Proyecto", "Quelon (*.qln)", false),
                 otra + "/nuevo.qln");
        QCOMPARE(carpetaRecordada(), otra);
        QString abierta;
        responderFichero([&](QFileDialog *d) { abierta = d->directory().absolutePath(); });
        QVERIFY(DialogoFichero::abrir(nullptr, "Abrir Proyecto", "Quelon (*.qln)").isEmpty());
        QCOMPARE(abierta, otra);

        // Cancelar no cambia la carpeta recordada.
        QCOMPARE(carpetaRecordada(), otra);

        QVERIFY(QDir(otra).removeRecursively());
        QCOMPARE(DialogoFichero::carpetaInicial(), demo);
        const QString demoPropia = dir.filePath("demo_propia");
        QVERIFY(QDir().mkpath(demoPropia));
        qputenv("QUELON_DEMO", demoPropia.toLocal8Bit());
        QCOMPARE(DialogoFichero::carpetaInicial(), demoPropia);
        qunsetenv("QUELON_DEMO");
        QVERIFY(QDir(demo).removeRecursively());
        QCOMPARE(DialogoFichero::carpetaInicial(), casa);
    }
};

QTEST_MAIN(PruebaDialogosEstandar)
#include "prueba_dialogosEstandar.moc"
