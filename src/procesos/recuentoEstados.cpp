#include "procesos/recuentoEstados.h"

#include "procesos/descripcionProceso.h"
#include "store/dialectoSQL.h"
#include "store/motorBD.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>
#include <functional>

namespace quelon {

namespace {

// Grupos de una expresión sobre temporal1 con su número de registros, en orden.
QList<CuentaGrupo> contar(MotorBD &motor, const QString &expresion, const QString &condicion,
                          const std::function<QString(const QVariant &)> &etiqueta)
{
    QSqlQuery q = motor.consultar(QStringLiteral("select ") + expresion + QStringLiteral(", count(*) from temporal1") +
                                  condicion + QStringLiteral(" group by 1 order by 1"));
    QList<CuentaGrupo> r;
    while (q.next())
        r << CuentaGrupo{etiqueta(q.value(0)), q.value(1).toLongLong()};
    return r;
}

} // namespace

QString etiquetaEstado(const DescripcionProceso &d, const QVariant &estado)
{
    if (estado.isNull())
        return QStringLiteral("sin procesar");
    const QString numero = estado.toString();
    for (const SignificadoEstado &s : d.estados()) {
        if (s.valor != estado.toInt())
            continue;
        // Hasta la primera pausa: "error: el servicio falló..." queda en "error".
        static const QRegularExpression pausa(QStringLiteral("[:,(]"));
        return numero + QStringLiteral(": ") + s.texto.section(pausa, 0, 0).trimmed();
    }
    return numero;
}

RecuentoEstados contarEstados(MotorBD &motor, const DescripcionProceso &d, const ParametrosProceso &p)
{
    RecuentoEstados r;
    r.porEstado = contar(motor, sql::id(d.columnaEstado()), {}, [&d](const QVariant &v) { return etiquetaEstado(d, v); });
    const QString metodo = d.columnaMetodo(p);
    // Un método escrito a mano puede llevar blancos o minúsculas: vale lo mismo.
    if (!metodo.isEmpty())
        r.porMetodo = contar(motor, QStringLiteral("ifnull(upper(trim(") + sql::id(metodo) + QStringLiteral(")), '')"),
                             QStringLiteral(" where ") + sql::id(d.columnaEstado()) + QStringLiteral(" is not null"),
                             [&d](const QVariant &v) { return d.nombreMetodo(v.toString()); });
    return r;
}

} // namespace quelon
