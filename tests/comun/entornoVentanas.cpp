/*
 * Shared setup for the window tests. prepararEntorno runs once: it points the INI at the temporary
 * folder, starts the local services, writes their addresses into the INI and imports the sample.
 * empezarConCopia and terminarConCopia bracket each test, which works on its own copy of the
 * sample. ventanaCon opens a main window on a project.
 */
#include "comun/entornoVentanas.h"

#include "app/comandosProyecto.h"
#include "app/cuadroMensaje.h"
#include "app/formPrincipal.h"
#include "base/configQuelon.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace quelon::prueba {

bool EntornoVentanas::prepararEntorno(int registros, const QStringList &opcionesServicios)
{
    // The INI path has to be fixed before crearIniPorDefecto, so that the default file is written
    // inside the temporary folder.
    config::fijarRutaIni(dir.filePath(QStringLiteral("quelon.ini")));
    if (!config::crearIniPorDefecto())
        return false;
    TFormPrincipal::omitirDialogoInicio(true);
    ventanas = std::make_unique<InterfazGuion>();
    datos = std::make_unique<TDataQuelon>();
    // The services must be running before configurarIni, because the addresses it writes include
    // the port chosen when they start.
    if (!servicios.arrancar(opcionesServicios, {QStringLiteral("--registros"), QString::number(registros)}))
        return false;
    servicios.configurarIni();
    return servicios.importarMuestra(muestra());
}

QString EntornoVentanas::empezarConCopia()
{
    CuadroMensaje::modoGuion(true);
    CuadroMensaje::olvidarTextos();
    ventanas->errores.clear();
    // The copy is named after the current test function, so each test gets its own file. Any
    // leftover from an earlier run is removed first because QFile::copy does not overwrite.
    const QString copia = dir.filePath(QStringLiteral("p_%1.qln").arg(QLatin1String(QTest::currentTestFunction())));
    QFile::remove(copia);
    return QFile::copy(muestra(), copia) ? copia : QString();
}

void EntornoVentanas::terminarConCopia()
{
    CuadroMensaje::modoGuion(false);
    TDataQuelon::instancia().motor().cerrar();
}

std::unique_ptr<TFormPrincipal> EntornoVentanas::ventanaCon(const QString &proyecto)
{
    auto v = std::make_unique<TFormPrincipal>();
    QSignalSpy mostrada(v.get(), &TFormPrincipal::primeraVezMostrada);
    v->show();
    // qFatal stops the whole run, since no later step can work without the window.
    if (!mostrada.wait(5000))
        qFatal("La ventana no terminó de mostrarse");
    if (!v->proyecto().abrirProyecto(proyecto))
        qFatal("No se abrió el proyecto");
    return v;
}

} // namespace quelon::prueba
