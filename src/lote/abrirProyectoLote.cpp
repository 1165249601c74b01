#include "lote/abrirProyectoLote.h"

#include "store/dmQuelon.h"
#include "base/errorQuelon.h"

#include <QFileInfo>

namespace quelon::lote {

void abrirProyectoExistente(const QString &ruta)
{
    if (!QFileInfo(ruta).isFile())
        throw ErrorQuelon(QStringLiteral("No existe el proyecto %1").arg(ruta));
    TDataQuelon &datos = TDataQuelon::instancia();
    datos.fijarBaseDatos(ruta);
    datos.abrir();
}

} // namespace quelon::lote
