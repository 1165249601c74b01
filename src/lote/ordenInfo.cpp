// quelon-lote info: tablas, columnas, registros y estados de un proyecto.

#include "lote/abrirProyectoLote.h"
#include "lote/comandosLote.h"
#include "store/dialectoSQL.h"
#include "store/dmQuelon.h"

namespace quelon::lote {

namespace {

struct EstadoProceso {
    const char *columna;
    const char *proceso;
};

const EstadoProceso estados[] = {{"__estadoMunic", "1 Codificar literal de municipio"},
                                 {"__estadoNorma", "2 Normalizar dirección"},
                                 {"__estadoCalle", "3 Codificar calle"},
                                 {"__estadoCoord", "4 Asignar coordenadas"},
                                 {"__estadoUnEst", "5 Unidades estadísticas"}};

void escribirEstados(MotorBD &motor)
{
    const QStringList columnas = motor.nombresColumnas(QStringLiteral("temporal1"));
    escribir(QStringLiteral("Estados por proceso:"));
    for (const EstadoProceso &e : estados) {
        const QString columna = QLatin1String(e.columna);
        if (!columnas.contains(columna, Qt::CaseInsensitive))
            continue;
        QStringList cuentas;
        QSqlQuery q = motor.consultar(QStringLiteral("SELECT %1, count(*) FROM temporal1 GROUP BY %1 ORDER BY %1")
                                          .arg(sql::id(columna)));
        while (q.next())
            cuentas << QStringLiteral("%1: %2")
                           .arg(q.value(0).isNull() ? QStringLiteral("sin procesar") : q.value(0).toString())
                           .arg(q.value(1).toLongLong());
        escribir(QStringLiteral("  %1 (%2): %3").arg(QString::fromUtf8(e.proceso), columna, cuentas.join(QLatin1String(", "))));
    }
}

int info(const QStringList &argumentos)
{
    const Opciones op(argumentos, {});
    if (!op.valido() || op.posicionales().size() != 1) {
        escribirError(op.valido() ? QStringLiteral("Uso: quelon-lote info PROYECTO.qln") : op.error());
        return 2;
    }
    abrirProyectoExistente(op.posicionales().at(0), TDataQuelon::Acceso::Lectura);
    MotorBD &motor = TDataQuelon::instancia().motor();
    escribir(QStringLiteral("Proyecto: %1").arg(motor.ruta()));
    for (const QString &t : motor.tablas()) {
        const qint64 n = motor.valor(QStringLiteral("SELECT count(*) FROM ") + sql::id(t)).toLongLong();
        escribir(QStringLiteral("Tabla %1: %2 registros").arg(t).arg(n));
        for (const DefinicionColumna &c : motor.columnas(t))
            escribir(QStringLiteral("  %1 %2").arg(c.nombre, c.tipo));
    }
    if (motor.tablas().contains(QStringLiteral("temporal1"), Qt::CaseInsensitive))
        escribirEstados(motor);
    return 0;
}

const RegistroOrden registro({QStringLiteral("info"), QStringLiteral("info PROYECTO.qln"),
                              QStringLiteral("Muestra las tablas, columnas con su tipo, registros y, por proceso, "
                                             "cuántos registros hay en cada estado."),
                              info});

} // namespace

} // namespace quelon::lote
