/*
 * Registers the two wizard pages of the street-coding process, whose code is "3". The first is a
 * certainty page with four level buttons and a help box; the second sets input and output columns,
 * the variantero and the user key. Each widget is bound to a ParametrosCalles field through
 * enlaces(), so the wizard parameters follow the widgets. The help tables are plain lines whose
 * first character picks a style, which mostrarAyuda renders when a level button is checked. The
 * variantero label is filled by elegirVariantero or, on leaving the first page, from the stored
 * parameters, and altaPosible reads it back to open the registration dialog for the current
 * street.
 */
#include "streets/pagCodLitCall.h"

#include "app/contextoAsistente.h"
#include "app/controlesAsistente.h"
#include "app/paginasProceso.h"
#include "streets/dlgVariantero.h"
#include "streets/motorCalles.h"
#include "streets/procesoCalles.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace quelon {

namespace {

// These lines are shared by several level tables, so the same rule reads the same in each.
const char *const lineaA = " a.- El resultado tiene que contener todas las palabras que se buscan";
const char *const lineaBMismo = " b.- El resultado tiene que tener el mismo número de palabras que las que se buscan";
const char *const lineaCExacta = " c.- Las palabras tienen que coincidir de forma exacta";
const char *const lineaDTipo = " d.- Tiene que coincidir el tipo de vía";

// Each line starts with a style marker that mostrarAyuda strips: 'T' is a bold underlined title,
// 'B' is bold, 'A' is blue and a space is plain. A lone " " therefore becomes an empty line.
const char *const nivel0[] = {
    "TMétodo 0 (Método Muy Seguro)", " ", "BSi no sabe qué método utilizar use este", " ",
    " Características del Método", lineaA, lineaBMismo, lineaCExacta, lineaDTipo, " ",
    " Ejemplo", " Se busca:  Calle Principe Vergara", " Encuentra: Calle Príncipe de Vergara", " ",
    "A* Para todas las búsquedas se omiten las partículas (el, la, los, de …) y los acentos",
    "A* Si en cualquier método que se usa devuelve 2 o mas calles posibles esa calle no se ",
    "Acodifica y se deja para codificación manual"};

// Level 1 help uses the same markers. Its rule d is a 'B' line that overrides the shared
// lineaDTipo.
const char *const nivel1[] = {
    "TMétodo 1 (Método Seguro)", " ", " Usando el método 1 primero trata de codificar por el método 0", " ",
    " Características del Método", lineaA, lineaBMismo, lineaCExacta, "Bd.- No Tiene que coincidir el tipo de vía", " ",
    " Ejemplo", " Se busca:  Camin Charquillo", " Encuentra: Camimo Charquillo", " ",
    "A* No coincide el tipo de vía, pero coinciden todas las palabras (el resultado siempre es ",
    "Aúnico, esto quiere decir que no hay un Camino Charquillo y una Calle Charquillo ya que en ",
    "Aese caso no la codificaría)"};

// Level 2 help lists three sub-methods. Each has a 'B' heading and its own rule lines, mixing
// shared constants with bold overrides.
const char *const nivel2[] = {
    "TMétodo 2 (Método menos seguro)", " ", " Usando el método 2 primero trata de codificar por los métodos 0 y 1",
    " Este metodo prueba a su vez a codificar por 3 submetodos", " ", " ",
    "BSubmetodo 2A", " ", lineaA, "Bb.- El resultado puede tener más palabras que las que se buscan", lineaCExacta,
    lineaDTipo, " ", " Ejemplo", " Se busca:  Plaza Antonio Andrés", " Encuentra: Plaza Don Antonio de Andrés", " ",
    "A* Coincidieron el tipo de vías y se encontraron todas las palabras que se buscaron aunque ",
    "Ael resultado tiene más palabras que las que se buscaron", " ",
    "BSubmetodo 2B", " ", lineaA, lineaBMismo, "Bc.- Las palabras se buscan por su raíz", lineaDTipo, " ",
    " Ejemplo", " Se busca: Calle Antonio Mejia Bienvenida", " Encuenta: Calle Antonio Mejias Bienvenida", " ",
    "A* Coincidieron el número de palabras y el tipo de vía. La palabras coincidieron por su ",
    "Araíz (Mejia - Mejias)", " ",
    "BSubmetodo 2C", " ", lineaA, lineaBMismo, "Bc.- Las palabras se buscan por parecido fonético (fuzzy)",
    "Bd.- No tiene que coincidir el tipo de vía", " ", " Ejemplo", " Se busca:  Calle villaralea",
    " Encuentra: Calle villamalea", " ",
    "A* Coincidieron el numero de palabras y el tipo de vía. La palabras coincidieron ", "Afonéticamente"};

// Level 3 help uses the same layout as level 2: a 'B' heading per sub-method, followed by rules
// and an example.
const char *const nivel3[] = {
    "TMétodo 3 (El menos seguro)", " ", " Usando el método 3 primero trata de codificar por los métodos 0,1 y 2",
    " Este metodo prueba a su vez a codificar por 3 submetodos", " ",
    "BSubmetodo 3A", " ", lineaA, lineaBMismo, "Bc.- Las palabras se buscan por su raíz",
    "Bd.- No tiene que coincidir el tipo de vía", " ", " Ejemplo", " Se busca:  Nueva Versalles",
    " Encuentra: URB Nuevo Versalles", " ",
    "A* No coincidió el tipo de vía (no se indicó), se encontraron todas las palabras pero una ",
    "Ade ellas por su raíz (nuevo - nueva)", " ",
    "BSubmetodo 3B", " ", "Ba.- El resultado puede tener más palabras que las que se buscan", lineaBMismo,
    lineaCExacta, lineaDTipo, " ", " Ejemplo", " Se Busca: Calle Alberge San Isidro",
    " Encuenta: Calle San Isidro Labrador", " ",
    "A* La palabra San no la ha encontrado, pero se buscaron 4 palabras y se encontraron 4 ",
    "Apalabras y coincidió el tipo de vía"};

// N is deduced from the table, so each level table can have any length. Entries are decoded as
// UTF-8 so accented letters survive.
template <size_t N>
QStringList lineas(const char *const (&tabla)[N])
{
    QStringList l;
    for (const char *t : tabla)
        l << QString::fromUtf8(t);
    return l;
}

// The box is rebuilt from scratch for each level. A new block is inserted before every line except
// the first, so no empty paragraph is left at the end, and the view is moved back to the top.
void mostrarAyuda(QTextEdit *caja, const QStringList &ayuda)
{
    caja->clear();
    QTextCursor cursor(caja->document());
    bool primera = true;
    for (const QString &linea : ayuda) {
        QTextCharFormat formato;
        // The first character is always read, so every line needs at least one character; the
        // blank lines in the tables are " " and not "".
        const QChar estilo = linea.at(0);
        formato.setFontWeight(estilo == QLatin1Char('T') || estilo == QLatin1Char('B') ? QFont::Bold : QFont::Normal);
        formato.setFontUnderline(estilo == QLatin1Char('T'));
        if (estilo == QLatin1Char('A'))
            formato.setForeground(Qt::blue);
        if (!primera)
            cursor.insertBlock();
        primera = false;
        cursor.insertText(linea.mid(1), formato);
    }
    caja->moveCursor(QTextCursor::Start);
}

// One radio button per certainty level: its object name and its visible label.
struct DefCertidumbre {
    const char *boton;
    const char *texto;
};

// The entries are indexed 0 to 3 as the certainty level. The index is also the button id in the
// group and the help level shown.
const DefCertidumbre certidumbres[] = {
    {"RbCodMuySegura", "Codificación muy segura"},
    {"RbCodSegura", "Codificación segura"},
    {"RbCod3", "Codificación menos segura"},
    {"RbCod4", "Codificación poco segura"},
};

using P = ParametrosCalles;

class PaginasCalles : public PaginasCon<P> {
public:
    // This process code is also used to fetch the default output columns in crearColumnas.
    QString codigo() const override { return QStringLiteral("3"); }
    const char *nombreOpcion() const override { return "RbCodificarCalle"; }
    QString primeraPagina() const override { return QStringLiteral("PagCodLitCall"); }

