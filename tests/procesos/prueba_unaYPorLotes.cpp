// Un registro recibe lo mismo de una en una que por lotes de cualquier
// tamaño, desde quelon-lote y desde las ventanas: calles a nivel 3,
// coordenadas en ETRS89 y en ED50 y unidades estadísticas de todas las
// capas, sobre la muestra de demostración contra quelon-servicios. Cada
// forma trabaja sobre una copia del mismo proyecto de partida y se compara,
// registro a registro, el estado y las columnas de salida con las de
// quelon-lote de una en una. Las coordenadas no cuentan los registros sin
// vía o sin número: de una en una quedan sin asignar y por lotes no se envían.
// Tras cada forma, la tabla de trabajo resume temporal1 como si se hiciera de
// nuevo: una fila por combinación distinta, con su frecuencia.
// Después, un servicio que contesta "E" a todas las calles no cambia nada de
// lo codificado, en ninguna forma.

#include "app/asistente.h"
#include "app/comandosProyecto.h"
#include "app/cuadroMensaje.h"
#include "app/formPrincipal.h"
#include "app/pagResumen.h"
#include "base/configQuelon.h"
#include "comun/entornoVentanas.h"
#include "comun/serviciosLocales.h"
#include "comun/utilPrueba.h"
#include "comun/ventanasPrueba.h"
#include "location/zonas.h"
#include "store/dataQuelon.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace quelon;
using prueba::hijo;

namespace {

enum class Proceso { Calles, Coordenadas, Unidades };

struct Forma {
    bool ventanas;
    int lote;
    QString nombre() const
    {
        return (ventanas ? QStringLiteral("ventanas") : QStringLiteral("quelon-lote")) +
               QStringLiteral(", lote %1").arg(lote);
    }
};

const QList<Forma> formas{{false, 1}, {false, 7}, {false, 100}, {true, 1}, {true, 7}, {true, 100}};

// Lo que se compara de cada proceso y los registros que cuentan.
QString consultaResultados(Proceso p, const QStringList &capas)
{
    switch (p) {
    case Proceso::Calles:
        return QStringLiteral("select _clavepri, __EstadoCalle, nuva_cdvia, nuva_tpvia, nuva_lvia, metodo "
                              "from temporal1 order by _clavepri");
    case Proceso::Coordenadas:
        return QStringLiteral("select _clavepri, __EstadoCoord, Coord_X, Coord_Y from temporal1 "
                              "where trim(nuva_cdvia) <> '' and trim(NUMERO) <> '' order by _clavepri");
    case Proceso::Unidades:
        return QStringLiteral("select _clavepri, __EstadoUnEst, %1 from temporal1 order by _clavepri")
            .arg(capas.join(QStringLiteral(", ")));
    }
    return {};
}

QList<QVariantList> leer(const QString &proyecto, const QString &select)
{
    QList<QVariantList> filas;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lectura"));
        db.setDatabaseName(proyecto);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            qFatal("No se abre %s", qPrintable(proyecto));
        QSqlQuery q(db);
        if (!q.exec(select))
            qFatal("%s", qPrintable(select));
        while (q.next()) {
            QVariantList f;
            for (int i = 0; i < q.record().count(); ++i)
                f << q.value(i);
            filas << f;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("lectura"));
    return filas;
}

QString tablaTrabajo(Proceso p)
{
    switch (p) {
    case Proceso::Calles:
        return QStringLiteral("tempCalles");
    case Proceso::Coordenadas:
        return QStringLiteral("tempCoord");
    case Proceso::Unidades:
        return QStringLiteral("tempUnEst");
    }
    return {};
}

// Qué falla en la tabla de trabajo como resumen de temporal1 (una fila por
// combinación de sus columnas, con los registros que la tienen), o nada.
QString trabajoSinResumir(const QString &proyecto, Proceso p)
{
    const QString tabla = tablaTrabajo(p);
    QStringList columnas, iguales;
    for (const QVariantList &f : leer(proyecto, QStringLiteral("select name from pragma_table_info('%1')").arg(tabla))) {
        const QString c = f.first().toString();
        if (c == QLatin1String("_freq"))
            continue;
        columnas << QStringLiteral("[%1]").arg(c);
        iguales << QStringLiteral("t.[%1] is w.[%1]").arg(c);
    }
    const qint64 repetidas = leer(proyecto, QStringLiteral("select count(*) from (select 1 from %1 group by %2 "
                                                           "having count(*) > 1)")
                                                .arg(tabla, columnas.join(", ")))
                                 .first()
                                 .first()
                                 .toLongLong();
    if (repetidas > 0)
        return QStringLiteral("%1 combinaciones repetidas en %2").arg(repetidas).arg(tabla);
    const qint64 malas = leer(proyecto, QStringLiteral("select count(*) from %1 w where w._freq <> (select count(*) "
                                                       "from temporal1 t where %2)")
                                            .arg(tabla, iguales.join(" and ")))
                             .first()
                             .first()
                             .toLongLong();
    return malas == 0 ? QString()
                      : QStringLiteral("%1 filas de %2 con otra frecuencia que en temporal1").arg(malas).arg(tabla);
}

// La primera diferencia entre dos resultados, o nada.
QString diferencia(const QList<QVariantList> &referencia, const QList<QVariantList> &otra)
{
    if (referencia.size() != otra.size())
        return QStringLiteral("%1 registros frente a %2").arg(referencia.size()).arg(otra.size());
    qsizetype distintos = 0;
    QString primera;
    for (qsizetype i = 0; i < referencia.size(); ++i) {
        if (referencia.at(i) == otra.at(i))
            continue;
        if (distintos++ == 0) {
            QStringList a, b;
            for (const QVariant &v : referencia.at(i))
                a << v.toString();
            for (const QVariant &v : otra.at(i))
                b << v.toString();
            primera = QStringLiteral("[%1] frente a [%2]").arg(a.join('|'), b.join('|'));
        }
    }
    return distintos == 0 ? QString() : QStringLiteral("%1 registros distintos; el primero %2").arg(distintos).arg(primera);
}

} // namespace

