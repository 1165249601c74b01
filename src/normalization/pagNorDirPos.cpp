// Páginas del proceso de normalización de direcciones postales: formato de
// entrada, columna única, varias columnas y columnas de salida.

#include "app/contextoAsistente.h"
#include "app/controlesAsistente.h"
#include "app/paginasProceso.h"
#include "normalization/procesoNormalizacion.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace quelon {

namespace {

using P = ParametrosNormalizacion;

const QString titulo = QStringLiteral("Normalizar una dirección postal");

// Describes one input row: the label text, the object names given to its line edit and selector
// button, and the ParametrosNormalizacion member the edit is registered with. The object names are
// the same keys that ParametrosNormalizacion::campos() maps to those members.
struct DefEntrada {
    const char *etiqueta;
    const char *cuadro;
    const char *selector;
    QString P::*campo;
};

// En el orden en que forman la dirección completa.
const DefEntrada entradasVarias[] = {
    {"Columna que contenga tipo de vía", "EdNorDisPos2_1", "BtSeleNorDisPos2_1", &P::colTipoViaEnt},
    {"Columna que contenga literal de vía", "EdNorDisPos2_2", "BtSeleNorDisPos2_2", &P::colLitViaEnt},
    {"Columna que contenga tipo de numeración", "EdNorDisPos2_3", "BtSeleNorDisPos2_3", &P::colTipoNumEnt},
    {"Columna que contenga número o km", "EdNorDisPos2_4", "BtSeleNorDisPos2_4", &P::colNumeroEnt},
    {"Columna que contenga calificador", "EdNorDisPos2_6", "BtSeleNorDisPos2_6", &P::colCalificadorEnt},
    {"Columna que contenga otros datos", "EdNorDisPos2_5", "BtSeleNorDisPos2_5", &P::colOtrosEnt},
};
// Six rows; this count sizes columnasEntrada_ and bounds every loop over input rows.
// crearVariasColumnas makes rows 0 and 1 mandatory and checks cuadros[0] and cuadros[1], so
// reordering the table changes which columns are required.
constexpr int numEntradasVarias = int(std::size(entradasVarias));

// Describes one output row: checkbox name and caption, tooltip text, edit and selector names, the
// column-name member and checkbox member it is registered with, and its slot in the default-column
// list.
struct DefSalida {
    const char *opcion;
    const char *textoOpcion;
    const char *etiqueta;
    const char *cuadro;
    const char *selector;
    QString P::*campo;
    bool P::*marcada;
    int creacion;   // posición entre las columnas por defecto, que se crean en otro orden
    // True only for the street literal; it sets the checkbox's initial state and marks the row as
    // mandatory.
    bool obligatoria;
};

// En el orden de los cuadros EdNorDisPos3_1 a EdNorDisPos3_7.
const DefSalida salidas[] = {
    {"ChNorDisPos3_1", "Tipo de vía", "Columna que contenga tipo de vía de salida", "EdNorDisPos3_1",
     "BtSeleCampoTipoVia", &P::colTipoViaSal, &P::conTipoViaSal, 0, false},
    {"ChNorDisPos3_2", "Literal de calle", "Columna que contenga literal de calle de salida", "EdNorDisPos3_2",
     "BtSeleCampoLiteCalle", &P::colLitCalleSal, &P::conLitCalleSal, 1, true},
    {"ChNorDisPos3_3", "Tipo de numeración", "Columna que contenga tipo de numeración de salida", "EdNorDisPos3_3",
     "BtSeleCampoTipoNum", &P::colTipoNumSal, &P::conTipoNumSal, 2, false},
    {"ChNorDisPos3_4", "Número o Km", "Columna que contenga número o km de salida", "EdNorDisPos3_4",
     "BtSeleCampoNum", &P::colNumeroSal, &P::conNumeroSal, 3, false},
    {"ChNorDisPos3_5", "Literal completo", "Columna que contenga literal completo de salida", "EdNorDisPos3_5",
     "BtSeleCampoLitCom", &P::colLitCompletoSal, &P::conLitCompletoSal, 5, false},
    {"ChNorDisPos3_6", "Otros datos", "Columna que contenga otros datos de salida", "EdNorDisPos3_6",
     "BtSeleCampoOtrosDat", &P::colOtrosSal, &P::conOtrosSal, 6, false},
    {"ChNorDisPos3_7", "Calificador", "Columna que contenga el calificador de salida", "EdNorDisPos3_7",
     "BtSeleCampoCalificador", &P::colCalificadorSal, &P::conCalificadorSal, 4, false},
};

// Builds the four wizard pages of process "2" and the click handlers that move between them. The
// single- and multi-column pages write the chosen input column names into columnasEntrada_, labels
// that belong to the output page, so that member is the state the pages share.
class PaginasNormalizacion : public PaginasCon<P> {
public:
    // Must equal DescripcionNormalizacion::codigo(), because crearSalidas fetches the default
    // columns through proceso(codigo()) and the output page checks mandatory columns with
    // ctx.obligatoriasAsignadas(codigo()).
    QString codigo() const override { return QStringLiteral("2"); }
    const char *nombreOpcion() const override { return "RbNormalizarDireccion"; }
    QString primeraPagina() const override { return QStringLiteral("pagNorDirPos1"); }

