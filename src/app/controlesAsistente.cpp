/*
 * Builds the shared widgets of the assistant pages and wires them together. A grid row holds an
 * optional label, a column-name edit and an optional "..." selector, and mandatory edits get a
 * pale-yellow background. A selector asks ContextoAsistente for a column and writes the answer
 * into its edit. Option checkboxes enable their edit and selector, and the "create all columns
 * automatically" checkbox fills or clears default names across a list of SalidaDefecto;
 * crearColumnasDefecto then asks the context to create each one. A page ends with a stretch, the
 * optional red note and the Previous/Next bar, and comprobarObligatorias checks the mandatory
 * edits in order.
 */
#include "app/controlesAsistente.h"

#include "app/contextoAsistente.h"
#include "app/cuadroMensaje.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace quelon {

QLineEdit *nuevoCuadroColumna(QWidget *padre, const char *nombre, bool obligatorio, bool mayusculas)
{
    auto *cuadro = new QLineEdit(padre);
    cuadro->setObjectName(QLatin1String(nombre));
    cuadro->setMinimumWidth(150);
    if (obligatorio)
        marcarObligatorio(cuadro);
    if (mayusculas)
        QObject::connect(cuadro, &QLineEdit::textChanged, cuadro, [cuadro](const QString &t) {
            const QString mayus = t.toUpper();
            if (mayus == t)
                return;
            const int cursor = cuadro->cursorPosition();
            cuadro->setText(mayus);
            cuadro->setCursorPosition(cursor);
        });
    return cuadro;
}

void marcarObligatorio(QLineEdit *cuadro)
{
    // El fondo de las ayudas emergentes del sistema, un amarillo pálido.
    QPalette p = cuadro->palette();
    p.setColor(QPalette::Active, QPalette::Base, QToolTip::palette().color(QPalette::ToolTipBase));
    p.setColor(QPalette::Inactive, QPalette::Base, QToolTip::palette().color(QPalette::ToolTipBase));
    // También deshabilitado: los cuadros que solo se rellenan con el selector
    // deben seguir mostrando que son obligatorios.
    p.setColor(QPalette::Disabled, QPalette::Base, QToolTip::palette().color(QPalette::ToolTipBase).darker(104));
    cuadro->setPalette(p);
    // Besides the colour, the mark is kept as a dynamic property on the widget.
    cuadro->setProperty("obligatorio", true);
}

QToolButton *nuevoSelector(QWidget *padre, const char *nombre)
{
    auto *b = new QToolButton(padre);
    b->setObjectName(QLatin1String(nombre));
    b->setText(QStringLiteral("..."));
    b->setToolTip(QStringLiteral("Seleccionar columna"));
    return b;
}

// Widgets occupy grid columns columna, columna+1 and columna+2. An empty label leaves the first
// cell free, and a null nombreSelector leaves selector null and the third cell free. setBuddy lets
// the label's mnemonic move focus to the edit.
FilaColumna filaColumna(QGridLayout *rejilla, int fila, const QString &etiqueta, const char *nombreCuadro,
                        const char *nombreSelector, bool obligatorio, bool mayusculas, int columna)
{
    QWidget *padre = rejilla->parentWidget();
    FilaColumna f;
    if (!etiqueta.isEmpty()) {
        f.etiqueta = new QLabel(etiqueta, padre);
        rejilla->addWidget(f.etiqueta, fila, columna);
    }
    f.cuadro = nuevoCuadroColumna(padre, nombreCuadro, obligatorio, mayusculas);
    if (f.etiqueta)
        f.etiqueta->setBuddy(f.cuadro);
    rejilla->addWidget(f.cuadro, fila, columna + 1);
    if (nombreSelector) {
        f.selector = nuevoSelector(padre, nombreSelector);
        rejilla->addWidget(f.selector, fila, columna + 2);
    }
    return f;
}

void conectarSelector(ContextoAsistente &ctx, QAbstractButton *selector, QLineEdit *cuadro, const QString &propuesta,
                      int ancho)
{
    // ctx is captured by reference, so it must outlive the selector. Using cuadro as the context
    // object drops the connection when the edit is destroyed. Whatever elegirColumna returns
    // replaces the edit's text.
    QObject::connect(selector, &QAbstractButton::clicked, cuadro, [&ctx, cuadro, propuesta, ancho] {
        cuadro->setText(ctx.elegirColumna(propuesta, ancho));
    });
}

void conectarSelector(ContextoAsistente &ctx, QAbstractButton *selector, QLineEdit *cuadro,
                      const ColumnaDefecto &propuesta)
{
    // Las columnas dobles no tienen longitud que proponer: se propone 15.
    conectarSelector(ctx, selector, cuadro, propuesta.nombre, propuesta.ancho > 0 ? propuesta.ancho : 15);
}

// The row must have a selector, since both widgets are dereferenced unconditionally. The initial
// enabled state copies the checkbox's current state. The lambda copies the FilaColumna, which
// holds only pointers.
void conectarOpcion(QCheckBox *opcion, const FilaColumna &fila, bool vaciar)
{
    fila.cuadro->setEnabled(opcion->isChecked());
    fila.selector->setEnabled(opcion->isChecked());
    QObject::connect(opcion, &QCheckBox::toggled, fila.cuadro, [fila, vaciar](bool marcado) {
        if (!marcado && vaciar)
            fila.cuadro->clear();
        fila.cuadro->setEnabled(marcado);
        fila.selector->setEnabled(marcado);
    });
}

