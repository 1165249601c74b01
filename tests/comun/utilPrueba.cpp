/*
 * Helpers for the tests: paths built from the QUELON_BIN and QUELON_DATOS_PRUEBA macros, rows and
 * column types read through MotorBD, and project import from a data source.
 */
#include "comun/utilPrueba.h"
#include "import/nuevoProyecto.h"
#include "import/origenDatos.h"
#include "store/motorBD.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace quelon::prueba {

QString ejecutable(const QString &nombre)
{
    return QStringLiteral(QUELON_BIN) + QLatin1Char('/') + nombre;
}

QString datoPrueba(const QString &relativa)
{
    return QStringLiteral(QUELON_DATOS_PRUEBA) + QLatin1Char('/') + relativa;
}

QList<QVariantList> filasConsulta(MotorBD &motor, const QString &select)
{
    QList<QVariantList> l;
    QSqlQuery q = motor.consultar(select);
    while (q.next()) {
        QVariantList f;
        // Each row takes as many values as the record has columns, so the result follows whatever
        // columns the select lists.
        for (int i = 0; i < q.record().count(); ++i)
            f << q.value(i);
        l << f;
    }
    return l;
}

QStringList tiposColumnas(MotorBD &motor, const QString &tabla)
{
    QStringList l;
    for (const auto &c : motor.columnas(tabla))
        l << c.nombre + QLatin1Char(' ') + c.tipo;
    return l;
}

bool importar(const DescripcionOrigen &d, const QString &proyecto, const QString &sentencia)
{
    auto origen = abrirOrigen(d);
    // An empty sentencia means the create statement is generated from the source's fields, the
    // same way importarMuestra builds its project.
    return nuevoProyecto(proyecto, sentencia.isEmpty() ? sentenciaCrearTemporal1(origen->campos()) : sentencia, *origen);
}

} // namespace quelon::prueba
