/*
 * Builds the process-selection page: one radio button per OpcionProceso, labelled by its
 * registered process, beside a read-only instructions box and a Next button. Checking a button
 * stores its code in the assistant's parameters, shows that process's instructions and repaints
 * the grid. Next passes the checked code, or an empty string if none is checked, to
 * empezarProceso. The lambdas hold the context by reference, so it must outlive the page.
 */
#include "app/pagInicio.h"

#include "app/contextoAsistente.h"
#include "app/controlesAsistente.h"
#include "procesos/descripcionProceso.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quelon {

QWidget *crearPagInicio(ContextoAsistente &ctx, const QList<OpcionProceso> &opciones)
{
    auto *pagina = new QWidget;
    auto *caja = new QHBoxLayout(pagina);

    auto *grupo = new QGroupBox(QStringLiteral("Proceso"), pagina);
    grupo->setObjectName(QStringLiteral("GrupoProcesos"));
    auto *cajaGrupo = new QVBoxLayout(grupo);
    // The group is exclusive by default, so at most one process is checked at a time.
    auto *botones = new QButtonGroup(pagina);
    for (const OpcionProceso &o : opciones) {
        auto *rb = new QRadioButton(proceso(o.codigo)->etiqueta(), grupo);
        rb->setObjectName(QLatin1String(o.nombreBoton));
        // Both lambdas below read this property to map a button back to its process code.
        rb->setProperty("codigoProceso", o.codigo);
        botones->addButton(rb);
        cajaGrupo->addWidget(rb);
    }
    cajaGrupo->addStretch(1);
    caja->addWidget(grupo);

    auto *derecha = new QVBoxLayout;
    auto *memo = new QPlainTextEdit(pagina);
    memo->setObjectName(QStringLiteral("MemoInstrucciones"));
    memo->setReadOnly(true);
    // La página solo se usa con un proyecto abierto: lo que falta es el proceso.
    memo->setPlainText(QStringLiteral("Seleccione el proceso que quiere aplicar a la tabla del proyecto"));
    derecha->addWidget(memo, 1);
    QPushButton *siguiente = botonSiguiente(pagina, "BtSiguiente_1");
    derecha->addWidget(barraBotones(pagina, nullptr, siguiente));
    caja->addLayout(derecha, 1);

    QObject::connect(botones, &QButtonGroup::buttonToggled, memo,
                     [&ctx, memo](QAbstractButton *b, bool marcado) {
                         // A switch emits buttonToggled twice, once for the button losing its
                         // check; only the newly checked one updates the parameters.
                         if (!marcado)
                             return;
                         const QString codigo = b->property("codigoProceso").toString();
                         ctx.param().codigoProceso = codigo;
                         memo->setPlainText(proceso(codigo)->instrucciones().join(QLatin1Char('\n')));
                         ctx.repintarRejilla();
                     });
    QObject::connect(siguiente, &QPushButton::clicked, pagina, [&ctx, botones] {
        QAbstractButton *b = botones->checkedButton();
        ctx.empezarProceso(b ? b->property("codigoProceso").toString() : QString());
    });
    return pagina;
}

} // namespace quelon
