#pragma once

// Arranca quelon-servicios en un puerto libre para una prueba y lo detiene
// al destruirse.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace quelon::prueba {

class ServidorPrueba {
public:
    explicit ServidorPrueba(const QString &datos, const QStringList &opciones = {});
    ~ServidorPrueba();
    bool enMarcha() const { return puerto_ > 0; }
    int puerto() const { return puerto_; }
    QString url(const QString &puerto) const; // url del servicio de ese puerto WSDL
    QString salida() const { return salida_; }

private:
    QProcess proceso_;
    int puerto_ = 0;
    QString salida_;
};

// Ejecuta quelon-servicios con esos argumentos y devuelve su código de salida.
int ejecutarServicios(const QStringList &argumentos, QString *salida = nullptr, int esperaMs = 60000);

} // namespace quelon::prueba
