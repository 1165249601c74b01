/*
 * Builds the widgets both search dialogs share and runs the Buscar command on a RejillaRevision.
 * buscarEnRejilla checks the column and the literal, takes the start row from the grid's current
 * row, and calls buscarLiteral on the grid's query. It then moves the grid to the hit or to the
 * last row and reports in the status bar; an ErrorQuelon becomes an error box.
 */
#include "review/busquedaRejilla.h"

#include "app/cuadroMensaje.h"
#include "base/errorQuelon.h"
#include "review/buscarReemplazar.h"
#include "store/dataQuelon.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>

namespace quelon {

QComboBox *filaColumnas(QBoxLayout *caja, QWidget *padre, const QString &etiqueta)
{
    auto *fila = new QHBoxLayout;
    fila->addWidget(new QLabel(etiqueta, padre));
    auto *campos = new QComboBox(padre);
    campos->setObjectName(QStringLiteral("CbCampos"));
    campos->setMinimumContentsLength(24);
    fila->addWidget(campos, 1);
    caja->addLayout(fila);
    return campos;
}

QPushButton *botonDialogo(const QString &texto, const char *nombre, QWidget *padre, const QString &ayuda)
{
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(QLatin1String(nombre));
    // Intro en un cuadro de texto no debe lanzar una búsqueda ni un reemplazo.
    b->setAutoDefault(false);
    if (!ayuda.isEmpty())
        b->setToolTip(ayuda);
    return b;
}

QStatusBar *barraEstado(QWidget *padre)
{
    auto *estado = new QStatusBar(padre);
    estado->setObjectName(QStringLiteral("StatusBar"));
    estado->setSizeGripEnabled(false);
    return estado;
}

void llenarColumnas(QComboBox *campos, const RejillaRevision &rejilla)
{
    campos->clear();
    campos->addItems(columnasOfrecidas(rejilla.columnas()));
}

void buscarEnRejilla(QWidget *dialogo, RejillaRevision &rejilla, const QString &columna, const QString &literal,
                     bool ignorarMayusculas, bool siguiente, QStatusBar *estado)
{
    if (columna.isEmpty()) {
        CuadroMensaje::informar(dialogo, QStringLiteral("Introduzca la columna a buscar"));
        return;
    }
    if (literal.isEmpty()) {
        CuadroMensaje::informar(dialogo, QStringLiteral("Introduzca el literal a buscar"));
        return;
    }
    // The column's position in the grid's column list, which buscarLiteral uses to read that
    // result column.
    const int indice = int(rejilla.columnas().indexOf(columna));
    // Example: with current row 7, Buscar starts at 7 and Buscar siguiente at 8. With no current
    // row (-1) the start is 0 or 1.
    const int desde = std::max(rejilla.filaActual(), 0) + (siguiente ? 1 : 0);
    try {
        const ResultadoBusqueda r = buscarLiteral(TDataQuelon::instancia().motor(), rejilla.consulta(), indice, literal,
                                                  ignorarMayusculas, desde);
        // Otherwise the grid moves to ultima, which is -1 only when the query has no rows, and
        // then the grid stays where it is.
        if (r.fila >= 0) {
            rejilla.irAFila(r.fila);
            // Rows are numbered from 0 internally; the message shows them from 1.
            estado->showMessage(QStringLiteral("Encontrado en el registro %1").arg(r.fila + 1));
        } else {
            // Como al recorrer la tabla hasta el final: queda en el último registro.
            if (r.ultima >= 0)
                rejilla.irAFila(r.ultima);
            estado->showMessage(QStringLiteral("No se ha encontrado \"%1\" hasta el final").arg(literal));
        }
    } catch (const ErrorQuelon &e) {
        CuadroMensaje::error(dialogo, e.mensaje());
    }
}

} // namespace quelon