void conectarColumnasDefecto(QCheckBox *automaticas, const QList<SalidaDefecto> &salidas)
{
    // The order matters. setChecked(marcado) first fires the handler from conectarOpcion, which
    // enables or disables (and may clear) the edit; only then is the name written or cleared. When
    // automatic, the option is checked and then disabled so it can't be unchecked. The selector is
    // enabled only when not automatic and the option, if any, is checked; unchecking leaves an
    // unchecked optional output with its selector disabled.
    QObject::connect(automaticas, &QCheckBox::toggled, automaticas, [salidas](bool marcado) {
        for (const SalidaDefecto &s : salidas) {
            if (s.opcion)
                s.opcion->setChecked(marcado);
            if (marcado)
                s.fila.cuadro->setText(s.columna.nombre);
            else
                s.fila.cuadro->clear();
            if (s.opcion)
                s.opcion->setEnabled(!marcado);
            s.fila.selector->setEnabled(!marcado && (!s.opcion || s.opcion->isChecked()));
        }
    });
}

// Every output is processed even after one fails. A width of zero or less means a double column.
// Success is judged by whether the edit holds text after the call.
bool crearColumnasDefecto(ContextoAsistente &ctx, const QList<SalidaDefecto> &salidas)
{
    bool todas = true;
    for (const SalidaDefecto &s : salidas) {
        if (s.columna.ancho > 0)
            ctx.anadirColumnaTexto(s.fila.cuadro, s.columna.ancho, s.columna.nombre);
        else
            ctx.anadirColumnaDoble(s.fila.cuadro, s.columna.nombre);
        todas = todas && !s.fila.cuadro->text().isEmpty();
    }
    return todas;
}

QLabel *notaObligatorias(QWidget *padre)
{
    auto *l = new QLabel(QString::fromUtf8(textoObligatorias), padre);
    l->setObjectName(QStringLiteral("LbObligatorias"));
    l->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    return l;
}

QLabel *tituloPagina(QWidget *padre, const QString &texto)
{
    auto *l = new QLabel(texto, padre);
    QFont f = l->font();
    f.setBold(true);
    // The title is a quarter larger than the label's default font, for example 10 pt becomes 12.5
    // pt.
    f.setPointSizeF(f.pointSizeF() * 1.25);
    l->setFont(f);
    return l;
}

QLabel *tituloGrupo(QWidget *padre, const QString &texto)
{
    auto *l = new QLabel(texto, padre);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QPushButton *botonAnterior(QWidget *padre, const char *nombre)
{
    auto *b = new QPushButton(QStringLiteral("< Anterior"), padre);
    b->setObjectName(QLatin1String(nombre));
    return b;
}

QPushButton *botonSiguiente(QWidget *padre, const char *nombre)
{
    auto *b = new QPushButton(QStringLiteral("Siguiente >"), padre);
    b->setObjectName(QLatin1String(nombre));
    // As the default button, Enter on the page presses Siguiente.
    b->setDefault(true);
    return b;
}

namespace {
// Tags the checkbox so desmarcarColumnasDefecto can find it among all the page's children.
const char *propiedadColumnasDefecto = "quelonColumnasDefecto";
}

QCheckBox *casillaColumnasDefecto(QWidget *padre, const char *nombre)
{
    auto *c = new QCheckBox(QStringLiteral("Crear todas las columnas automáticamente"), padre);
    c->setObjectName(QLatin1String(nombre));
    c->setProperty(propiedadColumnasDefecto, true);
    return c;
}

void desmarcarColumnasDefecto(QWidget *pagina)
{
    // findChildren searches recursively. Each setChecked(false) emits toggled, so the handler from
    // conectarColumnasDefecto clears the edits and re-enables the options.
    for (QCheckBox *c : pagina->findChildren<QCheckBox *>())
        if (c->property(propiedadColumnasDefecto).toBool())
            c->setChecked(false);
}

QWidget *barraBotones(QWidget *padre, QPushButton *anterior, QPushButton *siguiente)
{
    auto *barra = new QWidget(padre);
    auto *caja = new QHBoxLayout(barra);
    // The leading stretch pushes the buttons to the right edge. With no margins, the bar lines up
    // with the rest of the page.
    caja->setContentsMargins(0, 0, 0, 0);
    caja->addStretch(1);
    if (anterior)
        caja->addWidget(anterior);
    if (siguiente)
        caja->addWidget(siguiente);
    return barra;
}

void piePagina(QVBoxLayout *caja, QWidget *pagina, QPushButton *anterior, QPushButton *siguiente, bool nota)
{
    auto *fila = new QHBoxLayout;
    if (nota)
        fila->addWidget(notaObligatorias(pagina));
    // The stretch factor lets the bar take the spare width, so the note keeps its natural width on
    // the left. The stretch added to caja before the row pushes the footer to the bottom.
    fila->addWidget(barraBotones(pagina, anterior, siguiente), 1);
    caja->addStretch(1);
    caja->addLayout(fila);
}

// Stops at the first empty edit, so at most one message is shown per check.
bool comprobarObligatorias(QWidget *padre, std::initializer_list<Obligatoria> columnas)
{
    for (const Obligatoria &o : columnas)
        if (o.cuadro->text().isEmpty()) {
            CuadroMensaje::informar(padre, QString::fromUtf8(o.mensaje));
            return false;
        }
    return true;
}

} // namespace quelon
