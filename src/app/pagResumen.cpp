#include "app/pagResumen.h"

#include "app/controlesAsistente.h"
#include "app/graficoEstados.h"
#include "base/errorQuelon.h"
#include "review/rejillaResultados.h"
#include "store/dialectoSQL.h"
#include "store/dmQuelon.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

namespace quelon {

PaginaResumen::PaginaResumen(QWidget *padre) : QWidget(padre)
{
    auto *caja = new QHBoxLayout(this);

    resumen_ = new QPlainTextEdit(this);
    resumen_->setObjectName(QStringLiteral("edResumen"));
    resumen_->setReadOnly(true);
    resumen_->setLineWrapMode(QPlainTextEdit::NoWrap);
    grafico_ = new GraficoEstados(this);
    auto *izquierda = new QVBoxLayout;
    izquierda->addWidget(resumen_, 1);
    izquierda->addWidget(grafico_);
    caja->addLayout(izquierda, 1);

    auto *grupo = new QGroupBox(QStringLiteral("Procesar"), this);
    auto *rejilla = new QGridLayout(grupo);
    auto *unaFila = new QPushButton(QStringLiteral("Procesar registro actual"), grupo);
    unaFila->setObjectName(QStringLiteral("btProcesarUnaFila"));
    rejilla->addWidget(unaFila, 0, 0, 1, 4);

    auto *variasFilas = new QPushButton(QStringLiteral("Procesar registros"), grupo);
    variasFilas->setObjectName(QStringLiteral("btProcesarVariasFilas"));
    rejilla->addWidget(variasFilas, 1, 0, 1, 4);
    rejilla->addWidget(new QLabel(QStringLiteral("Procesar :"), grupo), 2, 0);
    bloque_ = new QSpinBox(grupo);
    bloque_->setObjectName(QStringLiteral("SpinBloque"));
    bloque_->setRange(0, 999999999);
    bloque_->setValue(0);
    rejilla->addWidget(bloque_, 2, 1, 1, 2);
    rejilla->addWidget(new QLabel(QStringLiteral("registros"), grupo), 2, 3);

    auto *todas = new QPushButton(QStringLiteral("Procesar todos los registros"), grupo);
    todas->setObjectName(QStringLiteral("btProcesarTodasFilas"));
    rejilla->addWidget(todas, 3, 0, 1, 4);
    rejilla->addWidget(new QLabel(QStringLiteral("Tamaño de lote :"), grupo), 4, 0, 1, 2);
    lotes_ = new QSpinBox(grupo);
    lotes_->setObjectName(QStringLiteral("SpinEdLotes"));
    lotes_->setRange(0, 1000);
    lotes_->setValue(10);
    rejilla->addWidget(lotes_, 4, 2, 1, 2);
    enBlanco_ = new QCheckBox(grupo);
    enBlanco_->hide();
    rejilla->addWidget(enBlanco_, 5, 0, 1, 4);
    rejilla->setRowStretch(6, 1);

    auto *derecha = new QVBoxLayout;
    derecha->addWidget(grupo, 1);
    QPushButton *volver = botonAnterior(this, "BtAntResumen");
    derecha->addWidget(barraBotones(this, volver, nullptr));
    caja->addLayout(derecha);

    connect(unaFila, &QPushButton::clicked, this, &PaginaResumen::procesarUnaFila);
    connect(variasFilas, &QPushButton::clicked, this, &PaginaResumen::procesarVariasFilas);
    connect(todas, &QPushButton::clicked, this, &PaginaResumen::procesarTodasFilas);
    connect(volver, &QPushButton::clicked, this, &PaginaResumen::anterior);
}

void PaginaResumen::ponerResumen(const QStringList &lineas)
{
    resumen_->setPlainText(lineas.join(QLatin1Char('\n')));
}

void PaginaResumen::limpiarResumen()
{
    resumen_->clear();
    grafico_->mostrar({});
}

void PaginaResumen::ponerCasillaEnBlanco(const QString &nombre, const QString &texto)
{
    // Al cambiar de proceso la casilla empieza sin marcar.
    if (enBlanco_->objectName() != nombre)
        enBlanco_->setChecked(false);
    enBlanco_->setObjectName(nombre);
    enBlanco_->setText(texto);
    enBlanco_->setVisible(!nombre.isEmpty());
}

bool PaginaResumen::soloEnBlanco() const
{
    return enBlanco_->isVisible() && enBlanco_->isChecked();
}

int PaginaResumen::bloque() const
{
    return bloque_->value();
}

PaginaRelacionados::PaginaRelacionados(QWidget *padre) : QWidget(padre)
{
    auto *caja = new QVBoxLayout(this);
    rejilla_ = new QTableView(this);
    rejilla_->setObjectName(QStringLiteral("dbGridRelacionados"));
    rejilla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rejilla_->verticalHeader()->setDefaultSectionSize(20);
    modelo_ = new QSqlQueryModel(this);
    rejilla_->setModel(modelo_);
    caja->addWidget(rejilla_);
}

void PaginaRelacionados::mostrar(const QStringList &columnas, const QVariantList &valores)
{
    // "is" y no "=": una clave nula también tiene sus registros.
    QStringList condiciones;
    for (const QString &c : columnas)
        condiciones << sql::id(c) + QStringLiteral(" is ?");
    MotorBD &motor = TDataQuelon::instancia().motor();
    QSqlQuery q(motor.bd());
    q.prepare(QStringLiteral("select * from temporal1 where ") + condiciones.join(QLatin1String(" and ")));
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec())
        throw ErrorQuelon(q.lastError().text());
    modelo_->setQuery(std::move(q));
    ponerNombresReales(modelo_, motor.nombresColumnas(QStringLiteral("temporal1")));
    const QSqlRecord registro = modelo_->record();
    for (int i = 0; i < registro.count(); ++i)
        rejilla_->setColumnHidden(i, RejillaResultados::esColumnaInterna(registro.fieldName(i)));
}

void PaginaRelacionados::cerrar()
{
    modelo_->clear();
}

} // namespace quelon
