/*
 * Keeps one parameter set per registered process, keyed by its code, and passes filas, leer and
 * reiniciar on to each set in the map's key order, so saved rows come grouped by process code.
 */
#include "procesos/parametrosAsistente.h"

#include "procesos/descripcionProceso.h"

namespace quelon {

ParametrosAsistente::ParametrosAsistente()
{
    // If two registered processes share a code, the later one's set replaces the earlier one.
    for (const DescripcionProceso *d : procesosRegistrados())
        conjuntos_[d->codigo()] = d->nuevosParametros();
}

ParametrosProceso *ParametrosAsistente::de(const QString &codigo) const
{
    const auto i = conjuntos_.find(codigo);
    return i == conjuntos_.end() ? nullptr : i->second.get();
}

QList<FilaParametro> ParametrosAsistente::filas() const
{
    QList<FilaParametro> todas;
    for (const auto &[codigo, conjunto] : conjuntos_)
        todas += conjunto->filas();
    return todas;
}

void ParametrosAsistente::leer(const QList<FilaParametro> &filas)
{
    for (const auto &[codigo, conjunto] : conjuntos_)
        conjunto->leer(filas);
}

void ParametrosAsistente::reiniciar()
{
    for (const auto &[codigo, conjunto] : conjuntos_)
        conjunto->reiniciar();
}

bool porLotes(int tamanoLote)
{
    return tamanoLote != 0 && tamanoLote != 1;
}

} // namespace quelon
