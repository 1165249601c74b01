// Banco del mapa de resultados: abrir el mapa de un proyecto de un millón de
// registros con coordenadas (leer los puntos y pintar la primera vista), y
// lo que cuesta después moverse por él y pulsar un punto.
//
//   banco-mapa [REGISTROS] [CARPETA]
//
// El proyecto se crea la primera vez en CARPETA (por defecto, una temporal):
// registros repartidos por 40 municipios de unos 3 km, con su estado y método.

#include "calidad/mapaResultados.h"
#include "calidad/puntosMapa.h"
#include "location/procesoCoordenadas.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "store/motorBD.h"
#include "store/sentenciaNativa.h"
#include "store/utilQuelon.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace quelon;

namespace {

// Creates and fills the benchmark project, then closes it so that main's timed open starts from a
// closed database.
void crearProyecto(TDataQuelon &datos, const QString &ruta, qint64 registros)
{
    crearBaseDatos(ruta);
    datos.fijarBaseDatos(ruta);
    datos.abrir();
    datos.ejecutarSQL(QStringLiteral("create table temporal1 (VIA %1, NUM %2, METODO %3, X %4, Y %4)")
                          .arg(sql::tipoTexto(8), sql::tipoTexto(10), sql::tipoTexto(1), QLatin1String(sql::tipoDoble)));
    // The state columns must exist before the insert, which writes __EstadoCoord.
    datos.crearColumnasEstado();
    // The fixed seed makes every project created with the same record count identical.
    QRandomGenerator azar(7);
    // Every row goes through one reused prepared statement inside a single transaction.
    datos.motor().enUnaTransaccion([&] {
        SentenciaNativa q(datos.motor(), QStringLiteral("insert into temporal1 (VIA, NUM, METODO, X, Y, __EstadoCoord) "
                                                        "values (?, ?, ?, ?, ?, ?)"));
        for (qint64 i = 0; i < registros; ++i) {
            const int municipio = int(azar.bounded(40));
            // Municipalities sit on an 8 by 5 grid: number 13 has its corner at x 460000, y
            // 4435000, and its points spread up to 3000 further in each direction.
            const double cx = 400000 + (municipio % 8) * 12000, cy = 4420000 + (municipio / 8) * 15000;
            // The way code is the zero-padded municipality followed by a five-digit number, so 13
            // and 42 give "01300042", eight characters as the column allows.
            q.enlazar(1, QStringLiteral("%1%2").arg(municipio, 3, 10, QLatin1Char('0')).arg(azar.bounded(300), 5, 10, QLatin1Char('0')));
            q.enlazar(2, QString::number(azar.bounded(200)));
            q.enlazar(3, QString::number(azar.bounded(4)));
            q.enlazar(4, QVariant(cx + azar.bounded(3000.0)));
            q.enlazar(5, QVariant(cy + azar.bounded(3000.0)));
            // About 95 rows in 100 get state 1, and the rest get 999.
            q.enlazar(6, qint64(azar.bounded(100) < 95 ? 1 : 999));
            q.ejecutar();
        }
    });
    // Records in the project's parameters which columns hold the way code, number and coordinates,
    // plus a row naming METODO for the method.
    ParametrosCoordenadas p;
    p.coColCodVia = QStringLiteral("VIA");
    p.coColNumero = QStringLiteral("NUM");
    p.coColX = QStringLiteral("X");
    p.coColY = QStringLiteral("Y");
    QList<FilaParametro> filas = p.filas();
    filas.append({QStringLiteral("EdCCMetCod_sal"), QStringLiteral("METODO"), textoClase(ClaseControl::Cuadro)});
    guardarFilasParametros(datos, filas);
    datos.motor().cerrar();
}

// Returns the seconds since the last restart and then restarts, so consecutive calls time
// consecutive stages.
double segundos(QElapsedTimer &reloj)
{
    const double s = double(reloj.nsecsElapsed()) / 1e9;
    reloj.restart();
    return s;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // A non-numeric count becomes 0.
    const qint64 registros = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    // The temporary folder and any project in it are removed when main returns; a project written
    // to CARPETA is kept and reused.
    QTemporaryDir temporal;
    const QString carpeta = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporal.path();
    QDir().mkpath(carpeta);
    const QString ruta = QDir(carpeta).filePath(QStringLiteral("mapa-%1.qln").arg(registros));
    TDataQuelon datos;
    // Creation stays outside the timing, and an existing file whose name carries the same count is
    // reused as it is.
    if (!QFileInfo::exists(ruta))
        crearProyecto(datos, ruta, registros);

    QElapsedTimer reloj, total;
    reloj.start();
    total.start();
    datos.fijarBaseDatos(ruta);
    datos.abrir();
    const std::optional<FuentePuntos> fuente = fuentePuntos(datos);
    PuntosMapa puntos = leerPuntos(datos.motor(), *fuente);
    const double leer = segundos(reloj);
    LienzoMapa lienzo;
    lienzo.resize(1200, 800);
    lienzo.fijarPuntos(std::move(puntos));
    lienzo.show();
    // repaint paints synchronously, so the first view is finished when the timer is read.
    lienzo.repaint();
    const double pintar = segundos(reloj);
    // The total covers opening, reading the points and the first paint.
    const double abrir = double(total.nsecsElapsed()) / 1e9;

    // Diez vistas nuevas (cada arrastre o giro de rueda rehace la imagen).
    for (int i = 0; i < 10; ++i) {
        // Alternating widths of 1200 and 1199 make each resize a real change, so the image is
        // rebuilt every time.
        lienzo.resize(1200 - i % 2, 800);
        lienzo.repaint();
    }
    const double vista = segundos(reloj) / 10;
    // Projects point 12345 to screen coordinates and looks it up again, timing the search behind a
    // click.
    const qsizetype elegido = lienzo.puntoEn(lienzo.aPantalla(lienzo.puntos().x[12345], lienzo.puntos().y[12345]));
    const double pulsar = segundos(reloj);

    std::printf("%lld puntos\n", static_cast<long long>(lienzo.puntos().size()));
    std::printf("Leer los puntos:                  %7.3f s\n", leer);
    std::printf("Primera vista pintada:            %7.3f s\n", pintar);
    std::printf("Abrir el mapa (total):            %7.3f s  (objetivo 2 s: %s)\n", abrir, abrir <= 2 ? "sí" : "NO");
    std::printf("Vista nueva (arrastre, rueda):    %7.3f s\n", vista);
    std::printf("Buscar el punto pulsado:          %7.3f s  (%s)\n", pulsar, elegido >= 0 ? "encontrado" : "NO encontrado");
    return 0;
}
