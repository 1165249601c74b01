/*
 * Builds the four wizard pages for normalizing a postal address: choosing the input format, a
 * single input column, several input columns, and the output columns. Each page is a QWidget
 * holding a title, a group of named controls and a footer with Back and Next buttons. Controls
 * find each other by object name through ContextoAsistente, and the input and output boxes copy
 * their text into the parameter item as it changes. Page 1 leads to page 2 or page 3. Those pages
 * set the dirUnaColumna and dirVariasColumnas flags and fill the LbcolDirPos1 to LbcolDirPos5
 * labels that page 4 creates. Page 4 reads dirUnaColumna to decide where Back returns.
 */
#include "municipality/pagNorDirPos.h"

#include "app/contextoAsistente.h"
#include "app/controlesAsistente.h"
#include "app/cuadroMensaje.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quelon {

namespace {

// One title shared by all four pages, so they read as a single process.
const QString titulo = QStringLiteral("Normalizar una dirección postal");

// Fila de columna de entrada: el cuadro copia su texto al parámetro en cuanto cambia.
FilaColumna entrada(ContextoAsistente &ctx, QGridLayout *rejilla, int fila, const char *item, const char *cuadro,
                    const char *selector, bool obligatorio)
{
    // The row's label is the display name TPasaParam::etiqueta gives for the parameter item. The
    // box and selector take the object names passed in, which are what ctx.control and the saved
    // parameters look them up by.
    const FilaColumna f = filaColumna(rejilla, fila, TPasaParam::etiqueta(QLatin1String(item)), cuadro, selector,
                                      obligatorio, true);
    conectarSelector(ctx, f.selector, f.cuadro, item);
    copiarAlCambiar(ctx, f.cuadro, item);
    return f;
}

// One output column of page 4. It holds the checkbox's object name and caption, the box and
// selector names, the parameter item, and the default column name and width used when columns are
// created automatically. The obligatoria flag both pre-checks the option and marks the box as
// required.
struct DefSalida {
    const char *opcion;
    const char *textoOpcion;
    const char *cuadro;
    const char *selector;
    const char *item;
    const char *defecto;
    int ancho;
    bool obligatoria;
};

// En el orden de los cuadros EdNorDisPos3_1 a EdNorDisPos3_7.
const DefSalida salidas[] = {
    {"ChNorDisPos3_1", "Tipo de vía", "EdNorDisPos3_1", "BtSeleCampoTipoVia", "colTipoViaSal", "qlon_tpvia", 5, false},
    {"ChNorDisPos3_2", "Literal de calle", "EdNorDisPos3_2", "BtSeleCampoLiteCalle", "colLitCalleSal", "qlon_lvia", 50,
     true},
    {"ChNorDisPos3_3", "Tipo de numeración", "EdNorDisPos3_3", "BtSeleCampoTipoNum", "colTipoNumSal", "qlon_tpnum", 1,
     false},
    {"ChNorDisPos3_4", "Número o Km", "EdNorDisPos3_4", "BtSeleCampoNum", "colNumeroSal", "qlon_nume", 6, false},
    {"ChNorDisPos3_5", "Literal completo", "EdNorDisPos3_5", "BtSeleCampoLitCom", "colLitCompletoSal", "qlon_lcomp",
     70, false},
    {"ChNorDisPos3_6", "Otros datos", "EdNorDisPos3_6", "BtSeleCampoOtrosDat", "colOtrosSal", "qlon_otros", 50, false},
    {"ChNorDisPos3_7", "Calificador", "EdNorDisPos3_7", "BtSeleCampoCalificador", "colCalificadorSal", "qlon_calif",
     7, false},
};

// Orden en que se crean las columnas por defecto (índices de salidas[]).
const int ordenCreacion[] = {0, 1, 2, 3, 6, 4, 5};

// Acts only when ctx.control finds a plain-text edit named edResumen. Clearing it here means a
// summary from an earlier pass does not survive a change of input format.
void vaciarResumen(ContextoAsistente &ctx)
{
    if (auto *resumen = ctx.control<QPlainTextEdit>(QStringLiteral("edResumen")))
        resumen->clear();
}

} // namespace

// Page 1 chooses between one address column and several. Nothing is stored until Next is pressed
// with one of the two radio buttons checked.
QWidget *crearPagNorDirPos1(ContextoAsistente &ctx)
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

    QObject::connect(anterior, &QPushButton::clicked, pagina, [&ctx] { ctx.irAPagina(QStringLiteral("PagInicio")); });
    // When neither radio button is checked, Next saves and clears the summary, then stays on the
    // page without a message. For example, with "una" checked the flags become siNo(true) and
    // siNo(false), and the wizard goes to pagNorDirPos2.
    QObject::connect(siguiente, &QPushButton::clicked, pagina, [&ctx, una, varias] {
        // The save runs before the check, so it happens even when the page does not advance.
        ctx.guardarSiConNombre();
        vaciarResumen(ctx);
        if (!una->isChecked() && !varias->isChecked())
            return;
        ctx.param().dirUnaColumna = siNo(una->isChecked());
        ctx.param().dirVariasColumnas = siNo(varias->isChecked());
        ctx.irAPagina(una->isChecked() ? QStringLiteral("pagNorDirPos2") : QStringLiteral("pagNorDirPos3"));
    });
    return pagina;
}

