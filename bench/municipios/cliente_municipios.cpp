// Cliente desnudo del banco de municipios: manda al servicio los mismos
// literales distintos que el motor (agrupados como tempMunis y limpiados
// igual), con el mismo cliente SOAP, y no escribe nada.
//   banco-municipios PROYECTO.qln URL_SERVICIO [COLUMNA]
// Imprime: literales=N llamadas=M segundos=S

#include "services/codificadorMunicipio.h"
#include "store/dialectoSQL.h"
#include "base/errorQuelon.h"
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
        QTextStream(stderr) << "Uso: banco-municipios PROYECTO.qln URL_SERVICIO [COLUMNA]\n";
        return 2;
    }
    const QString columna = a.value(3, QStringLiteral("MUNICIPIO"));
    try {
        MotorBD motor(QStringLiteral("banco"));
        motor.abrir(a.at(1));
        QElapsedTimer reloj;
        reloj.start();
        // Lectura incluida en el tiempo: el motor también la hace.
        QStringList literales;
        QSqlQuery q = motor.consultar(QStringLiteral("select %1 from temporal1 group by %1, [__EstadoMunic]")
                                          .arg(sql::id(columna)));
        while (q.next())
            literales << q.value(0).toString();
        q.finish();
        motor.cerrar();
        auto cliente = crearProxyCodificadorMunicipio(false, a.at(2), soap::transporteConvenio());
        qint64 llamadas = 0, codificados = 0;
        for (const QString &literal : literales) {
            const QString limpio = limpiarTexto(literal.trimmed());
            if (limpio.isEmpty())
                continue;
            ++llamadas;
            try {
                codificados += cliente->codificarMunicipio(limpio).numeroCodigosDevueltos == 1;
            } catch (const ErrorQuelon &) {
            }
        }
        out << QStringLiteral("literales=%1 llamadas=%2 codificados=%3 segundos=%4\n")
                   .arg(literales.size())
                   .arg(llamadas)
                   .arg(codificados)
                   .arg(reloj.elapsed() / 1000.0, 0, 'f', 2);
    } catch (const ErrorQuelon &e) {
        QTextStream(stderr) << e.mensaje() << '\n';
        return 1;
    }
    return 0;
}
