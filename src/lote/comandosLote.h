#pragma once

// Registro de órdenes de quelon-lote. Cada orden vive en su propio fichero
// y se da de alta con un objeto estático RegistroOrden.

#include <QHash>
#include <QStringList>
#include <functional>

namespace quelon::lote {

struct Orden {
    QString nombre;
    QString uso;          // línea de uso, p. ej. "importar ORIGEN PROYECTO.qln [--hoja H]"
    QString descripcion;  // una frase
    std::function<int(const QStringList &argumentos)> ejecutar;  // estado de salida
    // Dibuja (el PDF del informe): necesita Qt Gui, sin pantalla (offscreen).
    bool conGui = false;
};

// La orden que pide la línea de órdenes (tras las opciones globales), o nullptr.
const Orden *ordenPedida(int argc, char *argv[]);

QList<Orden> &ordenes();
// Añade las órdenes de los procesos que tienen una (codificar-municipios, ...).
void anadirOrdenesProcesos();

struct RegistroOrden {
    explicit RegistroOrden(Orden o) { ordenes().append(std::move(o)); }
};

// Ayudas para leer las opciones "--nombre valor" de una orden.
class Opciones {
public:
    // conValor: opciones que llevan valor; banderas: las que no.
    Opciones(const QStringList &argumentos, const QStringList &conValor, const QStringList &banderas = {});
    bool valido() const { return error_.isEmpty(); }
    const QString &error() const { return error_; }
    QString valor(const QString &opcion, const QString &porDefecto = {}) const;
    bool tiene(const QString &opcion) const;
    const QStringList &posicionales() const { return posicionales_; }

private:
    QHash<QString, QString> valores_;
    QStringList posicionales_;
    QString error_;
};

// Salida de texto (UTF-8) para las órdenes.
void escribir(const QString &linea);
void escribirError(const QString &linea);

} // namespace quelon::lote
