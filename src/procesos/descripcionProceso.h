#pragma once

// Descripción de un proceso: lo que la página de procesos, el asistente, el
// control de ejecución, quelon-lote e "info" saben de él. Cada proceso la da
// en sus propios ficheros y se registra solo (RegistroProceso); fuera de las
// descripciones nada distingue procesos por su código.

#include "procesos/parametrosProceso.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

namespace quelon {

class TDataQuelon;
struct ClientesPrincipales;

// Columna de salida de "Crear todas las columnas automáticamente": se crea en
// temporal1 con ese ancho (0: número doble) y su nombre va a la fila del
// cuadro que la recibe; la casilla de opción, si la hay, queda marcada.
struct ColumnaDefecto {
    QString nombre;
    int ancho = 0;
    QString filaCuadro;
    QString filaOpcion;
};

// Entrada que suele ser la salida de un proceso anterior (el código de
// municipio de las calles, el de vía de las coordenadas...): la fila del
// cuadro de la entrada y la del cuadro de esa salida.
struct EntradaPropuesta {
    QString filaCuadro;
    QString filaSalida;
};

struct SignificadoEstado {
    int valor;
    QString texto;
};

// Elección de las listas de filtro y orden de la rejilla: su texto y la
// cláusula que aplica (condición sin "where", u orden sin "order by").
struct EleccionRejilla {
    QString texto;
    QString clausula;
    // Columna de la fila actual cuyo valor se enlaza al "?" de la cláusula:
    // el valor viene del usuario y nunca se pega en la sentencia.
    QString columnaFila{};
    // Si no está vacío, la elección no se puede aplicar y se dice esto.
    QString aviso{};
};

// Color de fondo de las celdas de una columna asignada (rojo, verde, azul).
struct ColorColumna {
    QString columna;
    int rojo = 0, verde = 0, azul = 0;
};
// Los colores de los papeles asignados (columna no vacía), en el orden dado:
// si una columna tiene dos papeles, la rejilla se queda con el último.
QList<ColorColumna> coloresAsignados(const QList<ColorColumna> &papeles);

// Piezas comunes de las listas de filtro: columna nula o vacía, estado
// igual a un número, y las elecciones que separan las llamadas fallidas (999)
// de los no encontrados (2).
QString condicionSinValor(const QString &columna);
QString condicionEstado(const QString &columnaEstado, int estado);
QList<EleccionRejilla> filtrosPorEstado(const QString &columnaEstado);

// Orden de uno o varios registros desde la fila actual de la rejilla.
struct PeticionFilas {
    qint64 n = 0;
    // Valores de las columnas clave (columnasClave) de cada fila, desde la actual.
    QList<QVariantList> claves;
    // "Modificar Literal": el literal corregido (solo un registro; vacío si no).
    QString literal;
};

// Orden de todos los registros.
struct PeticionTodas {
    int lote = 0;
    bool porLotes = false;
    // Filtro de la rejilla (sin "where") y los valores enlazados a sus "?".
    QString condicionFiltro;
    QVariantList parametrosFiltro;
    // Solo las filas cuya salida principal está vacía.
    bool soloEnBlanco = false;
};

struct ResultadoEjecucion {
    qint64 procesados = 0;
    // Alguna llamada no llegó al servicio (sin conexión, tiempo agotado...).
    bool conexionFallida = false;
    bool cancelado = false;
    // Ninguna llamada llegó al servicio.
    bool sinRespuesta = false;
    // Se paró tras varias llamadas fallidas seguidas.
    bool servicioParado = false;
    // No se pudo guardar en el proyecto y se paró: la causa (las cuentas del
    // mensaje final son entonces las de lo guardado).
    QString falloGuardar{};
    // Texto que se mandó al servicio por el primer registro (vacío si ninguno).
    QString primerEnviado{};
    // Cifras que quelon-lote escribe tras el mensaje final, si este no las lleva.
    QStringList cifras{};
};

namespace procesos {
struct BalanceEjecucion;
}
ResultadoEjecucion resultadoDe(const procesos::BalanceEjecucion &r);
// Cómo acabó una ejecución que no terminó sin más (cancelada, parada por el
// servicio, llamadas que no llegaron), en una frase; vacío si terminó bien.
QString desenlace(const ResultadoEjecucion &r);

// Opción de quelon-lote que asigna una columna: la fila guardada de su
// cuadro y, si es una salida opcional, la de su casilla.
struct OpcionLote {
    QString opcion;
    QString filaCuadro;
    QString filaOpcion;
};

// Opción de quelon-lote que no asigna columna sino cómo se ejecuta: con
// valor (lo que muestra el uso, como "N"), o bandera sin él (valor vacío).
struct OpcionEjecucionLote {
    QString opcion;
    QString valor;
    bool conValor() const { return !valor.isEmpty(); }
};

// --lote N y --solo-en-blanco, comunes a los procesos que van por lotes. Sin
// --lote vale el lote del INI, como en las ventanas. Lanza ErrorQuelon si N no sirve.
QList<OpcionEjecucionLote> opcionesLoteYEnBlanco();
void aplicarLoteYEnBlanco(PeticionTodas &peticion, const QMap<QString, QString> &valores);

// Casilla del resumen que limita la ejecución de todos los registros a los
// que aún no tienen su salida principal (sin nombre: el proceso no la tiene).
struct CasillaEnBlanco {
    QString nombre;
    QString texto;
};

// Columnas de la fila actual de la tabla de trabajo de las que el visor del
// callejero toma sus códigos.
struct ColumnasSituacion {
    QString via;                   // vacía: el proceso no lee códigos
    QString municipio;
    bool municipioDeLaVia = false; // el municipio son las 3 primeras cifras de la vía
};

// Candidatos de la pestaña "Codificar posibles".
struct ListaPosibles {
    QStringList cabeceras;
    QList<QStringList> filas;
    // Ancho de cada columna (vacío: el de siempre).
    QList<int> anchos{};
};

// Botón del resumen que borra la codificación de la fila actual (sin nombre:
// el proceso no lo tiene).
struct BotonLimpiar {
    QString nombre;
    QString texto;
    QString ayuda;
};

class DescripcionProceso {
public:
    virtual ~DescripcionProceso() = default;

