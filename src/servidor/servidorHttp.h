#pragma once

// Servidor HTTP/1.1 mínimo para los servicios locales: conexiones
// persistentes, varias a la vez, peticiones encadenadas contestadas en orden,
// y respuestas que pueden retrasarse o no llegar nunca (fallos a petición).
// Un cliente lento no deja fuera a los demás: cada petición tiene un tiempo
// para llegar, una conexión sin peticiones se cierra al rato, y sin
// descriptores libres la conexión que más lleva esperando deja sitio a la
// nueva.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>

#include <functional>

class QTcpSocket;
class QTimer;

namespace quelon::servidor {

struct PeticionHttp {
    QByteArray metodo;
    QByteArray ruta;      // sin la consulta (?wsdl...)
    QByteArray consulta;
    QHash<QByteArray, QByteArray> cabeceras; // nombres en minúsculas
    QByteArray cuerpo;
};

struct RespuestaHttp {
    int estado = 200;
    QByteArray tipoContenido = "text/xml; charset=utf-8";
    QByteArray cuerpo;
    int retrasoMs = 0;     // espera antes de contestar
    bool cortar = false;   // cerrar la conexión sin contestar
};

class ServidorHttp : public QTcpServer {
    Q_OBJECT
public:
    using Manejador = std::function<RespuestaHttp(const PeticionHttp &)>;
    explicit ServidorHttp(Manejador manejador, QObject *padre = nullptr);

    // Límites de una petición; lo que los pase recibe 413 y se cierra.
    static constexpr qsizetype maximoCabeceras = 64 * 1024;
    static constexpr qsizetype maximoCuerpo = 256 * 1024 * 1024;

    // Tiempo para recibir una petición (las cabeceras, y cada trozo del
    // cuerpo) y el de una conexión abierta sin peticiones; pasado, se cierra.
    void fijarEsperas(int cabecerasMs, int inactivaMs);
    static constexpr int esperaCabecerasPorDefecto = 10000;
    static constexpr int esperaInactivaPorDefecto = 30000;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    // Lo leído y no atendido de cada conexión; ocupada mientras una
    // respuesta retrasada no se ha enviado (las siguientes esperan su turno).
    struct Conexion {
        QByteArray pendiente;
        bool ocupada = false;
        bool continuar = false; // ya se contestó 100 Continue a la petición en curso
        QElapsedTimer desde;    // desde cuándo espera la petición en curso o, sin nada pendiente, la siguiente
    };
    void leer(QTcpSocket *socket);
    void cerrarVencidas();
    void dejarSitio();
    void cerrar(QTcpSocket *socket, const QByteArray &despedida = {});
    void atender(QTcpSocket *socket);
    void enviar(QTcpSocket *socket, const RespuestaHttp &respuesta, bool mantener);

    Manejador manejador_;
    QHash<QTcpSocket *, Conexion> conexiones_;
    int esperaCabecerasMs_ = esperaCabecerasPorDefecto;
    int esperaInactivaMs_ = esperaInactivaPorDefecto;
    qsizetype maximoConexiones_;
    QTimer *vigilancia_;
};

} // namespace quelon::servidor
