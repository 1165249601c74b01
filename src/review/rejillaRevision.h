#pragma once

// Lo que las herramientas de revisión (buscar, reemplazar, situación en el
// mapa) necesitan de la rejilla de resultados. La rejilla de la ventana
// principal lo implementa; las pruebas usan una rejilla de prueba.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace quelon {

// La consulta que da todas las filas de la rejilla, en su orden: la misma
// sentencia y los mismos valores enlazados que usa la rejilla (no las de sus
// páginas), para que la fila n de una búsqueda sea la fila n que ve el
// usuario. temporal1, la única tabla en que se reemplaza, se muestra en su
// orden natural ("select * from temporal1"): las pasadas la recorren por rowid.
struct ConsultaRejilla {
    QString tabla;            // temporal1 o la tabla de trabajo del proceso
    QString sentencia;        // "select * from ..." con su filtro y su orden
    QVariantList parametros;
};

class RejillaRevision {
public:
    virtual ~RejillaRevision() = default;
    virtual ConsultaRejilla consulta() const = 0;
    // Nombres reales de las columnas, en el orden de la consulta (también las "__").
    virtual QStringList columnas() const = 0;
    // Fila actual (desde 0); -1 sin filas.
    virtual int filaActual() const = 0;
    // Valor de una columna (por su nombre) en una fila; vacío si no existe.
    virtual QVariant valor(int fila, const QString &columna) const = 0;
    virtual void irAFila(int fila) = 0;
    // Vuelve a leer la consulta (muestra lo escrito) desde la primera fila.
    virtual void refrescar() = 0;
};

} // namespace quelon
