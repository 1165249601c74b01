// Páginas del proceso de unidades estadísticas: columnas de entrada, y año y
// zonas a asignar.

#include "app/contextoAsistente.h"
#include "app/controlesAsistente.h"
#include "app/cuadroMensaje.h"
#include "app/ordenProtegida.h"
#include "app/paginasProceso.h"
#include "location/motorUnidades.h"
#include "location/procesoUnidades.h"
#include "location/zonas.h"
#include "store/dataQuelon.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace quelon {

namespace {

using P = ParametrosUnidades;

// Two pages for process "5": input columns, then year and zones. The widget pointers below are set
// by crearZonas and used by the handlers of both pages, so both pages must be created before any
// handler runs.
class PaginasUnidades : public PaginasCon<P> {
public:
    QString codigo() const override { return QStringLiteral("5"); }
    const char *nombreOpcion() const override { return "RbUnidadesEstadisticas"; }
    QString primeraPagina() const override { return QStringLiteral("PagUnEst"); }

    QList<PaginaAsistente> crearPaginas(ContextoAsistente &ctx) override
    {
        // Stored before building the pages because cargarAnos, listarZonas and alPulsarZona reach
        // the window and parameters only through ctx_.
        ctx_ = &ctx;
        return {{"PagUnEst", QStringLiteral("Asignar unidades estadísticas"), crearColumnas(ctx)},
                {"PagUnEst_2", QStringLiteral("Asignar unidades estadísticas"), crearZonas(ctx)}};
    }

private:
    QWidget *crearColumnas(ContextoAsistente &ctx);
    QWidget *crearZonas(ContextoAsistente &ctx);
    // Lo que hace la primera página al avanzar: abre la de zonas, cargando
    // el catálogo del servicio solo si el proyecto no lo tiene.
    void abrirPaginaZonas(ContextoAsistente &ctx);
    void cargarAnos();
    // Vuelve a listar las capas del año elegido y pone la fila actual en la de ese idZona.
    void listarZonas(qint64 idActual = 0);
    void alPulsarZona(const QModelIndex &indice);
    void recargarZonas();

    ContextoAsistente *ctx_ = nullptr;
    QComboBox *ano_ = nullptr;
    QTableView *rejilla_ = nullptr;
    QStandardItemModel *zonas_ = nullptr;
};

// Columnas de la rejilla de zonas, en el orden de la tabla.
enum ColumnaZona { ColCodigo, ColAno, ColNombre, ColLongitud, ColCampo, ColGenerar, NumColumnasZona };
// Custom role on the hidden code cell that carries each row's idZona, read back by alPulsarZona
// and matched by listarZonas to restore the current row.
constexpr int rolIdZona = Qt::UserRole + 1;

MotorBD &motor()
{
    return TDataQuelon::instancia().motor();
}

// Builds one row of six items whose order must match ColumnaZona, since fila.at(ColGenerar) and
// the others index this list; generar true shows "si", false "no".
QList<QStandardItem *> filaZona(const Zona &z)
{
    QList<QStandardItem *> fila;
    for (const QString &texto : {z.codigo, z.ano, z.nombre, QString::number(z.longitud), z.campoCrear,
                                 z.generar ? QStringLiteral("si") : QStringLiteral("no")})
        fila << new QStandardItem(texto);
    // The id rides on the code cell, which listarZonas hides, so every row keeps its zone id
    // without showing it.
    fila.at(ColCodigo)->setData(z.idZona, rolIdZona);
    // "generar zona" centrada, en negrita y roja: lo que el usuario cambia.
    QStandardItem *generar = fila.at(ColGenerar);
    QFont negrita = generar->font();
    negrita.setBold(true);
    generar->setFont(negrita);
    generar->setForeground(QColor(Qt::red));
    generar->setTextAlignment(Qt::AlignCenter);
    fila.at(ColLongitud)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return fila;
}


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
    // The extra 3 puts tipo de número and calificador in a second block of the grid, sharing rows
    // 0 and 1 with municipio and vía; the stretches on columns 1 and 4 widen the box of each
    // block.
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
    // Every input box gets both its selector button and its binding to the matching
    // ParametrosUnidades field.
    for (const auto &[f, campo] : filas) {
        conectarSelector(ctx, f.selector, f.cuadro);
        enlaces().texto(f.cuadro, campo);
    }

