// Aritmética de la ventana de progreso.

#include "base/calculoContador.h"

#include <QLocale>
#include <QtTest>

using namespace quelon;

class PruebaContador : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Spanish grouping gives "10.000" in the record labels.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void ceroDaTotalUno()
    {
        CalculoContador c;
        c.iniciar(0);
        // A total of zero becomes one, and the refresh interval starts at 100.
        QCOMPARE(c.total(), 1);
        QCOMPARE(c.intervalo(), 100);
    }

    void cienPorSegundo()
    {
        // 100 registros por segundo: ritmo 6000 e intervalo 200 pasados los 100 primeros.
        CalculoContador c;
        c.iniciar(10000);
        const qint64 t0 = 1'000'000;
        for (int i = 1; i <= 100; ++i)
            QVERIFY(c.avanzar(1, t0 + (i - 1) * 10));
        QCOMPARE(c.registrosMinuto(), QString("6000"));
        QCOMPARE(c.intervalo(), 200);
        for (int i = 101; i <= 200; ++i)   // cuenta <= intervalo: refresca
            QVERIFY(c.avanzar(1, t0 + (i - 1) * 10));
        QCOMPARE(c.registrosMinuto(), QString("6000"));
        QCOMPARE(c.intervalo(), 200);
        QCOMPARE(c.registros(), QString("200 / 10.000"));
        QCOMPARE(c.tiempoProceso(), QString("00:00:01"));
        // 10000 * 2 / 200 = 100 s estimados, 1 transcurrido
        QCOMPARE(c.tiempoEstimado(), QString("0:01:39"));
        // From 201 to 399 the count is above the interval and not a multiple of 200, so nothing
        // refreshes.
        for (int i = 201; i < 400; ++i)
            QVERIFY(!c.avanzar(1, t0 + (i - 1) * 10));
        QVERIFY(c.avanzar(1, t0 + 3990));   // 400, múltiplo del intervalo
    }

    void loteSiempreRefresca()
    {
        CalculoContador c;
        c.iniciar(100000);
        c.avanzar(1, 0);
        // Even with an interval of 7, a batch of 500 refreshes at once.
        c.fijarIntervalo(7);
        QVERIFY(c.avanzar(500, 1000));
        QCOMPARE(c.posicionBarra(), 501);
        QCOMPARE(c.registros(), QString("501 / 100.000"));
    }

    void pasadoElTotalNoCambiaNada()
    {
        CalculoContador c;
        c.iniciar(2);
        c.avanzar(1, 0);
        c.avanzar(1, 0);
        const QString antes = c.registros();
        c.avanzar(5, 5000);
        QCOMPARE(c.registros(), antes);
        // The count keeps growing past the total, 2 + 5 = 7, while the labels stay frozen.
        QCOMPARE(c.cuenta(), 7);
    }

    void avanzarCeroNoDivideEntreCero()
    {
        CalculoContador c;
        c.iniciar(10);
        c.avanzar(0, 0);   // antes de contar nada
        QCOMPARE(c.cuenta(), 0);
        // Before any record is counted the labels stay empty, with no division by a zero count.
        QVERIFY(c.registros().isEmpty());
        c.avanzar(1, 0);
        QCOMPARE(c.registros(), QString("1 / 10"));
    }

    void estimacionConHoras()
    {
        CalculoContador c;
        c.iniciar(1'000'000);
        c.avanzar(1, 0);
        QVERIFY(c.avanzar(999, 9'999));   // 1000 registros en 10 s
        // 1e6 * 10 / 1000 = 10000 s estimados, 9 transcurridos -> 9991 s
        QCOMPARE(c.tiempoEstimado(), QString("2:46:31"));
        // 1000 records in 10 seconds is 6000 per minute.
        QCOMPARE(c.registrosMinuto(), QString("6000"));
    }
};

QTEST_GUILESS_MAIN(PruebaContador)
#include "prueba_contador.moc"
