#pragma once

// Servidor HTTP/1.1 mínimo para las pruebas del transporte: conexiones
// persistentes y, a voluntad, respuestas troceadas, cortadas, truncadas,
// lentas, que nunca llegan, enormes, sin fin o que gotean. Corre en el mismo hilo que el cliente: el bucle
// de eventos local de la llamada lo atiende.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpServer>

#include <functional>
#include <memory>

class QTcpSocket;

namespace quelon::prueba {

struct PeticionHttp {
    QByteArray metodo, ruta;
    QHash<QByteArray, QByteArray> cabeceras;   // nombres en minúsculas
    QByteArray cuerpo;
};

struct RespuestaHttp {
    // Goteo: la cabecera de una vez y el cuerpo byte a byte cada goteoMs.
    enum class Modo { Normal, Troceada, Cortar, Truncar, Callar, Goteo };
    int estado = 200;
    QByteArray cuerpo;
    QByteArray tipoContenido = "text/xml; charset=utf-8";
    Modo modo = Modo::Normal;
    int retardoMs = 0;
    QByteArray codificacion{};        // Content-Encoding; el cuerpo ya va codificado
    qint64 longitudAnunciada = -1;    // Content-Length distinto del real
    int goteoMs = 50;
    // Troceada: tras el cuerpo, el relleno tantas veces (-1: sin fin) y la
    // cola. Se escribe según sale, así que este lado no guarda megas.
    QByteArray relleno{};
    qint64 repeticiones = 0;
    QByteArray cola{};
};

class ServidorPrueba : public QObject {
    Q_OBJECT
public:
    using Manejador = std::function<RespuestaHttp(const PeticionHttp &)>;
    explicit ServidorPrueba(Manejador manejador, QObject *padre = nullptr);
    // Por HTTPS con este certificado y su clave (ficheros PEM).
    ServidorPrueba(Manejador manejador, const QString &certificado, const QString &clave);
    ~ServidorPrueba() override;

    QString url(const QString &ruta = QStringLiteral("/quelon2/services/CodificadorVia"),
                const QString &servidor = QStringLiteral("127.0.0.1")) const;
    void fijarManejador(Manejador m) { manejador_ = std::move(m); }
    const QList<PeticionHttp> &peticiones() const { return peticiones_; }
    int conexiones() const { return conexiones_; }
    // Cuántas peticiones llegaron a estar a la vez recibidas y sin contestar.
    int simultaneasMaximas() const { return simultaneasMaximas_; }

private:
    void atender(QTcpSocket *s);
    void responder(QTcpSocket *s, const RespuestaHttp &r);
    static void escribirTrozo(QTcpSocket *s, const QByteArray &trozo);
    static void rellenar(QTcpSocket *s, const RespuestaHttp &r);
    static void gotear(QTcpSocket *s, const QByteArray &cuerpo, int intervaloMs);

    void escuchar();

    std::unique_ptr<QTcpServer> servidor_;
    bool tls_ = false;
    Manejador manejador_;
    QList<PeticionHttp> peticiones_;
    QHash<QTcpSocket *, QByteArray> pendiente_;
    int conexiones_ = 0;
    int sinContestar_ = 0;
    int simultaneasMaximas_ = 0;
};

} // namespace quelon::prueba
