// quelon-lote informe: el informe de calidad de un proyecto en PDF o HTML.

#include "calidad/cifrasInforme.h"
#include "calidad/informeCalidad.h"
#include "lote/abrirProyectoLote.h"
#include "lote/comandosLote.h"

namespace quelon::lote {

namespace {

int informe(const QStringList &argumentos)
{
    const Opciones op(argumentos, {});
    // Exactly two positionals are taken, the project and the output file; any other count or a
    // parse error returns 2.
    if (!op.valido() || op.posicionales().size() != 2) {
        escribirError(op.valido() ? QStringLiteral("Uso: quelon-lote informe PROYECTO.qln SALIDA.pdf|SALIDA.html") : op.error());
        return 2;
    }
    // The project is opened read-only, and reunirCifras then reads its figures from the
    // TDataQuelon singleton that this call opened.
    abrirProyectoExistente(op.posicionales().at(0), TDataQuelon::Acceso::Lectura);
    escribirInforme(reunirCifras(TDataQuelon::instancia()), op.posicionales().at(1));
    // The confirmation line is written only after escribirInforme has returned.
    escribir(QStringLiteral("Informe escrito en %1").arg(op.posicionales().at(1)));
    return 0;
}

const RegistroOrden registro({QStringLiteral("informe"), QStringLiteral("informe PROYECTO.qln SALIDA.pdf|SALIDA.html"),
                              QStringLiteral("Escribe el informe de calidad del proyecto: registros por estado y método, "
                                             "por municipio, fallos de la última ejecución, coordenadas sospechosas y "
                                             "cambios a mano."),
                              informe, true});

} // namespace

} // namespace quelon::lote
