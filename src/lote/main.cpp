// quelon-lote: el mismo trabajo que las ventanas, desde la línea de órdenes.

#include "base/configQuelon.h"
#include "lote/comandosLote.h"
#include "lote/interfazConsola.h"
#include "store/dataQuelon.h"
#include "base/errorQuelon.h"
#include "base/paradaOrdenada.h"
#include "version.h"

#include <csignal>
#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>
#include <optional>

using namespace quelon;

namespace {

// Builds the help from the registered commands, so the commands added by anadirOrdenesProcesos
// appear only if it runs first.
QString textoUso()
{
    QStringList l;
    l << QStringLiteral("Uso: quelon-lote [--ini FICHERO] [--responder si|no] ORDEN [ARGUMENTOS]")
      << QString()
      << QStringLiteral("Opciones globales:")
      << QStringLiteral("  --ini FICHERO        fichero de configuración (por defecto, el mismo que usa quelon)")
      << QStringLiteral("  --responder si|no    respuesta a las preguntas Sí/No de los procesos (por defecto, si;")
      << QStringLiteral("                       a \"El servicio no responde. ¿Continuar?\", por defecto no)")
      << QStringLiteral("  --version            muestra la versión y termina")
      << QStringLiteral("  --ayuda              muestra este texto")
      << QString()
      << QStringLiteral("Órdenes:");
    for (const auto &o : lote::ordenes()) {
        l << QStringLiteral("  ") + o.uso;
        l << QStringLiteral("      ") + o.descripcion;
    }
    l << QString() << QStringLiteral("Códigos de salida:")
      << QStringLiteral("  0  terminado")
      << QStringLiteral("  1  error (el mensaje lo explica; también, no se pudo guardar en el proyecto)")
      << QStringLiteral("  2  orden, opción o argumento incorrecto")
      << QStringLiteral("  3  ninguna llamada tuvo respuesta utilizable, o se paró porque el servicio no respondía")
      << QStringLiteral("  4  cancelado (SIGINT o SIGTERM)");
    return l.join(QLatin1Char('\n'));
}

} // namespace

int main(int argc, char *argv[])
{
    // Solo las órdenes que dibujan cargan Qt Gui, y sin pantalla: quelon-lote
    // sigue funcionando en un servidor.
    const lote::Orden *pedida = lote::ordenPedida(argc, argv);
    // A platform set by the user in QT_QPA_PLATFORM is respected; offscreen is forced only when it
    // is unset.
    if (pedida && pedida->conGui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The Gui or Core choice has to be made when the application object is built, which is why the
    // command is looked up on the raw argv first.
    const std::unique_ptr<QCoreApplication> aplicacion = pedida && pedida->conGui
                                                              ? std::make_unique<QGuiApplication>(argc, argv)
                                                              : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication &app = *aplicacion;
    // Pasar del tamaño máximo de fichero (ulimit -f) es un error de escritura
    // más, que la exportación o la importación deshacen, no una muerte súbita.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication::setApplicationName(QStringLiteral("quelon-lote"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUELON_VERSION));

    // This must run before the option loop, because both the help text and the command search
    // below read ordenes().
    lote::anadirOrdenesProcesos();
    QStringList args = app.arguments().mid(1);
    std::optional<bool> respuesta;
    // Global options are consumed up to the first argument without "--", which is the command
    // name. --version and --ayuda end at once with status 0.
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString op = args.takeFirst();
        if (op == QLatin1String("--version")) {
            lote::escribir(QStringLiteral("quelon-lote ") + QStringLiteral(QUELON_VERSION));
            return 0;
        }
        if (op == QLatin1String("--ayuda") || op == QLatin1String("--help")) {
            lote::escribir(textoUso());
            return 0;
        }
        // --ini and --responder at the very end, with no value after them, are a usage error
        // (status 2).
        if ((op == QLatin1String("--ini") || op == QLatin1String("--responder")) && args.isEmpty()) {
            lote::escribirError(QStringLiteral("Falta el valor de la opción %1").arg(op));
            return 2;
        }
        if (op == QLatin1String("--ini")) {
            config::fijarRutaIni(args.takeFirst());
        } else if (op == QLatin1String("--responder")) {
            // Any value other than "no" (any case) means yes, so "si", "sí" or "x" all give true.
            respuesta = args.takeFirst().toLower() != QLatin1String("no");
        } else {
            lote::escribirError(QStringLiteral("Opción desconocida: %1\n\n").arg(op) + textoUso());
            return 2;
        }
    }
    // Options with no command print the help to standard error and give status 2.
    if (args.isEmpty()) {
        lote::escribirError(textoUso());
        return 2;
    }

    const QString nombre = args.takeFirst();
    for (const auto &o : lote::ordenes()) {
        if (o.nombre != nombre)
            continue;
        // Without --responder, Yes/No questions get Yes and the service question gets No; with it,
        // both get the given answer.
        lote::InterfazConsola consola(respuesta.value_or(true), respuesta.value_or(false));
        // The console object lives on this stack frame until the command returns or throws.
        fijarInterfaz(&consola);
        lote::instalarParadaOrdenada();
        // Lives for the whole command run and is destroyed after it, including when one of the
        // exceptions below is caught.
        TDataQuelon datos;
        try {
            // The command's own status is returned. Only Interrupcion (status 4) and ErrorQuelon
            // (status 1) are caught here.
            return o.ejecutar(args);
        } catch (const Interrupcion &e) {
            // Como una codificación cancelada: parada en orden, estado 4.
            lote::escribirError(e.mensaje());
            return 4;
        } catch (const ErrorQuelon &e) {
            lote::escribirError(e.mensaje());
            return 1;
        }
    }
    // Reached only when no registered command has this name.
    lote::escribirError(QStringLiteral("Orden desconocida: %1\n\n").arg(nombre) + textoUso());
    return 2;
}
