/*
 * Checks that the path names an existing regular file, then opens it through the shared
 * TDataQuelon instance with the requested access.
 */
#include "lote/abrirProyectoLote.h"

#include "base/errorQuelon.h"

#include <QFileInfo>

namespace quelon::lote {

void abrirProyectoExistente(const QString &ruta, TDataQuelon::Acceso acceso)
{
    if (!QFileInfo(ruta).isFile())
        throw ErrorQuelon(QStringLiteral("No existe el proyecto %1").arg(ruta));
    TDataQuelon::instancia().abrirProyecto(ruta, acceso);
}

} // namespace quelon::lote