    QPushButton *anterior = botonAnterior(pagina, "btUeAnt_1");
    QPushButton *siguiente = botonSiguiente(pagina, "BtUESigu_1");
    piePagina(caja, pagina, anterior, siguiente);

    QObject::connect(anterior, &QPushButton::clicked, pagina, [&ctx] { ctx.irAPagina(QStringLiteral("PagInicio")); });
    // Saves, then checks mandatory columns and column validity with no default columns to create,
    // and only then opens the zones page.
    QObject::connect(siguiente, &QPushButton::clicked, pagina, [this, &ctx] {
        ctx.guardarSiConNombre();
        if (!ctx.obligatoriasAsignadas(codigo()) || !ctx.columnasValidas(false))
            return;
        abrirPaginaZonas(ctx);
    });
    return pagina;
}

void PaginasUnidades::abrirPaginaZonas(ContextoAsistente &ctx)
{
    // creada becomes true only if the lambda runs to its end, so a failure creating the zones
    // table keeps the wizard on the first page.
    bool creada = false;
    ordenProtegida(ctx.ventana(), [&] {
        crearTablaZonasSiFalta(TDataQuelon::instancia());
        creada = true;
    });
    if (!creada)
        return;
    ctx.irAPagina(QStringLiteral("PagUnEst_2"));
    cargarAnos();
    listarZonas();
    // A non-empty list means the project already holds zones; only an empty list calls
    // prepararZonas and then reloads the years and the list.
    if (zonas_->rowCount() > 0)
        return;
    // Un fallo del servicio se muestra y la página queda con la lista vacía.
    ordenProtegida(ctx.ventana(), [] { prepararZonas(TDataQuelon::instancia()); });
    cargarAnos();
    listarZonas();
}

void PaginasUnidades::cargarAnos()
{
    // Clearing and refilling would emit currentTextChanged, whose handler writes ano and relists;
    // blocking it avoids that mid-fill, and ano is set to all years explicitly afterwards.
    const QSignalBlocker bloqueo(ano_);
    ano_->clear();
    ano_->addItem(todosLosAnos());
    // If anosZonas fails, the combo keeps just the all-years entry added above.
    ordenProtegida(ctx_->ventana(), [this] { ano_->addItems(anosZonas(motor())); });
    ctx_->param().de<P>().ano = todosLosAnos();
}

void PaginasUnidades::listarZonas(qint64 idActual)
{
    zonas_->removeRows(0, zonas_->rowCount());
    QList<Zona> lista;
    ordenProtegida(ctx_->ventana(), [&] { lista = zonasListadas(motor(), ano_->currentText()); });
    // rowCount before appendRow is the index the new row gets: a match on the third zone sees
    // rowCount 2, so actual becomes 2. With the default 0, a row is selected only if some zone has
    // idZona 0.
    int actual = -1;
    for (const Zona &z : std::as_const(lista)) {
        if (z.idZona == idActual)
            actual = zonas_->rowCount();
        zonas_->appendRow(filaZona(z));
    }
    // Hidden again on every relist, after the rows are in, so the id column never shows and the
    // widths fit the new contents.
    rejilla_->setColumnHidden(ColCodigo, true);
    rejilla_->resizeColumnsToContents();
    // El nombre se lleva el ancho que sobra.
    rejilla_->horizontalHeader()->setSectionResizeMode(ColNombre, QHeaderView::Stretch);
    if (actual >= 0)
        rejilla_->setCurrentIndex(zonas_->index(actual, ColGenerar));
}

void PaginasUnidades::alPulsarZona(const QModelIndex &indice)
{
    if (!indice.isValid())
        return;
    // The id is always read from the code cell of the clicked row, whatever column was clicked.
    const qint64 id = zonas_->item(indice.row(), ColCodigo)->data(rolIdZona).toLongLong();
    std::optional<bool> cambiada;
    ordenProtegida(ctx_->ventana(), [&] { cambiada = alternarZona(TDataQuelon::instancia(), id); });
    // Only an empty optional, meaning alternarZona did not return, stops here; a returned false
    // still relists.
    if (!cambiada)
        return;
    // Relisting shows the new "si"/"no" and puts the current row back on the zone just toggled.
    listarZonas(id);
    // Cada clic baja una fila: clics seguidos recorren la lista.
    const int siguiente = std::min(rejilla_->currentIndex().row() + 1, zonas_->rowCount() - 1);
    rejilla_->setCurrentIndex(zonas_->index(siguiente, indice.column()));
}

