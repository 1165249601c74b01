/*
 * Opens and saves files through Qt's non-native QFileDialog. The dialog has widened columns, the
 * QUELON_DEMO folder in its sidebar, and dates and sizes in the program's locale. Every request
 * goes through elegir, which records the filter. In script mode, or while queued paths remain,
 * elegir returns the next queued path (empty when none) instead of showing the dialog. The folder
 * of each accepted file is written to the ini under the "dialogos" section and "carpeta" key, and
 * carpetaInicial reads it back as the next start folder.
 */
#include "app/dialogoFichero.h"

#include "base/configQuelon.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QQueue>
#include <QSplitter>
#include <QTreeView>
#include <QUrl>
#include <functional>

namespace quelon {

namespace {

bool guion = false;
QQueue<QString> rutas;
QStringList filtros;

const QString seccionDialogos = QStringLiteral("dialogos");
const QString claveCarpeta = QStringLiteral("carpeta");

// El modelo de ficheros de Qt escribe fechas y tamaños con el idioma del
// sistema (inglés con LANG=C); aquí salen con el del programa.
class FechasYTamanosEnEspanol : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Only DisplayRole from a QFileSystemModel is rewritten; every other role and model passes
    // through. Directories keep the model's own size text. A file of 1536 bytes shows as "1,5 KiB"
    // under a Spanish locale.
    QVariant data(const QModelIndex &indice, int rol) const override
    {
        const auto *modelo = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (rol != Qt::DisplayRole || !modelo)
            return QIdentityProxyModel::data(indice, rol);
        const QModelIndex origen = mapToSource(indice);
        if (indice.column() == columnaTamano && !modelo->isDir(origen))
            return QLocale().formattedDataSize(modelo->size(origen));
        if (indice.column() == columnaFecha)
            return QLocale().toString(modelo->lastModified(origen), QLocale::ShortFormat);
        return QIdentityProxyModel::data(indice, rol);
    }

private:
    static constexpr int columnaTamano = 1;
    static constexpr int columnaFecha = 3;
};

QString carpetaDemostracion()
{
    // The environment variable overrides the default quelon-demo folder under the home directory.
    return qEnvironmentVariable("QUELON_DEMO", QDir::homePath() + QStringLiteral("/quelon-demo"));
}

// Los datos de demostración, a mano en la barra lateral.
void anadirLugarDemostracion(QFileDialog &d)
{
    const QString demo = carpetaDemostracion();
    QList<QUrl> lugares = d.sidebarUrls();
    // The folder is added only if it exists and the sidebar doesn't already list it.
    if (QFileInfo(demo).isDir() && !lugares.contains(QUrl::fromLocalFile(demo))) {
        lugares << QUrl::fromLocalFile(demo);
        d.setSidebarUrls(lugares);
    }
}

// Con el tamaño por defecto salen cortados los lugares de la barra lateral
// y el tamaño, el tipo y la fecha de los ficheros.
void ensancharVistas(QFileDialog &d)
{
    // expandedTo keeps the larger of the size hint and 860×520 in each dimension. The splitter
    // then gives 170 px to the sidebar. The object names are those of Qt's widget-based dialog; if
    // a widget isn't found, that step is skipped.
    d.resize(d.sizeHint().expandedTo(QSize(860, 520)));
    if (auto *division = d.findChild<QSplitter *>(QStringLiteral("splitter")))
        division->setSizes({170, d.width() - 170});
    auto *vista = d.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!vista)
        return;
    const QFontMetrics letra(vista->font());
    QHeaderView *cabecera = vista->header();
    cabecera->setStretchLastSection(false);
    cabecera->setSectionResizeMode(0, QHeaderView::Stretch);
    // Each column is as wide as a sample of its longest expected text, plus 24 px of padding.
    cabecera->resizeSection(1, letra.horizontalAdvance(QStringLiteral("1.023,9 KiB")) + 24);
    cabecera->resizeSection(2, letra.horizontalAdvance(QStringLiteral("hoja de cálculo de Excel 2007")) + 24);
    cabecera->resizeSection(3, letra.horizontalAdvance(QStringLiteral("Última modificación")) + 24);
}

void recordarCarpeta(const QString &ruta)
{
    // absolutePath is the folder that contains the chosen file, not the file itself.
    config::ini().escribir(seccionDialogos, claveCarpeta, QFileInfo(ruta).absolutePath());
}

QString mostrar(QWidget *padre, const QString &titulo, const QString &filtro, QFileDialog::AcceptMode modo,
                bool confirmarSobrescribir)
{
    QFileDialog d(padre, titulo);
    // Only the non-native dialog uses the proxy model and has the child widgets that
    // ensancharVistas looks for.
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setOption(QFileDialog::DontConfirmOverwrite, !confirmarSobrescribir);
    d.setProxyModel(new FechasYTamanosEnEspanol(&d));
    d.setAcceptMode(modo);
    d.setViewMode(QFileDialog::Detail);
    // Opening requires an existing file, while saving accepts a new name.
    d.setFileMode(modo == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    d.setNameFilter(filtro);
    d.setDirectory(DialogoFichero::carpetaInicial());
    ensancharVistas(d);
    anadirLugarDemostracion(d);
    // On cancel, the result is empty and the folder is not remembered.
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    const QString ruta = d.selectedFiles().constFirst();
    recordarCarpeta(ruta);
    return ruta;
}

QString elegir(const QString &filtro, const std::function<QString()> &mostrarDialogo)
{
    filtros << filtro;
    // As in the message boxes, a queued path is consumed even with script mode off.
    if (guion || !rutas.isEmpty())
        return rutas.isEmpty() ? QString() : rutas.dequeue();
    return mostrarDialogo();
}

} // namespace

QString DialogoFichero::abrir(QWidget *padre, const QString &titulo, const QString &filtro)
{
    return elegir(filtro, [&] { return mostrar(padre, titulo, filtro, QFileDialog::AcceptOpen, false); });
}

QString DialogoFichero::guardar(QWidget *padre, const QString &titulo, const QString &filtro,
                                bool confirmarSobrescribir)
{
    return elegir(filtro, [&] { return mostrar(padre, titulo, filtro, QFileDialog::AcceptSave, confirmarSobrescribir); });
}

QString DialogoFichero::carpetaInicial()
{
    const QString ultima = config::ini().leer(seccionDialogos, claveCarpeta);
    // Falls back in order: the saved folder if it still exists, then the demo folder, then the
    // home directory.
    if (!ultima.isEmpty() && QFileInfo(ultima).isDir())
        return ultima;
    const QString demo = carpetaDemostracion();
    if (QFileInfo(demo).isDir())
        return demo;
    return QDir::homePath();
}

void DialogoFichero::fijarSiguienteRespuesta(const QString &ruta)
{
    rutas.enqueue(ruta);
}

void DialogoFichero::modoGuion(bool activo)
{
    guion = activo;
    if (!activo) {
        // Leaving script mode drops both the pending paths and the recorded filters.
        rutas.clear();
        filtros.clear();
    }
}

QStringList DialogoFichero::filtrosPedidos()
{
    return filtros;
}

} // namespace quelon