// Page 2 asks for the single column that holds the whole address, which is required.
QWidget *crearPagNorDirPos2(ContextoAsistente &ctx)
{
    auto *pagina = new QWidget;
    auto *caja = new QVBoxLayout(pagina);
    caja->addWidget(tituloPagina(pagina, titulo));
    auto *grupo = new QGroupBox(QStringLiteral("Columna de entrada"), pagina);
    auto *rejilla = new QGridLayout(grupo);
    const FilaColumna direccion = entrada(ctx, rejilla, 0, "colDireccion", "EdNorDisPos1_1", "BtSeleColDirPosEnt", true);
    // Column 1 of the grid, where the box sits, takes up the extra width.
    rejilla->setColumnStretch(1, 1);
    caja->addWidget(grupo);
    QPushButton *anterior = botonAnterior(pagina, "SpeedButton1");
    QPushButton *siguiente = botonSiguiente(pagina, "SpeedButton2");
    piePagina(caja, pagina, anterior, siguiente, true);

    QObject::connect(anterior, &QPushButton::clicked, pagina, [&ctx] { ctx.irAPagina(QStringLiteral("pagNorDirPos1")); });
    QObject::connect(siguiente, &QPushButton::clicked, pagina, [&ctx, pagina, direccion] {
        ctx.guardarSiConNombre();
        if (!comprobarObligatorias(pagina, {{direccion.cuadro, "Columna dirección postal obligatoria"}}))
            return;
        // The flags are set again here, so reaching page 4 through this page always records the
        // single-column form.
        ctx.param().dirUnaColumna = QStringLiteral("S");
        ctx.param().dirVariasColumnas = QStringLiteral("N");
        // Label 1 on page 4 shows the address column and labels 2 to 5 are cleared. This removes
        // names left over from an earlier multi-column pass.
        for (int i = 1; i <= 5; ++i)
            ctx.control<QLabel>(QStringLiteral("LbcolDirPos%1").arg(i))->setText(i == 1 ? direccion.cuadro->text()
                                                                                        : QString());
        ctx.irAPagina(QStringLiteral("pagNorDirPos4"));
    });
    return pagina;
}

// Page 3 takes the address split over five input columns. Only the first two, street type and
// street literal, are required.
QWidget *crearPagNorDirPos3(ContextoAsistente &ctx)
{
    auto *pagina = new QWidget;
    auto *caja = new QVBoxLayout(pagina);
    caja->addWidget(tituloPagina(pagina, titulo));
    auto *grupo = new QGroupBox(QStringLiteral("Columnas de entrada"), pagina);
    auto *rejilla = new QGridLayout(grupo);
    // The order of items matches the boxes EdNorDisPos2_1 to EdNorDisPos2_5 and the labels
    // LbcolDirPos1 to LbcolDirPos5. The check i < 2 marks the first two as required.
    const char *items[] = {"colTipoViaEnt", "colLitViaEnt", "colTipoNumEnt", "colNumeroEnt", "colOtrosEnt"};
    QList<QLineEdit *> cuadros;
    for (int i = 0; i < 5; ++i) {
        const QByteArray cuadro = "EdNorDisPos2_" + QByteArray::number(i + 1);
        const QByteArray selector = "BtSeleNorDisPos2_" + QByteArray::number(i + 1);
        // Los nombres de objeto se copian al crear los controles.
        cuadros << entrada(ctx, rejilla, i, items[i], cuadro.constData(), selector.constData(), i < 2).cuadro;
    }
    rejilla->setColumnStretch(1, 1);
    caja->addWidget(grupo);
    QPushButton *anterior = botonAnterior(pagina, "SpeedButton3");
    QPushButton *siguiente = botonSiguiente(pagina, "SpeedButton4");
    piePagina(caja, pagina, anterior, siguiente, true);

    QObject::connect(anterior, &QPushButton::clicked, pagina, [&ctx] { ctx.irAPagina(QStringLiteral("pagNorDirPos1")); });
    // cuadros is captured by value, so the handler keeps its own list of the five box pointers.
    QObject::connect(siguiente, &QPushButton::clicked, pagina, [&ctx, pagina, cuadros] {
        ctx.guardarSiConNombre();
        if (!comprobarObligatorias(pagina, {{cuadros[0], "Columna tipo de vía obligatoria"},
                                            {cuadros[1], "Columna literal de vía obligatoria"}}))
            return;
        ctx.param().dirUnaColumna = QStringLiteral("N");
        ctx.param().dirVariasColumnas = QStringLiteral("S");
        // The first label shows its column as it is, and each later non-empty one gets a "- "
        // prefix. For example, the inputs "TV", "LIT", "", "NUM", "" give the labels "TV", "-
        // LIT", "", "- NUM", "".
        for (int i = 0; i < 5; ++i) {
            const QString t = cuadros[i]->text();
            ctx.control<QLabel>(QStringLiteral("LbcolDirPos%1").arg(i + 1))
                ->setText(i > 0 && !t.isEmpty() ? QStringLiteral("- ") + t : t);
        }
        ctx.irAPagina(QStringLiteral("pagNorDirPos4"));
    });
    return pagina;
}