void PaginasUnidades::recargarZonas()
{
    if (!CuadroMensaje::aceptarCancelar(ctx_->ventana(), QStringLiteral("Atención"),
                                        QStringLiteral("¿Realmente desea recargar las unidades estadísticas?\n\n"
                                                       "Se perdera la selección de zonas a generar")))
        return;
    // Reloads the catalogue with a new client; the years and the list are reloaded afterwards even
    // if that call failed.
    ordenProtegida(ctx_->ventana(), [] { cargarZonas(TDataQuelon::instancia(), *crearClienteZonas()); });
    cargarAnos();
    listarZonas();
}

QWidget *PaginasUnidades::crearZonas(ContextoAsistente &ctx)
{
    auto *pagina = new QWidget;
    auto *caja = new QVBoxLayout(pagina);
    auto *cabecera = new QHBoxLayout;
    cabecera->addWidget(tituloPagina(pagina, QStringLiteral("Asignar unidades estadísticas")));
    cabecera->addStretch(1);
    auto *etiquetaAno = new QLabel(QStringLiteral("Seleccionar año : "), pagina);
    cabecera->addWidget(etiquetaAno);
    ano_ = new QComboBox(pagina);
    ano_->setObjectName(QStringLiteral("ComboBoxAno"));
    ano_->addItem(todosLosAnos());
    ano_->setMinimumWidth(90);
    etiquetaAno->setBuddy(ano_);
    cabecera->addWidget(ano_);
    auto *recargar = new QToolButton(pagina);
    recargar->setObjectName(QStringLiteral("BtRecargarZonas"));
    recargar->setText(QStringLiteral("Recargar"));
    recargar->setIcon(pagina->style()->standardIcon(QStyle::SP_BrowserReload));
    recargar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    recargar->setToolTip(QStringLiteral("Recargar unidades estadísticas"));
    cabecera->addWidget(recargar);
    caja->addLayout(cabecera);

    zonas_ = new QStandardItemModel(0, NumColumnasZona, pagina);
    zonas_->setHorizontalHeaderLabels({QStringLiteral("Código de zona"), QStringLiteral("Año"),
                                       QStringLiteral("Nombre de zona"), QStringLiteral("Longitud de código"),
                                       QStringLiteral("Campo a crear"), QStringLiteral("generar zona")});
    rejilla_ = new QTableView(pagina);
    rejilla_->setObjectName(QStringLiteral("DBGridZonas"));
    rejilla_->setModel(zonas_);
    // Cells are never edited; the only change the grid allows is toggling a zone by clicking its
    // row.
    rejilla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rejilla_->setSelectionBehavior(QAbstractItemView::SelectRows);
    rejilla_->setSelectionMode(QAbstractItemView::SingleSelection);
    rejilla_->verticalHeader()->hide();
    caja->addWidget(rejilla_, 1);

    QPushButton *anterior = botonAnterior(pagina, "BtUEant_2");
    QPushButton *siguiente = botonSiguiente(pagina, "BtUESigu_2");
    caja->addWidget(barraBotones(pagina, anterior, siguiente));

    // Every year change writes the parameter and relists; cargarAnos blocks this signal while it
    // refills the combo.
    QObject::connect(ano_, &QComboBox::currentTextChanged, pagina, [this](const QString &ano) {
        ctx_->param().de<P>().ano = ano;
        listarZonas();
    });
    QObject::connect(rejilla_, &QTableView::clicked, pagina, [this](const QModelIndex &i) { alPulsarZona(i); });
    QObject::connect(recargar, &QToolButton::clicked, pagina, [this] { recargarZonas(); });
    // Hides the coding panel before going back to the columns page.
    QObject::connect(anterior, &QPushButton::clicked, pagina, [&ctx] {
        ctx.ocultarPanelCodificar();
        ctx.irAPagina(QStringLiteral("PagUnEst"));
    });
    // Cuentan las capas elegidas del año que muestra la lista al avanzar.
    QObject::connect(siguiente, &QPushButton::clicked, pagina, [this, &ctx] {
        // Writes the shown year again here, so the parameter matches the combo whether or not the
        // change signal fired.
        ctx.param().de<P>().ano = ano_->currentText();
        ctx.prepararTablaTrabajo();
    });
    return pagina;
}

// Constructed during static initialisation; this registers PaginasUnidades with RegistroPaginas.
const RegistroPaginas<PaginasUnidades> registro;

} // namespace

} // namespace quelon
