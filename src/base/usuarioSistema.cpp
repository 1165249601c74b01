#include "base/usuarioSistema.h"

#include <pwd.h>
#include <unistd.h>

namespace quelon {

QString nombreUsuarioSistema()
{
    // Sin terminal (lanzado desde el escritorio) getlogin no responde: la
    // cuenta del proceso sirve igual.
    char nombre[257] = {};
    if (getlogin_r(nombre, sizeof nombre - 1) == 0 && nombre[0])
        return QString::fromLocal8Bit(nombre).left(256);
    if (const passwd *pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name).left(256);
    return {};
}

} // namespace quelon
