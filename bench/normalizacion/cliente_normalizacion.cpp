// Cliente desnudo del banco de normalización: manda a quelonceApp las mismas
// direcciones distintas que el motor (la columna recortada, agrupada como
// tempNorma y limpiada igual), con el mismo cliente SOAP, y no escribe nada.
//   banco-normalizacion PROYECTO.qln URL_SERVICIO [COLUMNA]
// Imprime: direcciones=N llamadas=M segundos=S

#include "base/errorQuelon.h"
#include "services/qlonApp.h"
#include "store/dialectoSQL.h"
#include "store/motorBD.h"
#include "store/utilQuelon.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

using namespace quelon;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    QTextStream out(stdout);
    if (a.size() < 3) {
        QTextStream(stderr) << "Uso: banco-normalizacion PROYECTO.qln URL_SERVICIO [COLUMNA]\n";
        return 2;
    }
    const QString columna = sql::id(a.value(3, QStringLiteral("DIRECCION")));
    try {
        MotorBD motor(QStringLiteral("banco"));
        motor.abrir(a.at(1));
        QElapsedTimer reloj;
        reloj.start();
        // Lectura incluida en el tiempo: el motor también la hace.
        QStringList direcciones;
        QSqlQuery q = motor.consultar(
            QStringLiteral("select trim(%1) from temporal1 where %1 is not null group by trim(%1)").arg(columna));
        while (q.next())
            direcciones << q.value(0).toString();
        q.finish();
        motor.cerrar();
        auto cliente = crearProxyQlonApp(false, a.at(2), soap::transporteConvenio());
        qint64 llamadas = 0;
        for (const QString &direccion : direcciones) {
            const QString limpia = limpiarTexto(direccion);
            if (limpia.isEmpty())
                continue;
            ++llamadas;
            try {
                cliente->quelonceApp(limpia);
            } catch (const ErrorQuelon &) {
            }
        }
        out << QStringLiteral("direcciones=%1 llamadas=%2 segundos=%3\n")
                   .arg(direcciones.size())
                   .arg(llamadas)
                   .arg(reloj.elapsed() / 1000.0, 0, 'f', 2);
    } catch (const ErrorQuelon &e) {
        QTextStream(stderr) << e.mensaje() << '\n';
        return 1;
    }
    return 0;
}
