#include "store/bloqueoProyecto.h"

#include <QFileInfo>
#include <QLockFile>
#include <QSet>

namespace quelon {

namespace {

QString rutaAbsoluta(const QString &ruta)
{
    return QFileInfo(ruta.trimmed()).absoluteFilePath();
}

// Los proyectos que este programa tiene bloqueados: un QLockFile no
// distingue un segundo intento del mismo proceso del de otro programa.
QSet<QString> &bloqueadosAqui()
{
    static QSet<QString> rutas;
    return rutas;
}

std::unique_ptr<QLockFile> ficheroBloqueo(const QString &ruta)
{
    auto f = std::make_unique<QLockFile>(ruta + QStringLiteral(".lock"));
    // Sin caducidad por antigüedad: un proyecto puede estar abierto días. Solo
    // se da por abandonado el bloqueo de un proceso que ya no existe.
    f->setStaleLockTime(0);
    return f;
}

} // namespace

BloqueoProyecto::BloqueoProyecto() = default;

BloqueoProyecto::~BloqueoProyecto()
{
    soltar();
}

BloqueoProyecto::BloqueoProyecto(BloqueoProyecto &&otro) noexcept
    : fichero_(std::move(otro.fichero_)), ruta_(std::move(otro.ruta_))
{
    otro.ruta_.clear();
}

BloqueoProyecto &BloqueoProyecto::operator=(BloqueoProyecto &&otro) noexcept
{
    if (this != &otro) {
        soltar();
        fichero_ = std::move(otro.fichero_);
        ruta_ = std::move(otro.ruta_);
        otro.ruta_.clear();
    }
    return *this;
}

BloqueoProyecto::Estado BloqueoProyecto::tomar(const QString &ruta)
{
    const QString absoluta = rutaAbsoluta(ruta);
    if (absoluta == ruta_ && tomado())
        return Estado::Tomado;
    if (bloqueadosAqui().contains(absoluta))
        return Estado::YaEsNuestro;
    auto f = ficheroBloqueo(absoluta);
    if (!f->tryLock(0))
        return f->error() == QLockFile::LockFailedError ? Estado::OtroPrograma : Estado::SinPermiso;
    soltar();
    fichero_ = std::move(f);
    ruta_ = absoluta;
    bloqueadosAqui().insert(ruta_);
    return Estado::Tomado;
}

void BloqueoProyecto::soltar()
{
    if (!fichero_)
        return;
    fichero_->unlock();
    fichero_.reset();
    bloqueadosAqui().remove(ruta_);
    ruta_.clear();
}

bool BloqueoProyecto::enUsoPorOtroPrograma(const QString &ruta)
{
    const QString absoluta = rutaAbsoluta(ruta);
    if (bloqueadosAqui().contains(absoluta))
        return false;
    auto f = ficheroBloqueo(absoluta);
    if (f->tryLock(0)) {
        f->unlock();
        return false;
    }
    return f->error() == QLockFile::LockFailedError;
}

} // namespace quelon
