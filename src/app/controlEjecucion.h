#pragma once

// Control de ejecución: las órdenes del resumen (registro actual, varios
// registros, todos) y la pestaña "Codificar posibles" del proceso elegido.
// Llaman a su descripción; mientras esperan al servicio, los comandos de la
// ventana principal están desactivados.

#include "procesos/descripcionProceso.h"

#include <QObject>
#include <functional>

class QTabWidget;

namespace quelon {

class Asistente;
class BloqueoComandos;
class PaginaPosibles;
class PanelCodificar;
class RejillaResultados;

class ControlEjecucion : public QObject {
    Q_OBJECT
public:
    struct Piezas {
        QWidget *ventana;
        Asistente *asistente;
        RejillaResultados *rejilla;
        PanelCodificar *panel;
        PaginaPosibles *posibles;
        // "General" y "Codificar posibles".
        QTabWidget *pestanasRejilla;
        BloqueoComandos *bloqueo;
        // Los clientes de las búsquedas de candidatos.
        std::function<ClientesPrincipales &()> clientes;
    };
    explicit ControlEjecucion(const Piezas &piezas);

    void procesarUnaFila();
    void procesarVariasFilas();
    void procesarTodasFilas();
    // Candidatos del literal de "Modificar Literal" y asignación del elegido
    // a la fila actual, a un registro relacionado, o alta del candidato.
    void mostrarPosibles();
    void asignarPosible();
    void asignarARelacionado();
    void altaPosible();
    // Borra la codificación de la fila actual y pasa a la siguiente.
    void limpiarFila();

    // Lo pone la búsqueda de candidatos, o una ejecución, cuando el servicio
    // no contesta; se avisa al terminar la orden siguiente.
    bool conexionFallida = false;

Q_SIGNALS:
    // Qué se mandó y qué volvió en la orden de un registro.
    void mensajeEstado(const QString &texto);

private:
    // El proceso elegido si puede ejecutarse ahora sobre su tabla de trabajo;
    // avisa si su motor aún no existe.
    const DescripcionProceso *procesoEjecutable();
    // Claves de n filas desde la actual.
    QList<QVariantList> clavesDesdeFilaActual(const QStringList &columnas, qint64 n) const;
    ResultadoEjecucion procesarFilas(const DescripcionProceso &d, qint64 n, const QString &literal);
    // Qué se mandó y qué guarda ahora la fila de la tabla de trabajo con esas claves.
    QString textoUnRegistro(const DescripcionProceso &d, const ResultadoEjecucion &r, const QVariantList &claves,
                            const QString &literalFila, const QString &literalModificado);
    void avisarConexionFallida();
    // El candidato elegido; si no hay, lo dice y devuelve vacío.
    QStringList candidatoElegido();
    // Ejecuta la escritura con la rejilla soltada y la deja en la fila siguiente.
    template <class F>
    void escribirEnFilaActual(F escribir);

    Piezas p_;
};

} // namespace quelon
