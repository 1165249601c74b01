#pragma once

// Los servicios locales de referencia (quelon-servicios) en marcha para una
// prueba: datos pequeños generados en una carpeta temporal, un puerto libre y
// el INI de la prueba apuntando a ellos.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace quelon::prueba {

class ServiciosLocales {
public:
    // Por defecto, el quelon-servicios recién compilado.
    explicit ServiciosLocales(QString programa = {});

    // Genera los datos (una vez por carpeta) y arranca el servidor con las
    // opciones de fallos dadas. false si no arrancó.
    bool arrancar(const QStringList &opciones = {}, const QStringList &generar = {QStringLiteral("--registros"), QStringLiteral("200")});
    void parar();
    ~ServiciosLocales() { parar(); }
    // Límite de ficheros abiertos (RLIMIT_NOFILE) del servidor en los próximos arranques.
    void limitarDescriptores(int n);

    int puerto() const { return puerto_; }
    QString servidor() const;                 // http://127.0.0.1:PUERTO
    QString datos() const { return dir_.path(); }
    // Importa la muestra.dbf generada en un proyecto nuevo (queda abierto).
    bool importarMuestra(const QString &proyecto) const;
    // Escribe en el INI en uso las seis direcciones apuntando a este servidor.
    void configurarIni() const;

private:
    QString programa_;
    QTemporaryDir dir_;
    QProcess proceso_;
    int puerto_ = 0;
    bool generados_ = false;
};

// Un puerto TCP libre de 127.0.0.1 en este momento.
int puertoLibre();

} // namespace quelon::prueba
