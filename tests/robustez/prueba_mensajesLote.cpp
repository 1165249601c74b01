// Lo que quelon-lote dice a quien lo usa: la opción que falta, un formato de
// exportación desconocido como argumento incorrecto, y una codificación
// cortada con Ctrl+C que lo dice, sin estimaciones de tiempo antes de tener
// ritmo y con las cifras agrupadas a la española.

#include "base/configQuelon.h"
#include "comun/serviciosLocales.h"
#include "comun/utilPrueba.h"
#include "loteEnPrueba.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using namespace quelon;

class PruebaMensajesLote : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    prueba::Lote lote{dir.path()};

private Q_SLOTS:
    void initTestCase()
    {
        config::fijarRutaIni(lote.ruta(QStringLiteral("quelon.ini")));
        prueba::crearProyectoMunicipios(lote.ruta(QStringLiteral("p.qln")), 1500);
    }

    void faltaUnaColumnaYSeDiceLaOpcion_data()
    {
        QTest::addColumn<QStringList>("opciones");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("salida con columna por defecto")
            << QStringList{"--entrada", "MUNI"}
            << "Columna código de municipio a 3 dígitos obligatoria: indique --cod3 COLUMNA o añada --crear-columnas";
        QTest::newRow("entrada, ya con --crear-columnas")
            << QStringList{"--cod3", "C3", "--crear-columnas"}
            << "Columna literal de municipio obligatoria: indique --entrada COLUMNA";
        QTest::newRow("columna por defecto que aún no existe")
            << QStringList{"--entrada", "MUNI", "--cod3", "nuva_cmun3"}
            << "No existe la columna nuva_cmun3 en temporal1: añada --crear-columnas para crearla";
    }
    void faltaUnaColumnaYSeDiceLaOpcion()
    {
        QFETCH(QStringList, opciones);
        QFETCH(QString, mensaje);
        const prueba::SalidaLote s = lote.ejecutar(QStringList{"codificar-municipios", "p.qln"} + opciones);
        QCOMPARE(s.estado, 2);
        QCOMPARE(s.errores.trimmed(), mensaje);
    }

    // La ayuda dice 2 para un argumento incorrecto; una extensión que ningún
    // formato usa lo es, y no se escribe nada.
    void exportarAUnFormatoDesconocido()
    {
        const prueba::SalidaLote s = lote.ejecutar({"exportar", "p.qln", "salida.formato-desconocido"});
        QCOMPARE(s.estado, 2);
        QVERIFY2(s.errores.contains("El formato de exportación sale de la extensión de DESTINO"), qPrintable(s.texto()));
        QVERIFY(!QFile::exists(lote.ruta("salida.formato-desconocido")));
    }

    // Ctrl+C a media codificación: estado 4 y un mensaje final que empieza
    // diciendo que se canceló. El avance no promete tiempos en el primer
    // segundo y agrupa los miles con punto.
    void cancelarLoDice()
    {
        prueba::ServiciosLocales servicios;
        QVERIFY(servicios.arrancar({"--latencia", "30"}));
        servicios.configurarIni();
        QProcess *p = lote.lanzar({"codificar-municipios", "p.qln", "--entrada", "MUNI", "--cod3", "C3"}, this);
        static const QRegularExpression avance(QStringLiteral("^(Codificando municipios: [^\\n]*)\\n"),
                                               QRegularExpression::MultilineOption);
        QString errores;
        QDeadlineTimer plazo(60000);
        while (!avance.match(errores).hasMatch() && p->state() == QProcess::Running && !plazo.hasExpired()) {
            QTest::qWait(10);
            errores += QString::fromUtf8(p->readAllStandardError());
        }
        QVERIFY2(p->state() == QProcess::Running, qPrintable(errores));
        const QString primera = avance.match(errores).captured(1);
        QVERIFY2(QRegularExpression(QStringLiteral("^Codificando municipios: \\d+ / 1\\.500$")).match(primera).hasMatch(),
                 qPrintable(primera));
        ::kill(pid_t(p->processId()), SIGINT);
        const prueba::SalidaLote s = prueba::Lote::esperar(p, 30000);
        QCOMPARE(s.estado, 4);
        QVERIFY2(s.salida.startsWith("Proceso cancelado por el usuario."), qPrintable(s.salida));
        QVERIFY2(s.salida.contains("Fin de la codificación de municipios"), qPrintable(s.salida));
    }
};

QTEST_GUILESS_MAIN(PruebaMensajesLote)
#include "prueba_mensajesLote.moc"
