#pragma once

// Asignación de unidades estadísticas: la tabla de trabajo tempUnEst con las
// direcciones distintas (municipio, vía, número, tipo de número, calificador)
// y su frecuencia, y el motor que manda cada dirección una vez al servicio
// AsignarUnidadesTerritoriales, con todas las capas elegidas en la misma
// petición, y escribe el código de zona de cada capa en su columna.

#include "location/zonas.h"
#include "procesos/motorValores.h"
#include "services/beans.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace quelon {

// Tabla de trabajo y columna de estado del proceso: las leen su descripción y su motor.
inline const QString tablaTrabajoUnidades = QStringLiteral("tempUnEst");
inline const QString columnaEstadoUnidades = QStringLiteral("__EstadoUnEst");

class TDataQuelon;
struct ParametrosUnidades;

struct ColumnasUnidades {
    QString codMun, codVia, numero, tipoNumero, calificador;
    // Municipio, vía, número, tipo de número (si hay) y calificador (si hay).
    QStringList direccion() const;
};

ColumnasUnidades columnasUnidades(const ParametrosUnidades &p);

namespace estadoUnidades {
inline constexpr int asignadas = 1;
inline constexpr int sinAsignar = 2;
inline constexpr int enParte = 3;
inline constexpr int erroneo = 999;
} // namespace estadoUnidades

// Un código por capa pedida, en su orden, sin las "#"; el que falta, vacío.
QStringList partirResultadoCapas(const QString &resulCodif, qsizetype capas);

QString sentenciaTempUnEst(const ColumnasUnidades &c, const CapasSeleccionadas &capas);
procesos::DefinicionMotor definicionUnidades(const ColumnasUnidades &c, const CapasSeleccionadas &capas);

// Añade las columnas SU_ que falten, a su ancho, y rehace tempUnEst. Lanza ErrorQuelon.
void construirTempUnEst(TDataQuelon &datos, const ColumnasUnidades &c, const CapasSeleccionadas &capas);

class MotorUnidades : public procesos::Proceso {
public:
    MotorUnidades(const ColumnasUnidades &columnas, const CapasSeleccionadas &capas);
    ~MotorUnidades() override;

    void crearCliente(std::shared_ptr<soap::TransporteSoap> transporte, InterfazUsuario &ui) override;
    std::optional<procesos::Desenlace> sinLlamada(const procesos::Clave &clave, const QString &literalEditado) override;
    std::unique_ptr<soap::LlamadaEnCurso> empezar(const procesos::Clave &clave, const QString &literalEditado) override;
    procesos::Desenlace recoger(soap::LlamadaEnCurso &llamada, const procesos::Clave &clave) override;
    std::unique_ptr<soap::LlamadaEnCurso> empezarLote(const QList<procesos::Clave> &claves, int numero) override;
    QList<std::optional<procesos::ResultadoLote>> recogerLote(soap::LlamadaEnCurso &llamada,
                                                              const QList<procesos::Clave> &claves) override;
    procesos::Desenlace fallo(const procesos::Clave &clave, const soap::ErrorServicio *error) override;
    QString mensajeFinal(const procesos::BalanceEjecucion &r) const override;

private:
    struct Direccion {
        QString codMun, codVia, numero, tipoNumero, calificador;
    };
    Direccion direccion(const procesos::Clave &clave) const;
    FiltroCapasBean peticionLote(const procesos::Clave &clave, qsizetype posicion) const;
    procesos::Desenlace desenlace(const QString &resulCodif) const;

    ColumnasUnidades columnas_;
    CapasSeleccionadas capas_;
    std::shared_ptr<AsignarUnidadesTerritoriales> cliente_;
};

// Entradas del proceso. Sin ninguna capa elegida no se procesa nada.
procesos::BalanceEjecucion asignarUnidadesTodas(TDataQuelon &datos, const ColumnasUnidades &c,
                                              const CapasSeleccionadas &capas, int lote,
                                              InterfazUsuario &ui = interfaz());
procesos::BalanceEjecucion asignarUnidadesFilas(TDataQuelon &datos, const ColumnasUnidades &c,
                                              const CapasSeleccionadas &capas, const QList<procesos::Clave> &claves,
                                              qint64 n, const QString &literal, InterfazUsuario &ui = interfaz());

} // namespace quelon
