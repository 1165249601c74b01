#pragma once

// Un proyecto se abre para escribir en un solo programa a la vez. Quien lo
// abre deja a su lado "<proyecto>.lock" (QLockFile, con el nombre sin enlaces
// simbólicos) y pone un candado en el propio fichero (el mismo por cualquier
// enlace duro): otro programa, ventana o quelon-lote, que quiera escribir en
// él lo ve y no cambia nada; leerlo sí puede. El bloqueo de un programa que
// terminó sin soltarlo (una caída, un kill -9) no cuenta: su proceso ya no
// existe.

#include <QString>
#include <memory>

class QLockFile;

namespace quelon {

inline QString textoAbiertoEnOtroPrograma()
{
    return QStringLiteral("El proyecto está abierto en otro programa");
}

class BloqueoProyecto {
public:
    enum class Estado {
        Tomado,         // es nuestro
        YaEsNuestro,    // este programa ya lo tiene con otro objeto: este queda vacío
        OtroPrograma,
        SinPermiso,     // la carpeta no deja crear el fichero del bloqueo
    };

    BloqueoProyecto();
    ~BloqueoProyecto();
    BloqueoProyecto(BloqueoProyecto &&otro) noexcept;
    BloqueoProyecto &operator=(BloqueoProyecto &&otro) noexcept;

    // Toma el bloqueo de `ruta`; el que tuviera antes se suelta solo si este se toma.
    Estado tomar(const QString &ruta);
    void soltar();
    // Tras sustituir el fichero del proyecto (importar, compactar), el
    // candado pasa al fichero nuevo.
    void renovar();
    bool tomado() const { return bool(fichero_); }
    // Ruta absoluta, sin enlaces simbólicos, del proyecto bloqueado; vacía si ninguno.
    const QString &ruta() const { return ruta_; }

    // Otro programa tiene el proyecto abierto para escribir (este no cuenta).
    static bool enUsoPorOtroPrograma(const QString &ruta);

private:
    std::unique_ptr<QLockFile> fichero_;
    QString ruta_;
    QString identidad_;   // dispositivo e inodo del fichero con el candado
};

} // namespace quelon
