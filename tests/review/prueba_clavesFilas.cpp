// Las claves de la rejilla por bloques dan la misma fila en cada posición
// que una lista entera, con bloques seguidos, sueltos y que dejan de ser
// seguidos a mitad, en los bordes de los bloques.

#include "review/tablaPaginada.h"

#include <QRandomGenerator>
#include <QtTest>

#include <vector>

using namespace quelon;

class PruebaClavesFilas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void comoUnaLista_data()
    {
        QTest::addColumn<int>("forma");
        QTest::newRow("seguidas (sin filtro ni orden)") << 0;
        QTest::newRow("seguidas con un salto a mitad de bloque") << 1;
        QTest::newRow("al revés (orden descendente)") << 2;
        QTest::newRow("al azar (un filtro)") << 3;
        QTest::newRow("salto justo en el borde de un bloque") << 4;
    }
    void comoUnaLista()
    {
        QFETCH(int, forma);
        const qint64 n = 200000;
        std::vector<qint64> esperadas;
        QRandomGenerator azar(7);
        for (qint64 i = 0; i < n; ++i) {
            switch (forma) {
            case 0: esperadas.push_back(i + 1); break;
            case 1: esperadas.push_back(i < 100000 ? i + 1 : i + 5000); break;
            case 2: esperadas.push_back(n - i); break;
            case 3: esperadas.push_back(qint64(azar.bounded(1u << 30))); break;
            case 4: esperadas.push_back(i < 65536 ? i + 1 : i + 70000); break;
            }
        }
        ClavesFilas claves;
        for (qint64 c : esperadas)
            claves.anadir(c);
        QCOMPARE(claves.size(), n);
        for (qint64 i = 0; i < n; ++i)
            if (claves.at(i) != esperadas[std::size_t(i)])
                QFAIL(qPrintable(QStringLiteral("posición %1: %2 en vez de %3")
                                     .arg(i)
                                     .arg(claves.at(i))
                                     .arg(esperadas[std::size_t(i)])));
    }
};

QTEST_GUILESS_MAIN(PruebaClavesFilas)
#include "prueba_clavesFilas.moc"
