#pragma once

// Transporte HTTP de los clientes SOAP: POST con SOAPAction vacía sobre
// conexiones persistentes (redHttp.h). La llamada es síncrona para quien
// llama, pero el bucle de eventos sigue girando mientras espera (las ventanas
// se repintan y la cancelación que haya fijado quien llama se atiende). HTTPS
// verifica la cadena y el nombre del servidor; se usa el proxy del sistema.

#include "services/codecSoap.h"
#include "services/contratos.h"
#include "services/valorSoap.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace quelon::soap {

class EnvioHttp;

// Devuelve true cuando el usuario ha pedido cancelar: mientras se espera una
// respuesta se consulta a menudo y, si es true, la llamada se corta.
using ComprobarCancelacion = std::function<bool()>;

// Tiempos de espera del proceso entero, en milisegundos. Cada llamada, del
// envío al último byte de la respuesta, espera como mucho el mayor de ellos.
struct TiemposEspera {
    int conectar = 30000;
    int enviar = 30000;
    int recibir = 30000;
};
// Los vigentes: los fijados o, si no se fijaron, los de la sección
// [servicios] clave "tiempoespera" del INI (leída una vez) o 30000.
TiemposEspera tiemposEspera();
void fijarTiemposEspera(const TiemposEspera &t);
// Vuelve a los de por defecto (pruebas).
void reiniciarTiemposEspera();

// Tamaño máximo de una respuesta, ya descomprimida: más allá, la llamada
// falla en cuanto se pasa, sin guardar el resto.
inline constexpr qint64 tamanoMaximoRespuesta = qint64(64) << 20;

// Configuración del INI para HTTPS: fichero de certificados de autoridad
// adicionales (PEM) que se suman a los del sistema.
inline constexpr const char *seccionServicios = "servicios";
inline constexpr const char *claveFicheroCA = "ficheroca";
inline constexpr const char *claveTiempoEspera = "tiempoespera";

// Una llamada ya enviada. resultado() espera la respuesta (el bucle de
// eventos sigue girando) y la decodifica; mientras tanto quien llama puede
// hacer otra cosa, como escribir la respuesta anterior. Destruirla sin
// recoger el resultado corta la petición.
class LlamadaEnCurso {
public:
    struct Estado;
    explicit LlamadaEnCurso(std::unique_ptr<Estado> estado);
    ~LlamadaEnCurso();
    LlamadaEnCurso(const LlamadaEnCurso &) = delete;
    LlamadaEnCurso &operator=(const LlamadaEnCurso &) = delete;

    // Lanza ErrorServicio. Solo se puede pedir una vez.
    Valor resultado();

private:
    std::unique_ptr<Estado> e_;
};

class TransporteSoap {
public:
    TransporteSoap();
    ~TransporteSoap();

    // Juego de caracteres de los sobres de petición (por defecto UTF-8).
    void fijarJuego(Juego j) { juego_ = j; }
    Juego juego() const { return juego_; }
    // Cancelación de las llamadas de este transporte (por defecto, ninguna):
    // cada motor pasa la suya, no hay una global.
    void fijarCancelacion(ComprobarCancelacion c) { cancelar_ = std::move(c); }

    // Envía la operación a la URL y devuelve su resultado. Lanza ErrorServicio.
    Valor llamar(const QString &url, const DefOperacion &op, const std::vector<Valor> &argumentos);
    // Envía la operación y vuelve sin esperar. No lanza: un fallo al enviar
    // sale al pedir el resultado.
    std::unique_ptr<LlamadaEnCurso> empezar(const QString &url, const DefOperacion &op,
                                            const std::vector<Valor> &argumentos);

    // Un POST con estos bytes tal cual y la respuesta sin leer (bancos de
    // pruebas: el mismo viaje HTTP sin la capa SOAP). Lanza ErrorServicio.
    struct RespuestaHttp {
        int estado = 0;
        QByteArray tipoContenido;
        QByteArray cuerpo;
    };
    RespuestaHttp enviar(const QString &url, const QByteArray &cuerpo, const QByteArray &tipoContenido);

private:
    // El POST ya enviado. Lanza ErrorServicio si la dirección no sirve.
    std::unique_ptr<EnvioHttp> publicar(const QString &url, const QByteArray &cuerpo, const QByteArray &tipoContenido);

    QString ficheroCA_;
    ComprobarCancelacion cancelar_;
    Juego juego_ = Juego::Utf8;
};

// Transporte según la convención de construcción de clientes: nuevo, con los
// sobres en ISO-8859-1.
std::shared_ptr<TransporteSoap> transporteConvenio();

// Base de los seis clientes: su servicio, su dirección y su transporte.
class ClienteServicio {
public:
    // Dirección vacía: la de por defecto (servidor configurado + ruta del
    // servicio, con "?wsdl" si usarWsdl). Sin transporte, uno propio por defecto.
    ClienteServicio(const DefServicio &servicio, bool usarWsdl, const QString &direccion,
                    std::shared_ptr<TransporteSoap> transporte);
    virtual ~ClienteServicio() = default;

    const DefServicio &servicio() const { return servicio_; }
    const QString &direccion() const { return direccion_; }
    bool usaWsdl() const { return usarWsdl_; }
    TransporteSoap &transporte() { return *transporte_; }

protected:
    // Llama a la operación de ese nombre con ese número de argumentos.
    Valor llamar(const QString &operacion, const std::vector<Valor> &argumentos);
    // Igual, pero un resultado nulo es un error (el llamador no recibe nada).
    Valor llamarConResultado(const QString &operacion, const std::vector<Valor> &argumentos);
    // La misma llamada en dos tiempos: se envía ya y el resultado (no nulo)
    // se recoge después.
    std::unique_ptr<LlamadaEnCurso> empezar(const QString &operacion, const std::vector<Valor> &argumentos);
    Valor resultadoNoNulo(LlamadaEnCurso &llamada, const QString &operacion);

private:
    const DefServicio &servicio_;
    bool usarWsdl_;
    QString direccion_;
    std::shared_ptr<TransporteSoap> transporte_;
};

// Dirección por defecto de un servicio: servidor configurado + ruta.
QString direccionPorDefecto(const DefServicio &servicio, bool usarWsdl);

} // namespace quelon::soap