    // All four pages are built here before any button can be clicked, so the labels crearSalidas
    // stores in columnasEntrada_ already exist when pages two and three call mostrarEntradas.
    // These names are the targets of every irAPagina call in this class.
    QList<PaginaAsistente> crearPaginas(ContextoAsistente &ctx) override
    {
        return {{"pagNorDirPos1", titulo, crearFormato(ctx)},
                {"pagNorDirPos2", titulo, crearUnaColumna(ctx)},
                {"pagNorDirPos3", titulo, crearVariasColumnas(ctx)},
                {"pagNorDirPos4", titulo, crearSalidas(ctx)}};
    }

private:
    QWidget *crearFormato(ContextoAsistente &ctx);
    QWidget *crearUnaColumna(ContextoAsistente &ctx);
    QWidget *crearVariasColumnas(ContextoAsistente &ctx);
    QWidget *crearSalidas(ContextoAsistente &ctx);
    // Fila de columna de entrada enlazada con su campo.
    FilaColumna entrada(ContextoAsistente &ctx, QGridLayout *rejilla, int fila, const DefEntrada &d, bool obligatorio);

    // Etiquetas de la página de salidas con las columnas de entrada elegidas.
    std::array<QLabel *, numEntradasVarias> columnasEntrada_{};
    void mostrarEntradas(const QStringList &textos);
};

// textos.value(i) yields an empty string past the list's end, so a shorter list hides the
// remaining labels; the single-column page passes one text, leaving labels 2 to 6 hidden.
void PaginasNormalizacion::mostrarEntradas(const QStringList &textos)
{
    for (int i = 0; i < numEntradasVarias; ++i) {
        columnasEntrada_[i]->setText(textos.value(i));
        // Una etiqueta vacía dejaría un hueco de más entre las columnas.
        columnasEntrada_[i]->setVisible(!textos.value(i).isEmpty());
    }
}

// Builds the row, hands its selector and edit to conectarSelector, and registers the edit with
// d.campo through enlaces().texto, returning the row so callers can validate or read its edit.
FilaColumna PaginasNormalizacion::entrada(ContextoAsistente &ctx, QGridLayout *rejilla, int fila, const DefEntrada &d,
                                          bool obligatorio)
{
    const FilaColumna f = filaColumna(rejilla, fila, QString::fromUtf8(d.etiqueta), d.cuadro, d.selector, obligatorio, true);
    conectarSelector(ctx, f.selector, f.cuadro);
    enlaces().texto(f.cuadro, d.campo);
    return f;
}

// First page: two radio buttons choose the input form and are registered with dirUnaColumna and
// dirVariasColumnas, which the output page and the process descriptor read later.
QWidget *PaginasNormalizacion::crearFormato(ContextoAsistente &ctx)
{
    auto *pagina = new QWidget;
    auto *caja = new QVBoxLayout(pagina);
    caja->addWidget(tituloPagina(pagina, titulo));
    auto *grupo = new QGroupBox(QStringLiteral("Seleccionar el formato de columnas de entrada"), pagina);
    auto *cajaGrupo = new QVBoxLayout(grupo);
    auto *una = new QRadioButton(QStringLiteral("Normalizar dirección postal en una columna"), grupo);
    una->setObjectName(QStringLiteral("RbNorDirPos1"));
    auto *varias = new QRadioButton(QStringLiteral("Normalizar dirección postal en varias columnas"), grupo);
    varias->setObjectName(QStringLiteral("RbNorDirPos2"));
    cajaGrupo->addWidget(una);
    cajaGrupo->addWidget(varias);
    caja->addWidget(grupo);
    QPushButton *anterior = botonAnterior(pagina, "BtAnterior_3");
    QPushButton *siguiente = botonSiguiente(pagina, "BtSiguiente_3");
    piePagina(caja, pagina, anterior, siguiente, false);
    enlaces().boton(una, &P::dirUnaColumna);
    enlaces().boton(varias, &P::dirVariasColumnas);

    // These handlers keep ctx by reference, so the context must outlive the page widgets.
    QObject::connect(anterior, &QPushButton::clicked, pagina, [&ctx] { ctx.irAPagina(QStringLiteral("PagInicio")); });
    QObject::connect(siguiente, &QPushButton::clicked, pagina, [&ctx, una, varias] {
        // Saving and clearing the summary run before the choice is checked, so they happen even
        // when the click leads nowhere; with neither option chosen the page stays as it is.
        ctx.guardarSiConNombre();
        ctx.limpiarResumen();
        if (!una->isChecked() && !varias->isChecked())
            return;
        ctx.irAPagina(una->isChecked() ? QStringLiteral("pagNorDirPos2") : QStringLiteral("pagNorDirPos3"));
    });
    return pagina;
}

// Single-column input page with one mandatory edit registered with colDireccion; on success it
// goes straight to the output page.
QWidget *PaginasNormalizacion::crearUnaColumna(ContextoAsistente &ctx)
{
    auto *pagina = new QWidget;
    auto *caja = new QVBoxLayout(pagina);
    caja->addWidget(tituloPagina(pagina, titulo));
    auto *grupo = new QGroupBox(QStringLiteral("Columna de entrada"), pagina);
    auto *rejilla = new QGridLayout(grupo);
    const FilaColumna direccion = entrada(
        ctx, rejilla, 0, {"Columna de la dirección postal", "EdNorDisPos1_1", "BtSeleColDirPosEnt", &P::colDireccion},
        true);
    rejilla->setColumnStretch(1, 1);
    caja->addWidget(grupo);
    QPushButton *anterior = botonAnterior(pagina, "SpeedButton1");
    QPushButton *siguiente = botonSiguiente(pagina, "SpeedButton2");
    piePagina(caja, pagina, anterior, siguiente, true);

    QObject::connect(anterior, &QPushButton::clicked, pagina, [&ctx] { ctx.irAPagina(QStringLiteral("pagNorDirPos1")); });
    QObject::connect(siguiente, &QPushButton::clicked, pagina, [this, &ctx, pagina, direccion] {
        ctx.guardarSiConNombre();
        // When comprobarObligatorias returns false the handler stops and no page change happens.
        if (!comprobarObligatorias(pagina, {{direccion.cuadro, "Columna dirección postal obligatoria"}}))
            return;
        // Only the address column is echoed on the output page; the other five labels are hidden
        // by mostrarEntradas.
        mostrarEntradas({direccion.cuadro->text()});
        ctx.irAPagina(QStringLiteral("pagNorDirPos4"));
    });
    return pagina;
}

// Multi-column input page with one row per entradasVarias entry; i < 2 makes street type and
// street literal required, the same two checks faltaObligatoria makes for this form.
QWidget *PaginasNormalizacion::crearVariasColumnas(ContextoAsistente &ctx)
{
    auto *pagina = new QWidget;
    auto *caja = new QVBoxLayout(pagina);
    caja->addWidget(tituloPagina(pagina, titulo));
    auto *grupo = new QGroupBox(QStringLiteral("Columnas de entrada"), pagina);
    auto *rejilla = new QGridLayout(grupo);
    QList<QLineEdit *> cuadros;
    for (int i = 0; i < numEntradasVarias; ++i)
        cuadros << entrada(ctx, rejilla, i, entradasVarias[i], i < 2).cuadro;
    rejilla->setColumnStretch(1, 1);
    caja->addWidget(grupo);
    QPushButton *anterior = botonAnterior(pagina, "SpeedButton3");
    QPushButton *siguiente = botonSiguiente(pagina, "SpeedButton4");
    piePagina(caja, pagina, anterior, siguiente, true);

    QObject::connect(anterior, &QPushButton::clicked, pagina, [&ctx] { ctx.irAPagina(QStringLiteral("pagNorDirPos1")); });
    QObject::connect(siguiente, &QPushButton::clicked, pagina, [this, &ctx, pagina, cuadros] {
        ctx.guardarSiConNombre();
        if (!comprobarObligatorias(pagina, {{cuadros[0], "Columna tipo de vía obligatoria"},
                                            {cuadros[1], "Columna literal de vía obligatoria"}}))
            return;
        QStringList textos;
        for (int i = 0; i < numEntradasVarias; ++i) {
            const QString t = cuadros[i]->text();
            // Every non-empty column after the first gets a "- " prefix, and empty ones stay empty
            // so their labels are hidden. Example: ["tv","lv","","n","",""] becomes ["tv","-
            // lv","","- n","",""], showing labels 1, 2 and 4.
            textos << (i > 0 && !t.isEmpty() ? QStringLiteral("- ") + t : t);
        }
        mostrarEntradas(textos);
        ctx.irAPagina(QStringLiteral("pagNorDirPos4"));
    });
    return pagina;
}

// Output page: a row of labels echoing the input columns, then seven output rows, each a checkbox
// plus an edit and selector, and a checkbox asking for the default columns to be created. The rows
// are also gathered in lista, indexed by creation order, for the default-column helpers.
QWidget *PaginasNormalizacion::crearSalidas(ContextoAsistente &ctx)
{
    auto *pagina = new QWidget;
    auto *caja = new QVBoxLayout(pagina);
    caja->setSpacing(4);
    caja->addWidget(tituloPagina(pagina, titulo));

    auto *filaEntrada = new QHBoxLayout;
    filaEntrada->addWidget(tituloGrupo(pagina, QStringLiteral("Columna/s de entrada")));
    for (int i = 0; i < numEntradasVarias; ++i) {
        // The labels exist only from here on; mostrarEntradas writes to them, so this page must be
        // built before it runs.
        columnasEntrada_[i] = new QLabel(pagina);
        columnasEntrada_[i]->setObjectName(QStringLiteral("LbcolDirPos%1").arg(i + 1));
        filaEntrada->addWidget(columnasEntrada_[i]);
    }
    filaEntrada->addStretch(1);
    caja->addLayout(filaEntrada);

    auto *grupo = new QGroupBox(QStringLiteral("Columnas de salida"), pagina);
    auto *rejilla = new QGridLayout(grupo);
    rejilla->setVerticalSpacing(2);
    QCheckBox *automaticas = casillaColumnasDefecto(grupo, "chColumnasDefectoNorDirPos");
    rejilla->addWidget(automaticas, 0, 0, 1, 6);
    // columnasDefecto() returns entries in creation order and d.creacion indexes into it, so each
    // creacion must stay below defecto.size().
    const QList<ColumnaDefecto> defecto = proceso(codigo())->columnasDefecto();
    QList<SalidaDefecto> lista(defecto.size());
    // Seven is the size of salidas. Entries 0–3 fill rows 1–4 at column 0 and entries 4–6 fill
    // rows 1–3 at column 3; for example i = 6 gives fila 3, columna 3.
    for (int i = 0; i < 7; ++i) {
        const DefSalida &d = salidas[i];
        // Dos columnas de controles: cuatro salidas a la izquierda y tres a la derecha.
        const int fila = 1 + i % 4;
        const int columna = i < 4 ? 0 : 3;
        auto *opcion = new QCheckBox(QString::fromUtf8(d.textoOpcion), grupo);
        opcion->setObjectName(QLatin1String(d.opcion));
        opcion->setChecked(d.obligatoria);
        opcion->setToolTip(QString::fromUtf8(d.etiqueta));
        rejilla->addWidget(opcion, fila, columna);
        const FilaColumna f = filaColumna(rejilla, fila, {}, d.cuadro, d.selector, d.obligatoria, true, columna);
        // The selector receives this output's default column, taken by creation slot rather than
        // by box order.
        conectarSelector(ctx, f.selector, f.cuadro, defecto.at(d.creacion));
        conectarOpcion(opcion, f, false);
        enlaces().texto(f.cuadro, d.campo);
        enlaces().boton(opcion, d.marcada);
        // Each creacion value from 0 to 6 appears once in salidas, so every slot of lista is
        // filled; the qualifier row, seventh in box order, lands in slot 4.
        lista[d.creacion] = SalidaDefecto{opcion, f, defecto.at(d.creacion)};
    }
    rejilla->setColumnStretch(1, 1);
    rejilla->setColumnStretch(4, 1);
    caja->addWidget(grupo);
    conectarColumnasDefecto(automaticas, lista);

    QPushButton *anterior = botonAnterior(pagina, "SpeedButton5");
    QPushButton *siguiente = botonSiguiente(pagina, "BtSiguNor");
    piePagina(caja, pagina, anterior, siguiente, true);

    QObject::connect(anterior, &QPushButton::clicked, pagina, [&ctx] {
        ctx.limpiarLiteralModificado();
        // The previous page follows the saved form choice; when dirUnaColumna is false, including
        // when neither form was set, it returns to the multi-column page.
        ctx.irAPagina(ctx.param().de<P>().dirUnaColumna ? QStringLiteral("pagNorDirPos2")
                                                        : QStringLiteral("pagNorDirPos3"));
    });
    QObject::connect(siguiente, &QPushButton::clicked, pagina, [this, &ctx, automaticas, lista] {
        ctx.guardarSiConNombre();
        // Saving comes first, then the mandatory check for process "2" and the column validation;
        // a failure leaves the page without preparing the work table.
        if (!ctx.obligatoriasAsignadas(codigo()) || !ctx.columnasValidas(automaticas->isChecked()))
            return;
        // Default columns are created only when the checkbox is marked, and a failure there also
        // stops before the work table is prepared.
        if (automaticas->isChecked() && !crearColumnasDefecto(ctx, lista))
            return;
        ctx.prepararTablaTrabajo();
    });
    return pagina;
}

// Namespace-scope RegistroPaginas object for this class, constructed during static initialization;
// nothing else in this file refers to PaginasNormalizacion.
const RegistroPaginas<PaginasNormalizacion> registro;

} // namespace

} // namespace quelon
