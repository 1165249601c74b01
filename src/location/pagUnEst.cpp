// Páginas del proceso de unidades estadísticas: columnas de entrada, y año y
// zonas a asignar.

#include "app/contextoAsistente.h"
#include "app/controlesAsistente.h"
#include "app/paginasProceso.h"
#include "location/procesoUnidades.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace quelon {

namespace {

using P = ParametrosUnidades;

class PaginasUnidades : public PaginasCon<P> {
public:
    QString codigo() const override { return QStringLiteral("5"); }
    const char *nombreOpcion() const override { return "RbUnidadesEstadisticas"; }
    QString primeraPagina() const override { return QStringLiteral("PagUnEst"); }

    QList<PaginaAsistente> crearPaginas(ContextoAsistente &ctx) override
    {
        return {{"PagUnEst", QStringLiteral("Asignar unidades estadísticas"), crearColumnas(ctx)},
                {"PagUnEst_2", QStringLiteral("Asignar unidades estadísticas"), crearZonas(ctx)}};
    }

private:
    QWidget *crearColumnas(ContextoAsistente &ctx);
    QWidget *crearZonas(ContextoAsistente &ctx);
};

QWidget *PaginasUnidades::crearColumnas(ContextoAsistente &ctx)
{
    auto *pagina = new QWidget;
    auto *caja = new QVBoxLayout(pagina);
    caja->addWidget(tituloPagina(pagina, QStringLiteral("Asignar unidades estadísticas")));
    auto *entrada = new QGroupBox(QStringLiteral("Columnas de entrada"), pagina);
    auto *rejilla = new QGridLayout(entrada);
    const FilaColumna mun = filaColumna(rejilla, 0, QStringLiteral("Columna con código de municipio"),
                                        "EdUEcodmun_ent", "BtSeleUN_CodMun", true, false);
    const FilaColumna via = filaColumna(rejilla, 1, QStringLiteral("Columna con código de vía"), "EdUEcodvia_ent",
                                        "BtSeleUN_CodVia", true, false);
    const FilaColumna num = filaColumna(rejilla, 2, QStringLiteral("Columna con número"), "EdUENum_ent",
                                        "BtSeleUN_Num", true, false);
    const FilaColumna tipoNum = filaColumna(rejilla, 0, QStringLiteral("Columna con tipo de número"),
                                            "EdUETipo_Num_ent", "BtSeleUN_Tipo_Num", false, false, 3);
    const FilaColumna calif = filaColumna(rejilla, 1, QStringLiteral("Columna con calificador"), "EdUECalif_ent",
                                          "BtSeleUN_Calif", false, false, 3);
    rejilla->setColumnStretch(1, 1);
    rejilla->setColumnStretch(4, 1);
    rejilla->setColumnMinimumWidth(3, 0);
    caja->addWidget(entrada);

    const std::pair<FilaColumna, QString P::*> filas[] = {{mun, &P::ueColCodMun},
                                                         {via, &P::ueColCodVia},
                                                         {num, &P::ueColNumero},
                                                         {tipoNum, &P::ueColTipoNum},
                                                         {calif, &P::ueColCalificador}};
    for (const auto &[f, campo] : filas) {
        conectarSelector(ctx, f.selector, f.cuadro);
        enlaces().texto(f.cuadro, campo);
    }

    QPushButton *anterior = botonAnterior(pagina, "btUeAnt_1");
    QPushButton *siguiente = botonSiguiente(pagina, "BtUESigu_1");
    piePagina(caja, pagina, anterior, siguiente);

    QObject::connect(anterior, &QPushButton::clicked, pagina, [&ctx] { ctx.irAPagina(QStringLiteral("PagInicio")); });
    QObject::connect(siguiente, &QPushButton::clicked, pagina, [&ctx, pagina, mun, via, num] {
        ctx.guardarSiConNombre();
        if (!comprobarObligatorias(pagina, {
            {mun.cuadro, "Columna código de municipio obligatoria"},
            {via.cuadro, "Columna código de vía obligatoria"},
            {num.cuadro, "Columna número obligatoria"}}))
            return;
        ctx.procesoNoDisponible();
    });
    return pagina;
}

QWidget *PaginasUnidades::crearZonas(ContextoAsistente &ctx)
{
    auto *pagina = new QWidget;
    auto *caja = new QVBoxLayout(pagina);
    auto *cabecera = new QHBoxLayout;
    cabecera->addWidget(tituloPagina(pagina, QStringLiteral("Asignar unidades estadísticas")));
    cabecera->addStretch(1);
    cabecera->addWidget(new QLabel(QStringLiteral("Seleccionar año : "), pagina));
    auto *ano = new QComboBox(pagina);
    ano->setObjectName(QStringLiteral("ComboBoxAno"));
    ano->addItem(QStringLiteral("todos"));
    ano->setMinimumWidth(90);
    cabecera->addWidget(ano);
    auto *recargar = new QToolButton(pagina);
    recargar->setObjectName(QStringLiteral("BtRecargarZonas"));
    recargar->setText(QStringLiteral("Recargar"));
    recargar->setToolTip(QStringLiteral("Recargar unidades estadísticas"));
    cabecera->addWidget(recargar);
    caja->addLayout(cabecera);

    auto *zonas = new QTableView(pagina);
    zonas->setObjectName(QStringLiteral("DBGridZonas"));
    zonas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    zonas->setSelectionBehavior(QAbstractItemView::SelectRows);
    zonas->verticalHeader()->hide();
    caja->addWidget(zonas, 1);

    QPushButton *anterior = botonAnterior(pagina, "BtUEant_2");
    QPushButton *siguiente = botonSiguiente(pagina, "BtUESigu_2");
    caja->addWidget(barraBotones(pagina, anterior, siguiente));

    QObject::connect(recargar, &QToolButton::clicked, pagina, [&ctx] { ctx.procesoNoDisponible(); });
    QObject::connect(anterior, &QPushButton::clicked, pagina, [&ctx] {
        ctx.ocultarPanelCodificar();
        ctx.irAPagina(QStringLiteral("PagUnEst"));
    });
    QObject::connect(siguiente, &QPushButton::clicked, pagina, [&ctx] { ctx.procesoNoDisponible(); });
    return pagina;
}

const RegistroPaginas<PaginasUnidades> registro;

} // namespace

} // namespace quelon
