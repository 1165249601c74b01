#include "municipality/pagCodLitMun.h"

#include "app/contextoAsistente.h"
#include "app/controlesAsistente.h"
#include "app/cuadroMensaje.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quelon {

QWidget *crearPagCodLitMun(ContextoAsistente &ctx)
{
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

    conectarSelector(ctx, literal.selector, literal.cuadro, "colLitMunicipio");
    conectarSelector(ctx, tres.selector, tres.cuadro, "colCodMun3", QStringLiteral("nuva_cmun3"), 3);
    conectarSelector(ctx, cuatro.selector, cuatro.cuadro, "colCodMun4", QStringLiteral("nuva_cmun4"), 4);
    conectarSelector(ctx, normalizado.selector, normalizado.cuadro, "colLitMunNorm", QStringLiteral("nuva_lmun"), 50);
    conectarOpcion(chCuatro, cuatro, true);
    conectarOpcion(chLiteral, normalizado, true);

    const QList<SalidaDefecto> salidas{{nullptr, tres, "nuva_cmun3", 3},
                                       {chCuatro, cuatro, "nuva_cmun4", 4},
                                       {chLiteral, normalizado, "nuva_lmun", 50}};
    conectarColumnasDefecto(automaticas, salidas);

    QObject::connect(anterior, &QPushButton::clicked, pagina, [&ctx] { ctx.irAPagina(QStringLiteral("PagInicio")); });
    QObject::connect(siguiente, &QPushButton::clicked, pagina,
                     [&ctx, pagina, literal, tres, cuatro, normalizado, chCuatro, chLiteral, automaticas, salidas] {
        ctx.guardarSiConNombre();
        if (!comprobarObligatorias(pagina, {{literal.cuadro, "Columna literal de municipio obligatoria"},
                                            {tres.cuadro, "Columna código de municipio a 3 dígitos obligatoria"}}))
            return;
        auto copiar = [&] {
            TPasaParam &p = ctx.param();
            p.colLitMunicipio = literal.cuadro->text();
            p.colCodMun3 = tres.cuadro->text();
            p.colCodMun4 = cuatro.cuadro->text();
            p.colLitMunNorm = normalizado.cuadro->text();
            p.crearCodMun4 = siNo(chCuatro->isChecked());
            p.crearLitMunNorm = siNo(chLiteral->isChecked());
        };
        copiar();
        if (automaticas->isChecked()) {
            // Una columna que no se pudo crear deja su cuadro vacío: los
            // parámetros no deben nombrar columnas que no existen.
            const bool creadas = crearColumnasDefecto(ctx, salidas);
            copiar();
            if (!creadas)
                return;
        }
        ctx.prepararTablaMunicipios();
    });
    return pagina;
}

} // namespace quelon
