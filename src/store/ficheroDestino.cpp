#include "store/ficheroDestino.h"

#include "base/errorQuelon.h"
#include "store/utilQuelon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quelon {

namespace {

QString textoErrno(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

QString rutaReal(const QString &ruta)
{
    const QFileInfo fi(ruta.trimmed());
    if (!fi.isSymLink())
        return fi.absoluteFilePath();
    const QString canonica = fi.canonicalFilePath();
    // Un enlace roto apunta a un fichero que aún no existe.
    return canonica.isEmpty() ? fi.symLinkTarget() : canonica;
}

// Lo escrito llega al disco antes de sustituir nada: un fallo diferido del
// sistema de ficheros (cuota, disco lleno en la red) se ve aquí y no después.
void volcarAlDisco(const QString &ruta)
{
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDONLY | O_CLOEXEC);
    const int e = fd < 0 || ::fsync(fd) != 0 ? errno : 0;
    if (fd >= 0)
        ::close(fd);
    if (e != 0 && e != EINVAL)   // EINVAL: un sistema de ficheros sin fsync
        throw ErrorQuelon(QStringLiteral("No se puede escribir el fichero %1: %2").arg(ruta, textoErrno(e)));
}

} // namespace

FicheroDestino::FicheroDestino(const QString &destino)
    : destino_(rutaReal(destino)),
      carpeta_(QFileInfo(destino_).absolutePath() + QStringLiteral("/.") + QFileInfo(destino_).fileName() +
               QStringLiteral(".exportando-XXXXXX"))
{
    comprobarCarpetaDestino(destino_, QStringLiteral("No se puede exportar a"));
    if (!carpeta_.isValid())
        throw ErrorQuelon(QStringLiteral("No se puede exportar a %1: %2").arg(destino_, carpeta_.errorString()));
}

QString FicheroDestino::temporal() const
{
    return carpeta_.filePath(QFileInfo(destino_).fileName());
}

void FicheroDestino::copiarExistente()
{
    QFile::remove(temporal());
    if (!QFile::copy(destino_, temporal()))
        throw ErrorQuelon(QStringLiteral("No se puede copiar el fichero %1: el disco puede estar lleno").arg(destino_));
}

void FicheroDestino::colocar(const QStringList &hermanosViejos)
{
    const QFileInfo principal(destino_);
    const QDir carpetaDestino = principal.absoluteDir();
    QStringList nuevos = QDir(carpeta_.path()).entryList(QDir::Files | QDir::Hidden);
    if (!nuevos.contains(principal.fileName()))
        throw ErrorQuelon(QStringLiteral("No se ha escrito el fichero %1").arg(destino_));
    nuevos.removeOne(principal.fileName());
    nuevos.append(principal.fileName());
    for (const QString &n : std::as_const(nuevos))
        volcarAlDisco(carpeta_.filePath(n));

    const QString base = principal.completeBaseName() + QLatin1Char('.');
    for (const QString &ext : hermanosViejos)
        if (!nuevos.contains(base + ext, Qt::CaseInsensitive))
            QFile::remove(carpetaDestino.filePath(base + ext));
    for (const QString &n : std::as_const(nuevos)) {
        const QString final = carpetaDestino.filePath(n);
        // rename() sustituye de una vez: nadie ve nunca el destino a medias.
        if (::rename(QFile::encodeName(carpeta_.filePath(n)).constData(), QFile::encodeName(final).constData()) != 0)
            throw ErrorQuelon(QStringLiteral("No se puede escribir el fichero %1: %2").arg(final, textoErrno(errno)));
    }
    // El cambio de nombre también debe sobrevivir a un corte de luz.
    const int fd = ::open(QFile::encodeName(carpetaDestino.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace quelon
