// Programa de escritorio Quelon.

#include "app/aplicacionQuelon.h"
#include "app/formPrincipal.h"
#include "app/idiomaEspanol.h"
#include "app/inhibidorSalvapantallas.h"
#include "app/interfazVentanas.h"
#include "base/registroActividad.h"
#include "store/dataQuelon.h"
#include "version.h"

#include <csignal>
#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>
#include <cstring>
#include <optional>

using namespace quelon;

namespace {

const char *textoUso =
    "Uso: quelon [PROYECTO.qln]\n"
    "\n"
    "Abre Quelon. Con un proyecto, lo abre directamente en lugar de mostrar el\n"
    "diálogo de inicio (así lo abre el escritorio al pulsar un fichero .qln).\n"
    "\n"
    "Opciones:\n"
    "  --version   muestra la versión y termina\n"
    "  --ayuda     muestra este texto\n";

// --version y --ayuda se atienden antes de crear la aplicación, que sin
// pantalla no arrancaría. Devuelve el estado de salida si hay que terminar.
std::optional<int> atenderOpcionesInformativas(int argc, char *argv[])
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("quelon " QUELON_VERSION "\n", stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--ayuda") == 0 || std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(textoUso, stdout);
            return 0;
        }
    }
    return std::nullopt;
}

// El proyecto de la línea de órdenes (ya sin las opciones que Qt atiende).
// Devuelve false, tras avisar, si sobra o no se entiende algún argumento.
bool leerProyecto(const QStringList &argumentos, QString &proyecto)
{
    bool soloFicheros = false;
    for (const QString &a : argumentos.mid(1)) {
        if (!soloFicheros && a == QLatin1String("--")) {
            soloFicheros = true;
            continue;
        }
        QString error;
        if (!soloFicheros && a.startsWith(QLatin1Char('-')))
            error = QStringLiteral("Opción desconocida: ") + a;
        else if (!proyecto.isEmpty())
            error = QStringLiteral("Solo se puede abrir un proyecto; sobra: ") + a;
        if (!error.isEmpty()) {
            std::fprintf(stderr, "quelon: %s\n\n%s", qUtf8Printable(error), textoUso);
            return false;
        }
        proyecto = QFileInfo(a).absoluteFilePath();
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const auto salida = atenderOpcionesInformativas(argc, argv))
        return *salida;
    AplicacionQuelon app(argc, argv);
    // Pasar del tamaño máximo de fichero (ulimit -f) es un error de escritura
    // más, que la exportación o la importación deshacen, no una muerte súbita.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication::setApplicationName(QStringLiteral("quelon"));
    QApplication::setApplicationVersion(QStringLiteral(QUELON_VERSION));
    QString proyecto;
    if (!leerProyecto(QApplication::arguments(), proyecto))
        return 2;
    // El escritorio asocia las ventanas con quelon.desktop y su icono.
    QApplication::setDesktopFileName(QStringLiteral("quelon"));
    QIcon icono;
    for (const char *lado : {"48", "256"})
        icono.addFile(QStringLiteral(":/iconos/quelon-%1.png").arg(QLatin1String(lado)));
    QApplication::setWindowIcon(icono);
    ponerEspanol(app);

    // Lo primero, la única ventana de progreso y el registro sin configurar.
    InterfazVentanas ventanas;
    reiniciarLog();
    InhibidorSalvapantallas salvapantallas;

    TDataQuelon datos;
    TFormPrincipal principal;
    if (!proyecto.isEmpty())
        principal.abrirAlMostrar(proyecto);
    principal.show();
    return app.exec();
}
