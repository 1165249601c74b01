/*
 * Manages the quelon-servicios process for a test. arrancar generates the sample data once per
 * folder, then launches the server on a free port and waits until it accepts connections.
 * configurarIni writes that address into the INI, and importarMuestra builds a project from the
 * generated muestra.dbf. The destructor stops the process.
 */
#include "comun/serviciosLocales.h"

#include "base/configQuelon.h"
#include "comun/utilPrueba.h"
#include "import/nuevoProyecto.h"
#include "import/origenDatos.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <sys/resource.h>

namespace quelon::prueba {

int puertoLibre()
{
    QTcpServer s;
    // Port 0 lets the system pick a free port. The socket closes when s goes out of scope, so the
    // port is only free at that moment.
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

ServiciosLocales::ServiciosLocales(QString programa)
    : programa_(programa.isEmpty() ? ejecutable(QStringLiteral("quelon-servicios")) : std::move(programa))
{
}

QString ServiciosLocales::servidor() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(puerto_);
}

bool ServiciosLocales::arrancar(const QStringList &opciones, const QStringList &generar)
{
    // Stopping first lets arrancar be called again, for example with other failure options.
    parar();
    if (!generados_) {
        QProcess gen;
        // With the default generar the command is programa --generar <dir> --registros 200, and it
        // is given up to 120 s to finish.
        gen.start(programa_, QStringList{QStringLiteral("--generar"), dir_.path()} + generar);
        if (!gen.waitForFinished(120000) || gen.exitCode() != 0)
            return false;
        generados_ = true;
    }
    puerto_ = puertoLibre();
    proceso_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proceso_.start(programa_, QStringList{QStringLiteral("--datos"), dir_.path(), QStringLiteral("--puerto"),
                                          QString::number(puerto_)} +
                                  opciones);
    if (!proceso_.waitForStarted(10000))
        return false;
    // Polls up to 200 times, with a 100 ms connect wait and a 25 ms pause, which is about 25 s at
    // most. It gives up early if the process has exited.
    for (int i = 0; i < 200; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, puerto_);
        if (s.waitForConnected(100))
            return true;
        if (proceso_.state() != QProcess::Running)
            return false;
        QThread::msleep(25);
    }
    return false;
}

void ServiciosLocales::limitarDescriptores(int n)
{
    // The modifier runs in the child before exec, so only the server's limit changes. It stays set
    // for later starts.
    proceso_.setChildProcessModifier([n] {
        const rlimit l{rlim_t(n), rlim_t(n)};
        ::setrlimit(RLIMIT_NOFILE, &l);
    });
}

void ServiciosLocales::parar()
{
    if (proceso_.state() != QProcess::NotRunning) {
        // terminate comes first, and kill is used only if the process is still running after 5 s.
        proceso_.terminate();
        if (!proceso_.waitForFinished(5000))
            proceso_.kill();
        proceso_.waitForFinished(5000);
    }
}

void ServiciosLocales::configurarIni() const
{
    FicheroIni ini = config::ini();
    for (const auto &d : config::direccionesServicio())
        ini.escribir(QLatin1String(config::seccionWsdl), QLatin1String(d.clave), servidor() + QLatin1String(d.ruta));
}

bool ServiciosLocales::importarMuestra(const QString &proyecto) const
{
    DescripcionOrigen d;
    d.tipo = TipoOrigen::DBase;
    d.archivo = datos() + QStringLiteral("/muestra.dbf");
    auto origen = abrirOrigen(d);
    return nuevoProyecto(proyecto, sentenciaCrearTemporal1(origen->campos()), *origen);
}

} // namespace quelon::prueba
