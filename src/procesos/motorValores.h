#pragma once

// Motor común de los procesos. Cada valor distinto de las columnas de
// entrada (la clave: una fila de la tabla de trabajo) viaja una sola vez al
// servicio, y su respuesta se escribe con su estado en la tabla de trabajo y
// en todas las filas de temporal1 con esa clave.
//
// Un proceso solo describe lo suyo: tabla de trabajo y su sentencia, columna
// de estado, columnas de la clave con su regla de comparación, columnas de
// salida, cómo una clave se convierte en petición y una respuesta en estado y
// valores de salida (Proceso). El motor pone el resto, una vez para todos:
// lectura en orden de frecuencia, llamadas de una en una con la siguiente ya
// enviada mientras se escribe la anterior, o por lotes cuyos resultados se
// emparejan con su petición por la clave que traen (o por posición) y se
// comprueban con los campos que devuelven; actualizaciones preparadas con valores enlazados que casan nulos
// y vacíos; confirmaciones agrupadas; contadores, lista de errores, registro
// de actividad; cancelación entre llamadas; y la regla de los fallos: una
// llamada fallida solo marca 999 en lo que aún no tenía respuesta.
//
// Uso: el proceso deriva de Proceso con su DefinicionMotor; su página
// rehace la tabla con construirTablaTrabajo(); las órdenes de ejecución
// llaman a procesarTodas() o procesarFilas(), que además muestran el mensaje
// final y la lista de errores (MotorValores solo ejecuta).

#include "base/interfazUsuario.h"
#include "services/errorServicio.h"
#include "store/respuestasPendientes.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace quelon {

class TDataQuelon;

namespace soap {
class LlamadaEnCurso;
class TransporteSoap;
} // namespace soap

namespace procesos {

// Valores de las columnas de la clave de una fila de la tabla de trabajo, en
// su orden y tal como están guardados (un nulo no es un texto vacío).
using Clave = QVariantList;

// Cómo casa una columna de la clave con el valor de la fila: la regla de
// las respuestas anotadas para temporal1.
using quelon::Casar;

struct ColumnaClave {
    QString nombre;
    Casar casar = Casar::VacioEsNulo;
    // Regla propia de las escrituras de los lotes, si el proceso la tiene.
    std::optional<Casar> casarEnLote;
};

// Lo que se escribe para una clave en las dos tablas.
struct Escritura {
    QVariant estado;   // nulo: el estado queda vacío
    // Un valor por columna de salida, en el orden de DefinicionMotor::salidas;
    // sin valor, esa columna no se toca. Lista vacía: no se toca ninguna.
    QList<std::optional<QVariant>> salidas;
};

// Contador del resumen que suma la clave una vez escrita.
enum class Cuenta { Ninguna, Codificado, SinCodificar, EnBlanco, Erroneo };

// Qué hace el motor con una clave: cómo se cuenta y qué escribe.
struct Desenlace {
    Cuenta cuenta = Cuenta::Ninguna;
    std::optional<Escritura> escritura;   // sin escritura: solo se cuenta
    // Solo en las filas que aún no tienen respuesta (estado nulo o 999): un
    // fallo no borra lo que ya estaba codificado o asignado a mano.
    bool soloSinRespuesta = false;
    // Contador propio del proceso que suma uno con la clave (vacío: ninguno).
    QString contador;
    // Registros de temporal1 con la clave (su frecuencia): lo pone el motor.
    qint64 registros = 1;
};

// Fallos de una clase: cuántos y el texto del primero.
struct FallosLlamada {
    soap::ErrorServicio::Clase clase;
    qint64 veces = 0;
    QString primerError;
};

// Un resultado de un lote tal como llegó, con lo que trae para emparejarlo
// con su petición.
struct ResultadoLote {
    // La clave de la petición que devuelve (claveFich); vacía si no la trae.
    QString clave;
    // Los campos de la petición que devuelve, en el orden de
    // Proceso::ecoPeticion; vacío el que no trae.
    QStringList eco;
    // Su desenlace para la clave con la que se empareja. Lanza
    // soap::ErrorServicio si el resultado no cumple el contrato.
    std::function<Desenlace(const Clave &)> desenlace;
};

// Los contadores del mensaje final.
struct Cuentas {
    qint64 procesados = 0, codificados = 0, erroneos = 0, sinCodificar = 0, enBlanco = 0;
};

struct BalanceEjecucion {
    // Valores distintos: cada clave cuenta una vez.
    qint64 procesados = 0, codificados = 0, erroneos = 0, sinCodificar = 0, enBlanco = 0;
    // Lo mismo en registros de temporal1: cada clave cuenta por su frecuencia.
    Cuentas registros;
    QMap<QString, qint64> contadores;   // los propios del proceso (Desenlace::contador)
    QMap<QString, qint64> contadoresRegistros;   // los mismos, en registros
    qint64 milisegundos = 0;
    qint64 llamadas = 0, llamadasFallidas = 0;
    // De las fallidas, las que no llegaron al servicio (sin conexión, tiempo agotado).
    qint64 fallosConexion = 0;
    QList<FallosLlamada> fallos;        // por clase, en el orden en que aparecieron
    // Resultados de los lotes que faltaban o no cumplían el contrato.
    qint64 respuestasQueFaltan = 0, lotesCortos = 0;
    std::optional<FallosLlamada> resultadosNoValidos;
    // No se pudo guardar en el proyecto y se paró: la causa. Las cuentas son
    // entonces las de lo que quedó guardado.
    QString falloGuardar;
    bool cancelado = false;
    // El usuario paró tras varias llamadas fallidas seguidas.
    bool servicioSinRespuesta = false;
    QStringList errores;                // la lista de errores que se muestra al final