    // "1".."5"
    virtual QString codigo() const = 0;
    // Texto de su botón en la página de procesos.
    virtual QString etiqueta() const = 0;
    // Nombre breve para las cabeceras de tablas del informe.
    virtual QString nombreCorto() const { return etiqueta(); }
    virtual QStringList instrucciones() const = 0;
    virtual QString columnaEstado() const = 0;
    virtual QList<SignificadoEstado> estados() const = 0;

    virtual std::unique_ptr<ParametrosProceso> nuevosParametros() const = 0;
    // Líneas del resumen de acciones.
    virtual QStringList resumen(const ParametrosProceso &p) const = 0;
    virtual QList<ColumnaDefecto> columnasDefecto() const = 0;
    // Entradas que se proponen con las salidas de otros procesos.
    virtual QList<EntradaPropuesta> entradasPropuestas() const { return {}; }
    // Mensaje de la primera columna obligatoria sin asignar; vacío si están todas.
    virtual QString faltaObligatoria(const ParametrosProceso &p) const = 0;

    // Tabla de trabajo de valores distintos y lo que la rejilla hace con ella.
    // Un proceso disponible da sus columnas clave y de salida.
    virtual QString tablaTrabajo() const = 0;
    // Columnas que identifican una fila de la tabla de trabajo en temporal1
    // (registros relacionados y órdenes de registros sueltos).
    virtual QStringList columnasClave(const ParametrosProceso &) const { return {}; }
    // Columnas de temporal1 asignadas como entrada, que deben existir antes
    // de preparar la tabla de trabajo (la clave puede crearla el proceso).
    virtual QStringList columnasEntrada(const ParametrosProceso &p) const { return columnasClave(p); }
    // Columnas de salida que escribe el proceso (alguna puede depender de lo
    // que guarda el proyecto).
    virtual QStringList columnasSalida(TDataQuelon &, const ParametrosProceso &) const { return {}; }
    // Columna cuyo valor en la fila actual muestra "Modificar Literal".
    virtual QString columnaLiteral(const ParametrosProceso &p) const { return columnasClave(p).value(0); }
    virtual QList<EleccionRejilla> filtros(const ParametrosProceso &) const { return {}; }
    virtual QList<EleccionRejilla> ordenes(const ParametrosProceso &) const { return {}; }
    // Columna de temporal1 en que el proceso anota cómo codificó cada registro
    // (vacía si no la tiene) y el nombre de cada valor, para el resumen.
    virtual QString columnaMetodo(const ParametrosProceso &) const { return {}; }
    virtual QString nombreMetodo(const QString &valor) const { return valor; }
    // Columna de temporal1 con el código de municipio que el proceso lee o
    // escribe (vacía si no tiene), para agrupar por municipio.
    virtual QString columnaMunicipio(const ParametrosProceso &) const { return {}; }
    // Colores de las columnas asignadas en la rejilla; el último manda.
    virtual QList<ColorColumna> coloresColumnas(const ParametrosProceso &) const { return {}; }

    // Por qué el proceso no puede ejecutarse ahora sobre el proyecto con esos
    // parámetros (vacío si puede); se mira antes de cambiar nada.
    virtual QString problemaEjecucion(TDataQuelon &, const ParametrosProceso &) const { return {}; }

    // Ejecuciones. Un proceso cuyo motor aún no existe no está disponible y
    // no se deja elegir.
    virtual bool disponible() const { return false; }
    // Rehace la tabla de trabajo y sus índices (con la ventana de espera).
    virtual void prepararTablaTrabajo(TDataQuelon &datos, const ParametrosProceso &p) const = 0;
    virtual ResultadoEjecucion ejecutarFilas(TDataQuelon &datos, const ParametrosProceso &p,
                                             const PeticionFilas &peticion) const;
    virtual ResultadoEjecucion ejecutarTodas(TDataQuelon &datos, const ParametrosProceso &p,
                                             const PeticionTodas &peticion) const;
    // Si la orden de un registro manda el literal corregido en "Modificar
    // Literal"; si no, ese literal solo sirve para buscar candidatos.
    virtual bool usaLiteralModificado() const { return true; }
    // Tras todos los registros: si la rejilla oculta las columnas internas.
    virtual CasillaEnBlanco casillaEnBlanco() const { return {}; }
    virtual bool ocultarInternasTrasTodas() const { return false; }