    QList<PaginaAsistente> crearPaginas(ContextoAsistente &ctx) override
    {
        ctx_ = &ctx;
        return {{"PagCodLitCall", QStringLiteral("Codificar literal de calle"), crearCertidumbre(ctx)},
                {"PagCodLitCall_2", QStringLiteral("Codificar literal de calle"), crearColumnas(ctx)}};
    }

    void aplicar(const ParametrosProceso &p) const override
    {
        PaginasCon<P>::aplicar(p);
        // Sin variantero guardado, la etiqueta queda como al crear la página.
        if (lbVariantero_->text().isEmpty())
            lbVariantero_->setText(QStringLiteral(" "));
    }

    bool conAltaPosible() const override { return true; }
    bool altaPosible(const AltaPosible &a) override;

private:
    QWidget *crearCertidumbre(ContextoAsistente &ctx);
    QWidget *crearColumnas(ContextoAsistente &ctx);
    void elegirVariantero(ContextoAsistente &ctx);

    // The context is kept from crearPaginas so that altaPosible, which receives none, can read the
    // parameters.
    ContextoAsistente *ctx_ = nullptr;
    // Etiqueta del variantero, en la segunda página; la primera la rellena al avanzar.
    QLabel *lbVariantero_ = nullptr;
    // The key is read only when altaPosible builds a registration request.
    QLineEdit *clave_ = nullptr;
    // Creados la primera vez que se abren; viven con la ventana.
    TDlgVariantero *dlgVariantero_ = nullptr;
    TdlgAltaVariantero *dlgAlta_ = nullptr;
};

} // namespace

