#pragma once

// Fichero INI al modo de Windows: secciones y claves sin distinguir
// mayúsculas, valores tal cual (sin escapes, "c:\quelon.log" se lee como está),
// y al escribir se conserva el resto del fichero (orden, comentarios).

#include <QString>
#include <QStringList>

namespace quelon {

class FicheroIni {
public:
    explicit FicheroIni(QString ruta);

    bool existe() const;
    // Lee del disco en cada llamada: lo que el usuario edite con el programa
    // abierto vale en la siguiente lectura.
    QString leer(const QString &seccion, const QString &clave, const QString &porDefecto = {}) const;
    bool contiene(const QString &seccion, const QString &clave) const;
    // Escribe la clave y guarda el fichero al momento. false si no se pudo.
    bool escribir(const QString &seccion, const QString &clave, const QString &valor);
    const QString &ruta() const { return ruta_; }

private:
    QStringList lineas() const;
    QString ruta_;
};

} // namespace quelon
