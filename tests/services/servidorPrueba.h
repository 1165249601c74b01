#pragma once

// Servidor HTTP/1.1 mínimo para las pruebas del transporte: conexiones
// persistentes y, a voluntad, respuestas troceadas, cortadas, truncadas,
// lentas o que nunca llegan. Corre en el mismo hilo que el cliente: el bucle
// de eventos local de la llamada lo atiende.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

namespace quelon::prueba {

struct PeticionHttp {
    QByteArray metodo, ruta;
    QHash<QByteArray, QByteArray> cabeceras;   // nombres en minúsculas
    QByteArray cuerpo;
};

struct RespuestaHttp {
    enum class Modo { Normal, Troceada, Cortar, Truncar, Callar };
    int estado = 200;
    QByteArray cuerpo;
    QByteArray tipoContenido = "text/xml; charset=utf-8";
    Modo modo = Modo::Normal;
    int retardoMs = 0;
};

class ServidorPrueba : public QObject {
    Q_OBJECT
public:
    using Manejador = std::function<RespuestaHttp(const PeticionHttp &)>;
    explicit ServidorPrueba(Manejador manejador, QObject *padre = nullptr);
    ~ServidorPrueba() override;

    QString url(const QString &ruta = QStringLiteral("/quelon2/services/CodificadorVia")) const;
    void fijarManejador(Manejador m) { manejador_ = std::move(m); }
    const QList<PeticionHttp> &peticiones() const { return peticiones_; }
    int conexiones() const { return conexiones_; }

private:
    void atender(QTcpSocket *s);
    void responder(QTcpSocket *s, const RespuestaHttp &r);

    QTcpServer servidor_;
    Manejador manejador_;
    QList<PeticionHttp> peticiones_;
    QHash<QTcpSocket *, QByteArray> pendiente_;
    int conexiones_ = 0;
};

} // namespace quelon::prueba