class PruebaUnaYPorLotes : public QObject, public prueba::EntornoVentanas {
    Q_OBJECT
    QString conMunicipios, conCalles;
    QStringList capas;

    QString ini() const { return dir.filePath(QStringLiteral("quelon.ini")); }

    int lote(const QStringList &argumentos, QString *salida = nullptr)
    {
        QProcess p;
        p.start(prueba::ejecutable(QStringLiteral("quelon-lote")), QStringList{QStringLiteral("--ini"), ini()} + argumentos);
        if (!p.waitForFinished(240000))
            qFatal("quelon-lote no terminó");
        const QString texto = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        if (salida)
            *salida = texto;
        if (p.exitCode() != 0)
            qWarning("%s", qPrintable(texto));
        return p.exitCode();
    }

    QStringList argumentosLote(Proceso p, const QString &proyecto, int tamano) const
    {
        const QStringList lote{QStringLiteral("--lote"), QString::number(tamano)};
        switch (p) {
        case Proceso::Calles:
            return QStringList{"codificar-calles", proyecto, "--municipio", "nuva_cmun3", "--tipo", "TIPOVIA",
                               "--nombre", "NOMBREVIA", "--nivel", "3", "--crear-columnas"} + lote;
        case Proceso::Coordenadas:
            return QStringList{"asignar-coordenadas", proyecto, "--via", "nuva_cdvia", "--numero", "NUMERO",
                               "--calificador", "CALIFICADO", "--crear-columnas"} + lote;
        case Proceso::Unidades:
            return QStringList{"asignar-unidades", proyecto, "--municipio", "nuva_cmun3", "--via", "nuva_cdvia",
                               "--numero", "NUMERO", "--calificador", "CALIFICADO", "--capas", "todas"} + lote;
        }
        return {};
    }

