// Página del proceso de codificación de literales de municipio.

#include "app/contextoAsistente.h"
#include "app/controlesAsistente.h"
#include "app/paginasProceso.h"
#include "municipality/procesoMunicipio.h"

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

// Registers the municipality process with the wizard under code "1" and the option
// RbCodificarMunicipio; its single page is PagCodLitMun.
class PaginasMunicipio : public PaginasCon<ParametrosMunicipio> {
public:
    QString codigo() const override { return QStringLiteral("1"); }
    const char *nombreOpcion() const override { return "RbCodificarMunicipio"; }
    QString primeraPagina() const override { return QStringLiteral("PagCodLitMun"); }

    QList<PaginaAsistente> crearPaginas(ContextoAsistente &ctx) override
    {
        return {{"PagCodLitMun", QStringLiteral("Codificar literal de municipio"), crearPagCodLitMun(ctx)}};
    }

private:
    QWidget *crearPagCodLitMun(ContextoAsistente &ctx);
};

// Lays out the input column row and the three output rows, and binds each widget to a
// ParametrosMunicipio field. It then wires the selectors, the default-columns box and the
// navigation buttons.
QWidget *PaginasMunicipio::crearPagCodLitMun(ContextoAsistente &ctx)
{
    using P = ParametrosMunicipio;
    auto *pagina = new QWidget;
    auto *caja = new QVBoxLayout(pagina);
    caja->addWidget(tituloPagina(pagina, QStringLiteral("Codificar Literal de Municipio")));

    auto *entrada = new QGroupBox(QStringLiteral("Columna de entrada"), pagina);
    auto *rejillaEntrada = new QGridLayout(entrada);
    const FilaColumna literal = filaColumna(rejillaEntrada, 0, QStringLiteral("Columna con literales de municipio"),
                                            "EdCMLitMunEnt", "BtSeleColLitMunEnt", true, true);
    rejillaEntrada->setColumnStretch(1, 1);
    caja->addWidget(entrada);

    auto *salida = new QGroupBox(QStringLiteral("Columnas de salida"), pagina);
    auto *rejilla = new QGridLayout(salida);
    QCheckBox *automaticas = casillaColumnasDefecto(salida, "chColumnasDefectoCodMun");
    rejilla->addWidget(automaticas, 0, 0, 1, 3);
    const FilaColumna tres = filaColumna(rejilla, 1, QStringLiteral("Columna con Código de municipio a 3 dígitos"),
                                         "EdCMCodMunTres", "BtSeleCodMunTres", true, true);
    // The 4-digit code and normalized literal rows are optional: their checkbox sits in column 0,
    // and conectarOpcion ties it to the row's controls. The 3-digit row has no checkbox.
    auto *chCuatro = new QCheckBox(QStringLiteral("Código de municipio a 4 dígitos"), salida);
    chCuatro->setObjectName(QStringLiteral("ChSelCMCodMunCuatro"));
    rejilla->addWidget(chCuatro, 2, 0);
    const FilaColumna cuatro = filaColumna(rejilla, 2, {}, "EdCMCodMunCuatro", "BtSeleCodMunCuatro", false, true);
    auto *chLiteral = new QCheckBox(QStringLiteral("Literal de municipio normalizado"), salida);
    chLiteral->setObjectName(QStringLiteral("ChSelCMLitMunNor"));
    rejilla->addWidget(chLiteral, 3, 0);
    const FilaColumna normalizado = filaColumna(rejilla, 3, {}, "edCMLitMunNor", "BtSeleLitMunNor", false, true);
    rejilla->setColumnStretch(1, 1);
    caja->addWidget(salida);

    QPushButton *anterior = botonAnterior(pagina, "BtAntCodMun");
    QPushButton *siguiente = botonSiguiente(pagina, "BtSigCodMun");
    piePagina(caja, pagina, anterior, siguiente);

    enlaces().texto(literal.cuadro, &P::colLitMunicipio);
    enlaces().boton(chCuatro, &P::crearCodMun4);
    enlaces().boton(chLiteral, &P::crearLitMunNorm);
    enlaces().texto(tres.cuadro, &P::colCodMun3);
    enlaces().texto(cuatro.cuadro, &P::colCodMun4);
    enlaces().texto(normalizado.cuadro, &P::colLitMunNorm);

    // Las columnas por defecto, en su orden: código a 3, a 4 y literal.
    const QList<ColumnaDefecto> defecto = proceso(codigo())->columnasDefecto();
    conectarSelector(ctx, literal.selector, literal.cuadro);
    // at(0) to at(2) require columnasDefecto to return at least three entries; the input selector
    // gets no default.
    conectarSelector(ctx, tres.selector, tres.cuadro, defecto.at(0));
    conectarSelector(ctx, cuatro.selector, cuatro.cuadro, defecto.at(1));
    conectarSelector(ctx, normalizado.selector, normalizado.cuadro, defecto.at(2));
    conectarOpcion(chCuatro, cuatro, true);
    conectarOpcion(chLiteral, normalizado, true);

    // nullptr marks the 3-digit output as always present, since it has no checkbox to enable it.
    const QList<SalidaDefecto> salidas{
        {nullptr, tres, defecto.at(0)}, {chCuatro, cuatro, defecto.at(1)}, {chLiteral, normalizado, defecto.at(2)}};
    conectarColumnasDefecto(automaticas, salidas);

    QObject::connect(anterior, &QPushButton::clicked, pagina, [&ctx] { ctx.irAPagina(QStringLiteral("PagInicio")); });
    // The lambda keeps ctx by reference, so the context must outlive the page; salidas is copied
    // into it.
    QObject::connect(siguiente, &QPushButton::clicked, pagina, [this, &ctx, automaticas, salidas] {
        // Saving comes first, so the parameters are kept even when the validation below stops the
        // step.
        ctx.guardarSiConNombre();
        if (!ctx.obligatoriasAsignadas(codigo()) || !ctx.columnasValidas(automaticas->isChecked()))
            return;
        // Una columna que no se pudo crear deja su cuadro vacío: los
        // parámetros no deben nombrar columnas que no existen.
        if (automaticas->isChecked() && !crearColumnasDefecto(ctx, salidas))
            return;
        // Reached only after validation and, when the default box is checked, after the default
        // columns were created.
        ctx.prepararTablaTrabajo();
    });
    return pagina;
}

// Constructed during static initialization; the anonymous namespace keeps it local to this file.
const RegistroPaginas<PaginasMunicipio> registro;

} // namespace

} // namespace quelon
