#pragma once

// Parámetros del asistente: el proceso elegido y, por cada proceso
// registrado, su conjunto de parámetros con tipo. Viven en memoria; en el
// proyecto se guardan sus filas de la tabla parametros.

#include "procesos/parametrosProceso.h"

#include <QList>
#include <QString>
#include <map>
#include <memory>
#include <stdexcept>

namespace quelon {

class ParametrosAsistente {
public:
    ParametrosAsistente();

    QString codigoProceso;

    // El conjunto de ese proceso (nulo si no está registrado).
    ParametrosProceso *de(const QString &codigo) const;
    // El conjunto de tipo P.
    template <class P>
    P &de() const
    {
        for (const auto &[codigo, conjunto] : conjuntos_)
            if (auto *p = dynamic_cast<P *>(conjunto.get()))
                return *p;
        throw std::logic_error("Conjunto de parámetros no registrado");
    }
    // Las filas de parametros de todos los procesos, en su orden, y su lectura.
    QList<FilaParametro> filas() const;
    void leer(const QList<FilaParametro> &filas);
    // Todos los conjuntos como recién creados (el proceso elegido no cambia).
    void reiniciar();

private:
    std::map<QString, std::unique_ptr<ParametrosProceso>> conjuntos_;
};

// Envío por lotes: con un tamaño de lote distinto de 0 y de 1.
bool porLotes(int tamanoLote);

} // namespace quelon
