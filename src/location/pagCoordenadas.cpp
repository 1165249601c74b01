// Página del proceso de asignación de coordenadas.

#include "app/contextoAsistente.h"
#include "app/controlesAsistente.h"
#include "app/paginasProceso.h"
#include "location/btAsignarCoord.h"
#include "location/motorCoordenadas.h"
#include "location/procesoCoordenadas.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quelon {

namespace {

using P = ParametrosCoordenadas;

// Wizard page set for process "4", the same code DescripcionCoordenadas returns, so
// proceso(codigo()) below finds that description and its default columns.
class PaginasCoordenadas : public PaginasCon<P> {
public:
    QString codigo() const override { return QStringLiteral("4"); }
    const char *nombreOpcion() const override { return "RbAsignarCoordenadas"; }
    QString primeraPagina() const override { return QStringLiteral("PagCoordenadas"); }

    QList<PaginaAsistente> crearPaginas(ContextoAsistente &ctx) override
    {
        return {{"PagCoordenadas", QStringLiteral("Asignar Coordenadas"), crearPagina(ctx)}};
    }

    QWidget *crearBotonPanel(RejillaResultados &rejilla, ContextoAsistente &ctx, QWidget *padre) override
    {
        // The button gets a lambda instead of a reference taken now, so each call fetches the
        // parameters from ctx again; ctx is captured by reference and must outlive the button.
        return new BtAsignarCoord(rejilla, [&ctx]() -> ParametrosAsistente & { return ctx.param(); },
                                  tablaTrabajoCoordenadas, padre);
    }

private:
    QWidget *crearPagina(ContextoAsistente &ctx);
};

QWidget *PaginasCoordenadas::crearPagina(ContextoAsistente &ctx)
{
    auto *pagina = new QWidget;
    auto *caja = new QVBoxLayout(pagina);
    caja->addWidget(tituloPagina(pagina, QStringLiteral("Asignar Coordenadas")));
    auto *columnas = new QHBoxLayout;

    auto *entrada = new QGroupBox(QStringLiteral("Columnas de entrada"), pagina);
    auto *rejillaEntrada = new QGridLayout(entrada);
    // The rows created with true here, vía, number, X and Y, are exactly the columns that
    // faltaObligatoria in the coordinate description reports as missing.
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
    // X and Y cannot be typed by hand; only code, such as the selectors and the default-column
    // creation connected below, fills them.
    x.cuadro->setReadOnly(true);
    y.cuadro->setReadOnly(true);

    // Each box is paired with its member of ParametrosCoordenadas through a pointer to member, so
    // the bindings follow the struct and not the widget names.
    const std::pair<FilaColumna, QString P::*> filas[] = {{codVia, &P::coColCodVia},   {tipoNum, &P::coColTipoNum},
                                                         {numero, &P::coColNumero},   {calif, &P::coColCalificador},
                                                         {x, &P::coColX},             {y, &P::coColY}};
    for (const auto &[f, campo] : filas)
        enlaces().texto(f.cuadro, campo);
    for (const FilaColumna &f : {codVia, tipoNum, numero, calif})
        conectarSelector(ctx, f.selector, f.cuadro);
    // Las columnas por defecto, en su orden: X e Y.
    const QList<ColumnaDefecto> defecto = proceso(codigo())->columnasDefecto();
    // columnasDefecto returns Coord_X then Coord_Y; at(0) and at(1) need both entries in that
    // order, or X and Y get each other's default.
    conectarSelector(ctx, x.selector, x.cuadro, defecto.at(0));
    conectarSelector(ctx, y.selector, y.cuadro, defecto.at(1));
    // salidas is captured by value in the Next handler, so it outlives this function.
    const QList<SalidaDefecto> salidas{{nullptr, x, defecto.at(0)}, {nullptr, y, defecto.at(1)}};
    conectarColumnasDefecto(automaticas, salidas);

    QPushButton *anterior = botonAnterior(pagina, "btACAnt");
    QPushButton *siguiente = botonSiguiente(pagina, "btACSig");
    piePagina(caja, pagina, anterior, siguiente);

    QObject::connect(anterior, &QPushButton::clicked, pagina, [&ctx] { ctx.irAPagina(QStringLiteral("PagInicio")); });
    // Order matters: save first, then check mandatory and valid columns, then create default
    // columns only when the box is ticked; any failing step returns and leaves the user on this
    // page.
    QObject::connect(siguiente, &QPushButton::clicked, pagina, [this, &ctx, automaticas, salidas] {
        ctx.guardarSiConNombre();
        if (!ctx.obligatoriasAsignadas(codigo()) || !ctx.columnasValidas(automaticas->isChecked()))
            return;
        // Una columna que no se pudo crear deja su cuadro vacío.
        if (automaticas->isChecked() && !crearColumnasDefecto(ctx, salidas))
            return;
        // Reached only after every check above succeeded, so the working table is prepared from
        // accepted column names.
        ctx.prepararTablaTrabajo();
    });
    return pagina;
}

// Constructed during static initialisation of this file; that construction is what hands
// PaginasCoordenadas to RegistroPaginas.
const RegistroPaginas<PaginasCoordenadas> registro;

} // namespace

} // namespace quelon
