#pragma once

// Buscar y reemplazar sobre la tabla que muestra la rejilla, sin ventanas.
// Las búsquedas recorren la consulta de la rejilla en su orden; los
// reemplazos solo se hacen en temporal1 (las tablas de trabajo se rehacen
// desde ella) y se escriben con valores enlazados, en grupos confirmados al
// menos una vez por segundo.

#include "review/rejillaRevision.h"

#include <QString>
#include <QStringList>

namespace quelon {

class MotorBD;

// Columnas que se ofrecen para buscar: todas menos las internas
// (esColumnaInterna: estados "__" y la clave _clavepri, que la rejilla oculta
// y que no se deben reemplazar).
QStringList columnasOfrecidas(const QStringList &columnas);

// Solo temporal1 admite reemplazos; en las tablas de trabajo solo se busca.
bool admiteReemplazo(const QString &tabla);

// Prueba de las búsquedas: el valor contiene el literal. Sin distinguir
// mayúsculas se pliegan solo las letras a-z: "ñ" y "Ñ" siguen siendo distintas.
bool contieneLiteral(const QString &valor, const QString &literal, bool ignorarMayusculas);

// Qué se reemplaza: en modo literal, la primera aparición del literal (con
// sus mayúsculas); en modo carácter, todas las apariciones del carácter.
struct Sustitucion {
    enum class Modo { Literal, Caracter };
    Modo modo = Modo::Literal;
    QString buscado;      // el literal, o el carácter (un punto de código)
    QString reemplazo;

    static Sustitucion literal(const QString &buscado, const QString &reemplazo);
    static Sustitucion caracter(char32_t codigo, const QString &reemplazo);
    bool afecta(const QString &valor) const;
    QString aplicar(const QString &valor) const;
};

// Primera fila, desde `desde` (incluida), cuya columna contiene el literal.
// Si no hay ninguna, fila es -1 y ultima la última fila de la consulta.
struct ResultadoBusqueda {
    int fila = -1;
    int ultima = -1;
};
ResultadoBusqueda buscarLiteral(MotorBD &motor, const ConsultaRejilla &consulta, int indiceColumna,
                                const QString &literal, bool ignorarMayusculas, int desde);

// Respuestas de la ventana "Reemplazar" (0: cerrada sin elegir, vale como No).
enum class RespuestaReemplazo { Cerrada = 0, Si = 1, No = 2, SiATodos = 3, Cancelar = 4 };

// Lo que una pasada de reemplazo necesita de quien la lanza.
class SeguimientoPasada {
public:
    virtual ~SeguimientoPasada() = default;
    virtual RespuestaReemplazo preguntar(const QString &actual, const QString &nuevo) = 0;
    // Tras cada registro: la cuenta y ocasión de atender la ventana.
    virtual void avance(qint64 reemplazados, qint64 visitados) = 0;
    virtual bool cancelado() = 0;
};

struct PasadaReemplazo {
    QString tabla;
    QString columna;
    int desde = 0;          // fila de la rejilla (orden natural de la tabla)
    Sustitucion sustitucion;
    bool preguntar = true;
};

struct ResultadoPasada {
    qint64 reemplazados = 0;
    qint64 visitados = 0;
    bool cancelada = false;  // se contestó "Cancelar": dejar de preguntar
    int filaFinal = -1;      // fila en que queda el registro actual
};

// "Registros reemplazados: 3 de 4.881 revisados": los revisados son los
// recorridos por la pasada, no los de la tabla.
QString textoCuentaReemplazo(qint64 reemplazados, qint64 visitados);

// Reemplaza desde la fila `desde` hasta el final. Lanza ErrorQuelon si la
// base rechaza un valor; lo escrito antes queda escrito.
ResultadoPasada reemplazarSiguientes(MotorBD &motor, const PasadaReemplazo &pasada, SeguimientoPasada &seguimiento);

// Reemplaza en el registro de la fila dada. true si su valor cambió.
bool reemplazarEnFila(MotorBD &motor, const QString &tabla, const QString &columna, int fila,
                      const Sustitucion &sustitucion);

} // namespace quelon