    bool ningunaLlamadaBien() const { return llamadas > 0 && llamadasFallidas == llamadas; }
};

// Lo fijo de un proceso.
struct DefinicionMotor {
    QString tablaTrabajo;         // "tempMunis"
    QString columnaEstado;        // "__EstadoMunic"
    QList<ColumnaClave> clave;    // de 1 a 5 columnas
    QStringList salidas;          // columnas de salida asignadas
    // "select ... from temporal1 group by ... order by count(*) desc", sin "into".
    QString sentenciaTabla;
    QString nombreIndice;         // "munic_idx"
    QString columnaFrecuencia = QStringLiteral("_freq");   // la de count(*) en la tabla de trabajo
    // Columnas del índice de la tabla de trabajo. temporal1 no lleva uno
    // propio: recibe las respuestas por pasadas que la recorren entera.
    QStringList indiceTrabajo;
    // Titular de la ventana de progreso en todas las filas y en unas filas.
    QString mensajeTodas, mensajeFilas;
    // Tras todos los registros, la tabla de trabajo se reagrupa: las filas
    // que han quedado iguales (misma clave, mismas salidas y estado) pasan a
    // ser una, con la suma de sus frecuencias, como si se hiciera de nuevo
    // desde temporal1. Por lotes, además, no se escribe al paso: recibe las
    // respuestas al acabar, tras temporal1.
    bool reagruparTrasTodas = false;
};

// Lo que cada proceso pone: su descripción y sus operaciones con el servicio.
// Las operaciones pueden escribir sus propias líneas en el registro de
// actividad; lanzan soap::ErrorServicio cuando la llamada falla.
class Proceso {
public:
    explicit Proceso(DefinicionMotor definicion) : d_(std::move(definicion)) {}
    virtual ~Proceso() = default;
    const DefinicionMotor &definicion() const { return d_; }

    // Crea el cliente del servicio sobre ese transporte (el motor le ha puesto
    // su comprobación de cancelación). Se llama una vez al empezar; los avisos
    // (una clave del INI que falta) van por ui.
    virtual void crearCliente(std::shared_ptr<soap::TransporteSoap> transporte, InterfazUsuario &ui) = 0;

    // Una clave que no se envía (vacía tras limpiar...) y su desenlace; sin
    // valor, se envía. literalEditado: el texto corregido de una fila suelta.
    virtual std::optional<Desenlace> sinLlamada(const Clave &clave, const QString &literalEditado);
    // Una llamada: se envía ya y se recoge después.
    virtual std::unique_ptr<soap::LlamadaEnCurso> empezar(const Clave &clave, const QString &literalEditado) = 0;
    virtual Desenlace recoger(soap::LlamadaEnCurso &llamada, const Clave &clave) = 0;

    // Un lote (numero cuenta desde 1). Cada petición lleva como clave su
    // posición en el lote ("0", "1"...; claveLote).
    virtual std::unique_ptr<soap::LlamadaEnCurso> empezarLote(const QList<Clave> &claves, int numero);
    // Los resultados en el orden en que llegaron (nulo el que vino vacío).
    // El motor los empareja con las claves: por su clave si la traen, si no
    // por posición; y comprueba los campos que devuelven con ecoPeticion.
    virtual QList<std::optional<ResultadoLote>> recogerLote(soap::LlamadaEnCurso &llamada,
                                                           const QList<Clave> &claves);
    // Los campos de la petición de la clave que el servicio devuelve con su
    // resultado, en la forma en que los devuelve.
    virtual QStringList ecoPeticion(const Clave &clave) const;

    // Lo que se escribe cuando no hay respuesta para la clave (error es nulo
    // si su lote no trajo un resultado utilizable para ella: faltaba o no era
    // válido): por defecto 999 y las salidas vacías, solo en las filas sin
    // respuesta, contado como erróneo.
    virtual Desenlace fallo(const Clave &clave, const soap::ErrorServicio *error);