// Page 4 shows the chosen input columns and lets the user name the seven output columns, or have
// them created with default names.
QWidget *crearPagNorDirPos4(ContextoAsistente &ctx)
{
    auto *pagina = new QWidget;
    auto *caja = new QVBoxLayout(pagina);
    caja->setSpacing(4);
    caja->addWidget(tituloPagina(pagina, titulo));

    auto *filaEntrada = new QHBoxLayout;
    filaEntrada->addWidget(tituloGrupo(pagina, QStringLiteral("Columna/s de entrada")));
    // Pages 2 and 3 fill these labels through ctx.control using these exact object names.
    for (int i = 1; i <= 5; ++i) {
        auto *l = new QLabel(pagina);
        l->setObjectName(QStringLiteral("LbcolDirPos%1").arg(i));
        filaEntrada->addWidget(l);
    }
    filaEntrada->addStretch(1);
    caja->addLayout(filaEntrada);

    auto *grupo = new QGroupBox(QStringLiteral("Columnas de salida"), pagina);
    auto *rejilla = new QGridLayout(grupo);
    rejilla->setVerticalSpacing(2);
    // The default-columns checkbox spans all six grid columns above both halves.
    QCheckBox *automaticas = casillaColumnasDefecto(grupo, "chColumnasDefectoNorDirPos");
    rejilla->addWidget(automaticas, 0, 0, 1, 6);
    QList<SalidaDefecto> lista;
    for (int i = 0; i < 7; ++i) {
        const DefSalida &d = salidas[i];
        // Dos columnas de controles: cuatro salidas a la izquierda y tres a la derecha.
        const int fila = 1 + i % 4;
        const int columna = i < 4 ? 0 : 3;
        auto *opcion = new QCheckBox(QString::fromUtf8(d.textoOpcion), grupo);
        opcion->setObjectName(QLatin1String(d.opcion));
        opcion->setChecked(d.obligatoria);
        opcion->setToolTip(TPasaParam::etiqueta(QLatin1String(d.item)));
        rejilla->addWidget(opcion, fila, columna);
        // The label text is empty because the checkbox to its left names the row. The row is
        // placed starting at the grid column of its half.
        const FilaColumna f = filaColumna(rejilla, fila, {}, d.cuadro, d.selector, d.obligatoria, true, columna);
        // The selector gets the default column name and width from the table, for example
        // qlon_lvia at 50 for the street literal.
        conectarSelector(ctx, f.selector, f.cuadro, d.item, QLatin1String(d.defecto), d.ancho);
        copiarAlCambiar(ctx, f.cuadro, d.item);
        conectarOpcion(opcion, f, false);
        // lista follows the order of salidas[], so lista[1] is always the street literal box that
        // Next requires.
        lista << SalidaDefecto{opcion, f, d.defecto, d.ancho};
    }
    // Columns 1 and 4 take up the extra width, one in each half of the grid.
    rejilla->setColumnStretch(1, 1);
    rejilla->setColumnStretch(4, 1);
    caja->addWidget(grupo);
    conectarColumnasDefecto(automaticas, lista);

    QPushButton *anterior = botonAnterior(pagina, "SpeedButton5");
    QPushButton *siguiente = botonSiguiente(pagina, "BtSiguNor");
    piePagina(caja, pagina, anterior, siguiente, true);

    // Back clears edModLit when it exists, then returns to whichever input page matches the stored
    // form.
    QObject::connect(anterior, &QPushButton::clicked, pagina, [&ctx] {
        if (auto *literal = ctx.control<QLineEdit>(QStringLiteral("edModLit")))
            literal->clear();
        ctx.irAPagina(ctx.param().dirUnaColumna == QLatin1String("S") ? QStringLiteral("pagNorDirPos2")
                                                                      : QStringLiteral("pagNorDirPos3"));
    });
    QObject::connect(siguiente, &QPushButton::clicked, pagina, [&ctx, pagina, automaticas, lista] {
        ctx.guardarSiConNombre();
        if (!comprobarObligatorias(pagina, {{lista[1].fila.cuadro, "Columna literal de calle obligatoria"}}))
            return;
        if (automaticas->isChecked()) {
            QList<SalidaDefecto> enOrden;
            // The order {0,1,2,3,6,4,5} creates the qualifier before the full literal and "other
            // data". This is the order of ColumnasNormalizacion::salidas() and tempNorma.
            for (int i : ordenCreacion)
                enOrden << lista[i];
            // A failure in creating the columns keeps the user on this page.
            if (!crearColumnasDefecto(ctx, enOrden))
                return;
        }
        ctx.procesoNoDisponible();
    });
    return pagina;
}

} // namespace quelon
