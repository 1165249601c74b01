/*
 * Shows the project's manual-change history in a read-only table with single-row selection and
 * lets the user undo the selected change. cargar rebuilds every row from leerHistorial, storing
 * each change's id and whether it was undone in the number cell; actualizarBoton reads that flag
 * to enable or disable Deshacer. Undo asks for confirmation, calls the deshacer callback given by
 * the owner inside ordenProtegida, and reloads the table with the same change selected whether or
 * not the callback throws.
 */
#include "review/formHistorial.h"

#include "app/cuadroMensaje.h"
#include "app/ordenProtegida.h"
#include "review/busquedaRejilla.h"
#include "store/historial.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quelon {

namespace {

// NumColumnas stays last so it equals the number of columns, used to size the table and to dim a
// whole row.
enum Columna { ColNumero, ColFecha, ColUsuario, ColCambio, ColRegistros, ColEstado, NumColumnas };
// En la celda del número: si el cambio ya se deshizo.
constexpr int rolDeshecho = Qt::UserRole + 1;

QString fechaLegible(const QString &iso)
{
    // Text that is not a valid ISO date-time comes back unchanged, so an empty stamp shows as
    // empty.
    const QDateTime t = QDateTime::fromString(iso, Qt::ISODate);
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : iso;
}

QString estado(const CambioManual &c)
{
    // An undone change shows when and by whom, whatever its type; otherwise variante changes are
    // shown as not undoable and every other one as in force.
    if (!c.deshecho.isEmpty())
        return QStringLiteral("Deshecho el %1 por %2").arg(fechaLegible(c.deshecho), c.deshechoPor);
    return c.tipo == cambio::variante ? QStringLiteral("No se puede deshacer") : QStringLiteral("Vigente");
}

QTableWidgetItem *celda(const QString &texto, Qt::Alignment alineacion = Qt::AlignLeft)
{
    auto *item = new QTableWidgetItem(texto);
    item->setTextAlignment(alineacion | Qt::AlignVCenter);
    // The tooltip repeats the text because cells do not wrap and the description column only
    // stretches, so a cut-off value can still be read.
    item->setToolTip(texto);
    return item;
}

} // namespace

TFormHistorial::TFormHistorial(MotorBD &motor, std::function<void(qint64)> deshacer, QWidget *padre)
    : QDialog(padre, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), motor_(motor),
      deshacer_(std::move(deshacer))
{
    setObjectName(QStringLiteral("FormHistorial"));
    setWindowTitle(QStringLiteral("Historial de cambios"));
    auto *caja = new QVBoxLayout(this);
    auto *explicacion = new QLabel(
        QStringLiteral("Cambios hechos a mano en el proyecto, del más reciente al más antiguo. \"Deshacer\" "
                       "devuelve a sus registros los valores de antes si nada los ha cambiado después."),
        this);
    explicacion->setWordWrap(true);
    caja->addWidget(explicacion);

    tabla_ = new QTableWidget(0, NumColumnas, this);
    tabla_->setObjectName(QStringLiteral("TablaHistorial"));
    tabla_->setHorizontalHeaderLabels({QStringLiteral("N.º"), QStringLiteral("Fecha"), QStringLiteral("Usuario"),
                                       QStringLiteral("Cambio"), QStringLiteral("Registros"), QStringLiteral("Estado")});
    tabla_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabla_->setSelectionMode(QAbstractItemView::SingleSelection);
    tabla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabla_->setWordWrap(false);
    tabla_->verticalHeader()->hide();
    tabla_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tabla_->horizontalHeader()->setSectionResizeMode(ColCambio, QHeaderView::Stretch);
    caja->addWidget(tabla_, 1);
    vacio_ = new QLabel(QStringLiteral("El proyecto no tiene cambios manuales."), this);
    vacio_->setObjectName(QStringLiteral("LbSinCambios"));
    caja->addWidget(vacio_);

    auto *pie = new QHBoxLayout;
    btDeshacer_ = botonDialogo(QStringLiteral("Deshacer"), "BtDeshacerCambio", this,
                               QStringLiteral("Deshacer el cambio elegido"));
    pie->addWidget(btDeshacer_);
    pie->addStretch();
    QPushButton *cerrar = botonDialogo(QStringLiteral("Cerrar"), "BtCerrar", this, QStringLiteral("Cerrar ventana"));
    pie->addWidget(cerrar);
    caja->addLayout(pie);
    resize(900, 420);

    connect(tabla_, &QTableWidget::itemSelectionChanged, this, &TFormHistorial::actualizarBoton);
    // deshacerElegido runs inside ordenProtegida, which receives any exception it rethrows.
    connect(btDeshacer_, &QPushButton::clicked, this, [this] { ordenProtegida(this, [this] { deshacerElegido(); }); });
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
    // The first load passes elegido 0, so the first row is selected unless some change has id 0.
    cargar();
}

