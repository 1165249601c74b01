/*
 * Two assistant pages. PaginaResumen shows the run summary text and a GraficoEstados chart next to
 * buttons wired to its procesar… and anterior members, plus a checkbox and a clean button that
 * each process turns on by giving them a name. PaginaRelacionados lists the temporal1 rows that
 * match given column values in a read-only grid with first, previous, next, last and refresh
 * buttons. It keeps the last columns and values so refresh can run the same query again, and it
 * reads the _clavepri of the current row.
 */
#include "app/pagResumen.h"

#include "app/controlesAsistente.h"
#include "app/graficoEstados.h"
#include "base/errorQuelon.h"
#include "review/delegadoValores.h"
#include "review/rejillaResultados.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"

#include <QCheckBox>
#include <algorithm>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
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
    // The checkbox and the clean button start hidden; only ponerCasillaEnBlanco and
    // ponerBotonLimpiar show them, and only with a non-empty name.
    enBlanco_ = new QCheckBox(grupo);
    enBlanco_->hide();
    rejilla->addWidget(enBlanco_, 5, 0, 1, 4);
    limpiar_ = new QPushButton(grupo);
    limpiar_->hide();
    rejilla->addWidget(limpiar_, 6, 0, 1, 4);
    // The stretch row below the controls keeps them packed at the top of the group.
    rejilla->setRowStretch(7, 1);

    auto *derecha = new QVBoxLayout;
    derecha->addWidget(grupo, 1);
    QPushButton *volver = botonAnterior(this, "BtAntResumen");
    derecha->addWidget(barraBotones(this, volver, nullptr));
    caja->addLayout(derecha);

    connect(unaFila, &QPushButton::clicked, this, &PaginaResumen::procesarUnaFila);
    connect(variasFilas, &QPushButton::clicked, this, &PaginaResumen::procesarVariasFilas);
    connect(todas, &QPushButton::clicked, this, &PaginaResumen::procesarTodasFilas);
    connect(volver, &QPushButton::clicked, this, &PaginaResumen::anterior);
    connect(limpiar_, &QPushButton::clicked, this, &PaginaResumen::limpiarFila);
}

void PaginaResumen::ponerBotonLimpiar(const QString &nombre, const QString &texto, const QString &ayuda)
{
    limpiar_->setObjectName(nombre);
    limpiar_->setText(texto);
    limpiar_->setToolTip(ayuda);
    // The name doubles as the object name and as the switch: an empty name hides the button.
    limpiar_->setVisible(!nombre.isEmpty());
}

void PaginaResumen::ponerResumen(const QStringList &lineas)
{
    resumen_->setPlainText(lineas.join(QLatin1Char('\n')));
}

void PaginaResumen::limpiarResumen()
{
    resumen_->clear();
    // An empty RecuentoEstados makes the chart hide itself.
    grafico_->mostrar({});
}

void PaginaResumen::ponerCasillaEnBlanco(const QString &nombre, const QString &texto)
{
    // Al cambiar de proceso la casilla empieza sin marcar.
    if (enBlanco_->objectName() != nombre)
        enBlanco_->setChecked(false);
    // The object name records which process owns the checkbox; it is compared above before being
    // overwritten, so the check is cleared only when the name changes.
    enBlanco_->setObjectName(nombre);
    enBlanco_->setText(texto);
    enBlanco_->setVisible(!nombre.isEmpty());
}

bool PaginaResumen::soloEnBlanco() const
{
    // isVisible also needs every ancestor to be shown, so this returns false while the page is
    // hidden, even if the box is checked.
    return enBlanco_->isVisible() && enBlanco_->isChecked();
}

int PaginaResumen::bloque() const
{
    return bloque_->value();
}

