#include "location/pagUnEst.h"

#include "app/contextoAsistente.h"
#include "app/controlesAsistente.h"
#include "app/cuadroMensaje.h"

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

QWidget *crearPagUnEst(ContextoAsistente &ctx)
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

    const std::pair<FilaColumna, const char *> filas[] = {{mun, "ueColCodMun"},
                                                          {via, "ueColCodVia"},
                                                          {num, "ueColNumero"},
                                                          {tipoNum, "ueColTipoNum"},
                                                          {calif, "ueColCalificador"}};
    for (const auto &[f, item] : filas)
        conectarSelector(ctx, f.selector, f.cuadro, item);

    QPushButton *anterior = botonAnterior(pagina, "btUeAnt_1");
    QPushButton *siguiente = botonSiguiente(pagina, "BtUESigu_1");
    piePagina(caja, pagina, anterior, siguiente);

    QObject::connect(anterior, &QPushButton::clicked, pagina, [&ctx] { ctx.irAPagina(QStringLiteral("PagInicio")); });
    QObject::connect(siguiente, &QPushButton::clicked, pagina, [&ctx, pagina, mun, via, num, tipoNum, calif] {
        ctx.guardarSiConNombre();
        if (!comprobarObligatorias(pagina, {
            {mun.cuadro, "Columna código de municipio obligatoria"},
            {via.cuadro, "Columna código de vía obligatoria"},
            {num.cuadro, "Columna número obligatoria"}}))
            return;
        TPasaParam &p = ctx.param();
        p.ueColCodMun = mun.cuadro->text();
        p.ueColCodVia = via.cuadro->text();
        p.ueColNumero = num.cuadro->text();
        p.ueColTipoNum = tipoNum.cuadro->text();
        p.ueColCalificador = calif.cuadro->text();
        ctx.procesoNoDisponible();
    });
    return pagina;
}

QWidget *crearPagUnEst_2(ContextoAsistente &ctx)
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
        if (auto *panel = ctx.control<QWidget>(QStringLiteral("PanelCodificar")))
            panel->hide();
        ctx.irAPagina(QStringLiteral("PagUnEst"));
    });
    QObject::connect(siguiente, &QPushButton::clicked, pagina, [&ctx] { ctx.procesoNoDisponible(); });
    return pagina;
}

} // namespace quelon
