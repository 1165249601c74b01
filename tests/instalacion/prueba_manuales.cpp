// Las páginas de manual nombran cada orden y cada opción que da la ayuda de
// su programa: una orden u opción nueva sin su entrada en el manual rompe la
// prueba, así no se quedan atrás.

#include "comun/utilPrueba.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Texto de la página sin las marcas de roff que parten los nombres
// ("\-\-crear\-columnas", "\fB...\fR").
QString textoManual(const QString &programa)
{
    QFile f(QStringLiteral(QUELON_MANUALES "/") + programa + QStringLiteral(".1"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString t = QString::fromUtf8(f.readAll());
    t.replace(QLatin1String("\\-"), QLatin1String("-"));
    t.remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]")));
    return t;
}

bool nombra(const QString &texto, const QString &palabra)
{
    const QRegularExpression re(QStringLiteral("(?<![\\w-])") + QRegularExpression::escape(palabra) +
                                QStringLiteral("(?![\\w-])"));
    return re.match(texto).hasMatch();
}

// Las órdenes de la ayuda de quelon-lote: "  nombre ..." tras "Órdenes:".
QStringList ordenesDeAyuda(const QString &ayuda)
{
    const QString seccion = ayuda.section(QStringLiteral("Órdenes:"), 1).section(QStringLiteral("\n\n"), 0, 0);
    QStringList ordenes;
    static const QRegularExpression linea(QStringLiteral("^  ([a-z][a-z-]+)(?: |$)"),
                                          QRegularExpression::MultilineOption);
    for (auto it = linea.globalMatch(seccion); it.hasNext();)
        ordenes << it.next().captured(1);
    return ordenes;
}

} // namespace

class PruebaManuales : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cadaOrdenYOpcionEnSuManual_data()
    {
        QTest::addColumn<QString>("programa");
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("minimoOrdenes");
        QTest::newRow("quelon-lote") << "quelon-lote" << QStringList{"--ayuda"} << 10;
        QTest::newRow("quelon") << "quelon" << QStringList{"--ayuda"} << 0;
        // Sin argumentos, quelon-servicios escribe su ayuda.
        QTest::newRow("quelon-servicios") << "quelon-servicios" << QStringList{} << 0;
    }
    void cadaOrdenYOpcionEnSuManual()
    {
        QFETCH(QString, programa);
        QFETCH(QStringList, argumentos);
        QFETCH(int, minimoOrdenes);
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(quelon::prueba::ejecutable(programa), argumentos);
        QVERIFY(p.waitForFinished(30000));
        const QString ayuda = QString::fromUtf8(p.readAll());
        const QString manual = textoManual(programa);
        QVERIFY2(!manual.isEmpty(), qPrintable(programa));

        const QStringList ordenes = ordenesDeAyuda(ayuda);
        QVERIFY2(ordenes.size() >= minimoOrdenes, qPrintable(ordenes.join(QLatin1Char(' '))));
        QStringList opciones;
        static const QRegularExpression opcion(QStringLiteral("(?<![\\w-])--[a-z0-9][a-z0-9-]*"));
        for (auto it = opcion.globalMatch(ayuda); it.hasNext();)
            opciones << it.next().captured(0);
        opciones.removeDuplicates();
        QVERIFY2(opciones.size() >= 2, qPrintable(ayuda));

        QStringList faltan;
        for (const QString &palabra : ordenes + opciones)
            if (!nombra(manual, palabra))
                faltan << palabra;
        QVERIFY2(faltan.isEmpty(), qPrintable(QStringLiteral("%1.1 no nombra: %2").arg(programa, faltan.join(QLatin1String(", ")))));
    }
};

QTEST_GUILESS_MAIN(PruebaManuales)
#include "prueba_manuales.moc"
