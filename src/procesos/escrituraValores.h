#pragma once

// Escritura de las respuestas de una ejecución del motor de valores: la
// tabla de trabajo al momento, temporal1 por pasadas de conjunto al acabar
// (las respuestas esperan anotadas en el proyecto: RespuestasPendientes),
// con confirmaciones al menos una vez por segundo y lo que se cuenta al
// escribir (codificados, erróneos, la lista de errores...).
//
// Dos formas con la misma lógica: en la conexión del proyecto, al paso de
// las llamadas (una fila suelta, o cuando no cabe otra conexión), o en un
// hilo con su propia conexión, que escribe mientras el hilo principal
// habla con el servicio.

#include "procesos/motorValores.h"
#include "store/historial.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace quelon {

class EscrituraAgrupada;
class MotorBD;
class RespuestasPendientes;
class TDataQuelon;

namespace procesos {

// Lo que se cuenta al escribir; el resto del resumen lo lleva la ejecución.
struct CuentaEscritura {
    qint64 aplicadas = 0;   // claves escritas (o que no escribían nada) y contadas
    qint64 codificados = 0, erroneos = 0, sinCodificar = 0, enBlanco = 0;
    Cuentas registros;   // los mismos contadores, por la frecuencia de cada clave
    QMap<QString, qint64> contadores, contadoresRegistros;
    QStringList errores;
    // Una escritura o una confirmación falló y se paró: su causa. Lo contado
    // es entonces lo que quedó confirmado en el fichero, ni una clave más.
    QString falloGuardar;
};

class Escritor {
public:
    virtual ~Escritor() = default;
    // Escribe el desenlace de la clave (si lo tiene) y lo cuenta. Tras un
    // fallo al guardar no hace nada.
    virtual void aplicar(Clave clave, Desenlace desenlace, bool enLote) = 0;
    // No se pudo guardar: lo que llegue ya no se escribe y la ejecución
    // debe pararse.
    virtual bool parado() const = 0;
    // Escribe lo pendiente, confirma y devuelve lo contado (tras un fallo al
    // guardar, lo confirmado y la causa).
    virtual CuentaEscritura terminar() = 0;
};

// La escritura sobre una conexión. Una clave que no se puede escribir cuenta
// como errónea y se sigue; un fallo que impide guardar (disco lleno, error de
// E/S, una confirmación que no se hace) deshace lo no confirmado y para.
class EscrituraValores : public Escritor {
public:
    EscrituraValores(MotorBD &motor, const DefinicionMotor &d);
    ~EscrituraValores() override;

    void aplicar(Clave clave, Desenlace desenlace, bool enLote) override;
    bool parado() const override { return !falloGuardar_.isEmpty(); }
    CuentaEscritura terminar() override;
    // Si ha pasado el plazo, escribe el grupo de filas y confirma.
    void confirmarSiToca();
    // Milisegundos hasta la próxima confirmación.
    int restoPlazo() const;

private:
    struct Actualizacion;
    // Una actualización de la clave en la tabla de trabajo; lanza si falla o
    // no cambia ninguna fila.
    void escribirTrabajo(const Clave &clave, const Escritura &e, bool soloSinRespuesta, bool enLote);
    // La respuesta de la clave, anotada para temporal1.
    void anotar(const Clave &clave, const Desenlace &desenlace, bool enLote);
    // Una respuesta anotada que no llegó a ninguna fila: su clave deja de
    // contar como se contó y cuenta como errónea.
    void descontarSinFilas(const Clave &clave, const QString &nota);
    Actualizacion &actualizacion(const std::string &forma, const Escritura &e, bool soloSinRespuesta, bool enLote);
    // signo -1: deshace la cuenta.
    void contar(const Desenlace &d, int signo = 1);
    // Una clave errónea sin escribir: cuenta con sus registros y va a la lista.
    void anotarError(const QString &mensaje, qint64 registros = 1);
    // Confirma lo escrito; si no se puede, abandona.
    void guardar(bool ultima);
    // Lleva a temporal1 las respuestas anotadas; si no se puede, quedan
    // anotadas en el proyecto para la próxima vez y se dice por qué.
    void aplicarPendientes();
    // Deshace lo no confirmado y deja de escribir.
    void abandonar(const QString &causa);

    MotorBD &motor_;
    const DefinicionMotor &d_;
    std::unique_ptr<EscrituraAgrupada> agrupada_;
    std::unique_ptr<RespuestasPendientes> pendientes_;
    CuentaEscritura cuenta_, confirmada_;
    QString falloGuardar_;
    std::unordered_map<std::string, std::unique_ptr<Actualizacion>> actualizaciones_;
    QVariantList valores_;   // los de la escritura en curso, sin pedir memoria cada vez
    qint64 cacheAnterior_ = 0, volcadoAnterior_ = 1000;
};

// Los términos del índice por esas columnas: las de la clave, con la
// expresión de su regla (por lotes, si tiene una propia, la de los lotes,
// que es donde se escriben muchas claves seguidas), para que las búsquedas
// de las escrituras usen el índice entero.
QStringList terminosIndice(const DefinicionMotor &d, const QStringList &columnas);

// Las filas de la clave en esa tabla, con la regla de cada columna fuera de
// los lotes, y su estado y salidas: lo que un cambio manual de una fila de
// la tabla de trabajo puede tocar.
FilasVigiladas filasDeClave(const DefinicionMotor &d, const QString &tabla, const Clave &clave);

// El escritor de una ejecución: en un hilo con su propia conexión si el
// proyecto lo permite (un fichero en WAL sin transacción abierta); si no, en
// la conexión del proyecto.
std::unique_ptr<Escritor> crearEscritor(TDataQuelon &datos, const DefinicionMotor &d);

} // namespace procesos
} // namespace quelon
