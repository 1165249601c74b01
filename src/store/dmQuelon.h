#pragma once

// Módulo de datos del programa: la única conexión a la base de trabajo (el
// fichero del proyecto), ejecutarSQL, la tabla parametros y las operaciones
// de esquema comunes a todos los procesos.

#include "store/motorBD.h"

#include <QString>
#include <QVariantList>

namespace quelon {

// Columnas de estado de temporal1, en el orden en que se crean.
inline const QStringList &columnasEstado()
{
    static const QStringList c{QStringLiteral("__estadoCalle"), QStringLiteral("__estadoMunic"),
                               QStringLiteral("__estadoNorma"), QStringLiteral("__estadoCoord"),
                               QStringLiteral("__estadoUnEst")};
    return c;
}

class TDataQuelon {
public:
    TDataQuelon();
    static TDataQuelon &instancia();   // el creado al arrancar

    MotorBD &motor() { return motor_; }

    // Fija el fichero de la base de trabajo sin abrirla (quitando blancos).
    void fijarBaseDatos(const QString &ruta);
    QString baseDatos() const { return rutaBase_; }
    // Abre la base fijada si no está abierta. Lanza ErrorQuelon.
    void abrir();

    // Ejecuta una sentencia del programa. El error lleva el texto
    // "Error en el proceso" seguido de la sentencia y del mensaje del motor.
    int ejecutarSQL(const QString &sentencia, const QVariantList &parametros = {});
    qint64 consultarEntero(const QString &select, const QVariantList &parametros = {});

    // Tabla parametros
    void crearTablaParametros();
    void guardarParametro(const QString &nombre, const QString &valor, const QString &tipo);
    struct Parametro {
        QString nombre, valor, tipo;
    };
    QList<Parametro> leerParametros();

    // Operaciones de esquema
    void crearColumnasEstado();
    void crearClavePrimaria();
    // Muestra la ventana de espera mientras crea el índice. El nombre físico
    // lleva la tabla delante (ver sql::nombreIndice).
    void crearIndice(const QString &tabla, const QString &indice, bool unico, const QStringList &columnas);

private:
    MotorBD motor_;
    QString rutaBase_;
};

} // namespace quelon
