#pragma once

// Codificación de calles: la tabla de trabajo tempCalles con las calles
// distintas (municipio, tipo y literal) y el motor que manda cada calle al
// servicio CodificadorVia, de una en una o por lotes, y escribe la respuesta
// con su estado en todas las filas de temporal1 de esa calle.

#include "procesos/motorValores.h"
#include "services/beans.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace quelon {

// Tabla de trabajo y columna de estado del proceso: las leen su descripción y su motor.
inline const QString tablaTrabajoCalles = QStringLiteral("tempCalles");
inline const QString columnaEstadoCalles = QStringLiteral("__EstadoCalle");

class CodificadorVia;
class TDataQuelon;
struct ParametrosCalles;

// Las siete columnas del proceso por su papel; vacía si no está asignada.
struct ColumnasCalle {
    QString municipio, tipo, literal;
    QString tipoCod, literalCod, codigo, metodo;

    // Entrada: municipio, tipo (si lo hay) y literal.
    QStringList entrada() const;
    // Entrada seguida de las salidas asignadas en el orden de tempCalles:
    // tipo codificado, literal codificado, código y método.
    QStringList agrupacion() const;
};

ColumnasCalle columnasCalle(const ParametrosCalles &p);

// Estados de __EstadoCalle
inline constexpr int estadoCalleCodificada = 1;
inline constexpr int estadoCalleSinCodigo = 2;
inline constexpr int estadoCalleErronea = 999;
// Por lotes con GrabarEnAccess=N no se escribe nada: se avisa en el registro
// de actividad y en la lista de errores.
inline constexpr const char *avisoSinGrabar = "Atención activada la variable GrabarEnAccess=N";

// Diccionario que se manda siempre en cada calle.
inline constexpr const char *diccionarioCalles = "KOVA_CALLES";

// " order by municipio,literal, tipo" de la tabla de calles.
QString ordenCalles(const ColumnasCalle &c);
// "select ..., [__estadocalle], count(*) as _freq from temporal1 where literal
// no vacío group by ... order by ..." (sin "into").
QString sentenciaTempCalles(const ColumnasCalle &c);
// Rehace tempCalles y el índice calles_idx de temporal1 y de tempCalles.
void construirTempCalles(TDataQuelon &datos, const ColumnasCalle &c);

// Cómo se codifica: nivel de certeza "0".."3" y variantero (vacío: ninguno).
struct OpcionesVia {
    QString nivel;
    QString variantero;
};

struct OpcionesViasTodas : OpcionesVia {
    int lote = 1;
    bool porLotes = false;
    // Condición del filtro de la rejilla (solo por lotes; vacía, ninguna) y
    // los valores de sus "?".
    QString condicionFiltro;
    QVariantList parametrosFiltro;
    bool soloEnBlanco = false;
};

// Nombres de los contadores propios del proceso en BalanceEjecucion::contadores.
QString contadorNivel(const QString &tipoCodif);

struct BalanceVias : procesos::BalanceEjecucion {
    bool porLotes = false;
    qint64 porNivel(int nivel) const { return contadores.value(QString::number(nivel)); }
    qint64 porVariantero() const { return contadores.value(QStringLiteral("V")); }
    // "Registros codificados por metodo 0: N " ... y por variantero.
    QStringList lineasPorNivel() const;
    // "Fin de la codificación de vías..." (por lotes sin las líneas por nivel).
    QString mensajeFinal() const;
};

// El proceso de calles sobre el motor común.
class MotorCalles : public procesos::Proceso {
public:
    MotorCalles(const ColumnasCalle &columnas, const OpcionesVia &opciones, bool porLotes = false);

    void crearCliente(std::shared_ptr<soap::TransporteSoap> transporte, InterfazUsuario &ui) override;
    std::unique_ptr<soap::LlamadaEnCurso> empezar(const procesos::Clave &clave, const QString &literalEditado) override;
    procesos::Desenlace recoger(soap::LlamadaEnCurso &llamada, const procesos::Clave &clave) override;
    std::unique_ptr<soap::LlamadaEnCurso> empezarLote(const QList<procesos::Clave> &claves, int numero) override;
    QList<std::optional<procesos::ResultadoLote>> recogerLote(soap::LlamadaEnCurso &llamada,
                                                              const QList<procesos::Clave> &claves) override;
    QStringList ecoPeticion(const procesos::Clave &clave) const override;
    QStringList avisos() const override;
    procesos::Desenlace fallo(const procesos::Clave &clave, const soap::ErrorServicio *error) override;
    QString mensajeFinal(const procesos::BalanceEjecucion &r) const override;

    // Lo que se escribe al dejar una calle sin código (estado 2 o 999) o al
    // limpiarla (estado nulo): salidas vacías y un blanco en el método. Sin
    // escritura si GrabarEnAccess=N.
    std::optional<procesos::Escritura> escrituraSinCodigo(const QVariant &estado) const;

private:
    // Valores que viajan por una calle: municipio a tres cifras, tipo
    // normalizado y literal limpio.
    ViaBean bean(const procesos::Clave &clave, const QString &literalEditado) const;
    procesos::Escritura escrituraCodificada(const ResCodificarVia &r) const;
    procesos::Desenlace sinCodigo(procesos::Cuenta cuenta, int estado) const;
    procesos::Desenlace desenlaceLote(const ResCodificarVia &r, const procesos::Clave &clave) const;
    // 999 solo en las filas que aún no tienen respuesta, contada como errónea.
    procesos::Desenlace sinRespuesta() const;
    // Un "E" del servicio: se anota en el registro de actividad.
    static bool esErrorDelServicio(const ResCodificarVia &r);
    QString variantero() const;

    ColumnasCalle columnas_;
    OpcionesVia opciones_;
    bool porLotes_;
    bool grabarResultados_;
    std::shared_ptr<CodificadorVia> cliente_;
};

// Entradas del proceso. Muestran el resumen final (solo la de todas) y la
// lista de errores si tiene líneas.
BalanceVias codificarViasTodas(TDataQuelon &datos, const ColumnasCalle &columnas, const OpcionesViasTodas &opciones,
                               InterfazUsuario &ui = interfaz());
// Hasta n calles desde la actual (claves: municipio, tipo si lo hay, literal
// de cada fila de tempCalles). literalEditado sustituye al literal enviado
// por la primera; el resultado se escribe en las filas de la calle guardada.
BalanceVias codificarViasFilas(TDataQuelon &datos, const ColumnasCalle &columnas, const OpcionesVia &opciones,
                               const QList<procesos::Clave> &claves, qint64 n, const QString &literalEditado = {},
                               InterfazUsuario &ui = interfaz());
// Borra la codificación de la calle de esa clave en tempCalles y temporal1:
// estado nulo, salidas vacías y un blanco en el método.
void limpiarCodificacionVia(TDataQuelon &datos, const ColumnasCalle &columnas, const procesos::Clave &clave);

} // namespace quelon