// A level outside 0 to 3 gives no lines, so mostrarAyuda would just clear the box.
QStringList ayudaNivel(int nivel)
{
    switch (nivel) {
    case 0: return lineas(nivel0);
    case 1: return lineas(nivel1);
    case 2: return lineas(nivel2);
    case 3: return lineas(nivel3);
    default: return {};
    }
}

QWidget *PaginasCalles::crearCertidumbre(ContextoAsistente &ctx)
{
    auto *pagina = new QWidget;
    auto *caja = new QHBoxLayout(pagina);

    auto *izquierda = new QVBoxLayout;
    izquierda->addWidget(tituloPagina(pagina, QStringLiteral("Codificar literal de calle")));
    auto *grupo = new QGroupBox(pagina);
    auto *cajaGrupo = new QVBoxLayout(grupo);
    auto *botones = new QButtonGroup(pagina);
    // The loop index becomes the button id, so idToggled reports the level directly.
    for (int i = 0; i < 4; ++i) {
        auto *rb = new QRadioButton(QString::fromUtf8(certidumbres[i].texto), grupo);
        rb->setObjectName(QLatin1String(certidumbres[i].boton));
        botones->addButton(rb, i);
        cajaGrupo->addWidget(rb);
    }
    // Button i is bound to the certeza member at index i, so the member pointers must stay in the
    // same order as the certidumbres entries.
    const std::array certezas{&P::certeza0, &P::certeza1, &P::certeza2, &P::certeza3};
    for (int i = 0; i < 4; ++i)
        enlaces().boton(botones->button(i), certezas[i]);
    izquierda->addWidget(grupo);
    izquierda->addStretch(1);
    caja->addLayout(izquierda);

    auto *derecha = new QVBoxLayout;
    derecha->addWidget(tituloGrupo(pagina, QStringLiteral("Tipo de codificación de vía")));
    auto *ayuda = new QTextEdit(pagina);
    ayuda->setObjectName(QStringLiteral("RichEdTipoCod"));
    ayuda->setReadOnly(true);
    ayuda->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ayuda->setPlainText(QStringLiteral("Seleccione el tipo de codificación para recibir información."));
    derecha->addWidget(ayuda, 1);
    QPushButton *anterior = botonAnterior(pagina, "btCCAnt");
    QPushButton *siguiente = botonSiguiente(pagina, "btCCsig");
    derecha->addWidget(barraBotones(pagina, anterior, siguiente));
    caja->addLayout(derecha, 1);

    // Only the newly checked button updates the help; the toggle of the button being unchecked is
    // ignored.
    QObject::connect(botones, &QButtonGroup::idToggled, ayuda, [ayuda](int id, bool marcado) {
        if (marcado)
            mostrarAyuda(ayuda, ayudaNivel(id));
    });
    QObject::connect(anterior, &QPushButton::clicked, pagina, [&ctx] {
        ctx.ocultarPosibles();
        ctx.irAPagina(QStringLiteral("PagInicio"));
    });
    // The label is written as the code, a space and the name. elegirVariantero writes the same
    // form, and altaPosible reads it through codigoDeEtiquetaVariantero.
    QObject::connect(siguiente, &QPushButton::clicked, pagina, [this, &ctx] {
        ctx.guardarSiConNombre();
        // Sin elegir en el diálogo se queda la etiqueta que había (la
        // guardada en el proyecto, si se abrió uno).
        const P &p = ctx.param().de<P>();
        if (!p.codigoVarianteroSel.isEmpty())
            lbVariantero_->setText(p.codigoVarianteroSel + QLatin1Char(' ') + p.nombreVarianteroSel);
        ctx.irAPagina(QStringLiteral("PagCodLitCall_2"));
    });
    return pagina;
}