    // Las páginas del proceso hasta el resumen, como las rellena una persona.
    static void paginas(TFormPrincipal &v, Proceso p)
    {
        switch (p) {
        case Proceso::Calles:
            hijo<QRadioButton>(&v, "RbCodificarCalle")->click();
            hijo<QPushButton>(&v, "BtSiguiente_1")->click();
            hijo<QRadioButton>(&v, "RbCod4")->click();
            hijo<QPushButton>(&v, "btCCsig")->click();
            hijo<QLineEdit>(&v, "EdCCCodMuntres")->setText("nuva_cmun3");
            hijo<QLineEdit>(&v, "EdCCTipVia_ent")->setText("TIPOVIA");
            hijo<QLineEdit>(&v, "EdCCLitVia_ent")->setText("NOMBREVIA");
            hijo<QCheckBox>(&v, "chColumnasDefectoCodvia")->click();
            CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Ok);
            hijo<QPushButton>(&v, "btCCSig_2")->click();
            break;
        case Proceso::Coordenadas:
            hijo<QRadioButton>(&v, "RbAsignarCoordenadas")->click();
            hijo<QPushButton>(&v, "BtSiguiente_1")->click();
            hijo<QLineEdit>(&v, "edACcodvia")->setText("nuva_cdvia");
            hijo<QLineEdit>(&v, "edACnumero")->setText("NUMERO");
            hijo<QLineEdit>(&v, "edACcalif")->setText("CALIFICADO");
            hijo<QCheckBox>(&v, "chColumnasDefectoAsigCoor")->click();
            CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Ok);
            hijo<QPushButton>(&v, "btACSig")->click();
            break;
        case Proceso::Unidades:
            hijo<QRadioButton>(&v, "RbUnidadesEstadisticas")->click();
            hijo<QPushButton>(&v, "BtSiguiente_1")->click();
            hijo<QLineEdit>(&v, "EdUEcodmun_ent")->setText("nuva_cmun3");
            hijo<QLineEdit>(&v, "EdUEcodvia_ent")->setText("nuva_cdvia");
            hijo<QLineEdit>(&v, "EdUENum_ent")->setText("NUMERO");
            hijo<QLineEdit>(&v, "EdUECalif_ent")->setText("CALIFICADO");
            hijo<QPushButton>(&v, "BtUESigu_1")->click();
            CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Ok);
            hijo<QPushButton>(&v, "BtUESigu_2")->click();
            break;
        }
    }

    // Todos los registros desde el resumen de la ventana, con ese tamaño de lote.
    void porVentanas(Proceso p, const QString &proyecto, int tamano)
    {
        ventanas->errores.clear();
        {
            TFormPrincipal v;
            QSignalSpy mostrada(&v, &TFormPrincipal::primeraVezMostrada);
            v.show();
            QVERIFY(mostrada.wait(5000));
            QVERIFY(v.proyecto().abrirProyecto(proyecto));
            paginas(v, p);
            QCOMPARE(v.asistente().pgSolapas()->currentWidget()->objectName(), QString("pagResumen"));
            hijo<QSpinBox>(v.asistente().resumen(), "SpinEdLotes")->setValue(tamano);
            CuadroMensaje::olvidarTextos();
            hijo<QPushButton>(&v, "btProcesarTodasFilas")->click();
            const QStringList textos = CuadroMensaje::textosMostrados();
            QVERIFY2(!textos.isEmpty() && textos.first().startsWith("Fin de"), qPrintable(textos.join('|')));
        }
        TDataQuelon::instancia().motor().cerrar();
    }

    // Una copia del proyecto de partida con el proceso hecho de esa forma.
    QString ejecutar(Proceso p, const QString &partida, const Forma &f, const QString &nombre)
    {
        const QString copia = dir.filePath(nombre + QStringLiteral(".qln"));
        QFile::remove(copia);
        if (!QFile::copy(partida, copia))
            qFatal("No se copia %s", qPrintable(partida));
        if (f.ventanas)
            porVentanas(p, copia, f.lote);
        else if (lote(argumentosLote(p, copia, f.lote)) != 0)
            qFatal("quelon-lote falló");
        return copia;
    }

    // La referencia (quelon-lote de una en una) y las demás formas, registro a registro.
    void comparar(Proceso p, const QString &partida, const QString &nombre)
    {
        const QString consulta = consultaResultados(p, capas);
        const QString copiaReferencia = ejecutar(p, partida, formas.first(), nombre + "-ref");
        const QList<QVariantList> referencia = leer(copiaReferencia, consulta);
        QVERIFY(referencia.size() > 100);
        QString resumen = trabajoSinResumir(copiaReferencia, p);
        QVERIFY2(resumen.isEmpty(), qPrintable(resumen));
        for (const Forma &f : formas.mid(1)) {
            const QString copia = ejecutar(p, partida, f, nombre + QString::number(f.lote) + (f.ventanas ? "v" : "l"));
            if (QTest::currentTestFailed())
                return;
            const QString d = diferencia(referencia, leer(copia, consulta));
            QVERIFY2(d.isEmpty(), qPrintable(f.nombre() + ": " + d));
            resumen = trabajoSinResumir(copia, p);
            QVERIFY2(resumen.isEmpty(), qPrintable(f.nombre() + ": " + resumen));
            QVERIFY2(ventanas->errores.isEmpty(), qPrintable(ventanas->errores.join('|')));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(prepararEntorno(1500));
        CuadroMensaje::modoGuion(true);

        // Partida de las calles: la muestra con sus municipios codificados.
        // quelon-lote trabaja en una copia: este programa bloquea lo que abre.
        // El catálogo de capas, todas elegidas, como lo deja la página de zonas.
        prepararZonas(*datos);
        elegirCapas(*datos, todosLosAnos(), QStringLiteral("todas"));
        capas = capasSeleccionadas(datos->motor(), todosLosAnos()).campos;
        QVERIFY(capas.size() > 3);
        datos->motor().cerrar();
        conMunicipios = dir.filePath("municipios.qln");
        QVERIFY(QFile::copy(muestra(), conMunicipios));
        QCOMPARE(lote({"codificar-municipios", conMunicipios, "--entrada", "MUNICIPIO", "--crear-columnas"}), 0);

        // Partida de coordenadas y unidades: además, las calles codificadas.
        conCalles = dir.filePath("calles.qln");
        QVERIFY(QFile::copy(conMunicipios, conCalles));
        QCOMPARE(lote(argumentosLote(Proceso::Calles, conCalles, 1)), 0);
        // La muestra trae números sin portal y portales sin número (S/N).
        QVERIFY(leer(conCalles, "select count(*) from temporal1 where __EstadoCalle = 1").value(0).value(0).toInt() > 500);
    }

    void cleanupTestCase()
    {
        CuadroMensaje::modoGuion(false);
        ventanas.reset();
        datos.reset();
    }

    void calles() { comparar(Proceso::Calles, conMunicipios, "calles"); }

    void coordenadas_data()
    {
        QTest::addColumn<QString>("sistema");
        QTest::newRow("ETRS89") << "ETRS89";
        QTest::newRow("ED50") << "ED50";
    }
    void coordenadas()
    {
        QFETCH(QString, sistema);
        config::ini().escribir(QLatin1String(config::seccionWsdl), "sistemacoordenadas", sistema);
        comparar(Proceso::Coordenadas, conCalles, "coordenadas" + sistema);
        config::ini().escribir(QLatin1String(config::seccionWsdl), "sistemacoordenadas", "ETRS89");
        if (QTest::currentTestFailed())
            return;
        // Sin posición no hay coordenadas: ninguna asignada en (0, 0).
        QCOMPARE(leer(dir.filePath("coordenadas" + sistema + "100l.qln"),
                      "select count(*) from temporal1 where __EstadoCoord = 1 and (Coord_X = 0 or Coord_Y = 0)"),
                 QList<QVariantList>{{0}});
    }

    void unidades() { comparar(Proceso::Unidades, conCalles, "unidades"); }

    // Un "E" a todas las calles es un fallo: lo ya codificado se queda
    // como estaba, de una en una y por lotes, desde quelon-lote y desde las
    // ventanas; lo que no tenía respuesta queda en 999.
    void callesConTipoE()
    {
        const QString consulta = consultaResultados(Proceso::Calles, {});
        const QList<QVariantList> antes = leer(conCalles, consulta);
        QVERIFY(servicios.arrancar({"--tipo-e", "100"}));
        servicios.configurarIni();
        for (const Forma &f : formas) {
            const QString copia = ejecutar(Proceso::Calles, conCalles, f, "tipoE" + QString::number(f.lote) + (f.ventanas ? "v" : "l"));
            const QList<QVariantList> despues = leer(copia, consulta);
            QCOMPARE(despues.size(), antes.size());
            for (qsizetype i = 0; i < antes.size(); ++i) {
                const QVariantList &a = antes.at(i), &d = despues.at(i);
                if (a.at(1).toInt() == 1 || a.at(1).toInt() == 2)
                    QVERIFY2(a == d, qPrintable(f.nombre() + ": " + a.value(0).toString()));
                else if (!a.at(1).isNull() || !d.at(1).isNull())
                    QVERIFY2(d.at(1).toInt() == 999, qPrintable(f.nombre() + ": " + a.value(0).toString()));
            }
            QVERIFY(ventanas->errores.isEmpty());
        }
        QVERIFY(servicios.arrancar());
        servicios.configurarIni();
    }
};

QTEST_MAIN(PruebaUnaYPorLotes)
#include "prueba_unaYPorLotes.moc"
