#include "location/pagCoordenadas.h"

#include "app/contextoAsistente.h"
#include "app/controlesAsistente.h"
#include "app/cuadroMensaje.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quelon {

QWidget *crearPagCoordenadas(ContextoAsistente &ctx)
{
    auto *pagina = new QWidget;
    auto *caja = new QVBoxLayout(pagina);
    caja->addWidget(tituloPagina(pagina, QStringLiteral("Asignar Coordenadas")));
    auto *columnas = new QHBoxLayout;

    auto *entrada = new QGroupBox(QStringLiteral("Columnas de entrada"), pagina);
    auto *rejillaEntrada = new QGridLayout(entrada);
    const FilaColumna codVia = filaColumna(rejillaEntrada, 0, QStringLiteral("Columna con código de vía"),
                                           "edACcodvia", "btACcodvia", true, false);
    const FilaColumna tipoNum = filaColumna(rejillaEntrada, 1, QStringLiteral("Columna con tipo de número"),
                                            "EdACTipoNum", "BtACTipoNum", false, false);
    const FilaColumna numero = filaColumna(rejillaEntrada, 2, QStringLiteral("Columna con número de portal"),
                                           "edACnumero", "btACnumero", true, false);
    const FilaColumna calif = filaColumna(rejillaEntrada, 3, QStringLiteral("Columna con el calificador"), "edACcalif",
                                          "btACcalif", false, false);
    rejillaEntrada->setColumnStretch(1, 1);
    columnas->addWidget(entrada, 1);

    auto *salida = new QGroupBox(QStringLiteral("Columnas de salida"), pagina);
    auto *rejilla = new QGridLayout(salida);
    QCheckBox *automaticas = casillaColumnasDefecto(salida, "chColumnasDefectoAsigCoor");
    rejilla->addWidget(automaticas, 0, 0, 1, 3);
    const FilaColumna x = filaColumna(rejilla, 1, QStringLiteral("Coordenada X"), "edACx", "btACx", true, false);
    const FilaColumna y = filaColumna(rejilla, 2, QStringLiteral("Coordenada Y"), "edACy", "btACy", true, false);
    rejilla->setColumnStretch(1, 1);
    rejilla->setRowStretch(3, 1);
    columnas->addWidget(salida, 1);
    caja->addLayout(columnas);
    x.cuadro->setReadOnly(true);
    y.cuadro->setReadOnly(true);

    conectarSelector(ctx, codVia.selector, codVia.cuadro, "coColCodVia");
    conectarSelector(ctx, tipoNum.selector, tipoNum.cuadro, "coColTipoNum");
    conectarSelector(ctx, numero.selector, numero.cuadro, "coColNumero");
    conectarSelector(ctx, calif.selector, calif.cuadro, "coColCalificador");
    conectarSelector(ctx, x.selector, x.cuadro, "coColX", QStringLiteral("Coord_X"), 15);
    conectarSelector(ctx, y.selector, y.cuadro, "coColY", QStringLiteral("Coord_Y"), 15);
    const QList<SalidaDefecto> salidas{{nullptr, x, "Coord_X", 0}, {nullptr, y, "Coord_Y", 0}};
    conectarColumnasDefecto(automaticas, salidas);

    QPushButton *anterior = botonAnterior(pagina, "btACAnt");
    QPushButton *siguiente = botonSiguiente(pagina, "btACSig");
    piePagina(caja, pagina, anterior, siguiente);

    QObject::connect(anterior, &QPushButton::clicked, pagina, [&ctx] { ctx.irAPagina(QStringLiteral("PagInicio")); });
    QObject::connect(siguiente, &QPushButton::clicked, pagina, [&ctx, pagina, codVia, tipoNum, numero, calif, x, y] {
        ctx.guardarSiConNombre();
        if (!comprobarObligatorias(pagina, {
            {codVia.cuadro, "Columna código de vía obligatoria"},
            {numero.cuadro, "Columna número de portal obligatoria"},
            {x.cuadro, "Columna Coordenada X obligatoria"},
            {y.cuadro, "Columna Coordenada Y obligatoria"}}))
            return;
        TPasaParam &p = ctx.param();
        p.coColCodVia = codVia.cuadro->text();
        p.coColTipoNum = tipoNum.cuadro->text();
        p.coColNumero = numero.cuadro->text();
        p.coColCalificador = calif.cuadro->text();
        p.coColX = x.cuadro->text();
        p.coColY = y.cuadro->text();
        ctx.procesoNoDisponible();
    });
    return pagina;
}

} // namespace quelon
