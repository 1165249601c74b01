// Lectura de libros .xlsx: los que escribe la propia exportación (textos en
// línea), los de otros programas y los dañados.

#include "comun/interfazPrueba.h"
#include "comun/utilPrueba.h"
#include "import/nuevoProyecto.h"
#include "import/origenDatos.h"
#include "store/dmQuelon.h"
#include "store/errorQuelon.h"
#include "store/exportar.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

using namespace quelon;

namespace {

// Origen con filas escritas a mano, para construir el proyecto de partida.
class OrigenFijo : public OrigenDatos {
public:
    OrigenFijo(QList<DefinicionCampo> campos, QList<QVariantList> filas) : campos_(std::move(campos)), filas_(std::move(filas)) {}
    const QList<DefinicionCampo> &campos() const override { return campos_; }
    QString nombreFuente() const override { return QStringLiteral("prueba"); }
    bool siguiente(QVariantList &fila) override
    {
        if (actual_ >= filas_.size())
            return false;
        fila = filas_.at(actual_++);
        return true;
    }

private:
    QList<DefinicionCampo> campos_;
    QList<QVariantList> filas_;
    qsizetype actual_ = 0;
};

const QString columnasDatos = QStringLiteral("[CÓDIGO], CALLE, NUM, IMPORTE, ALTA, MOMENTO, ACTIVO, NOTAS, VACIA");

OrigenFijo origenConValoresRaros()
{
    const QVariant nulo;
    const QString larga = QStringLiteral("Observación larga «ñ» € ").repeated(13);
    return OrigenFijo({{"CÓDIGO", TipoCampo::TextoVariable, 10},
                       {"CALLE", TipoCampo::TextoVariable, 80},
                       {"NUM", TipoCampo::Entero64},
                       {"IMPORTE", TipoCampo::Doble},
                       {"ALTA", TipoCampo::Fecha},
                       {"MOMENTO", TipoCampo::FechaHora},
                       {"ACTIVO", TipoCampo::Logico},
                       {"NOTAS", TipoCampo::Memo},
                       {"VACIA", TipoCampo::TextoVariable, 5}},
                      {{"007", "Calle Mayor Ñandú", 12, 123.45, QDate(2024, 1, 31), QDateTime(QDate(2024, 1, 31), QTime(13, 45, 10)),
                        true, larga, nulo},
                       {"0012", "Plaza de España, \"la grande\"", -3, -0.5, QDate(2000, 2, 29),
                        QDateTime(QDate(2000, 2, 29), QTime(0, 0, 1)), false, "corta", nulo},
                       {nulo, "[Ronda] <Norte> & 'Sur'", nulo, nulo, nulo, nulo, nulo, nulo, nulo},
                       {"1e5", "  con blancos  ", 0, 1e-7, QDate(1999, 12, 31), QDateTime(QDate(1970, 1, 1), QTime(23, 59, 59)),
                        true, "línea 1\nlínea 2\ttab", nulo},
                       {"A-1", "Ávila", qint64(4294967296), 3.0, QDate(2100, 12, 31), QDateTime(QDate(2024, 6, 30), QTime(0, 0)),
                        false, "bip\x01 y _x0041_ tal cual", nulo}});
}

} // namespace

class PruebaLibroXlsx : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<prueba::InterfazPrueba> ui;
    std::unique_ptr<TDataQuelon> datos;

    QString ruta(const QString &n) const { return dir.filePath(n); }

    QList<QVariantList> filas(const QString &columnas)
    {
        QList<QVariantList> l;
        QSqlQuery q = datos->motor().consultar(QStringLiteral("select %1 from temporal1 order by _clavepri").arg(columnas));
        while (q.next()) {
            QVariantList f;
            for (int i = 0; i < q.record().count(); ++i)
                f << q.value(i);
            l << f;
        }
        return l;
    }

    QStringList tipos()
    {
        QStringList l;
        for (const auto &c : datos->motor().columnas(QStringLiteral("temporal1")))
            l << c.nombre + QLatin1Char(' ') + c.tipo;
        return l;
    }

    bool importar(const QString &libro, const QString &hoja, const QString &proyecto)
    {
        DescripcionOrigen d;
        d.tipo = TipoOrigen::Excel;
        d.archivo = libro;
        d.hoja = hoja;
        auto origen = abrirOrigen(d);
        return nuevoProyecto(proyecto, sentenciaCrearTemporal1(origen->campos()), *origen);
    }

private Q_SLOTS:
    void init()
    {
        ui = std::make_unique<prueba::InterfazPrueba>();
        datos = std::make_unique<TDataQuelon>();
    }
    void cleanup()
    {
        datos.reset();
        ui.reset();
    }

    // Lo exportado (libro nuevo u hoja añadida, ambos con textos en línea)
    // vuelve igual: textos que parecen números, comillas, corchetes, blancos,
    // saltos de línea, vacíos, fechas y lógicos.
    void idaYVueltaPorLaExportacion_data()
    {
        QTest::addColumn<bool>("hojaAnadida");
        QTest::newRow("libro nuevo") << false;
        QTest::newRow("hoja añadida") << true;
    }
    void idaYVueltaPorLaExportacion()
    {
        QFETCH(bool, hojaAnadida);
        const QString etiqueta = hojaAnadida ? "anadida" : "nuevo";
        OrigenFijo origen = origenConValoresRaros();
        QVERIFY(nuevoProyecto(ruta("partida_" + etiqueta + ".qln"), sentenciaCrearTemporal1(origen.campos()), origen));
        const QList<QVariantList> antes = filas(columnasDatos);
        QCOMPARE(antes.value(0).value(0), QVariant("007"));

        // Se exporta una tabla con las columnas del origen y sus tipos, sin
        // las de estado ni la clave.
        datos->ejecutarSQL(sentenciaCrearTemporal1(origen.campos()).replace("temporal1", "datos"));
        datos->ejecutarSQL("insert into datos select " + columnasDatos + " from temporal1 order by _clavepri");
        const QString libro = ruta("ida_" + etiqueta + ".xlsx");
        exportarExcel(datos->motor(), libro, "Primera", "datos");
        const QString hoja = hojaAnadida ? "Segunda" : "Primera";
        if (hojaAnadida)
            exportarExcel(datos->motor(), libro, hoja, "datos");

        QVERIFY2(importar(libro, hoja, ruta("vuelta_" + etiqueta + ".qln")), qPrintable(ui->mensajes.join("\n")));
        QCOMPARE(tipos().mid(0, 9), (QStringList{"CÓDIGO TEXT(255)", "CALLE TEXT(255)", "NUM INTEGER", "IMPORTE DOUBLE",
                                                 "ALTA DATETIME", "MOMENTO DATETIME", "ACTIVO BIT", "NOTAS TEXT",
                                                 "VACIA TEXT(255)"}));
        const QList<QVariantList> despues = filas(columnasDatos);
        QCOMPARE(despues.size(), antes.size());
        for (qsizetype i = 0; i < antes.size(); ++i)
            QCOMPARE(despues.at(i), antes.at(i));
    }
};

QTEST_GUILESS_MAIN(PruebaLibroXlsx)
#include "prueba_libroXlsx.moc"