    // Orden de quelon-lote que ejecuta el proceso sobre todos los registros
    // (vacía: ninguna) y sus opciones para asignar columnas.
    virtual QString ordenLote() const { return {}; }
    virtual QList<OpcionLote> opcionesLote() const { return {}; }
    virtual QList<OpcionEjecucionLote> opcionesEjecucionLote() const { return {}; }
    // Aplica a los parámetros y a la petición las opciones de ejecución dadas
    // (una bandera dada vale "S"). Lanza ErrorQuelon si un valor no sirve.
    virtual void aplicarOpcionesLote(TDataQuelon &, ParametrosProceso &, PeticionTodas &,
                                     const QMap<QString, QString> &) const
    {
    }

    // Botón del visor del callejero: si el proceso lo ofrece y de qué columnas
    // lee los códigos.
    virtual bool conSituacion() const { return true; }
    virtual ColumnasSituacion columnasSituacion(const ParametrosProceso &) const { return {}; }

    // "Codificar posibles": candidatos de un literal (el de "Modificar
    // Literal") para la fila de la tabla de trabajo con esas claves, y
    // asignación del elegido a esa fila. Lanzan ErrorQuelon.
    virtual bool conPosibles() const { return false; }
    virtual ListaPosibles buscarPosibles(ClientesPrincipales &clientes, const ParametrosProceso &p,
                                         const QVariantList &claves, const QString &literal) const;
    // Lo que "Literal a codificar :" muestra de esa fila.
    virtual QString literalACodificar(const ParametrosProceso &, const QVariantList &, const QString &literal) const
    {
        return literal;
    }
    // Aviso cuando no hay ningún candidato.
    virtual QString sinPosibles() const { return {}; }
    // Cuadro de aviso cuando la búsqueda falla (vacío: solo se dice en la pestaña).
    virtual QString avisoFalloPosibles(const QString &) const { return {}; }
    virtual void asignarPosible(TDataQuelon &datos, const ParametrosProceso &p, const QVariantList &claves,
                                const QStringList &candidato) const;
    // El candidato a un solo registro de temporal1 (por su _clavepri) desde
    // los registros relacionados.
    virtual bool asignaARelacionado() const { return false; }
    virtual void asignarARelacionado(TDataQuelon &datos, const ParametrosProceso &p, const QVariant &clavePrimaria,
                                     const QStringList &candidato) const;

    // Borrar la codificación de la fila de la tabla de trabajo con esas claves.
    virtual BotonLimpiar botonLimpiar() const { return {}; }
    virtual void limpiarFila(TDataQuelon &datos, const ParametrosProceso &p, const QVariantList &claves) const;
};

// Base de las descripciones con su conjunto de parámetros P.
template <class P>
class DescripcionCon : public DescripcionProceso {
public:
    std::unique_ptr<ParametrosProceso> nuevosParametros() const override { return std::make_unique<P>(); }

protected:
    static const P &de(const ParametrosProceso &p) { return dynamic_cast<const P &>(p); }
};

// Procesos registrados, por código.
QList<const DescripcionProceso *> procesosRegistrados();
const DescripcionProceso *proceso(const QString &codigo);
void registrarProceso(std::unique_ptr<DescripcionProceso> descripcion);

// Un objeto estático por proceso lo da de alta al cargar el núcleo.
template <class D>
struct RegistroProceso {
    RegistroProceso() { registrarProceso(std::make_unique<D>()); }
};

// Pone en los parámetros las columnas por defecto del proceso (nombre en su
// cuadro, si está vacío, y la casilla de opción marcada).
void asignarColumnasDefecto(const DescripcionProceso &d, ParametrosProceso &p);

// Propone en p, para cada entrada vacía de entradasPropuestas, la columna de
// su salida: la asignada en las filas de todos los procesos o, si no, la de
// por defecto; solo si temporal1 (sus columnas) la tiene.
void proponerEntradas(const DescripcionProceso &d, ParametrosProceso &p, const QList<FilaParametro> &todas,
                      const QStringList &columnas);

// Resumen de acciones: título, línea de 61 guiones y línea en blanco, luego
// las líneas que se añadan.
class Resumen {
public:
    explicit Resumen(const QString &titulo);
    void linea(const QString &texto) { lineas_ << texto; }
    // "etiqueta : valor"; solo con valor, salvo que se pida siempre.
    void item(const QString &etiqueta, const QString &valor, bool siempre = false);
    const QStringList &lineas() const { return lineas_; }

private:
    QStringList lineas_;
};

} // namespace quelon
