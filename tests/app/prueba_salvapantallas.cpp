// Inhibición del salvapantallas contra un bus de sesión propio de la prueba
// con un servicio org.freedesktop.ScreenSaver de imitación.

#include "app/inhibidorSalvapantallas.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace quelon;

// Stands in for the desktop screensaver service. It records each Inhibit call as
// "application|reason" and each cookie handed to UnInhibit. Inhibit always answers 42, so the
// release can be matched to the request.
class SalvapantallasFalso : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList pedidos;
    QList<uint> soltados;

public Q_SLOTS:
    uint Inhibit(const QString &aplicacion, const QString &motivo)
    {
        pedidos << aplicacion + QLatin1Char('|') + motivo;
        return 42;
    }
    void UnInhibit(uint cookie) { soltados << cookie; }
};

class PruebaSalvapantallas : public QObject {
    Q_OBJECT
    QProcess bus;

private Q_SLOTS:
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        // Without the daemon the whole case is skipped, rather than running against the user's own
        // session bus.
        if (daemon.isEmpty())
            QSKIP("no hay dbus-daemon");
        // --print-address=1 writes the new bus address to stdout, where it is read as the first
        // line. --nofork keeps the daemon as this child process, so kill() in cleanupTestCase
        // stops it.
        bus.start(daemon, {"--session", "--nofork", "--print-address=1"});
        QVERIFY(bus.waitForReadyRead(5000));
        // Antes del primer uso del bus de sesión en este proceso.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
    }

    void cleanupTestCase()
    {
        bus.kill();
        bus.waitForFinished();
    }

    // With no service registered, the inhibitor is still expected to emit respuestaRecibida and
    // then report that it is inactive.
    void sinServicioNoHaceNada()
    {
        InhibidorSalvapantallas inhibidor;
        QSignalSpy respuesta(&inhibidor, &InhibidorSalvapantallas::respuestaRecibida);
        QVERIFY(respuesta.wait(5000));
        QVERIFY(!inhibidor.activo());
    }

    void pideYSueltaLaInhibicion()
    {
        // El servicio falso va por otra conexión: la petición cruza el bus.
        QDBusConnection escritorio = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "escritorio");
        QVERIFY(escritorio.isConnected());
        SalvapantallasFalso falso;
        // The fake object is exported at the path and service name of the standard interface, and
        // ExportAllSlots makes Inhibit and UnInhibit callable over the bus.
        QVERIFY(escritorio.registerObject("/org/freedesktop/ScreenSaver", &falso, QDBusConnection::ExportAllSlots));
        QVERIFY(escritorio.registerService("org.freedesktop.ScreenSaver"));

        // The inhibitor is created on the heap so it can be destroyed mid-test with reset().
        auto inhibidor = std::make_unique<InhibidorSalvapantallas>();
        QSignalSpy respuesta(inhibidor.get(), &InhibidorSalvapantallas::respuestaRecibida);
        QVERIFY(respuesta.wait(5000));
        QVERIFY(inhibidor->activo());
        QCOMPARE(falso.pedidos.size(), 1);
        // Only the application part of the request is fixed as "Quelon"; the reason text after '|'
        // is not checked.
        QVERIFY(falso.pedidos.first().startsWith("Quelon|"));
        inhibidor.reset();
        // Destroying the inhibitor must release cookie 42. QTRY_COMPARE keeps the event loop
        // running until the UnInhibit call reaches the fake service over its own connection.
        QTRY_COMPARE(falso.soltados, QList<uint>{42});
        escritorio.unregisterService("org.freedesktop.ScreenSaver");
    }
};

QTEST_GUILESS_MAIN(PruebaSalvapantallas)
#include "prueba_salvapantallas.moc"
