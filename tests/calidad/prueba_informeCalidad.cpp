// Informe de calidad del proyecto de demostración codificado por quelon-lote
// contra los servicios locales (con coordenadas erróneas plantadas): el PDF
// leído con pdftotext y el HTML con el lector de Python dicen las cifras que
// da SQL sobre el proyecto; las coordenadas plantadas se encuentran todas.

#include "base/configQuelon.h"
#include "calidad/puntosMapa.h"
#include "comun/interfazPrueba.h"
#include "comun/serviciosLocales.h"
#include "comun/utilPrueba.h"
#include "location/coordenadasSospechosas.h"
#include "procesos/descripcionProceso.h"
#include "procesos/recuentoEstados.h"
#include "robustez/loteEnPrueba.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "store/motorBD.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace quelon;

namespace {

struct Plantado {
    QString via;
    double x, y;
};

QList<Plantado> leerPlantados(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("No se puede leer %s", qPrintable(ruta));
    QList<Plantado> r;
    const QList<QByteArray> lineas = f.readAll().split('\n');
    for (qsizetype i = 1; i < lineas.size(); ++i) {
        const QList<QByteArray> c = lineas[i].split('\t');
        if (c.size() >= 7)
            r.append({QString::fromUtf8(c[0]), c[4].toDouble(), c[5].toDouble()});
    }
    return r;
}

QString ejecutarPrograma(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("%s falló: %s", qPrintable(programa), p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Líneas del texto de un PDF con sus celdas separadas (pdftotext -layout
// deja dos o más blancos entre columnas).
QList<QStringList> celdasPdf(const QString &texto)
{
    static const QRegularExpression separacion(QStringLiteral("\\s{2,}"));
    QList<QStringList> lineas;
    for (const QString &l : texto.split(QLatin1Char('\n')))
        lineas << l.trimmed().split(separacion, Qt::SkipEmptyParts);
    return lineas;
}

// Una cifra esperada: la fila que empieza por `primera` tiene `valor` en la columna `columna`.
struct Celda {
    QString primera;
    int columna;
    QString valor;
};

} // namespace

class PruebaInformeCalidad : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    prueba::ServiciosLocales servicios;
    std::unique_ptr<prueba::InterfazPrueba> ui;
    std::unique_ptr<TDataQuelon> datos;
    std::unique_ptr<prueba::Lote> lote;
    QString proyecto;

    void lotePide(const QStringList &argumentos, int estado = 0)
    {
        const prueba::SalidaLote s = lote->ejecutar(argumentos);
        QVERIFY2(s.estado == estado, qPrintable(argumentos.join(' ') + QStringLiteral(": ") + s.texto()));
    }

    // Con el bloqueo de escritura: quelon-lote solo puede leerlo.
    void abrir(const QString &ruta) { datos->abrirProyecto(ruta, TDataQuelon::Acceso::Escritura); }

    QVariant valor(const QString &sql) { return datos->motor().valor(sql); }

    // Las cifras que el informe debe decir, calculadas aquí con SQL.
    QList<Celda> cifrasEsperadas()
    {
        QList<Celda> c;
        c << Celda{QStringLiteral("Registros"), 1, valor(QStringLiteral("select count(*) from temporal1")).toString()};
        for (const QString &codigo : {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4")}) {
            const DescripcionProceso *d = proceso(codigo);
            QSqlQuery q = datos->motor().consultar(QStringLiteral("select %1, count(*) from temporal1 group by 1")
                                                       .arg(sql::id(d->columnaEstado())));
            while (q.next())
                c << Celda{etiquetaEstado(*d, q.value(0)), 1, q.value(1).toString()};
        }
        // Por municipio: registros y fallidos (999 en cualquiera de los tres procesos).
        QSqlQuery q = datos->motor().consultar(
            QStringLiteral("select trim(nuva_cmun3), count(*), sum(__EstadoMunic = 999 or __EstadoCalle = 999 or "
                           "__EstadoCoord = 999) from temporal1 where trim(nuva_cmun3) <> '' group by 1"));
        while (q.next()) {
            c << Celda{q.value(0).toString(), 1, q.value(1).toString()};
            c << Celda{q.value(0).toString(), -1, QString::number(q.value(2).toLongLong())};
        }
        return c;
    }

    qint64 sospechosasSegunSql()
    {
        const std::optional<FuentePuntos> f = fuentePuntos(*datos);
        return f ? valor(QStringLiteral("select count(*) from temporal1 where ") + condicionSospechosas(f->columnas))
                       .toLongLong()
                 : -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        config::fijarRutaIni(dir.filePath("quelon.ini"));
        QVERIFY(config::crearIniPorDefecto());
        ui = std::make_unique<prueba::InterfazPrueba>();
        datos = std::make_unique<TDataQuelon>();
        QVERIFY(servicios.arrancar({}, {"--registros", "1500", "--municipios", "3", "--vias", "6", "--sospechosas", "15"}));
        servicios.configurarIni();
        // La importación deja su proyecto abierto y bloqueado: quelon-lote trabaja en una copia.
        const QString importado = dir.filePath("importado.qln");
        QVERIFY(servicios.importarMuestra(importado));
        proyecto = dir.filePath("muestra.qln");
        datos->ejecutarSQL(QStringLiteral("vacuum into '%1'").arg(proyecto));
        lote = std::make_unique<prueba::Lote>(dir.path());
        lotePide({"codificar-municipios", proyecto, "--entrada", "MUNICIPIO", "--crear-columnas"});
        lotePide({"codificar-calles", proyecto, "--municipio", "nuva_cmun3", "--tipo", "TIPOVIA", "--nombre", "NOMBREVIA", "--nivel", "1",
                  "--crear-columnas"});
        lotePide({"asignar-coordenadas", proyecto, "--via", "nuva_cdvia", "--numero", "NUMERO", "--calificador", "CALIFICADO",
                  "--crear-columnas"});
        abrir(proyecto);
    }

    void cleanupTestCase() { datos->motor().cerrar(); }

    // El PDF (pdftotext) y el HTML (html.parser) llevan las cifras de SQL:
    // registros, cada estado de cada proceso, registros y fallidos por
    // municipio, y las coordenadas sospechosas.
    void cifrasLeidasDeVuelta_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::newRow("PDF") << "pdf";
        QTest::newRow("HTML") << "html";
    }
    void cifrasLeidasDeVuelta()
    {
        QFETCH(QString, extension);
        const QString salida = dir.filePath("informe." + extension);
        lotePide({"informe", proyecto, salida});
        QList<QStringList> filas;
        QStringList parrafos;
        if (extension == "pdf") {
            QVERIFY(ejecutarPrograma("pdfinfo", {salida}).contains("A4"));
            // NFKC deshace las ligaduras del tipo de letra ("ﬁ").
            const QString texto = ejecutarPrograma("pdftotext", {"-layout", salida, "-"}).normalized(QString::NormalizationForm_KC);
            filas = celdasPdf(texto);
            parrafos = texto.split('\n');
        } else {
            const QJsonObject html = QJsonDocument::fromJson(ejecutarPrograma("python3", {LECTOR_INFORME, salida}).toUtf8()).object();
            QVERIFY(html["svg"].toInt() >= 3);   // un gráfico por proceso como poco
            QCOMPARE(html["red"].toArray().size(), 0);
            for (const QJsonValue t : html["tablas"].toArray())
                for (const QJsonValue f : t.toObject()["filas"].toArray())
                    filas << f.toVariant().toStringList();
            for (const QJsonValue p : html["parrafos"].toArray())
                parrafos << p.toString();
        }
        for (const Celda &c : cifrasEsperadas()) {
            const bool esta = std::any_of(filas.begin(), filas.end(), [&](const QStringList &f) {
                const qsizetype i = c.columna < 0 ? f.size() - 1 : c.columna;
                return f.value(0) == c.primera && f.value(i) == c.valor;
            });
            QVERIFY2(esta, qPrintable(QStringLiteral("Falta %1 = %2").arg(c.primera, c.valor)));
        }
        const qint64 sospechosas = sospechosasSegunSql();
        QVERIFY(sospechosas > 0);
        const QString linea = QStringLiteral("Coordenadas sospechosas: %1 registros").arg(sospechosas);
        QVERIFY2(std::any_of(parrafos.begin(), parrafos.end(), [&](const QString &p) { return p.trimmed() == linea; }),
                 qPrintable(linea));
        QVERIFY(std::any_of(parrafos.begin(), parrafos.end(),
                            [](const QString &p) { return p.trimmed() == QLatin1String("Sistema de coordenadas: ETRS89"); }));
    }

    // Las coordenadas plantadas por el generador se encuentran todas, en
    // temporal1 y con el filtro de la rejilla sobre tempCoord, y menos del
    // 1 % de las buenas sale como sospechosa.
    void sospechosasPlantadas()
    {
        const QList<Plantado> plantados = leerPlantados(servicios.datos() + "/sospechosas.tsv");
        QCOMPARE(plantados.size(), 15);
        const std::optional<FuentePuntos> f = fuentePuntos(*datos);
        QVERIFY(f);
        QStringList esPlantado;
        for (const Plantado &p : plantados)
            esPlantado << QStringLiteral("(trim(nuva_cdvia) = '%1' and Coord_X = %2 and Coord_Y = %3)")
                              .arg(p.via, QString::number(p.x, 'f', 2), QString::number(p.y, 'f', 2));
        const QString plantado = "(" + esPlantado.join(" or ") + ")";
        const QString sospechosa = "(" + condicionSospechosas(f->columnas) + ")";
        const qint64 presentes = valor("select count(*) from temporal1 where __EstadoCoord = 1 and " + plantado).toLongLong();
        QVERIFY2(presentes >= 5, qPrintable(QString::number(presentes)));
        QCOMPARE(valor("select count(*) from temporal1 where " + plantado + " and not " + sospechosa).toLongLong(), 0);
        // Un lote que el servicio contesta sin X ni Y queda codificado con 0 y 0:
        // no es una coordenada buena y se marca.
        const QString conCoordenadas = "__EstadoCoord = 1 and Coord_X <> 0 and Coord_Y <> 0";
        QCOMPARE(valor("select count(*) from temporal1 where __EstadoCoord = 1 and not " + plantado +
                       " and (Coord_X = 0 or Coord_Y = 0) and not " + sospechosa).toLongLong(), 0);
        const qint64 buenas = valor("select count(*) from temporal1 where " + conCoordenadas + " and not " + plantado).toLongLong();
        const qint64 falsas =
            valor("select count(*) from temporal1 where " + conCoordenadas + " and not " + plantado + " and " + sospechosa).toLongLong();
        QVERIFY2(falsas * 100 < buenas, qPrintable(QStringLiteral("%1 de %2 buenas sospechosas").arg(falsas).arg(buenas)));

        // El filtro "Coordenadas sospechosas" de la rejilla, sobre la tabla de trabajo.
        const DescripcionProceso *d = proceso(QStringLiteral("4"));
        std::unique_ptr<ParametrosProceso> p = d->nuevosParametros();
        p->leer(leerFilasParametros(*datos));
        d->prepararTablaTrabajo(*datos, *p);
        const QList<EleccionRejilla> filtros = d->filtros(*p);
        const auto filtro = std::find_if(filtros.begin(), filtros.end(),
                                         [](const EleccionRejilla &e) { return e.texto == QLatin1String("Coordenadas sospechosas"); });
        QVERIFY(filtro != filtros.end());
        const QString enTrabajo = "select count(*) from tempCoord where ";
        QCOMPARE(valor(enTrabajo + "__EstadoCoord = 1 and " + plantado + " and not (" + filtro->clausula + ")").toLongLong(), 0);
        QVERIFY(valor(enTrabajo + plantado + " and (" + filtro->clausula + ")").toLongLong() > 0);
    }

    // Una ejecución que no llega al servicio deja en el informe sus fallos y
    // su causa; los cambios a mano salen si el proyecto los guarda.
    void fallosYCambiosAMano()
    {
        const QString copia = dir.filePath("copia.qln");
        datos->ejecutarSQL(QStringLiteral("vacuum into '%1'").arg(copia));
        FicheroIni caido(dir.filePath("caido.ini"));
        caido.escribir(QLatin1String(config::seccionWsdl), QLatin1String(config::claveMunic),
                       QStringLiteral("http://127.0.0.1:%1/quelon2/services/CodificadorMunicipio").arg(prueba::puertoLibre()));
        lotePide({"--ini", dir.filePath("caido.ini"), "--responder", "no", "codificar-municipios", copia}, 3);
        const QString sinHistorial = dir.filePath("sin-historial.html");
        lotePide({"informe", copia, sinHistorial});

        abrir(copia);
        datos->ejecutarSQL("create table historial (fecha TEXT, usuario TEXT, cambio TEXT)");
        datos->ejecutarSQL("insert into historial values ('2026-12-13T10:00:00', 'ana', 'Coordenadas tecleadas')");
        const QString conHistorial = dir.filePath("con-historial.html");
        lotePide({"informe", copia, conHistorial});
        abrir(proyecto);

        const auto leer = [](const QString &ruta) {
            return QJsonDocument::fromJson(ejecutarPrograma("python3", {LECTOR_INFORME, ruta}).toUtf8()).object();
        };
        const QJsonObject sin = leer(sinHistorial), con = leer(conHistorial);
        const QStringList items = sin["items"].toVariant().toStringList();
        QVERIFY2(std::any_of(items.begin(), items.end(), [](const QString &i) { return i.startsWith("Llamadas al servicio fallidas"); }),
                 qPrintable(items.join('\n')));
        QVERIFY(sin["parrafos"].toVariant().toStringList().contains("El proyecto no guarda los cambios a mano."));
        bool fila = false;
        for (const QJsonValue t : con["tablas"].toArray())
            if (t.toObject()["clase"].toString() == "historial")
                fila = t.toObject()["filas"].toArray().last().toVariant().toStringList() ==
                       QStringList{"2026-12-13T10:00:00", "ana", "Coordenadas tecleadas"};
        QVERIFY(fila);
    }

    // Una extensión que no es PDF ni HTML, o una carpeta que no existe, no
    // escriben nada y dejan el fichero de antes como estaba.
    void salidaNoValida_data()
    {
        QTest::addColumn<QString>("salida");
        QTest::newRow("extensión") << "informe.txt";
        QTest::newRow("carpeta") << "no-existe/informe.pdf";
    }
    void salidaNoValida()
    {
        QFETCH(QString, salida);
        const QString ruta = dir.filePath(salida);
        QFile previo(ruta);
        const bool hayPrevio = previo.open(QIODevice::WriteOnly);
        if (hayPrevio) {
            previo.write("previo");
            previo.close();
        }
        lotePide({"informe", proyecto, ruta}, 1);
        if (hayPrevio) {
            QVERIFY(previo.open(QIODevice::ReadOnly));
            QCOMPARE(previo.readAll(), QByteArray("previo"));
        } else {
            QVERIFY(!QFile::exists(ruta));
        }
    }
};

QTEST_GUILESS_MAIN(PruebaInformeCalidad)
#include "prueba_informeCalidad.moc"
