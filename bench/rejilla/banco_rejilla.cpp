// Banco de la rejilla de resultados sobre un proyecto grande: abrir
// temporal1, saltar al último registro, y filtros y órdenes de la tabla de
// trabajo de normalización (una fila por dirección distinta), con la
// rejilla, el panel y las listas de verdad, pintados. Referencia: lo que
// hacía la rejilla con QSqlQueryModel (leer hasta la fila pedida).
//
//   banco-rejilla PROYECTO.qln
//
// Prepara tempNorma la primera vez (columnas de salida por defecto y la
// tabla de trabajo, sin llamar a ningún servicio).

#include "municipality/columnasProceso.h"
#include "municipality/procesoNormalizacion.h"
#include "procesos/descripcionProceso.h"
#include "review/listasFiltro.h"
#include "review/panelCodificar.h"
#include "review/rejillaResultados.h"
#include "store/dmQuelon.h"
#include "store/utilQuelon.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <sys/resource.h>

using namespace quelon;

namespace {

// Segundos de reloj de un paso, con la rejilla ya pintada.
double medir(QTableView *vista, const std::function<void()> &paso)
{
    QElapsedTimer reloj;
    reloj.start();
    paso();
    vista->viewport()->repaint();
    QCoreApplication::processEvents();
    return double(reloj.nsecsElapsed()) / 1e9;
}

void linea(const char *caso, qint64 filas, double nuestro, double referencia, double objetivo)
{
    std::printf("%-44s %9lld %9.3f s %11.3f s %8.1f %8.1f s  %s\n", caso, static_cast<long long>(filas), nuestro,
                referencia, referencia / nuestro, objetivo, nuestro <= objetivo ? "sí" : "NO");
}

// Lo que hacía la rejilla antes: la consulta por QSqlQueryModel y, para ir
// a la última fila, leerlas todas.
double referencia(QTableView *vista, QSqlQueryModel *modelo, const QString &sentencia, bool hastaElFinal)
{
    return medir(vista, [&] {
        modelo->setQuery(TDataQuelon::instancia().motor().consultar(sentencia));
        while (hastaElFinal && modelo->canFetchMore())
            modelo->fetchMore();
        vista->scrollToBottom();
    });
}

void prepararTempNorma(TDataQuelon &datos, const DescripcionProceso &d, ParametrosProceso &p)
{
    p.leer({{QStringLiteral("RbNorDirPos1"), QStringLiteral("S"), textoClase(ClaseControl::Opcion)},
            {QStringLiteral("EdNorDisPos1_1"), QStringLiteral("DIRECCION"), textoClase(ClaseControl::Cuadro)}});
    asignarColumnasDefecto(d, p);
    if (existeTabla(d.tablaTrabajo(), datos.motor()))
        return;
    std::printf("Preparando %s (una vez)...\n", qPrintable(d.tablaTrabajo()));
    for (const ColumnaDefecto &c : d.columnasDefecto())
        anadirColumnaTexto(QStringLiteral("temporal1"), c.nombre, c.ancho);
    d.prepararTablaTrabajo(datos, p);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Uso: banco-rejilla PROYECTO.qln\n");
        return 2;
    }
    TDataQuelon datos;
    datos.fijarBaseDatos(QString::fromLocal8Bit(argv[1]));
    datos.abrir();
    const DescripcionProceso &d = *proceso(QStringLiteral("2"));
    std::unique_ptr<ParametrosProceso> p = d.nuevosParametros();
    prepararTempNorma(datos, d, *p);

    QWidget ventana;
    auto *caja = new QVBoxLayout(&ventana);
    auto *panel = new PanelCodificar(&ventana);
    auto *rejilla = new RejillaResultados(&ventana);
    caja->addWidget(panel);
    caja->addWidget(rejilla);
    ListasFiltro listas(*panel, *rejilla, &ventana);
    ventana.resize(1300, 700);
    ventana.show();
    QCoreApplication::processEvents();
    QTableView *vista = rejilla->tablaVista();
    auto elegir = [](QComboBox *c, const char *texto) {
        const int i = c->findText(QString::fromUtf8(texto));
        c->setCurrentIndex(i);
        Q_EMIT c->activated(i);
    };
    auto filas = [&] { return qint64(rejilla->modelo()->rowCount()); };

    // Referencia en otra ventana, para que no comparta la caché de la nuestra.
    QTableView vistaAntes;
    QSqlQueryModel modeloAntes;
    vistaAntes.setModel(&modeloAntes);
    vistaAntes.resize(1300, 600);
    vistaAntes.show();

    std::printf("%-44s %9s %11s %13s %8s %10s\n", "Caso", "Filas", "Quelon", "Referencia", "Ref/Q", "Objetivo");
    const QString todaT1 = QStringLiteral("select * from temporal1");
    double q = medir(vista, [&] { rejilla->abrir(QStringLiteral("temporal1")); });
    linea("temporal1: abrir", filas(), q, referencia(&vistaAntes, &modeloAntes, todaT1, false), 1.0);
    q = medir(vista, [&] { rejilla->irAFila(int(filas()) - 1); });
    linea("temporal1: ir al último", filas(), q, referencia(&vistaAntes, &modeloAntes, todaT1, true), 1.0);

    q = medir(vista, [&] {
        rejilla->abrir(d.tablaTrabajo());
        listas.cargar(d, *p);
    });
    linea("tempNorma: abrir", filas(), q,
          referencia(&vistaAntes, &modeloAntes, QStringLiteral("select * from tempNorma"), false), 1.0);

    struct Caso {
        const char *nombre;
        const char *filtro;
        const char *orden;
        const char *referencia;
    };
    const Caso casos[] = {
        {"filtro: no procesados (todas)", "Filtrar no procesados", nullptr,
         "select * from tempNorma where [__estadoNorma] is null"},
        {"orden: por frecuencia", "Filtrar no procesados", "Por frecuencia",
         "select * from tempNorma where [__estadoNorma] is null order by _frecuencia desc"},
        {"orden: por dirección completa", "Filtrar no procesados", "Por Dirección completa",
         "select * from tempNorma where [__estadoNorma] is null order by _dircompleta"},
        {"filtro: llamada fallida (999)", "Filtrar por estado: llamada fallida (999)", "Por frecuencia",
         "select * from tempNorma where [__estadoNorma] = 999 order by _frecuencia desc"},
        {"filtro: no tipo de vía", "Filtrar no tipo de vía", "Por frecuencia",
         "select * from tempNorma where [qlon_tpvia] = '' order by _frecuencia desc"},
        {"sin filtro", "No filtrar registros", nullptr, "select * from tempNorma"},
    };
    for (const Caso &c : casos) {
        q = medir(vista, [&] {
            if (c.orden)
                elegir(panel->ordenes(), c.orden);
            elegir(panel->filtros(), c.filtro);
        });
        const double ultimo = medir(vista, [&] { rejilla->irAFila(int(filas()) - 1); });
        linea(c.nombre, filas(), q + ultimo,
              referencia(&vistaAntes, &modeloAntes, QString::fromUtf8(c.referencia), true), 2.0);
    }
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    std::printf("Memoria máxima del proceso: %.1f MB (la referencia incluida)\n", double(uso.ru_maxrss) / 1024.0);
    std::printf("Quelon: la rejilla abre, filtra u ordena y queda en la última fila; Referencia: QSqlQueryModel leyendo "
                "hasta la última fila.\n");
    return 0;
}
