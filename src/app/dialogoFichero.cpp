#include "app/dialogoFichero.h"

#include "base/configQuelon.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QQueue>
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

void recordarCarpeta(const QString &ruta)
{
    config::ini().escribir(seccionDialogos, claveCarpeta, QFileInfo(ruta).absolutePath());
}

QString mostrar(QWidget *padre, const QString &titulo, const QString &filtro, QFileDialog::AcceptMode modo,
                bool confirmarSobrescribir)
{
    QFileDialog d(padre, titulo);
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setOption(QFileDialog::DontConfirmOverwrite, !confirmarSobrescribir);
    d.setProxyModel(new FechasYTamanosEnEspanol(&d));
    d.setAcceptMode(modo);
    d.setViewMode(QFileDialog::Detail);
    d.setFileMode(modo == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    d.setNameFilter(filtro);
    d.setDirectory(DialogoFichero::carpetaInicial());
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    const QString ruta = d.selectedFiles().constFirst();
    recordarCarpeta(ruta);
    return ruta;
}

QString elegir(const QString &filtro, const std::function<QString()> &mostrarDialogo)
{
    filtros << filtro;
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
    if (!ultima.isEmpty() && QFileInfo(ultima).isDir())
        return ultima;
    const QString demo = qEnvironmentVariable("QUELON_DEMO", QDir::homePath() + QStringLiteral("/quelon-demo"));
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
        rutas.clear();
        filtros.clear();
    }
}

QStringList DialogoFichero::filtrosPedidos()
{
    return filtros;
}

} // namespace quelon
