#pragma once

// Codificación de literales de municipio: la tabla de trabajo tempMunis con
// los literales distintos y su frecuencia, y el motor que manda cada literal
// una vez al servicio CodificadorMunicipio y escribe la respuesta, con su
// estado, en tempMunis y en todas las filas de temporal1 que lo llevan.

#include "procesos/motorValores.h"
#include "services/beans.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace quelon {

// Tabla de trabajo y columna de estado del proceso: las leen su descripción y su motor.
inline const QString tablaTrabajoMunicipios = QStringLiteral("tempMunis");
inline const QString columnaEstadoMunicipios = QStringLiteral("__EstadoMunic");

class CodificadorMunicipio;
class TDataQuelon;

// Columnas del proceso: la de entrada (IN) y las de salida que estén
// asignadas (vacías si no).
struct ColumnasMunicipio {
    QString entrada, cod3, cod4, literal;
    // IN seguida de las salidas asignadas, en el orden C3, C4, LIT.
    QStringList agrupacion() const;
};

// Estados de __EstadoMunic
inline constexpr int estadoCodificado = 1;
inline constexpr int estadoSinCodificar = 2;
inline constexpr int estadoErroneo = 999;

// "select L, [__EstadoMunic], count(*) as _frecuencia ... order by count(*) desc"
QString sentenciaTempMunis(const ColumnasMunicipio &columnas);
// Rehace tempMunis y el índice munic_idx de temporal1 (por la entrada) y de
// tempMunis (por la entrada y las salidas), con la
// ventana de espera. Lanza ErrorQuelon.
void construirTempMunis(TDataQuelon &datos, const ColumnasMunicipio &columnas);

// Descripción del proceso para el motor común: tempMunis, __EstadoMunic, la
// clave IN y las salidas asignadas.
procesos::DefinicionMotor definicionMunicipios(const ColumnasMunicipio &columnas);

struct BalanceMunicipios : procesos::BalanceEjecucion {
    // "Fin de la codificación de municipios..." con los contadores.
    QString mensajeFinal() const;
};

// El proceso de municipios sobre el motor común: cada literal limpio viaja
// a codificarMunicipio; un solo municipio con código da 1 y sus salidas, otra
// respuesta 2 y las salidas vacías; un literal vacío tras limpiar no se envía
// ni se escribe.
class MotorMunicipios : public procesos::Proceso {
public:
    explicit MotorMunicipios(const ColumnasMunicipio &columnas);

    void crearCliente(std::shared_ptr<soap::TransporteSoap> transporte, InterfazUsuario &ui) override;
    std::optional<procesos::Desenlace> sinLlamada(const procesos::Clave &clave, const QString &literalEditado) override;
    std::unique_ptr<soap::LlamadaEnCurso> empezar(const procesos::Clave &clave, const QString &literalEditado) override;
    procesos::Desenlace recoger(soap::LlamadaEnCurso &llamada, const procesos::Clave &clave) override;
    QString mensajeFinal(const procesos::BalanceEjecucion &r) const override;

private:
    ColumnasMunicipio columnas_;
    std::shared_ptr<CodificadorMunicipio> cliente_;
};

// Entradas del proceso, como las llaman la página de resumen y quelon-lote.
// Muestran el resumen final (solo la de todas) y la lista de errores.
BalanceMunicipios codificarMunicipiosTodos(TDataQuelon &datos, const ColumnasMunicipio &columnas);
BalanceMunicipios codificarMunicipiosFilas(TDataQuelon &datos, const ColumnasMunicipio &columnas,
                                           const QStringList &literales, qint64 n);

// Lista separada por comas de los candidatos: un elemento entre comillas
// dobles puede llevar comas y blancos; uno sin comillas acaba en coma o blanco.
QStringList partirListaCandidatos(const QString &lista);

struct CandidatoMunicipio {
    QString codigo, literal;
};
// Candidatos de una respuesta del servicio: uno, varios o ninguno.
QList<CandidatoMunicipio> candidatosMunicipio(const ResCodificarMunicipio &resultado);

// Asigna a mano el candidato a todas las filas con el literal de entrada:
// en temporal1 con estado 2 y en tempMunis sin tocar el estado.
void asignarMunicipioElegido(TDataQuelon &datos, const ColumnasMunicipio &columnas, const QString &literalEntrada,
                             const CandidatoMunicipio &candidato);

} // namespace quelon
