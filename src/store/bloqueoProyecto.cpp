#include "store/bloqueoProyecto.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quelon {

namespace {

// El nombre con los enlaces simbólicos resueltos: dos nombres del mismo
// fichero dan el mismo "<proyecto>.lock".
QString rutaClave(const QString &ruta)
{
    const QFileInfo fi(ruta.trimmed());
    const QString canonica = fi.canonicalFilePath();
    return canonica.isEmpty() ? fi.absoluteFilePath() : canonica;
}

// Dispositivo e inodo: el fichero mismo, lo nombre quien lo nombre (un enlace duro).
QString identidad(const QString &ruta)
{
    struct stat st {};
    if (::stat(QFile::encodeName(ruta).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1:%2").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino));
}

// Los proyectos que este programa tiene bloqueados, por nombre y por
// identidad: un QLockFile no distingue un segundo intento del mismo proceso
// del de otro programa.
QSet<QString> &bloqueadosAqui()
{
    static QSet<QString> claves;
    return claves;
}

bool esNuestro(const QString &clave, const QString &id)
{
    return bloqueadosAqui().contains(clave) || (!id.isEmpty() && bloqueadosAqui().contains(id));
}

std::unique_ptr<QLockFile> ficheroBloqueo(const QString &clave)
{
    auto f = std::make_unique<QLockFile>(clave + QStringLiteral(".lock"));
    // Sin caducidad por antigüedad: un proyecto puede estar abierto días. Solo
    // se da por abandonado el bloqueo de un proceso que ya no existe.
    f->setStaleLockTime(0);
    return f;
}

// Además del "<proyecto>.lock", un candado de registro (OFD) sobre el propio
// fichero, que ven también quienes lo abren por un enlace duro. Va en un byte
// muy lejano, fuera de los que usa SQLite, y lo suelta el sistema si el
// programa muere.
constexpr off_t byteCandado = off_t(0x7FFFFFFF) << 32;

// Un descriptor por fichero de proyecto, abierto hasta que el programa
// termina: cerrar cualquier descriptor de un fichero suelta los bloqueos
// POSIX que SQLite tiene sobre él en este proceso.
QHash<QString, int> &abiertos()
{
    static QHash<QString, int> descriptores;
    return descriptores;
}

int descriptor(const QString &ruta, const QString &id)
{
    if (const auto it = abiertos().constFind(id); it != abiertos().cend())
        return *it;
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDWR | O_CLOEXEC);
    if (fd >= 0)
        abiertos().insert(id, fd);
    return fd;
}

// El de un fichero ya borrado (un proyecto sustituido al compactarlo o al
// importar encima) sí se cierra: si no, su espacio no se liberaría.
void cerrarSiBorrado(const QString &id)
{
    const auto it = abiertos().find(id);
    struct stat st {};
    if (it != abiertos().end() && ::fstat(*it, &st) == 0 && st.st_nlink == 0) {
        ::close(*it);
        abiertos().erase(it);
    }
}

struct flock candado(short tipo)
{
    struct flock l {};
    l.l_type = tipo;
    l.l_whence = SEEK_SET;
    l.l_start = byteCandado;
    l.l_len = 1;
    return l;
}

// Otro programa tiene el candado del fichero.
bool candadoAjeno(const QString &ruta, const QString &id)
{
    if (id.isEmpty())
        return false;
    struct flock l = candado(F_WRLCK);
    if (const auto it = abiertos().constFind(id); it != abiertos().cend())
        return ::fcntl(*it, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
    // Un fichero que este programa no tiene abierto como proyecto: el
    // descriptor de la consulta se puede cerrar.
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDONLY | O_CLOEXEC);
    const bool ajeno = fd >= 0 && ::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
    if (fd >= 0)
        ::close(fd);
    return ajeno;
}

bool tomarCandado(const QString &ruta, const QString &id)
{
    const int fd = id.isEmpty() ? -1 : descriptor(ruta, id);
    struct flock l = candado(F_WRLCK);
    // Sin descriptor de escritura nadie escribe en el fichero: basta el .lock.
    return fd < 0 || ::fcntl(fd, F_OFD_SETLK, &l) == 0;
}

void soltarCandado(const QString &id)
{
    const auto it = abiertos().constFind(id);
    if (it == abiertos().cend())
        return;
    struct flock l = candado(F_UNLCK);
    ::fcntl(*it, F_OFD_SETLK, &l);
    cerrarSiBorrado(id);
}

} // namespace

BloqueoProyecto::BloqueoProyecto() = default;

BloqueoProyecto::~BloqueoProyecto()
{
    soltar();
}

BloqueoProyecto::BloqueoProyecto(BloqueoProyecto &&otro) noexcept
    : fichero_(std::move(otro.fichero_)), ruta_(std::move(otro.ruta_)), identidad_(std::move(otro.identidad_))
{
    otro.ruta_.clear();
    otro.identidad_.clear();
}

BloqueoProyecto &BloqueoProyecto::operator=(BloqueoProyecto &&otro) noexcept
{
    if (this != &otro) {
        soltar();
        fichero_ = std::move(otro.fichero_);
        ruta_ = std::move(otro.ruta_);
        identidad_ = std::move(otro.identidad_);
        otro.ruta_.clear();
        otro.identidad_.clear();
    }
    return *this;
}

BloqueoProyecto::Estado BloqueoProyecto::tomar(const QString &ruta)
{
    const QString clave = rutaClave(ruta);
    const QString id = identidad(clave);
    if (tomado() && (clave == ruta_ || (!id.isEmpty() && id == identidad_))) {
        renovar();
        return Estado::Tomado;
    }
    if (esNuestro(clave, id))
        return Estado::YaEsNuestro;
    auto f = ficheroBloqueo(clave);
    if (!f->tryLock(0))
        return f->error() == QLockFile::LockFailedError ? Estado::OtroPrograma : Estado::SinPermiso;
    if (!tomarCandado(clave, id))
        return Estado::OtroPrograma;
    soltar();
    fichero_ = std::move(f);
    ruta_ = clave;
    identidad_ = id;
    bloqueadosAqui().insert(ruta_);
    if (!identidad_.isEmpty())
        bloqueadosAqui().insert(identidad_);
    return Estado::Tomado;
}

void BloqueoProyecto::renovar()
{
    if (!tomado())
        return;
    const QString id = identidad(ruta_);
    if (id == identidad_ || id.isEmpty() || !tomarCandado(ruta_, id))
        return;
    if (!identidad_.isEmpty()) {
        soltarCandado(identidad_);
        bloqueadosAqui().remove(identidad_);
    }
    identidad_ = id;
    bloqueadosAqui().insert(identidad_);
}

void BloqueoProyecto::soltar()
{
    if (!fichero_)
        return;
    if (!identidad_.isEmpty()) {
        soltarCandado(identidad_);
        bloqueadosAqui().remove(identidad_);
    }
    fichero_->unlock();
    fichero_.reset();
    bloqueadosAqui().remove(ruta_);
    ruta_.clear();
    identidad_.clear();
}

bool BloqueoProyecto::enUsoPorOtroPrograma(const QString &ruta)
{
    const QString clave = rutaClave(ruta);
    const QString id = identidad(clave);
    if (esNuestro(clave, id))
        return false;
    if (candadoAjeno(clave, id))
        return true;
    auto f = ficheroBloqueo(clave);
    if (f->tryLock(0)) {
        f->unlock();
        return false;
    }
    return f->error() == QLockFile::LockFailedError;
}

} // namespace quelon
