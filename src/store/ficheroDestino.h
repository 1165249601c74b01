#pragma once

// Un fichero que se exporta se escribe aparte, en una carpeta oculta junto al
// destino (el mismo disco: cambiarlo de sitio es un rename), y solo sustituye
// al que hubiera cuando está entero, volcado al disco y cerrado sin error. Si
// algo falla antes de colocar(), el destino queda como estaba y lo escrito se
// borra al destruir el objeto.
//
//   FicheroDestino f(ruta);
//   escribir(f.temporal());   // los ficheros hermanos (.shx, .dbt...) a su lado
//   f.colocar();

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace quelon {

class FicheroDestino {
public:
    // Un enlace simbólico se sigue: se sustituye el fichero al que apunta.
    // ErrorQuelon si en la carpeta no se puede escribir.
    explicit FicheroDestino(const QString &destino);
    FicheroDestino(const FicheroDestino &) = delete;
    FicheroDestino &operator=(const FicheroDestino &) = delete;

    // Donde escribir: el mismo nombre de fichero, en la carpeta temporal.
    QString temporal() const;
    // La ruta que se sustituye (la del fichero al que apunta un enlace).
    const QString &destino() const { return destino_; }

    // Empieza por una copia del fichero que hay en el destino, para
    // modificarla en lugar de escribirla de cero.
    void copiarExistente();

    // Pone en su sitio cada fichero escrito, los hermanos antes y el
    // principal el último. `hermanosViejos`: extensiones (sin punto) de
    // ficheros hermanos del destino anterior que se borran si la nueva
    // versión no los trae (un índice espacial, un memo que ya no hace falta).
    void colocar(const QStringList &hermanosViejos = {});

private:
    QString destino_;
    QTemporaryDir carpeta_;
};

} // namespace quelon
