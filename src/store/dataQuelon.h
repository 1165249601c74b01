#pragma once

// Módulo de datos del programa: la única conexión a la base de trabajo (el
// fichero del proyecto), ejecutarSQL, la tabla parametros y las operaciones
// de esquema comunes a todos los procesos.

#include "store/bloqueoProyecto.h"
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
    // Abre la base fijada si no está abierta, como se abrió la última vez
    // (para escribir, o solo para leer). Lanza ErrorQuelon.
    void abrir();

    enum class Acceso {
        Escritura,            // con el bloqueo; si otro programa lo tiene, ErrorQuelon
        Lectura,              // sin bloqueo y sin escribir nada (info, exportar)
        EscrituraSiSePuede,   // como Escritura; si otro programa lo tiene, solo para leer
    };
    // Abre un proyecto existente como base de trabajo. Un fichero que no es
    // un proyecto no se abre ni se modifica. Si falla, sigue abierta la base
    // que lo estaba. Lanza ErrorQuelon.
    void abrirProyecto(const QString &ruta, Acceso acceso);
    // Se abrió solo para leer porque otro programa lo tiene abierto.
    bool abiertoEnOtroPrograma() const { return otroPrograma_; }
    // El bloqueo que tomó quien construyó el proyecto (importación) pasa a
    // ser el de la base de trabajo; uno vacío no cambia nada.
    void adoptarBloqueo(BloqueoProyecto &&bloqueo);

    // Cómo está abierta la base ahora, para volver a ella tras un intento fallido.
    struct Apertura {
        QString ruta;
        bool abierta = false, lectura = false, otroPrograma = false;
    };
    Apertura apertura() const;
    // No lanza: si ya no se puede abrir, queda sin base abierta.
    void volverA(const Apertura &a);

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
    // Igual, con un término SQL por columna (una columna o una expresión
    // sobre ella, como "trim([c]) collate nocase"); el mensaje da las columnas.
    void crearIndice(const QString &tabla, const QString &indice, const QStringList &columnas,
                     const QStringList &terminos);

private:
    void crearIndiceSql(const QString &tabla, const QString &indice, bool unico, const QStringList &columnas,
                        const QString &terminos);

    // Antes que el motor: al destruirse, la conexión se cierra antes de soltar el bloqueo.
    BloqueoProyecto bloqueo_;
    MotorBD motor_;
    QString rutaBase_;
    bool lectura_ = false;
    bool otroPrograma_ = false;
};

} // namespace quelon
