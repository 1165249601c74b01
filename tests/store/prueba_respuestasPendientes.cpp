// Las respuestas anotadas y llevadas a temporal1 en pasadas de conjunto
// dejan cada fila igual que si cada respuesta se hubiera escrito al llegar
// con su propia sentencia sobre las filas de su clave: con nulos y vacíos,
// blancos, mayúsculas (en una columna que no las distingue, como las
// importadas, y en otra que sí), números guardados como número o como texto, salidas
// que no se tocan, fallos que solo llegan a lo que no tenía respuesta y
// claves distintas que casan con las mismas filas. Y una ejecución cortada
// tras anotar llega a temporal1 al abrir el proyecto.

#include "store/dataQuelon.h"
#include "store/dialectoSQL.h"
#include "store/motorBD.h"
#include "store/respuestasPendientes.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace quelon;

namespace {

// Los valores de las dos columnas de la clave en las filas de la tabla.
const QVariantList valoresFila{QVariant(),         QStringLiteral(""),      QStringLiteral(" "),
                               QStringLiteral("x"), QStringLiteral(" x"),    QStringLiteral("X "),
                               12,                  QStringLiteral("12"),    QStringLiteral(" 12"),
                               QStringLiteral("Ávila"), QStringLiteral("ávila"), QStringLiteral("28001"),
                               QStringLiteral(" 28001"), QStringLiteral("280x")};

// Una respuesta tal como llega a la escritura.
struct Respuesta {
    QVariantList clave;
    QVariant estado;
    QList<std::optional<QVariant>> salidas;
    bool soloSinRespuesta = false;
};

// La condición de una columna de la clave escrita a mano, como la sentencia
// de cada clave: la referencia contra la que se comparan las pasadas.
QString condicion(const QString &columna, Casar regla, const std::optional<QVariant> &valor)
{
    if (!valor) {
        if (regla == Casar::Exacta)
            return columna + QStringLiteral(" is null");
        const QString comparada = regla == Casar::VacioEsNulo ? columna : QStringLiteral("trim(%1)").arg(columna);
        return QStringLiteral("(%1 = '' or %2 is null)").arg(comparada, columna);
    }
    switch (regla) {
    case Casar::Exacta:
    case Casar::VacioEsNulo:
        return columna + QStringLiteral(" = ?");
    case Casar::Recortada:
        return QStringLiteral("trim(%1) collate nocase = ?").arg(columna);
    case Casar::TresPrimeros:
        return QStringLiteral("substr(%1, 1, 3) collate nocase = ?").arg(columna);
    }
    return {};
}

void crearTabla(MotorBD &m)
{
    m.ejecutar(QStringLiteral("create table temporal1 (a TEXT(20) COLLATE NOCASE, b, est INTEGER, s1 TEXT, s2 TEXT)"));
    m.empezarTransaccion();
    for (const QVariant &a : valoresFila)
        for (const QVariant &b : valoresFila)
            for (int copia = 0; copia < 2; ++copia)
                m.ejecutar(QStringLiteral("insert into temporal1 (a, b, est, s1) values (?, ?, ?, ?)"),
                           {a, b, copia ? QVariant(7) : QVariant(), copia ? QStringLiteral("antes") : QVariant()});
    m.confirmar();
}

QList<QVariantList> filas(MotorBD &m)
{
    QList<QVariantList> r;
    QSqlQuery q = m.consultar(QStringLiteral("select a, b, est, s1, s2 from temporal1 order by rowid"));
    while (q.next())
        r << QVariantList{q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)};
    return r;
}

// Respuestas a claves sacadas de los valores de las filas, varias veces la
// misma o claves que casan con las mismas filas, con fallos entre ellas.
QList<Respuesta> respuestas(quint32 semilla)
{
    QRandomGenerator azar(semilla);
    QList<Respuesta> r;
    for (int i = 0; i < 300; ++i) {
        Respuesta x;
        x.clave = {valoresFila.at(azar.bounded(int(valoresFila.size()))),
                   valoresFila.at(azar.bounded(int(valoresFila.size())))};
        x.soloSinRespuesta = azar.bounded(3) == 0;
        // Un fallo (999, con las salidas vacías o sin tocarlas), una
        // respuesta, o nada que decir (estado nulo); cada salida, escrita o no.
        const int estado = azar.bounded(3);
        x.estado = estado == 0 ? QVariant(999) : estado == 1 ? QVariant(1) : QVariant();
        for (int j = 0; j < 2; ++j)
            x.salidas << (azar.bounded(3) == 0 ? std::nullopt
                                               : std::optional<QVariant>(x.estado == 999
                                                                             ? QVariant(QStringLiteral(""))
                                                                             : QVariant(QStringLiteral("r%1").arg(i))));
        r << x;
    }
    return r;
}

} // namespace

class PruebaRespuestasPendientes : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    const DestinoRespuestas destino(Casar a, Casar b) const
    {
        return {QStringLiteral("est"), {QStringLiteral("s1"), QStringLiteral("s2")}, {{"a", a}, {"b", b}}};
    }

