#pragma once

// Historial de los cambios manuales del proyecto y su deshacer.
//
// Cada cambio hecho a mano (una candidata asignada, una calle limpiada,
// coordenadas tecleadas, una pasada de reemplazo, una variante dada de alta)
// deja una fila en `historial` y, por cada valor que cambió, una fila en
// `historial_valores` con el valor de antes y el de después. Se anota en la
// misma transacción que el cambio: una caída nunca deja uno sin el otro.
// Deshacer devuelve los valores de antes, todo en una transacción, solo si
// los registros siguen como los dejó el cambio.

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

namespace quelon {

class MotorBD;
class SentenciaNativa;

// Clases de cambio (columna `tipo`).
namespace cambio {
inline const QString asignarCalle = QStringLiteral("asignar-calle");
inline const QString asignarRegistro = QStringLiteral("asignar-registro");
inline const QString limpiarCalle = QStringLiteral("limpiar-calle");
inline const QString coordenadas = QStringLiteral("coordenadas");
inline const QString reemplazo = QStringLiteral("reemplazo");
inline const QString variante = QStringLiteral("variante");
} // namespace cambio

// Una fila de `historial`.
struct CambioManual {
    qint64 id = 0;
    QString fecha;        // ISO 8601 con la diferencia con UTC
    QString usuario;
    QString tipo;
    QString descripcion;
    qint64 registros = 0; // registros de temporal1 cambiados
    QString deshecho;     // fecha en que se deshizo; vacía si sigue en pie
    QString deshechoPor;
};

// Valores de unas columnas en las filas de una condición ("where" sin la
// palabra), que el cambio puede tocar.
struct FilasVigiladas {
    QString tabla;
    QStringList columnas;
    QString condicion;
    QVariantList parametros;
};

// Hace el cambio en una transacción (la abierta, si la hay) y lo anota: los
// valores de las filas vigiladas antes y después; solo quedan los que
// cambiaron. Un cambio que no cambió nada no se anota. Devuelve su id (0 si
// no se anotó).
qint64 hacerCambioManual(MotorBD &motor, const QString &tipo, const QString &descripcion,
                         const QList<FilasVigiladas> &vigiladas, const std::function<void()> &cambio);

// Anota un cambio que no está en el proyecto (una variante en el servicio):
// sin valores, no se puede deshacer.
qint64 anotarCambioExterno(MotorBD &motor, const QString &tipo, const QString &descripcion);

// Anotación fila a fila, para las pasadas de reemplazo de hasta un millón de
// registros: cada valor se anota justo antes de escribirlo, en la misma
// transacción que la escritura. Crea las tablas al construirse; la fila de
// `historial` se crea con el primer valor.
class AnotacionFilas {
public:
    AnotacionFilas(MotorBD &motor, QString tipo, QString descripcion, QString tabla, QString columna);
    ~AnotacionFilas();
    // El valor actual de la fila (por rowid) pasa a ser el de antes; el de
    // después es el que se va a escribir.
    void anotar(qint64 rowid, const QString &despues);
    qint64 id() const { return id_; }

private:
    MotorBD &motor_;
    QString tipo_, descripcion_, tabla_, columna_;
    qint64 id_ = 0;
    std::unique_ptr<SentenciaNativa> valor_;
    std::unique_ptr<SentenciaNativa> cuenta_;
};

// Los cambios, del más reciente al más antiguo. Vacío si el proyecto aún no
// tiene historial.
QList<CambioManual> leerHistorial(MotorBD &motor);
// El último cambio que sigue en pie (id 0 si no hay ninguno).
CambioManual ultimoCambio(MotorBD &motor);

struct ResultadoDeshacer {
    CambioManual cambio;   // como estaba antes de deshacerlo
    // Tablas de trabajo con filas que ya no estaban como las dejó el cambio
    // (se rehicieron después): no se tocaron y hay que rehacerlas desde temporal1.
    QStringList tablasDesfasadas;
};

// Deshace el cambio: los valores de antes vuelven a sus filas y el cambio
// queda marcado como deshecho, en una transacción. Lanza ErrorQuelon con un
// mensaje para el usuario si no se puede: ya deshecho, sin valores (una
// variante), o registros de temporal1 que han cambiado después (otra
// ejecución o un cambio posterior). En las tablas de trabajo vuelve cada fila
// que sigue entera como la dejó el cambio.
ResultadoDeshacer deshacerCambio(MotorBD &motor, qint64 id);

} // namespace quelon
