#include "app/pagResumen.h"

#include "app/contextoAsistente.h"
#include "app/controlesAsistente.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace quelon {

QWidget *crearPagResumen(ContextoAsistente &ctx)
{
    auto *pagina = new QWidget;
    auto *caja = new QHBoxLayout(pagina);

    auto *resumen = new QPlainTextEdit(pagina);
    resumen->setObjectName(QStringLiteral("edResumen"));
    resumen->setReadOnly(true);
    resumen->setLineWrapMode(QPlainTextEdit::NoWrap);
    caja->addWidget(resumen, 1);

    auto *grupo = new QGroupBox(QStringLiteral("Procesar"), pagina);
    auto *rejilla = new QGridLayout(grupo);
    auto *unaFila = new QPushButton(QStringLiteral("Procesar registro actual"), grupo);
    unaFila->setObjectName(QStringLiteral("btProcesarUnaFila"));
    rejilla->addWidget(unaFila, 0, 0, 1, 4);

    auto *variasFilas = new QPushButton(QStringLiteral("Procesar registros"), grupo);
    variasFilas->setObjectName(QStringLiteral("btProcesarVariasFilas"));
    rejilla->addWidget(variasFilas, 1, 0, 1, 4);
    rejilla->addWidget(new QLabel(QStringLiteral("Procesar :"), grupo), 2, 0);
    auto *bloque = new QSpinBox(grupo);
    bloque->setObjectName(QStringLiteral("SpinBloque"));
    bloque->setRange(0, 999999999);
    bloque->setValue(0);
    rejilla->addWidget(bloque, 2, 1, 1, 2);
    rejilla->addWidget(new QLabel(QStringLiteral("registros"), grupo), 2, 3);

    auto *todas = new QPushButton(QStringLiteral("Procesar todos los registros"), grupo);
    todas->setObjectName(QStringLiteral("btProcesarTodasFilas"));
    rejilla->addWidget(todas, 3, 0, 1, 4);
    rejilla->addWidget(new QLabel(QStringLiteral("Tamaño de lote :"), grupo), 4, 0, 1, 2);
    auto *lotes = new QSpinBox(grupo);
    lotes->setObjectName(QStringLiteral("SpinEdLotes"));
    lotes->setRange(0, 1000);
    lotes->setValue(10);
    rejilla->addWidget(lotes, 4, 2, 1, 2);
    rejilla->setRowStretch(5, 1);

    auto *derecha = new QVBoxLayout;
    derecha->addWidget(grupo, 1);
    QPushButton *anterior = botonAnterior(pagina, "BtAntResumen");
    derecha->addWidget(barraBotones(pagina, anterior, nullptr));
    caja->addLayout(derecha);

    for (QPushButton *b : {unaFila, variasFilas, todas})
        QObject::connect(b, &QPushButton::clicked, pagina, [&ctx] { ctx.procesoNoDisponible(); });
    QObject::connect(anterior, &QPushButton::clicked, pagina, [&ctx] { ctx.volverAInicio(); });
    return pagina;
}

QWidget *crearPagRelacionados(ContextoAsistente &)
{
    auto *pagina = new QWidget;
    auto *caja = new QVBoxLayout(pagina);
    auto *rejilla = new QTableView(pagina);
    rejilla->setObjectName(QStringLiteral("dbGridRelacionados"));
    rejilla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rejilla->verticalHeader()->setDefaultSectionSize(20);
    caja->addWidget(rejilla);
    return pagina;
}

} // namespace quelon
