// Coordenadas tecleadas a mano: cómo se leen los números y en qué filas se
// escriben (valores enlazados, nulos, todo o nada).

#include "base/errorQuelon.h"
#include "comun/utilPrueba.h"
#include "location/coordenadasManuales.h"
#include "store/motorBD.h"
#include "store/numeroDecimal.h"

#include <QtTest>

using namespace quelon;

class PruebaCoordenadasManuales : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    MotorBD motor;

    // temporal1 y su tabla de trabajo con direcciones que se repiten, un
    // número nulo y valores con comillas y corchetes; todas con estado 999.
    void crearProyecto(const QString &nombre)
    {
        motor.cerrar();
        motor.abrir(dir.filePath(nombre));
        motor.ejecutar("create table temporal1 (ID INTEGER, VIA TEXT(8) COLLATE NOCASE, NUMERO TEXT(10) COLLATE NOCASE, "
                       "Coord_X DOUBLE, Coord_Y DOUBLE, __estadoCoord INTEGER)");
        const QList<QVariantList> filas = {{1, "05400005", "12"}, {2, "05400005", "12"}, {3, "05400005", "14"},
                                           {4, "05400005", QVariant()}, {5, "054'0\"5]", "1 BIS"}, {6, "05400006", "12"}};
        for (const QVariantList &f : filas)
            motor.ejecutar("insert into temporal1 values (?, ?, ?, NULL, NULL, 999)", f);
        motor.ejecutar("create table tempCoord as select VIA, NUMERO, Coord_X, Coord_Y, __estadoCoord, count(*) as _freq "
                       "from temporal1 group by VIA, NUMERO, Coord_X, Coord_Y, __estadoCoord");
    }

    // "ID:X:Y" de las filas con coordenadas, y los estados que hay.
    QStringList conCoordenadas(const QString &tabla, const QString &clave = "ID")
    {
        QStringList l;
        for (const QVariantList &f : prueba::filasConsulta(
                 motor, QString("select %1, Coord_X, Coord_Y, typeof(Coord_X) from %2 where Coord_X is not null order by 1")
                            .arg(clave, tabla)))
            l << QString("%1:%2:%3:%4").arg(f[0].toString(), f[1].toString(), f[2].toString(), f[3].toString());
        return l;
    }

