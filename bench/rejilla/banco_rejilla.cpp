// Banco de la rejilla de resultados sobre un proyecto grande: abrir
// temporal1, saltar al último registro, y filtros y órdenes de la tabla de
// trabajo de normalización (una fila por dirección distinta), con la
// rejilla, el panel y las listas de verdad, pintados. Referencia: lo que
// hacía la rejilla con QSqlQueryModel (leer hasta la fila pedida).
//
//   banco-rejilla PROYECTO.qln [--solo-temporal1]
//
// --solo-temporal1 mide solo abrir temporal1 e ir al último con la rejilla de
// Quelon, sin preparar nada ni la referencia (proyectos muy grandes: la
// referencia lee todas las filas en memoria).
//
// Prepara tempNorma la primera vez (columnas de salida por defecto y la
// tabla de trabajo, sin llamar a ningún servicio).

#include "store/columnasNuevas.h"
#include "normalization/procesoNormalizacion.h"
#include "procesos/descripcionProceso.h"
#include "review/listasFiltro.h"
#include "review/panelCodificar.h"
#include "review/rejillaResultados.h"
#include "store/dataQuelon.h"
#include "store/utilQuelon.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>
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
    // Soltar las filas del caso anterior no cuenta en este.
    modelo->clear();
    return medir(vista, [&] {
        // Como la rejilla de antes: consulta que puede volver atrás (Qt guarda las filas leídas).
        QSqlQuery q(TDataQuelon::instancia().motor().bd());
        q.prepare(sentencia);
        q.exec();
        modelo->setQuery(std::move(q));
        while (hastaElFinal && modelo->canFetchMore())
            modelo->fetchMore();
        if (hastaElFinal)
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
        anadirColumnaTexto(TDataQuelon::instancia(), QStringLiteral("temporal1"), c.nombre, c.ancho);
    d.prepararTablaTrabajo(datos, p);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool soloTemporal1 = argc == 3 && std::strcmp(argv[2], "--solo-temporal1") == 0;
    if (argc != 2 && !soloTemporal1) {
        std::fprintf(stderr, "Uso: banco-rejilla PROYECTO.qln [--solo-temporal1]\n");
        return 2;
    }
    TDataQuelon datos;
    datos.fijarBaseDatos(QString::fromLocal8Bit(argv[1]));
    datos.abrir();
    const DescripcionProceso &d = *proceso(QStringLiteral("2"));
    std::unique_ptr<ParametrosProceso> p = d.nuevosParametros();
    if (!soloTemporal1)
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

    struct Paso {
        const char *nombre;
        std::function<void()> accion;
        const char *referencia;   // la misma consulta para QSqlQueryModel
        bool hastaElFinal;
        double objetivo;
        double nuestro = 0;
        qint64 filas = 0;
    };
    const auto filtrarYUltimo = [&](const char *filtro, const char *orden) {
        return [&, filtro, orden] {
            if (orden)
                elegir(panel->ordenes(), orden);
            elegir(panel->filtros(), filtro);
            rejilla->irAFila(int(filas()) - 1);
        };
    };
    std::vector<Paso> pasos{
        {"temporal1: abrir", [&] { rejilla->abrir(QStringLiteral("temporal1")); }, "select * from temporal1", false, 1.0},
        {"temporal1: ir al último", [&] { rejilla->irAFila(int(filas()) - 1); }, "select * from temporal1", true, 1.0},
        {"tempNorma: abrir",
         [&] {
             rejilla->abrir(d.tablaTrabajo());
             listas.cargar(d, *p);
         },
         "select * from tempNorma", false, 1.0},
        {"filtro: no procesados (todas) y al último", filtrarYUltimo("Filtrar no procesados", nullptr),
         "select * from tempNorma where [__estadoNorma] is null", true, 2.0},
        {"orden: por frecuencia y al último", filtrarYUltimo("Filtrar no procesados", "Por frecuencia"),
         "select * from tempNorma where [__estadoNorma] is null order by _frecuencia desc", true, 2.0},
        {"orden: por dirección completa y al último", filtrarYUltimo("Filtrar no procesados", "Por Dirección completa"),
         "select * from tempNorma where [__estadoNorma] is null order by _dircompleta", true, 2.0},
        {"filtro: llamada fallida (999)", filtrarYUltimo("Filtrar por estado: llamada fallida (999)", "Por frecuencia"),
         "select * from tempNorma where [__estadoNorma] = 999 order by _frecuencia desc", true, 2.0},
        {"filtro: no tipo de vía", filtrarYUltimo("Filtrar no tipo de vía", "Por frecuencia"),
         "select * from tempNorma where [qlon_tpvia] = '' order by _frecuencia desc", true, 2.0},
        {"sin filtro y al último", filtrarYUltimo("No filtrar registros", nullptr), "select * from tempNorma", true, 2.0},
    };
    if (soloTemporal1)
        pasos.resize(2);
    for (Paso &paso : pasos) {
        paso.nuestro = medir(vista, paso.accion);
        paso.filas = filas();
    }
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    const double memoriaNuestra = double(uso.ru_maxrss) / 1024.0;

    if (soloTemporal1) {
        std::printf("%-44s %9s %11s %10s\n", "Caso", "Filas", "Quelon", "Objetivo");
        for (const Paso &paso : pasos)
            std::printf("%-44s %9lld %9.3f s %8.1f s  %s\n", paso.nombre, static_cast<long long>(paso.filas),
                        paso.nuestro, paso.objetivo, paso.nuestro <= paso.objetivo ? "sí" : "NO");
        std::printf("Memoria máxima: %.1f MB\n", memoriaNuestra);
        return 0;
    }
    // La referencia, después y en otra vista: su memoria no se mezcla con la nuestra.
    QTableView vistaAntes;
    QSqlQueryModel modeloAntes;
    vistaAntes.setModel(&modeloAntes);
    vistaAntes.resize(1300, 600);
    vistaAntes.show();
    std::printf("%-44s %9s %11s %13s %8s %10s\n", "Caso", "Filas", "Quelon", "Referencia", "Ref/Q", "Objetivo");
    for (const Paso &paso : pasos)
        linea(paso.nombre, paso.filas, paso.nuestro,
              referencia(&vistaAntes, &modeloAntes, QString::fromUtf8(paso.referencia), paso.hastaElFinal),
              paso.objetivo);
    getrusage(RUSAGE_SELF, &uso);
    std::printf("Memoria máxima: %.1f MB con la rejilla de Quelon; %.1f MB tras la referencia\n", memoriaNuestra,
                double(uso.ru_maxrss) / 1024.0);
    std::printf("Quelon: la rejilla abre, filtra u ordena y queda en la última fila, pintada; Referencia: "
                "QSqlQueryModel con la misma consulta, leyendo hasta la última fila cuando el caso va al último.\n");
    return 0;
}