private Q_SLOTS:
    void comoUnaSentenciaPorClave_data()
    {
        QTest::addColumn<int>("reglaA");
        QTest::addColumn<int>("reglaB");
        QTest::addColumn<quint32>("semilla");
        const QList<QPair<const char *, Casar>> reglas{{"exacta", Casar::Exacta},
                                                        {"vacío es nulo", Casar::VacioEsNulo},
                                                        {"recortada", Casar::Recortada},
                                                        {"tres primeros", Casar::TresPrimeros}};
        quint32 semilla = 1;
        for (const auto &[nombreA, a] : reglas)
            for (const auto &[nombreB, b] : reglas)
                QTest::addRow("%s + %s", nombreA, nombreB) << int(a) << int(b) << semilla++;
    }
    void comoUnaSentenciaPorClave()
    {
        QFETCH(int, reglaA);
        QFETCH(int, reglaB);
        QFETCH(quint32, semilla);
        const DestinoRespuestas d = destino(Casar(reglaA), Casar(reglaB));
        const QList<Respuesta> lista = respuestas(semilla);

        MotorBD referencia(QStringLiteral("referencia"));
        referencia.abrir(dir.filePath(QStringLiteral("ref%1.qln").arg(semilla)));
        crearTabla(referencia);
        for (const Respuesta &r : lista) {
            QStringList set{QStringLiteral("est = ?")}, partes;
            QVariantList valores{r.estado};
            for (int j = 0; j < 2; ++j)
                if (r.salidas.at(j)) {
                    set << QStringLiteral("s%1 = ?").arg(j + 1);
                    valores << *r.salidas.at(j);
                }
            for (int i = 0; i < 2; ++i) {
                const std::optional<QVariant> v = valorCasado(d.clave.at(i).regla, r.clave.at(i));
                partes << condicion(d.clave.at(i).columna, d.clave.at(i).regla, v);
                if (v)
                    valores << *v;
            }
            if (r.soloSinRespuesta)
                partes << QStringLiteral("(est is null or est = 999)");
            referencia.ejecutar(
                QStringLiteral("update temporal1 set %1 where %2").arg(set.join(", "), partes.join(" and ")), valores);
        }

        MotorBD pasadas(QStringLiteral("pasadas"));
        pasadas.abrir(dir.filePath(QStringLiteral("pas%1.qln").arg(semilla)));
        crearTabla(pasadas);
        pasadas.empezarTransaccion();
        RespuestasPendientes pendientes(pasadas, d);
        for (const Respuesta &r : lista)
            pendientes.anotar(r.clave, r.estado, r.salidas, r.soloSinRespuesta);
        pasadas.confirmar();
        pendientes.aplicar();

        QVERIFY(!hayRespuestasPendientes(pasadas));
        const QList<QVariantList> esperadas = filas(referencia), obtenidas = filas(pasadas);
        QCOMPARE(obtenidas.size(), esperadas.size());
        for (qsizetype i = 0; i < esperadas.size(); ++i)
            QVERIFY2(obtenidas.at(i) == esperadas.at(i),
                     qPrintable(QStringLiteral("fila %1: a=[%2] b=[%3]")
                                    .arg(i + 1)
                                    .arg(esperadas.at(i).at(0).toString(), esperadas.at(i).at(1).toString())));
    }

    // Lo anotado y confirmado de una ejecución que no llegó a acabar llega a
    // temporal1 al abrir el proyecto, y solo una vez.
    void alAbrirElProyecto()
    {
        const QString ruta = dir.filePath(QStringLiteral("cortada.qln"));
        {
            MotorBD m(QStringLiteral("cortada"));
            m.abrir(ruta);
            crearTabla(m);
            m.empezarTransaccion();
            RespuestasPendientes pendientes(m, destino(Casar::VacioEsNulo, Casar::Recortada));
            pendientes.anotar({QStringLiteral("x"), QStringLiteral("12")}, 1, {QVariant(QStringLiteral("ok"))},
                              false);
            m.confirmar();
            // Sin aplicar: como si el programa cayera aquí.
        }
        TDataQuelon datos;
        datos.abrirProyecto(ruta, TDataQuelon::Acceso::Escritura);
        MotorBD &m = datos.motor();
        QVERIFY(!hayRespuestasPendientes(m));
        // a = 'x' y b con 12, '12' o ' 12': tres valores, dos copias de cada fila.
        QCOMPARE(m.valor("select count(*) from temporal1 where est = 1 and s1 = 'ok'").toInt(), 6);
        QCOMPARE(m.valor("select count(*) from temporal1 where s1 = 'antes'").toInt(), valoresFila.size() * valoresFila.size() - 3);
    }
};

QTEST_GUILESS_MAIN(PruebaRespuestasPendientes)
#include "prueba_respuestasPendientes.moc"
