#pragma once

// Normalización de direcciones postales: la columna _dirCompleta de
// temporal1, la tabla de trabajo tempNorma con las direcciones distintas y
// su frecuencia, y el motor que manda cada dirección una vez al servicio
// QlonApp y escribe sus partes, con su estado, en tempNorma y en todas las
// filas de temporal1 con esa dirección.

#include "procesos/motorValores.h"
#include "services/beans.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace quelon {

// Tabla de trabajo y columna de estado del proceso: las leen su descripción y su motor.
inline const QString tablaTrabajoNormalizacion = QStringLiteral("tempNorma");
inline const QString columnaEstadoNormalizacion = QStringLiteral("__EstadoNorma");

class QlonApp;
class TDataQuelon;
struct ParametrosNormalizacion;

inline constexpr const char *columnaDirCompleta = "_dirCompleta";

// Columnas del proceso: las de entrada según la forma elegida y las de
// salida asignadas (vacías si no).
struct ColumnasNormalizacion {
    bool varias = false;
    QString direccion;                                 // una columna
    QString tipoVia, literalVia, tipoNumero, numero, calificador, otros;   // varias columnas
    QString salTipoVia, salLiteral, salTipoNumero, salNumero, salCalificador, salCompleto, salOtros;
    // Salidas asignadas en el orden de tempNorma: TV, LC, TNO, NO, CAL, LCOMP, OD.
    QStringList salidas() const;
    // Columnas de entrada asignadas de la forma elegida.
    QStringList entradas() const;
};

ColumnasNormalizacion columnasNormalizacion(const ParametrosNormalizacion &p);

// Estados de __EstadoNorma
inline constexpr int estadoNormalizada = 1;
inline constexpr int estadoDireccionVacia = 2;
inline constexpr int estadoNormaErroneo = 999;

// "update temporal1 set [_dirCompleta] = ..." con las columnas de entrada:
// cada parte recortada y seguida de un blanco, las nulas fuera, todo
// recortado; sin ninguna parte, nulo.
QString sentenciaDirCompleta(const ColumnasNormalizacion &c);
// "select [_dirCompleta], salidas, [__EstadoNorma], count(*) as _frecuencia ..."
QString sentenciaTempNorma(const ColumnasNormalizacion &c);
// Añade _dirCompleta si falta, la rellena y rehace tempNorma con sus índices.
// Lanza ErrorQuelon.
void construirTempNorma(TDataQuelon &datos, const ColumnasNormalizacion &c);

procesos::DefinicionMotor definicionNormalizacion(const ColumnasNormalizacion &c);

// Valores de las salidas para una respuesta, en el orden de salidas():
// literal de calle, otros datos y calificador a 50 caracteres, literal
// completo a 70, número a seis cifras.
QStringList valoresNormalizados(const ColumnasNormalizacion &c, const ResNormalizacion &r);

// El proceso sobre el motor común: el texto limpio (el corregido, si lo hay)
// viaja a quelonceApp; la respuesta da 1 y sus partes; un texto vacío tras
// limpiar da 2 y las salidas vacías sin llamar; un fallo, 999.
class MotorNormalizacion : public procesos::Proceso {
public:
    explicit MotorNormalizacion(const ColumnasNormalizacion &c);

    void crearCliente(std::shared_ptr<soap::TransporteSoap> transporte, InterfazUsuario &ui) override;
    std::optional<procesos::Desenlace> sinLlamada(const procesos::Clave &clave, const QString &literalEditado) override;
    std::unique_ptr<soap::LlamadaEnCurso> empezar(const procesos::Clave &clave, const QString &literalEditado) override;
    procesos::Desenlace recoger(soap::LlamadaEnCurso &llamada, const procesos::Clave &clave) override;
    QString mensajeFinal(const procesos::BalanceEjecucion &r) const override;

    // Texto que se manda por esa clave: el corregido si lo hay, limpio.
    static QString textoAEnviar(const procesos::Clave &clave, const QString &literalEditado);

private:
    ColumnasNormalizacion columnas_;
    std::shared_ptr<QlonApp> cliente_;
};

procesos::BalanceEjecucion normalizarDireccionesTodas(TDataQuelon &datos, const ColumnasNormalizacion &c);
procesos::BalanceEjecucion normalizarDireccionesFilas(TDataQuelon &datos, const ColumnasNormalizacion &c,
                                                    const QList<procesos::Clave> &claves, qint64 n,
                                                    const QString &literalEditado);

} // namespace quelon
