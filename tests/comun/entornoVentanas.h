#pragma once

// Lo común de las pruebas de ventanas sobre la muestra de demostración: el
// INI en una carpeta temporal, los servicios locales en marcha y apuntados
// en él, la interfaz de las ventanas con la lista de errores a la vista y la
// muestra importada una vez. La clase de la prueba deriva de él.

#include "app/interfazVentanas.h"
#include "comun/serviciosLocales.h"
#include "store/dataQuelon.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace quelon {
class TFormPrincipal;
}

namespace quelon::prueba {

// Las ventanas con la lista de errores guardada en vez de mostrada.
class InterfazGuion : public InterfazVentanas {
public:
    void mostrarErrores(const QStringList &lista) override { errores << lista; }
    QStringList errores;
};

class EntornoVentanas {
protected:
    // Para initTestCase: el INI por defecto apuntando a los servicios, con una
    // muestra de esos registros (y el servidor con esas opciones), y la
    // muestra importada en muestra(), que queda abierta. false si algo falla.
    bool prepararEntorno(int registros, const QStringList &opcionesServicios = {});
    QString muestra() const { return dir.filePath(QStringLiteral("muestra.qln")); }
    // Para init y cleanup de las pruebas que trabajan cada una en su copia de
    // la muestra (cerrada): mensajes al guion y olvidados, lista de errores
    // vacía y la copia de la función en curso (su ruta; vacía si no se pudo
    // hacer); al acabar, mensajes otra vez en cuadros y el proyecto cerrado.
    QString empezarConCopia();
    void terminarConCopia();
    // La ventana principal mostrada (crea sus clientes) con ese proyecto
    // abierto; si no, la prueba no puede seguir y se para.
    static std::unique_ptr<TFormPrincipal> ventanaCon(const QString &proyecto);

    QTemporaryDir dir;
    ServiciosLocales servicios;
    std::unique_ptr<InterfazGuion> ventanas;
    std::unique_ptr<TDataQuelon> datos;
};

} // namespace quelon::prueba