QWidget *PaginasCalles::crearColumnas(ContextoAsistente &ctx)
{
    auto *pagina = new QWidget;
    auto *caja = new QVBoxLayout(pagina);
    caja->setSpacing(4);
    auto *columnas = new QHBoxLayout;

    auto *entrada = new QGroupBox(QStringLiteral("Columnas de entrada"), pagina);
    auto *rejillaEntrada = new QGridLayout(entrada);
    const FilaColumna municipio = filaColumna(rejillaEntrada, 0, QStringLiteral("Columna con código de municipio"),
                                              "EdCCCodMuntres", "BtColCodVia", true, false);
    const FilaColumna tipo = filaColumna(rejillaEntrada, 1, QStringLiteral("Columna con tipo de vía"),
                                         "EdCCTipVia_ent", "BtColTipVia", false, false);
    const FilaColumna literal = filaColumna(rejillaEntrada, 2, QStringLiteral("Columna con literal de vía"),
                                            "EdCCLitVia_ent", "BtColLitVia", true, false);
    rejillaEntrada->setColumnStretch(1, 1);
    rejillaEntrada->setRowStretch(3, 1);
    columnas->addWidget(entrada, 1);

    auto *salida = new QGroupBox(QStringLiteral("Columnas de salida"), pagina);
    auto *rejilla = new QGridLayout(salida);
    // The defaults checkbox spans the three grid columns of row 0, above the output rows.
    QCheckBox *automaticas = casillaColumnasDefecto(salida, "chColumnasDefectoCodvia");
    rejilla->addWidget(automaticas, 0, 0, 1, 3);
    auto *chTipo = new QCheckBox(QStringLiteral("Tipo de vía"), salida);
    chTipo->setObjectName(QStringLiteral("chSelCCtipvia_sal"));
    rejilla->addWidget(chTipo, 1, 0);
    const FilaColumna tipoSal = filaColumna(rejilla, 1, {}, "EdCCtipvia_sal", "BtSelecampo_Tipo_CodLitCall", false, true);
    auto *chLiteral = new QCheckBox(QStringLiteral("Literal de vía"), salida);
    chLiteral->setObjectName(QStringLiteral("chSelCClitvia_sal"));
    rejilla->addWidget(chLiteral, 2, 0);
    const FilaColumna literalSal =
        filaColumna(rejilla, 2, {}, "EdCClitvia_sal", "BtSelecampo_Literal_CodLitCall", false, true);
    const FilaColumna metodo = filaColumna(rejilla, 3, QStringLiteral("Método codificación"), "EdCCMetCod_sal",
                                           "BtSelecampo_Metodo_CodLitCall", true, true);
    const FilaColumna codigo = filaColumna(rejilla, 4, QStringLiteral("Código de vía"), "EdCCcodvia_sal",
                                           "BtSelecampo_Codigo_CodLitCall", true, true);
    rejilla->setColumnStretch(1, 1);
    columnas->addWidget(salida, 1);
    caja->addLayout(columnas);

    // Los cuadros de salida solo toman nombres del selector o de los de por defecto.
    for (const FilaColumna &f : {tipoSal, literalSal, metodo, codigo})
        f.cuadro->setEnabled(false);
    conectarOpcion(chTipo, tipoSal, false);
    conectarOpcion(chLiteral, literalSal, false);
    // Los cuadros de tipo y literal siguen a su casilla; los de código y
    // método no se escriben a mano.
    // Las columnas por defecto, en su orden: código, tipo, literal y método.
    const QList<ColumnaDefecto> defecto = proceso(this->codigo())->columnasDefecto();
    const QList<SalidaDefecto> salidas{{chTipo, tipoSal, defecto.at(1)},
                                       {chLiteral, literalSal, defecto.at(2)},
                                       {nullptr, metodo, defecto.at(3)},
                                       {nullptr, codigo, defecto.at(0)}};
    conectarColumnasDefecto(automaticas, salidas);

    // Input selectors get no default; each output selector gets the default for its own role.
    conectarSelector(ctx, municipio.selector, municipio.cuadro);
    conectarSelector(ctx, tipo.selector, tipo.cuadro);
    conectarSelector(ctx, literal.selector, literal.cuadro);
    conectarSelector(ctx, tipoSal.selector, tipoSal.cuadro, defecto.at(1));
    conectarSelector(ctx, literalSal.selector, literalSal.cuadro, defecto.at(2));
    conectarSelector(ctx, codigo.selector, codigo.cuadro, defecto.at(0));
    conectarSelector(ctx, metodo.selector, metodo.cuadro, defecto.at(3));

    auto *variantero = new QHBoxLayout;
    variantero->addWidget(tituloGrupo(pagina, QStringLiteral("Varianteros")));
    variantero->addWidget(new QLabel(QStringLiteral("Seleccionar variantero : "), pagina));
    // The label starts as a single blank, the same text that aplicar restores, rather than as
    // empty text.
    lbVariantero_ = new QLabel(QStringLiteral(" "), pagina);
    lbVariantero_->setObjectName(QStringLiteral("lbVariantero"));
    lbVariantero_->setMinimumWidth(160);
    lbVariantero_->setFrameShape(QFrame::StyledPanel);
    variantero->addWidget(lbVariantero_, 1);
    auto *btVariantero = new QToolButton(pagina);
    btVariantero->setObjectName(QStringLiteral("btSeleccionarVariantero"));
    btVariantero->setText(QStringLiteral("..."));
    btVariantero->setToolTip(QStringLiteral("Seleccionar variantero"));
    variantero->addWidget(btVariantero);
    const QString ayudaClave = QStringLiteral("Esta clave es necesaria para dar altas en un variantero.\r\n"
                                              "NO es necesaria para codificar usando cualquier variantero");
    auto *lbClave = new QLabel(QStringLiteral("Clave de usuario:"), pagina);
    lbClave->setToolTip(ayudaClave);
    auto *clave = new QLineEdit(pagina);
    clave->setObjectName(QStringLiteral("EdClaveUsu"));
    // La clave no se guarda, no se registra y no se ve.
    clave->setEchoMode(QLineEdit::Password);
    clave_ = clave;
    clave->setToolTip(ayudaClave);
    clave->setMaximumWidth(140);
    variantero->addSpacing(12);
    variantero->addWidget(lbClave);
    variantero->addWidget(clave);
    caja->addLayout(variantero);

    QPushButton *anterior = botonAnterior(pagina, "BtCCAnt_2");
    QPushButton *siguiente = botonSiguiente(pagina, "btCCSig_2");
    piePagina(caja, pagina, anterior, siguiente);

    QObject::connect(btVariantero, &QToolButton::clicked, pagina, [this, &ctx] { elegirVariantero(ctx); });
    enlaces().texto(tipo.cuadro, &P::colTipoVia);
    enlaces().texto(literal.cuadro, &P::colLiteralVia);
    enlaces().texto(tipoSal.cuadro, &P::colTipoViaCod);
    enlaces().texto(literalSal.cuadro, &P::colLiteralViaCod);
    enlaces().texto(codigo.cuadro, &P::colCodigoVia);
    enlaces().texto(metodo.cuadro, &P::colMetodo);
    enlaces().boton(chTipo, &P::crearTipoViaCod);
    enlaces().boton(chLiteral, &P::crearLiteralViaCod);
    enlaces().texto(municipio.cuadro, &P::colMunicipio);
    // The label text itself is bound to the variantero parameter, so the stored value is the
    // label's "code name" text.
    enlaces().texto(lbVariantero_, &P::variantero);

    QObject::connect(anterior, &QPushButton::clicked, pagina, [&ctx] {
        ctx.ocultarPosibles();
        ctx.irAPagina(QStringLiteral("PagCodLitCall"));
    });
    // The steps run in order: save, check required and valid columns, create the default columns
    // when asked, and then prepare the work table. Any failed check returns before
    // prepararTablaTrabajo.
    QObject::connect(siguiente, &QPushButton::clicked, pagina,
                     [this, &ctx, automaticas, salidas] {
        ctx.guardarSiConNombre();
        if (!ctx.obligatoriasAsignadas(this->codigo()) || !ctx.columnasValidas(automaticas->isChecked()))
            return;
        // Una columna que no se pudo crear deja su cuadro vacío: los
        // parámetros no deben nombrar columnas que no existen.
        if (automaticas->isChecked() && !crearColumnasDefecto(ctx, salidas))
            return;
        ctx.prepararTablaTrabajo();
    });
    return pagina;
}

