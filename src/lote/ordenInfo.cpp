// quelon-lote info: tablas, columnas, registros y estados de un proyecto.

#include "base/cifraConMiles.h"
#include "lote/abrirProyectoLote.h"
#include "lote/comandosLote.h"
#include "procesos/descripcionProceso.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"

#include <QRegularExpression>

namespace quelon::lote {

namespace {

// Un estado con su significado en el proceso: "1 codificado", "sin procesar"
// si es nulo, y un valor que el proceso no da se dice como tal.
QString nombreEstado(const DescripcionProceso &d, const QVariant &valor)
{
    // A NULL status means the process has not touched the row yet, so it is reported before any
    // lookup in the process's list of states.
    if (valor.isNull())
        return QStringLiteral("sin procesar");
    bool numero = false;
    // The ok flag keeps a non-numeric value such as "x" from matching a state whose value is 0,
    // which toInt would return for it; such a value falls through to "x (valor desconocido)".
    const int v = valor.toInt(&numero);
    for (const SignificadoEstado &s : d.estados())
        if (numero && s.valor == v)
            return QStringLiteral("%1 %2").arg(v).arg(s.texto);
    return QStringLiteral("%1 (valor desconocido)").arg(valor.toString());
}

void escribirEstados(MotorBD &motor)
{
    const QStringList columnas = motor.nombresColumnas(QStringLiteral("temporal1"));
    escribir(QStringLiteral("Estados por proceso:"));
    for (const DescripcionProceso *d : procesosRegistrados()) {
        // Con el nombre tal como está en la tabla.
        const qsizetype i = columnas.indexOf(QRegularExpression(QRegularExpression::escape(d->columnaEstado()),
                                                                QRegularExpression::CaseInsensitiveOption));
        // A process whose status column is absent from temporal1 prints nothing at all.
        if (i < 0)
            continue;
        const QString columna = columnas.at(i);
        escribir(QStringLiteral("  %1 %2 (%3):").arg(d->codigo(), d->etiqueta(), columna));
        // GROUP BY puts all NULL rows into one group, which nombreEstado names "sin procesar".
        QSqlQuery q = motor.consultar(QStringLiteral("SELECT %1, count(*) FROM temporal1 GROUP BY %1 ORDER BY %1")
                                          .arg(sql::id(columna)));
        while (q.next())
            escribir(QStringLiteral("    %1: %2").arg(nombreEstado(*d, q.value(0)), cifraConMiles(q.value(1).toLongLong())));
    }
}

int info(const QStringList &argumentos)
{
    const Opciones op(argumentos, {});
    // Exactly one positional argument, the project path, is accepted, and no option takes a value.
    if (!op.valido() || op.posicionales().size() != 1) {
        // A parse failure reports the parser's own message; a wrong argument count reports the
        // usage line instead.
        escribirError(op.valido() ? QStringLiteral("Uso: quelon-lote info PROYECTO.qln") : op.error());
        return 2;
    }
    abrirProyectoExistente(op.posicionales().at(0), TDataQuelon::Acceso::Lectura);
    MotorBD &motor = TDataQuelon::instancia().motor();
    escribir(QStringLiteral("Proyecto: %1").arg(motor.ruta()));
    for (const QString &t : motor.tablas()) {
        // Every table is counted, not only temporal1.
        const qint64 n = motor.valor(QStringLiteral("SELECT count(*) FROM ") + sql::id(t)).toLongLong();
        escribir(QStringLiteral("Tabla %1: %2 registros").arg(t, cifraConMiles(n)));
        for (const DefinicionColumna &c : motor.columnas(t))
            escribir(QStringLiteral("  %1 %2").arg(c.nombre, c.tipo));
    }
    // The table name is matched ignoring case before the state summary is written.
    if (motor.tablas().contains(QStringLiteral("temporal1"), Qt::CaseInsensitive))
        escribirEstados(motor);
    return 0;
}

const RegistroOrden registro({QStringLiteral("info"), QStringLiteral("info PROYECTO.qln"),
                              QStringLiteral("Muestra las tablas, columnas con su tipo, registros y, por proceso, "
                                             "cuántos registros hay en cada estado y qué significa."),
                              info});

} // namespace

} // namespace quelon::lote