PaginaRelacionados::PaginaRelacionados(QWidget *padre) : QWidget(padre)
{
    auto *caja = new QVBoxLayout(this);
    auto *barra = new QHBoxLayout;
    // Navegador: primero, anterior, siguiente, último y refrescar.
    struct Boton {
        const char *nombre;
        QStyle::StandardPixmap icono;
        const char *ayuda;
    };
    // The order matters: the connections below reach these buttons by index 0 to 4.
    const Boton botones[] = {{"btPrimeroRelacionado", QStyle::SP_MediaSkipBackward, "Primer registro"},
                             {"btAnteriorRelacionado", QStyle::SP_MediaSeekBackward, "Registro anterior"},
                             {"btSiguienteRelacionado", QStyle::SP_MediaSeekForward, "Registro siguiente"},
                             {"btUltimoRelacionado", QStyle::SP_MediaSkipForward, "Último registro"},
                             {"btRefrescarRelacionados", QStyle::SP_BrowserReload, "Refrescar"}};
    QList<QToolButton *> navegador;
    for (const Boton &b : botones) {
        auto *t = new QToolButton(this);
        t->setObjectName(QLatin1String(b.nombre));
        t->setIcon(style()->standardIcon(b.icono));
        t->setToolTip(QString::fromUtf8(b.ayuda));
        barra->addWidget(t);
        navegador << t;
    }
    barra->addSpacing(12);
    asignar_ = new QPushButton(QStringLiteral("Asignar a este registro"), this);
    asignar_->setObjectName(QStringLiteral("btAsignarArelacionado"));
    asignar_->setToolTip(QStringLiteral("Asignar Código Vía a Registro Relacionado"));
    asignar_->hide();
    barra->addWidget(asignar_);
    barra->addStretch(1);
    caja->addLayout(barra);

    rejilla_ = new QTableView(this);
    rejilla_->setObjectName(QStringLiteral("dbGridRelacionados"));
    rejilla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rejilla_->setSelectionBehavior(QAbstractItemView::SelectRows);
    rejilla_->setSelectionMode(QAbstractItemView::SingleSelection);
    rejilla_->verticalHeader()->setDefaultSectionSize(20);
    rejilla_->setItemDelegate(new DelegadoValores(rejilla_));
    modelo_ = new QSqlQueryModel(this);
    rejilla_->setModel(modelo_);
    caja->addWidget(rejilla_);

    connect(navegador[0], &QToolButton::clicked, this, [this] { irA(0); });
    // With no current row, row() is -1, so previous asks for -2, which irA clamps to 0, and next
    // asks for 0.
    connect(navegador[1], &QToolButton::clicked, this, [this] { irA(rejilla_->currentIndex().row() - 1); });
    connect(navegador[2], &QToolButton::clicked, this, [this] { irA(rejilla_->currentIndex().row() + 1); });
    // Loads every pending batch first, so rowCount is the full total and the last row is truly the
    // last.
    connect(navegador[3], &QToolButton::clicked, this, [this] {
        while (modelo_->canFetchMore())
            modelo_->fetchMore();
        irA(modelo_->rowCount() - 1);
    });
    connect(navegador[4], &QToolButton::clicked, this, &PaginaRelacionados::refrescar);
    connect(asignar_, &QPushButton::clicked, this, &PaginaRelacionados::asignar);
}

void PaginaRelacionados::irA(int fila)
{
    // Stepping just past the loaded rows pulls one more batch. If there are still too few rows,
    // the clamp lands on the last one; with 3 rows, a request for 5 selects row 2.
    if (fila >= modelo_->rowCount() && modelo_->canFetchMore())
        modelo_->fetchMore();
    if (modelo_->rowCount() == 0)
        return;
    fila = std::clamp(fila, 0, modelo_->rowCount() - 1);
    // La primera columna visible: las internas están ocultas.
    int columna = 0;
    // Skips hidden internal columns but stops at the last column, so some column is always chosen.
    while (columna < modelo_->columnCount() - 1 && rejilla_->isColumnHidden(columna))
        ++columna;
    rejilla_->setCurrentIndex(modelo_->index(fila, columna));
}

void PaginaRelacionados::refrescar()
{
    if (columnas_.isEmpty())
        return;
    // The current row is read before mostrar replaces the query, which resets the selection.
    const int fila = rejilla_->currentIndex().row();
    mostrar(columnas_, valores_);
    // Loads batches until the old row exists again, so the cursor comes back to the same position.
    // If the result is now shorter, irA clamps the row. max covers -1 when nothing was selected.
    while (fila >= modelo_->rowCount() && modelo_->canFetchMore())
        modelo_->fetchMore();
    irA(std::max(fila, 0));
}

QVariant PaginaRelacionados::clavePrimariaActual() const
{
    const int fila = rejilla_->currentIndex().row();
    const int columna = modelo_->record().indexOf(QStringLiteral("_clavepri"));
    // An invalid QVariant comes back when no row is selected or the result has no _clavepri
    // column.
    if (fila < 0 || columna < 0)
        return {};
    return modelo_->data(modelo_->index(fila, columna));
}

void PaginaRelacionados::mostrarAsignar(bool mostrar)
{
    asignar_->setVisible(mostrar);
}

void PaginaRelacionados::mostrar(const QStringList &columnas, const QVariantList &valores)
{
    // "is" y no "=": una clave nula también tiene sus registros.
    QStringList condiciones;
    // With columns a and b, the filter reads sql::id(a) is ? and sql::id(b) is ?. The values are
    // bound by position, so valores must follow columnas in the same order.
    for (const QString &c : columnas)
        condiciones << sql::id(c) + QStringLiteral(" is ?");
    MotorBD &motor = TDataQuelon::instancia().motor();
    QSqlQuery q(motor.bd());
    q.prepare(QStringLiteral("select * from temporal1 where ") + condiciones.join(QLatin1String(" and ")));
    for (const QVariant &v : valores)
        q.addBindValue(v);
    // A failed query throws before columnas_, valores_ and the model change, so the page keeps its
    // previous result.
    if (!q.exec())
        throw ErrorQuelon(q.lastError().text());
    // They are stored only after a successful run, so refrescar always repeats the last query that
    // worked.
    columnas_ = columnas;
    valores_ = valores;
    modelo_->setQuery(std::move(q));
    ponerNombresReales(modelo_, motor.nombresColumnas(QStringLiteral("temporal1")));
    const QSqlRecord registro = modelo_->record();
    // Hiding is recomputed for every column on each query, because the set of columns may change
    // between calls.
    for (int i = 0; i < registro.count(); ++i)
        rejilla_->setColumnHidden(i, RejillaResultados::esColumnaInterna(registro.fieldName(i)));
    irA(0);
}

void PaginaRelacionados::cerrar()
{
    // Emptying columnas_ makes refrescar do nothing until mostrar is called again.
    modelo_->clear();
    columnas_.clear();
    valores_.clear();
}

} // namespace quelon