// The dialog is created on first use, with the wizard's lock and window as parent, and reused
// afterwards. Cancelling leaves the parameters and the label untouched. Accepting stores the code
// and description and rewrites the label.
void PaginasCalles::elegirVariantero(ContextoAsistente &ctx)
{
    if (!dlgVariantero_)
        dlgVariantero_ = new TDlgVariantero(ctx.bloqueo(), ctx.ventana());
    if (dlgVariantero_->exec() != QDialog::Accepted)
        return;
    P &p = ctx.param().de<P>();
    p.codigoVarianteroSel = dlgVariantero_->codigo();
    p.nombreVarianteroSel = dlgVariantero_->descripcion();
    lbVariantero_->setText(p.codigoVarianteroSel + QLatin1Char(' ') + p.nombreVarianteroSel);
}

// Returns whether the registration was accepted. The current street is rebuilt from the row keys
// using the stored column roles. The request carries the variantero code read back from the label,
// the street's municipio, type and literal, the candidate's first value and the typed user key;
// the candidate gets the first three values.
bool PaginasCalles::altaPosible(const AltaPosible &a)
{
    if (!dlgAlta_)
        dlgAlta_ = new TdlgAltaVariantero(a.bloqueo, a.padre);
    const CalleActual calle = calleDeClave(columnasCalle(ctx_->param().de<P>()), a.claves);
    dlgAlta_->preparar({codigoDeEtiquetaVariantero(lbVariantero_->text()), calle.municipio.toString(),
                        calle.tipo.toString(), calle.literal.toString(), a.candidato.value(0), clave_->text()},
                       {a.candidato.value(0), a.candidato.value(1), a.candidato.value(2)});
    return dlgAlta_->exec() == QDialog::Accepted;
}

// A namespace-scope RegistroPaginas instance for these pages, with static storage duration, so it
// exists from program start.
const RegistroPaginas<PaginasCalles> registro;

} // namespace quelon
