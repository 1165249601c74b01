#pragma once

// Las respuestas de una ejecución, en el proyecto, hasta que llegan a
// temporal1. Cada respuesta se anota al llegar en la tabla
// "respuestasPendientes", una fila por clave, y se confirma con las demás al
// menos una vez por segundo; al acabar, temporal1 las recibe en unas pocas
// pasadas de conjunto (una sentencia por tramo de filas que recorre la tabla
// una vez y busca la respuesta de cada fila), en vez de buscar las filas de
// cada clave en un índice de temporal1. Si el programa cae antes, las
// respuestas anotadas llegan a temporal1 al abrir de nuevo el proyecto o al
// empezar la siguiente ejecución: una caída pierde como mucho el último
// segundo. Aplicar dos veces da lo mismo que una, así que una pasada
// cortada se repite entera.
//
// Qué columnas se escriben y cómo casa cada fila con su respuesta queda
// anotado en "respuestasDestino" con nombres de columna y reglas, nunca con
// texto SQL: un proyecto ajeno no puede meter sentencias por ahí.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace quelon {

class MotorBD;
class SentenciaNativa;

// Cómo casa una columna de la clave con el valor de la fila. Los valores van
// siempre enlazados, nunca en el texto.
enum class Casar {
    // [c] = valor, tal como está guardado (un nulo casa con "[c] is null").
    Exacta,
    // Como Exacta, pero un valor vacío o nulo casa con "([c] = '' or [c] is null)".
    VacioEsNulo,
    // trim([c]) = valor recortado, sin distinguir mayúsculas; vacío o nulo
    // como en VacioEsNulo.
    Recortada,
    // substr([c], 1, 3) = los tres primeros caracteres del valor recortado.
    TresPrimeros,
};

// El valor con el que se compara la columna según su regla; sin valor, la
// columna casa con el nulo (o con el vacío).
std::optional<QVariant> valorCasado(Casar regla, const QVariant &valor);

struct ColumnaCasada {
    QString columna;
    Casar regla = Casar::VacioEsNulo;
};

// Lo que escribe una ejecución en temporal1.
struct DestinoRespuestas {
    QString columnaEstado;
    QStringList salidas;
    QList<ColumnaCasada> clave;
    // Si no vacía, la tabla de trabajo (con las mismas columnas) recibe
    // también las respuestas después de temporal1: la ejecución no la ha
    // escrito al paso.
    QString tablaTrabajo = {};
};

// Estado de lo que no tiene respuesta del servicio.
inline constexpr int estadoSinRespuesta = 999;

// Una respuesta anotada que no casó con ninguna fila de temporal1 (la tabla
// cambió después de leer sus claves): la clave como se anotó y las notas de
// cada anotación, en su orden.
struct RespuestaSinFilas {
    QVariantList clave;
    QStringList notas;
};

class RespuestasPendientes {
public:
    // Crea las tablas de anotación en la transacción abierta; antes aplica
    // las que hubiera de otra ejecución. Lanza ErrorQuelon.
    RespuestasPendientes(MotorBD &motor, DestinoRespuestas destino);
    ~RespuestasPendientes();
    RespuestasPendientes(const RespuestasPendientes &) = delete;
    RespuestasPendientes &operator=(const RespuestasPendientes &) = delete;

    // Anota la respuesta de una clave (sus valores tal como están guardados).
    // Sin valor, una salida no se toca. soloSinRespuesta: solo llega a las
    // filas sin respuesta (estado nulo o 999). Si la clave ya tenía otra
    // respuesta en esta ejecución (un vacío y un nulo casan con las mismas
    // filas), la nueva se compone con ella: cada fila queda como si se
    // hubieran escrito una tras otra. La nota (sin los caracteres de control
    // 0x1e) vuelve si la respuesta no llega a ninguna fila. Lanza ErrorQuelon.
    void anotar(const QVariantList &clave, const QVariant &estado, const QList<std::optional<QVariant>> &salidas,
                bool soloSinRespuesta, const QString &nota = {});

    // Lleva lo anotado a temporal1 y borra las tablas de anotación: por
    // tramos de filas, cada uno en su transacción (o todo en la abierta, si
    // la hay). Devuelve las respuestas que no llegaron a ninguna fila. Lanza
    // ErrorQuelon; lo anotado sigue entonces en el proyecto.
    QList<RespuestaSinFilas> aplicar();

private:
    MotorBD &motor_;
    DestinoRespuestas destino_;
    std::unique_ptr<SentenciaNativa> anotacion_;
    QVariantList valores_;
};

// El proyecto tiene respuestas anotadas que aún no han llegado a temporal1.
bool hayRespuestasPendientes(const MotorBD &motor);

// Lleva a temporal1 las respuestas que dejó anotadas una ejecución que no
// terminó (una caída, un disco lleno). Devuelve si había. Lanza ErrorQuelon.
bool aplicarRespuestasPendientes(MotorBD &motor);

} // namespace quelon
