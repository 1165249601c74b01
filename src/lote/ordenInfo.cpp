// quelon-lote info: tablas, columnas, registros y estados de un proyecto.

#include "lote/abrirProyectoLote.h"
#include "lote/comandosLote.h"
#include "store/dialectoSQL.h"
#include "store/dmQuelon.h"

namespace quelon::lote {

namespace {

struct SignificadoEstado {
    int valor;
    const char *texto;
};

struct EstadoProceso {
    const char *columna;
    const char *proceso;
    QList<SignificadoEstado> significados;
};

// Lo que quiere decir cada valor de estado en cada proceso.
const QList<EstadoProceso> &estados()
{
    static const QList<EstadoProceso> l{
        {"__estadoMunic", "1 Codificar literal de municipio",
         {{1, "codificado"},
          {2, "sin un único municipio en la respuesta, o asignado a mano"},
          {999, "error: el servicio falló o no respondió"}}},
        {"__estadoNorma", "2 Normalizar dirección",
         {{1, "normalizada"}, {2, "dirección vacía"}, {999, "error: el servicio falló o no respondió"}}},
        {"__estadoCalle", "3 Codificar calle",
         {{1, "codificada"},
          {2, "sin código del servicio (pendiente de codificar a mano), o asignada a mano"},
          {999, "error: el servicio falló, no respondió o respondió con tipo E"}}},
        {"__estadoCoord", "4 Asignar coordenadas",
         {{1, "coordenadas asignadas"},
          {2, "sin asignar: falta el código de vía o el número, o la respuesta no trae X o Y"},
          {999, "error: el servicio falló o no respondió"}}},
        {"__estadoUnEst", "5 Unidades estadísticas",
         {{1, "asignadas todas las capas"},
          {2, "sin asignar: pendiente, o falta el municipio, el código de vía o el número"},
          {3, "asignadas en parte: alguna capa sin código"},
          {999, "error: el servicio falló o no respondió"}}},
    };
    return l;
}

QString nombrarEstado(const EstadoProceso &e, const QVariant &valor)
{
    if (valor.isNull())
        return QStringLiteral("sin procesar");
    bool numero = false;
    const int v = valor.toInt(&numero);
    for (const SignificadoEstado &s : e.significados)
        if (numero && s.valor == v)
            return QStringLiteral("%1 %2").arg(v).arg(QString::fromUtf8(s.texto));
    return QStringLiteral("%1 (valor desconocido)").arg(valor.toString());
}

void escribirEstados(MotorBD &motor)
{
    const QStringList columnas = motor.nombresColumnas(QStringLiteral("temporal1"));
    escribir(QStringLiteral("Estados por proceso:"));
    for (const EstadoProceso &e : estados()) {
        const QString columna = QLatin1String(e.columna);
        if (!columnas.contains(columna, Qt::CaseInsensitive))
            continue;
        escribir(QStringLiteral("  %1 (%2):").arg(QString::fromUtf8(e.proceso), columna));
        QSqlQuery q = motor.consultar(QStringLiteral("SELECT %1, count(*) FROM temporal1 GROUP BY %1 ORDER BY %1")
                                          .arg(sql::id(columna)));
        while (q.next())
            escribir(QStringLiteral("    %1: %2").arg(nombrarEstado(e, q.value(0))).arg(q.value(1).toLongLong()));
    }
}

int info(const QStringList &argumentos)
{
    const Opciones op(argumentos, {});
    if (!op.valido() || op.posicionales().size() != 1) {
        escribirError(op.valido() ? QStringLiteral("Uso: quelon-lote info PROYECTO.qln") : op.error());
        return 2;
    }
    abrirProyectoExistente(op.posicionales().at(0));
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
                                             "cuántos registros hay en cada estado y qué significa."),
                              info});

} // namespace

} // namespace quelon::lote