private Q_SLOTS:
    void numerosTecleados_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QVariant>("valor");   // nulo: no es un número
        QTest::newRow("coma decimal") << "442921,26" << QVariant(442921.26);
        QTest::newRow("punto y blancos") << "  4474000.5 " << QVariant(4474000.5);
        QTest::newRow("negativo") << "-3,5" << QVariant(-3.5);
        QTest::newRow("millares con punto") << "4.474.000,5" << QVariant(4474000.5);
        QTest::newRow("millares con coma") << "4,474,000.5" << QVariant(4474000.5);
        QTest::newRow("blancos dentro") << "442 921,26" << QVariant(442921.26);
        QTest::newRow("exponente") << "1e3" << QVariant(1000.0);
        QTest::newRow("vacío") << "" << QVariant();
        QTest::newRow("solo blancos") << "   " << QVariant();
        QTest::newRow("letras") << "abc" << QVariant();
        QTest::newRow("dos comas") << "1,2,3" << QVariant();
        QTest::newRow("infinito") << "inf" << QVariant();
        QTest::newRow("no es un número") << "nan" << QVariant();
        QTest::newRow("número y texto") << "12 m" << QVariant();
    }

    void numerosTecleados()
    {
        QFETCH(QString, texto);
        QFETCH(QVariant, valor);
        const std::optional<double> leido = leerNumeroDecimal(texto);
        QCOMPARE(leido.has_value(), valor.isValid());
        if (leido)
            QCOMPARE(*leido, valor.toDouble());
    }

    void mensajesDeLoTecleado()
    {
        const auto mensaje = [](const QString &x, const QString &y) {
            try {
                leerCoordenadasTecleadas(x, y);
            } catch (const ErrorQuelon &e) {
                return e.mensaje();
            }
            return QString();
        };
        QCOMPARE(mensaje("", "1"), QString("Escriba la coordenada X"));
        QCOMPARE(mensaje("1", " abc "), QString("La coordenada Y no es un número: abc"));
        QCOMPARE(mensaje("1", "2"), QString());
    }

    // Se escriben las filas de la misma vía y el mismo número en las dos
    // tablas; el estado no cambia.
    void escribeLasFilasDeLaDireccion()
    {
        crearProyecto("direccion.qln");
        const ValorColumna via{"VIA", "05400005"};
        FilasConCoordenadas f = asignarCoordenadasManuales(motor, "tempCoord", via, {"NUMERO", "12"}, "Coord_X", "Coord_Y",
                                                           "442921,26", " 4474000.5 ");
        QCOMPARE(f.trabajo, 1);
        QCOMPARE(f.temporal1, 2);
        QCOMPARE(conCoordenadas("temporal1"), (QStringList{"1:442921.26:4474000.5:real", "2:442921.26:4474000.5:real"}));
        QCOMPARE(conCoordenadas("tempCoord", "_freq"), QStringList{"2:442921.26:4474000.5:real"});

        // Un número vacío solo identifica las filas sin número.
        f = asignarCoordenadasManuales(motor, "tempCoord", via, {"NUMERO", QVariant()}, "Coord_X", "Coord_Y", "1", "2");
        QCOMPARE(f.temporal1, 1);
        QCOMPARE(conCoordenadas("temporal1").last(), QString("4:1:2:real"));
        // Comillas y corchetes en los valores: van enlazados.
        f = asignarCoordenadasManuales(motor, {}, {"VIA", "054'0\"5]"}, {"NUMERO", "1 bis"}, "Coord_X", "Coord_Y", "-3,5", "1e3");
        QCOMPARE(f.trabajo, 0);
        QCOMPARE(f.temporal1, 1);
        QCOMPARE(conCoordenadas("temporal1").last(), QString("5:-3.5:1000:real"));
        QCOMPARE(motor.valor("select count(*) from temporal1 where __estadoCoord = 999").toInt(), 6);
        QCOMPARE(motor.valor("select count(*) from temporal1 where Coord_X is null").toInt(), 2);
    }

    // Nada se escribe con la vía vacía, con un valor que no es un número ni
    // cuando la segunda tabla falla (la primera se deshace).
    void todoONada()
    {
        crearProyecto("nada.qln");
        const auto fallo = [this](const ValorColumna &via, const QString &x, const QString &columnaX) {
            try {
                asignarCoordenadasManuales(motor, "tempCoord", via, {"NUMERO", "12"}, columnaX, "Coord_Y", x, "4474000");
            } catch (const ErrorQuelon &e) {
                return e.mensaje();
            }
            return QString();
        };
        QCOMPARE(fallo({"VIA", ""}, "1", "Coord_X"), QString("El código de vía no existe"));
        QCOMPARE(fallo({"VIA", QVariant()}, "1", "Coord_X"), QString("El código de vía no existe"));
        QCOMPARE(fallo({"VIA", "05400005"}, "x1", "Coord_X"), QString("La coordenada X no es un número: x1"));
        motor.ejecutar("alter table tempCoord add CX DOUBLE");
        QVERIFY(!fallo({"VIA", "05400005"}, "1", "CX").isEmpty());   // temporal1 no tiene CX
        QCOMPARE(motor.valor("select count(*) from tempCoord where CX is not null or Coord_Y is not null").toInt(), 0);
        QVERIFY(conCoordenadas("temporal1").isEmpty());
    }
};

QTEST_GUILESS_MAIN(PruebaCoordenadasManuales)
#include "prueba_coordenadasManuales.moc"
