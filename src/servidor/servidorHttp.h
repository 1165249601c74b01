#pragma once

// Servidor HTTP/1.1 mínimo para los servicios locales: conexiones
// persistentes, varias a la vez, peticiones encadenadas contestadas en orden,
// y respuestas que pueden retrasarse o no llegar nunca (fallos a petición).

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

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

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    // Lo leído y no atendido de cada conexión; ocupada mientras una
    // respuesta retrasada no se ha enviado (las siguientes esperan su turno).
    struct Conexion {
        QByteArray pendiente;
        bool ocupada = false;
        bool continuar = false; // ya se contestó 100 Continue a la petición en curso
    };
    void leer(QTcpSocket *socket);
    void atender(QTcpSocket *socket);
    void enviar(QTcpSocket *socket, const RespuestaHttp &respuesta, bool mantener);

    Manejador manejador_;
    QHash<QTcpSocket *, Conexion> conexiones_;
};

} // namespace quelon::servidor
