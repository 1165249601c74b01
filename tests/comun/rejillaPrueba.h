#pragma once

// Rejilla de prueba para las herramientas de revisión: lee la consulta entera
// (tablas pequeñas) y anota cómo la mueven y cuándo la vuelven a leer.

#include "review/rejillaRevision.h"
#include "store/motorBD.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace quelon::prueba {

class RejillaPrueba : public RejillaRevision {
public:
    RejillaPrueba(MotorBD &motor, const QString &tabla, const QString &condicionYOrden = {},
                  const QVariantList &parametros = {})
        : motor_(motor),
          consulta_{tabla, QStringLiteral("select * from [") + tabla + QStringLiteral("] ") + condicionYOrden, parametros}
    {
        leer();
    }

    ConsultaRejilla consulta() const override { return consulta_; }
    QStringList columnas() const override { return columnas_; }
    int filaActual() const override { return filas.isEmpty() ? -1 : fila; }
    QVariant valor(int f, const QString &columna) const override
    {
        const int i = int(columnas_.indexOf(columna));
        return f >= 0 && f < filas.size() && i >= 0 ? filas.at(f).at(i) : QVariant();
    }
    void irAFila(int f) override
    {
        fila = f;
        movimientos << f;
    }
    void refrescar() override
    {
        leer();
        fila = 0;
        ++refrescos;
    }

    // Valores de una columna en todas las filas, en el orden de la rejilla.
    QStringList columna(const QString &nombre) const
    {
        QStringList r;
        for (int f = 0; f < filas.size(); ++f)
            r << valor(f, nombre).toString();
        return r;
    }

    QList<QVariantList> filas;
    int fila = 0;
    int refrescos = 0;
    QList<int> movimientos;

private:
    void leer()
    {
        // Los nombres reales: el controlador de Qt quita las comillas dobles de los suyos.
        columnas_ = motor_.nombresColumnas(consulta_.tabla);
        filas.clear();
        QSqlQuery q = motor_.consultar(consulta_.sentencia, consulta_.parametros);
        while (q.next()) {
            QVariantList v;
            for (int i = 0; i < q.record().count(); ++i)
                v << q.value(i);
            filas << v;
        }
    }

    MotorBD &motor_;
    ConsultaRejilla consulta_;
    QStringList columnas_;
};

} // namespace quelon::prueba
