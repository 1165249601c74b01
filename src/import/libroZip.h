#pragma once

// Libros guardados como zip de partes XML (.xlsx y .ods). Cada parte se lee
// en flujo, descomprimiéndola a medida que QXmlStreamReader la pide: la
// memoria no crece con el tamaño de la hoja. Lo descomprimido y cada dato
// del XML tienen tope (limitesLibro): una bomba zip se rechaza sin llenar
// la memoria.

#include <QSet>
#include <QString>
#include <QXmlStreamReader>
#include <memory>

typedef struct zip zip_t;

namespace quelon::origenes {

class ArchivoZip {
public:
    // `formato` (".xlsx", ".ods") solo sirve para los mensajes.
    ArchivoZip(const QString &archivo, const QString &formato);
    ~ArchivoZip();
    ArchivoZip(const ArchivoZip &) = delete;
    ArchivoZip &operator=(const ArchivoZip &) = delete;

    bool existe(const QString &parte) const;
    const QString &archivo() const { return archivo_; }
    zip_t *zip() const { return zip_; }
    // Lanza ErrorQuelon: "El libro ... está dañado: <detalle>".
    [[noreturn]] void danado(const QString &detalle) const;
    // Lanza ErrorQuelon: el libro no tiene la parte pedida.
    [[noreturn]] void faltaParte(const QString &parte) const;
    // Lanza ErrorQuelon: "El libro ... no se puede importar: <motivo>."
    [[noreturn]] void excesivo(const QString &motivo) const;
    // Anota que se va a leer la parte, que dice descomprimirse en `bytes`;
    // rechaza el libro si lo que suman sus partes pasa del límite.
    void anotarParte(const QString &parte, qint64 bytes);

private:
    QString archivo_;
    QString formato_;
    zip_t *zip_ = nullptr;
    QSet<QString> partesLeidas_;
    qint64 descomprimido_ = 0;
};

// Una parte XML del libro abierta para leerla de principio a fin. Los
// errores del XML o de los datos comprimidos llegan como ErrorQuelon.
class ParteXml {
public:
    ParteXml(ArchivoZip &zip, const QString &parte);
    ~ParteXml();

    QXmlStreamReader &xml() { return xml_; }
    const QXmlStreamReader &xml() const { return xml_; }
    ArchivoZip &zip() const { return zip_; }
    const QString &nombre() const { return parte_; }
    // readNext comprobado; EndDocument al terminar la parte.
    QXmlStreamReader::TokenType siguiente();
    // Salta el elemento que acaba de empezar, con su contenido.
    void saltarElemento();
    // El texto de un elemento simple que acaba de empezar (hasta su fin).
    void leerTexto(QString &texto);
    // Añade al texto de una celda; rechaza el libro si pasa del límite.
    void anadirTexto(QString &texto, QStringView trozo) const;
    bool empieza(QLatin1String nombre) const { return xml_.isStartElement() && xml_.name() == nombre; }
    bool termina(QLatin1String nombre) const { return xml_.isEndElement() && xml_.name() == nombre; }

private:
    [[noreturn]] void error();

    class Entrada;
    ArchivoZip &zip_;
    QString parte_;
    std::unique_ptr<Entrada> entrada_;
    QXmlStreamReader xml_;
};

} // namespace quelon::origenes
