#include "app/pagInicio.h"

#include "app/contextoAsistente.h"
#include "app/controlesAsistente.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quelon {

namespace {

// Página pública con las clasificaciones estadísticas y sus notas.
constexpr const char *webClasificaciones = "https://estadistica.veloria.es/clasificaciones";

struct DefProceso {
    const char *boton;
    const char *texto;
    const char *codigo;
};

const DefProceso procesos[] = {
    {"RbCodificarMunicipio", "Codificar literal de municipio", "1"},
    {"RbNormalizarDireccion", "Normalizar una dirección postal", "2"},
    {"RbCodificarCalle", "Codificar un literal de calle", "3"},
    {"RbAsignarCoordenadas", "Asignar coordenadas a dirección postal", "4"},
    {"RbUnidadesEstadisticas", "Asignar unidades Estadísticas", "5"},
};

} // namespace

QStringList instruccionesProceso(const QString &codigo)
{
    const int n = codigo.toInt();
    switch (n) {
    case 1:
        return {QStringLiteral("Codificar literal de municipio significa asociar un código INE a cada uno de los "
                               "registros de nuestra tabla."),
                QStringLiteral("El requisito de entrada es una columna con literales de municipio existentes en la "
                               "Comunidad de Veloria."),
                QStringLiteral("Los posibles resultados a obtener son, una columna con el código de municipio a 3 "
                               "digitos (necesaria para codificar direcciones), una columna con el código de "
                               "municipio a 4 digitos y una columna con el literal de municipio normalizado")};
    case 2:
        return {QStringLiteral("Normalizar una dirección postal significa identificar cada uno de los elementos que "
                               "la compone:"),
                QStringLiteral("tipo de vía, literal de calle, tipo de numeración, número o km , calificador y otros "
                               "posibles datos."),
                QStringLiteral("Los requisitos son, una o varias columnas que componen la dirección postal")};
    case 3:
        return {QStringLiteral("Codificar literal de calle significa asociar un código NUVA a cada una de las calles "
                               "de nuestra tabla."),
                QStringLiteral("Los requisitos son, una columna con el tipo de vía y una columna con literales de vía "
                               "existentes en la Comunidad de Veloria.")};
    case 4:
        return {QStringLiteral("Asignar coordenadas UTM a las direcciones postales"),
                QStringLiteral("El requisito de entrada es una columna con el código de vía y el número de portal"),
                QStringLiteral("Los posibles resultados a obtener son, una columna con la coordenada X y una columna "
                               "con la coordenada Y")};
    case 5:
        return {QStringLiteral("Los requisitos de entrada son: código de municipio, código de vía de la CV y el "
                               "número de portal"),
                QStringLiteral("Opcionalmente se pueden incluir: Tipo de Numero (K ó N) y Calificador Podrá "
                               "seleccionar una o varias zonas estadísticas a codificar."),
                QStringLiteral("Para cada una de las zonas se creará el campo adecuado para guardar el código de "
                               "zona obtenido."),
                QStringLiteral("No debería codificas más de tres zonas simultaneamente."),
                QStringLiteral("Consulte las notas metodológicas y descargue las clasificaciones con las "
                               "descripciones aquí:"),
                QString::fromUtf8(webClasificaciones)};
    default:
        return {};
    }
}

QWidget *crearPagInicio(ContextoAsistente &ctx)
{
    auto *pagina = new QWidget;
    auto *caja = new QHBoxLayout(pagina);

    auto *grupo = new QGroupBox(QStringLiteral("Proceso"), pagina);
    grupo->setObjectName(QStringLiteral("GrupoProcesos"));
    auto *cajaGrupo = new QVBoxLayout(grupo);
    auto *botones = new QButtonGroup(pagina);
    for (const DefProceso &d : procesos) {
        auto *rb = new QRadioButton(QString::fromUtf8(d.texto), grupo);
        rb->setObjectName(QLatin1String(d.boton));
        rb->setProperty("codigoProceso", QLatin1String(d.codigo));
        botones->addButton(rb);
        cajaGrupo->addWidget(rb);
    }
    cajaGrupo->addStretch(1);
    caja->addWidget(grupo);

    auto *derecha = new QVBoxLayout;
    auto *memo = new QPlainTextEdit(pagina);
    memo->setObjectName(QStringLiteral("MemoInstrucciones"));
    memo->setReadOnly(true);
    memo->setPlainText(QStringLiteral("Seleccione el archivo a procesar"));
    derecha->addWidget(memo, 1);
    QPushButton *siguiente = botonSiguiente(pagina, "BtSiguiente_1");
    derecha->addWidget(barraBotones(pagina, nullptr, siguiente));
    caja->addLayout(derecha, 1);

    QObject::connect(botones, &QButtonGroup::buttonToggled, memo,
                     [&ctx, memo](QAbstractButton *b, bool marcado) {
                         if (!marcado)
                             return;
                         const QString codigo = b->property("codigoProceso").toString();
                         ctx.param().codigoProceso = codigo;
                         memo->setPlainText(instruccionesProceso(codigo).join(QLatin1Char('\n')));
                         ctx.repintarRejilla();
                     });
    QObject::connect(siguiente, &QPushButton::clicked, pagina, [&ctx, botones] {
        QAbstractButton *b = botones->checkedButton();
        ctx.empezarProceso(b ? b->property("codigoProceso").toString() : QString());
    });
    return pagina;
}

} // namespace quelon
