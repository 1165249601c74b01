#pragma once

// Codificación de literales de municipio: la tabla de trabajo tempMunis con
// los literales distintos y su frecuencia, y el motor que manda cada literal
// una vez al servicio CodificadorMunicipio y escribe la respuesta, con su
// estado, en tempMunis y en todas las filas de temporal1 que lo llevan.

#include "services/beans.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <memory>
#include <optional>

namespace quelon {

namespace soap {
class LlamadaEnCurso;
}
class CodificadorMunicipio;
class TDataQuelon;
class TPasaParam;

// Columnas del proceso: la de entrada (IN) y las de salida que estén
// asignadas (vacías si no).
struct ColumnasMunicipio {
    QString entrada, cod3, cod4, literal;
    // IN seguida de las salidas asignadas, en el orden C3, C4, LIT.
    QStringList agrupacion() const;
};

// Las columnas que la página de municipios dejó en los parámetros.
ColumnasMunicipio columnasMunicipio(const TPasaParam &p);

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

struct ResumenMunicipios {
    qint64 procesados = 0, codificados = 0, erroneos = 0, sinCodificar = 0;
    qint64 milisegundos = 0;
    // Llamadas que no llegaron al servicio (sin conexión, tiempo agotado...).
    qint64 fallosConexion = 0;
    bool cancelado = false;
    QStringList errores;
    // "Fin de la codificación de municipios..." con los contadores.
    QString mensajeFinal() const;
};

class TdmCodmun {
public:
    TdmCodmun(TDataQuelon &datos, ColumnasMunicipio columnas);
    ~TdmCodmun();

    // Todas las filas de tempMunis.
    ResumenMunicipios codificarTodos();
    // Hasta n literales de la lista (las filas del conjunto desde la actual).
    ResumenMunicipios codificarFilas(const QStringList &literales, qint64 n);

private:
    // Un literal con su llamada ya enviada (ninguna si queda vacío al limpiarlo).
    struct Peticion {
        QString literal;
        std::unique_ptr<soap::LlamadaEnCurso> llamada;
    };
    // Lo que contestó el servicio: sin resultado si la llamada falló.
    struct Contestacion {
        bool conLlamada = false;
        std::optional<ResCodificarMunicipio> resultado;
    };
    void crearCliente();
    // Recoge la respuesta de la petición y la escribe; antes de escribir
    // envía la del literal siguiente, si lo hay, que queda en la petición.
    // false si el usuario canceló mientras se esperaba al servicio.
    bool codificarLiteralMunicipio(Peticion &peticion, const QString *siguiente);
    Peticion pedir(const QString &literal);
    // Vacío si el usuario canceló mientras se esperaba al servicio.
    std::optional<Contestacion> recoger(Peticion &peticion);
    void escribirContestacion(const QString &literal, const Contestacion &contestacion);
    void escribirMunicipioCodificado(const ResCodificarMunicipio &resultado, const QString &literal);
    void escribirEstadoMunicipio(int estado, const QString &literal);
    struct Actualizacion {
        QString texto;
        QSqlQuery consulta;
    };
    void prepararActualizaciones();
    // Estado y valores de C3, C4 y LIT (solo se usan los asignados).
    void escribir(int estado, const std::array<QString, 3> &salidas, const QString &literal);
    void actualizar(Actualizacion &a, const QVariantList &parametros);
    // Recorre los literales contando y avanzando el contador.
    void recorrer(const QStringList &literales, qint64 maximo);

    TDataQuelon &datos_;
    ColumnasMunicipio columnas_;
    std::shared_ptr<CodificadorMunicipio> cliente_;
    ResumenMunicipios resumen_;
    QElapsedTimer reloj_;
    Actualizacion actualizarTempMunis_, actualizarTemporal1_;
    bool preparadas_ = false;
    qint64 cacheAnterior_ = 0, volcadoAnterior_ = 1000;
};

// Entradas del proceso, como las llaman la página de resumen y quelon-lote.
// Muestran el resumen final (solo la de todas) y la lista de errores.
ResumenMunicipios codificarMunicipiosTodos(TDataQuelon &datos, const ColumnasMunicipio &columnas);
ResumenMunicipios codificarMunicipiosFilas(TDataQuelon &datos, const ColumnasMunicipio &columnas,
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