void TFormHistorial::cargar(qint64 elegido)
{
    const QList<CambioManual> cambios = leerHistorial(motor_);
    tabla_->setRowCount(int(cambios.size()));
    // Stays 0 when elegido is not in the list, so the first row is selected instead.
    int filaElegida = 0;
    for (int fila = 0; fila < cambios.size(); ++fila) {
        const CambioManual &c = cambios.at(fila);
        if (c.id == elegido)
            filaElegida = fila;
        tabla_->setItem(fila, ColNumero, celda(QString::number(c.id), Qt::AlignRight));
        tabla_->setItem(fila, ColFecha, celda(fechaLegible(c.fecha)));
        tabla_->setItem(fila, ColUsuario, celda(c.usuario));
        tabla_->setItem(fila, ColCambio, celda(c.descripcion));
        tabla_->setItem(fila, ColRegistros, celda(QString::number(c.registros), Qt::AlignRight));
        tabla_->setItem(fila, ColEstado, celda(estado(c)));
        // The id goes in UserRole for deshacerElegido and the undone flag in rolDeshecho for
        // actualizarBoton, so neither has to parse displayed text.
        tabla_->item(fila, ColNumero)->setData(Qt::UserRole, c.id);
        tabla_->item(fila, ColNumero)->setData(rolDeshecho, !c.deshecho.isEmpty());
        // Lo deshecho queda a la vista, pero apagado.
        if (!c.deshecho.isEmpty())
            for (int col = 0; col < NumColumnas; ++col)
                tabla_->item(fila, col)->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
    }
    // The label shows only with no rows; selectRow is skipped then because row 0 does not exist.
    vacio_->setVisible(cambios.isEmpty());
    if (!cambios.isEmpty())
        tabla_->selectRow(filaElegida);
    // Called directly because reselecting the row that was already selected emits no selection
    // change, yet its undone flag may just have changed.
    actualizarBoton();
}

void TFormHistorial::actualizarBoton()
{
    const QList<QTableWidgetItem *> elegidos = tabla_->selectedItems();
    // With single selection by rows, all selected items share one row, so the first item's row is
    // the chosen change.
    btDeshacer_->setEnabled(!elegidos.isEmpty() &&
                            !tabla_->item(elegidos.first()->row(), ColNumero)->data(rolDeshecho).toBool());
}

void TFormHistorial::deshacerElegido()
{
    const QList<QTableWidgetItem *> elegidos = tabla_->selectedItems();
    if (elegidos.isEmpty())
        return;
    const int fila = elegidos.first()->row();
    const qint64 id = tabla_->item(fila, ColNumero)->data(Qt::UserRole).toLongLong();
    if (!CuadroMensaje::preguntar(this, QStringLiteral("¿Deshacer el cambio %1, \"%2\"?")
                                            .arg(id)
                                            .arg(tabla_->item(fila, ColCambio)->text())))
        return;
    // On failure the table is reloaded before rethrowing, so it shows what the history holds now
    // and the error still reaches the caller.
    try {
        deshacer_(id);
    } catch (...) {
        cargar(id);
        throw;
    }
    // After a successful undo the history is read again, so the row's state text, dimming and the
    // button follow what the undo left behind.
    cargar(id);
}

} // namespace quelon
