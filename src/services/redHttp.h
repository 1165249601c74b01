#pragma once

// POST HTTP con libcurl, movido por el bucle de eventos de Qt del hilo que
// llama: sin hilos propios, y la respuesta solo se lee mientras ese bucle
// gira, trozo a trozo. Así una respuesta enorme o sin fin se corta en cuanto
// pasa del máximo sin que nada la guarde antes entera, y una comprimida se
// mide ya descomprimida. Las conexiones persistentes se comparten en todo el
// proceso; HTTPS verifica la cadena y el nombre del servidor; el proxy es el
// de las variables de entorno del sistema.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace quelon::soap {

class EnvioHttp {
public:
    struct Peticion {
        QByteArray url;                // ya validada: http o https
        QByteArray cuerpo;
        QList<QByteArray> cabeceras;   // "Nombre: valor"
        QString ficheroCA;             // autoridades que se suman a las del sistema
        qint64 maximoRespuesta = 0;    // bytes ya descomprimidos
    };

    // Envía ya: en una conexión reutilizada la petición sale antes de volver.
    explicit EnvioHttp(Peticion peticion);
    // Si no ha terminado, la corta y cierra su conexión.
    ~EnvioHttp();
    EnvioHttp(const EnvioHttp &) = delete;
    EnvioHttp &operator=(const EnvioHttp &) = delete;

    bool terminado() const;
    // Se llama al terminar (bien o mal), desde el bucle de eventos.
    void alTerminar(std::function<void()> aviso);

    // Tras terminar:
    bool excesiva() const;     // pasó del máximo (anunciada o recibida)
    bool fallida() const;      // fallo de red, de TLS o de protocolo
    QString motivoFallo() const;
    int estado() const;        // código HTTP
    QByteArray tipoContenido() const;
    QByteArray cuerpo();       // se entrega una vez

    struct Estado;

private:
    std::unique_ptr<Estado> e_;
};

} // namespace quelon::soap