    // Avisos de la ejecución que encabezan la lista de errores.
    virtual QStringList avisos() const { return {}; }

    // Texto del mensaje final de la ejecución de todas las filas.
    virtual QString mensajeFinal(const BalanceEjecucion &r) const = 0;

protected:
    DefinicionMotor d_;
};

// Quien dice por la interfaz de una ejecución que falta la dirección de su
// servicio en el INI (soap::clienteIni).
inline std::function<void(const QString &)> avisoPor(InterfazUsuario &ui)
{
    return [&ui](const QString &aviso) { ui.mostrarMensaje(aviso); };
}

// Un contador del mensaje final: los valores distintos, como siempre, y al
// lado los registros que suman, que es lo que el usuario tiene en su tabla.
QString conRegistros(qint64 valores, qint64 registros);
// Las cuatro líneas de cuentas de calles, coordenadas y unidades, con los
// registros al lado, hasta la línea en blanco que las cierra.
QString lineasCuentas(const BalanceEjecucion &r);
// El mensaje final de todas las filas: su título ("Fin de ..."), una línea en
// blanco, las líneas de cuentas y el tiempo de proceso.
QString textoFinal(const QString &titulo, const QString &cuentas, const BalanceEjecucion &r);

// Estado de lo que no tiene respuesta del servicio.
inline constexpr int estadoFallo = estadoSinRespuesta;

// La clave de la petición que ocupa esa posición en su lote.
inline QString claveLote(qsizetype posicion)
{
    return QString::number(posicion);
}

// Llamadas fallidas seguidas tras las que se pregunta si seguir: pocas para
// no esperar horas a un servicio caído, bastantes para que un corte suelto
// no interrumpa.
inline constexpr int fallosSeguidosParaPreguntar = 5;
inline constexpr const char *preguntaSinServicio = "El servicio no responde. ¿Continuar?";

// Peticiones en vuelo de una ejecución mientras ninguna llamada falle:
// [servicios] peticiones del INI, de 1 a peticionesMaximas (2 si falta). Un
// servicio compartido agradece pocas. Lanza ErrorQuelon con otro valor.
inline constexpr int peticionesPorDefecto = 2;
inline constexpr int peticionesMaximas = 8;
inline constexpr const char *clavePeticiones = "peticiones";
int peticionesEnVuelo();

// Rehace la tabla de trabajo (ventana de espera "Generando tabla ...") y su
// índice. Lanza ErrorQuelon.
void construirTablaTrabajo(TDataQuelon &datos, const DefinicionMotor &definicion);

// Reagrupa la tabla de trabajo tras todos los registros
// (DefinicionMotor::reagruparTrasTodas) y rehace su índice. Lanza ErrorQuelon.
void reagruparTablaTrabajo(TDataQuelon &datos, const DefinicionMotor &definicion);

struct OpcionesTodas {
    int lote = 1;            // más de 1: por lotes de ese tamaño
    // Condición que restringe las filas leídas (texto SQL del programa, como
    // el filtro de la rejilla); vacía, todas. Sus "?" toman los valores de
    // parametros, enlazados: los datos del usuario nunca van en el texto.
    QString condicion;
    QVariantList parametros{};
};

// Una ejecución. El progreso, la cancelación y las preguntas llegan por la
// interfaz que se le pasa.
class MotorValores {
public:
    MotorValores(TDataQuelon &datos, Proceso &proceso, InterfazUsuario &ui);
    ~MotorValores();
    MotorValores(const MotorValores &) = delete;
    MotorValores &operator=(const MotorValores &) = delete;

    // Todas las claves de la tabla de trabajo, de la más frecuente a la menos.
    BalanceEjecucion ejecutarTodas(const OpcionesTodas &opciones = {});
    // Hasta n claves de la lista (las filas de la rejilla desde la actual),
    // de una en una.
    BalanceEjecucion ejecutarFilas(const QList<Clave> &claves, qint64 n, const QString &literalEditado = {});

private:
    class Ejecucion;
    std::unique_ptr<Ejecucion> e_;
};

// Entradas completas: ejecutan y después muestran el mensaje final (solo
// todas) y la lista de errores si tiene líneas.
BalanceEjecucion procesarTodas(TDataQuelon &datos, Proceso &proceso, const OpcionesTodas &opciones = {},
                             InterfazUsuario &ui = interfaz());
BalanceEjecucion procesarFilas(TDataQuelon &datos, Proceso &proceso, const QList<Clave> &claves, qint64 n,
                             const QString &literalEditado = {}, InterfazUsuario &ui = interfaz());

} // namespace procesos
} // namespace quelon
