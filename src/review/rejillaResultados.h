#pragma once

// Rejilla de resultados (dbGridDatos): la tabla del proyecto en la que se
// trabaja, temporal1 o la tabla de trabajo del proceso. Las demás ventanas
// la usan por su interfaz pequeña: tabla actual, fila actual, valor de una
// columna en una fila, ir a una fila y refrescar.

#include "review/modeloRejilla.h"
#include "review/rejillaRevision.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class QSqlQueryModel;
class QTableView;

namespace quelon {

class DelegadoValores;

class RejillaResultados : public QWidget, public RejillaRevision {
    Q_OBJECT
public:
    explicit RejillaResultados(QWidget *padre = nullptr);

    // Tabla que muestra; vacía si ninguna.
    QString tabla() const { return tabla_; }
    ConsultaRejilla consulta() const override;
    QStringList columnas() const override { return columnas_; }
    // Fila actual (0 si no hay ninguna elegida; -1 sin filas).
    int filaActual() const override;
    // Valor de la columna (nombre real, sin distinguir mayúsculas) en esa
    // fila; nulo si la columna no existe.
    QVariant valor(int fila, const QString &columna) const override;
    // Lleva la fila actual a esa (o a la última si no hay tantas).
    void irAFila(int fila) override;
    // Vuelve a leer la tabla conservando la fila y las columnas ocultas.
    void refrescar() override;

    // Filtro y orden de la tabla mostrada, aplicados en SQL: condición sin
    // "where" con sus valores enlazados y orden sin "order by".
    struct Filtro {
        QString condicion;
        QVariantList parametros;
        QString orden;
    };
    Filtro filtro() const { return filtro_; }
    // Vuelve a abrir la tabla con ese filtro y orden. Lanza ErrorQuelon (la
    // rejilla queda entonces vacía).
    void aplicarFiltro(const Filtro &filtro);

    // Abre la tabla, con ese filtro y orden (columnas internas ocultas), o
    // la suelta. Lanza ErrorQuelon.
    void abrir(const QString &tabla, const Filtro &filtro = {});
    void cerrar();
    // Ancho de cada columna a su contenido, con tope, y las columnas internas
    // ocultas, a la vista o como estaban.
    enum class Internas { Ocultas, Visibles, ComoEstan };
    void ajustarColumnas(Internas internas);

    // Lo que refrescar conserva: para soltar la tabla mientras un motor
    // escribe en ella y volver después a la misma vista.
    struct Vista {
        QString tabla;
        int fila = 0;
        QList<bool> ocultas;
        Filtro filtro;
    };
    Vista vista() const;
    void restaurar(const Vista &v);

    // Fondo de las columnas asignadas del proceso elegido; se repinta enseguida.
    void fijarColores(const QList<ColorColumna> &colores);

    QTableView *tablaVista() const { return vista_; }
    ModeloRejilla *modelo() const { return modelo_; }

    // "__..." y _clavepri: columnas del programa, no del usuario.
    static bool esColumnaInterna(const QString &nombre);

Q_SIGNALS:
    void filaCambiada(int fila);
    // Registros de la tabla abierta (0 al soltarla).
    void registrosCambiados(qint64 registros);

private:
    // Primero, anterior, siguiente y último (DBNavDatos).
    QWidget *crearNavegador();

    QTableView *vista_;
    DelegadoValores *delegado_;   // el texto que se ve, también para medir las columnas
    ModeloRejilla *modelo_;
    QString tabla_;
    Filtro filtro_;
    QStringList columnas_;
};

// Cabeceras de una rejilla con los nombres reales de las columnas.
void ponerNombresReales(QSqlQueryModel *modelo, const QStringList &nombres);

} // namespace quelon
