#pragma once

// Asignación de coordenadas: la tabla de trabajo tempCoord con las
// direcciones distintas (código de vía, tipo de número, número, calificador)
// y su frecuencia, y el motor que manda cada dirección una vez al servicio
// CodificadorNumero, de una en una o por lotes, y escribe X, Y y su estado en
// todas las filas con esa dirección.

#include "procesos/motorValores.h"
#include "services/beans.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace quelon {

// Tabla de trabajo y columna de estado del proceso: las leen su descripción y su motor.
inline const QString tablaTrabajoCoordenadas = QStringLiteral("tempCoord");
inline const QString columnaEstadoCoordenadas = QStringLiteral("__EstadoCoord");

class CodificadorNumero;
class TDataQuelon;
struct ParametrosCoordenadas;

struct ColumnasCoordenadas {
    QString codVia, tipoNumero, numero, calificador, x, y;
    // La dirección: código de vía, tipo de número (si hay), número y calificador (si hay).
    QStringList direccion() const;
};

ColumnasCoordenadas columnasCoordenadas(const ParametrosCoordenadas &p);

namespace estadoCoordenadas {
inline constexpr int asignadas = 1;
inline constexpr int sinAsignar = 2;
inline constexpr int erroneo = 999;
} // namespace estadoCoordenadas

// "select A, X, Y, [__EstadoCoord], count(*) as _freq from temporal1 group by ... order by count(*) desc"
QString sentenciaTempCoord(const ColumnasCoordenadas &c);
procesos::DefinicionMotor definicionCoordenadas(const ColumnasCoordenadas &c);

// Mensaje si X o Y no es una columna de coma flotante de temporal1; vacío si lo son.
QString faltaColumnaFlotante(TDataQuelon &datos, const ColumnasCoordenadas &c);
// Comprueba las columnas de salida y rehace tempCoord con coord_idx. Lanza ErrorQuelon.
void construirTempCoord(TDataQuelon &datos, const ColumnasCoordenadas &c);

// Condición de "Codificar solo coordenadas en blanco".
QString condicionCoordenadasEnBlanco(const ColumnasCoordenadas &c);

// El proceso de coordenadas sobre el motor común. De una en una manda
// codificarNumero con cinco argumentos; por lotes, codificarListaNumeros.
class MotorCoordenadas : public procesos::Proceso {
public:
    MotorCoordenadas(const ColumnasCoordenadas &columnas, bool porLotes);
    ~MotorCoordenadas() override;

    void crearCliente(std::shared_ptr<soap::TransporteSoap> transporte, InterfazUsuario &ui) override;
    std::optional<procesos::Desenlace> sinLlamada(const procesos::Clave &clave, const QString &literalEditado) override;
    std::unique_ptr<soap::LlamadaEnCurso> empezar(const procesos::Clave &clave, const QString &literalEditado) override;
    procesos::Desenlace recoger(soap::LlamadaEnCurso &llamada, const procesos::Clave &clave) override;
    std::unique_ptr<soap::LlamadaEnCurso> empezarLote(const QList<procesos::Clave> &claves, int numero) override;
    QList<std::optional<procesos::ResultadoLote>> recogerLote(soap::LlamadaEnCurso &llamada,
                                                              const QList<procesos::Clave> &claves) override;
    QStringList ecoPeticion(const procesos::Clave &clave) const override;
    procesos::Desenlace fallo(const procesos::Clave &clave, const soap::ErrorServicio *error) override;
    QString mensajeFinal(const procesos::BalanceEjecucion &r) const override;

private:
    struct Direccion {
        QString codVia, tipoNumero, numero, calificador;
    };
    Direccion direccion(const procesos::Clave &clave) const;
    NumeroBean peticionLote(const procesos::Clave &clave, qsizetype posicion) const;
    QString lineaPeticion(const procesos::Clave &clave) const;

    ColumnasCoordenadas columnas_;
    bool porLotes_;
    QString proyeccion_;
    std::shared_ptr<CodificadorNumero> cliente_;
};

// Entradas del proceso: todas las direcciones (por lotes si lote > 1) o
// hasta n desde la fila actual de la rejilla, con el número corregido.
procesos::BalanceEjecucion asignarCoordenadasTodas(TDataQuelon &datos, const ColumnasCoordenadas &c, int lote,
                                                 bool soloEnBlanco, InterfazUsuario &ui = interfaz());
procesos::BalanceEjecucion asignarCoordenadasFilas(TDataQuelon &datos, const ColumnasCoordenadas &c,
                                                 const QList<procesos::Clave> &claves, qint64 n,
                                                 const QString &literal, InterfazUsuario &ui = interfaz());

} // namespace quelon
