// quelon-lote codificar-municipios: la codificación de todos los registros,
// con las columnas indicadas o con las guardadas en el proyecto.

#include "lote/abrirProyectoLote.h"
#include "lote/comandosLote.h"
#include "municipality/dmCodMunicipio.h"
#include "store/dialectoSQL.h"
#include "store/dmQuelon.h"
#include "base/errorQuelon.h"

#include <QFileInfo>

namespace quelon::lote {

namespace {

// Columnas por defecto de "Crear todas las columnas automáticamente".
const struct {
    const char *nombre;
    int longitud;
} columnasPorDefecto[] = {{"nuva_cmun3", 3}, {"nuva_cmun4", 4}, {"nuva_lmun", 50}};

ColumnasMunicipio columnasGuardadas(TDataQuelon &datos)
{
    QHash<QString, QString> p;
    for (const auto &fila : datos.leerParametros())
        p.insert(fila.nombre.toLower(), fila.valor);
    ColumnasMunicipio c;
    c.entrada = p.value(QStringLiteral("edcmlitmunent"));
    c.cod3 = p.value(QStringLiteral("edcmcodmuntres"));
    if (p.value(QStringLiteral("chselcmcodmuncuatro")) == QLatin1String("S"))
        c.cod4 = p.value(QStringLiteral("edcmcodmuncuatro"));
    if (p.value(QStringLiteral("chselcmlitmunnor")) == QLatin1String("S"))
        c.literal = p.value(QStringLiteral("edcmlitmunnor"));
    return c;
}

// Las columnas de salida que faltan toman el nombre de las que crea
// --crear-columnas.
void completarConPorDefecto(ColumnasMunicipio &c)
{
    if (c.cod3.isEmpty())
        c.cod3 = QLatin1String(columnasPorDefecto[0].nombre);
    if (c.cod4.isEmpty())
        c.cod4 = QLatin1String(columnasPorDefecto[1].nombre);
    if (c.literal.isEmpty())
        c.literal = QLatin1String(columnasPorDefecto[2].nombre);
}

void crearColumnas(TDataQuelon &datos, const QStringList &existentes)
{
    for (const auto &d : columnasPorDefecto) {
        const QString nombre = QLatin1String(d.nombre);
        if (!existentes.contains(nombre))
            datos.ejecutarSQL(sql::anadirColumna(QStringLiteral("temporal1"), nombre, sql::tipoTexto(d.longitud)));
    }
}

bool esColumnaPorDefecto(const QString &columna)
{
    return std::any_of(std::begin(columnasPorDefecto), std::end(columnasPorDefecto),
                       [&](const auto &d) { return columna == QLatin1String(d.nombre); });
}

// Vacío si las columnas sirven; si no, el motivo. No cambia nada.
QString problemaColumnas(const ColumnasMunicipio &c, const QStringList &existentes, bool crear)
{
    if (c.entrada.isEmpty())
        return QStringLiteral("Columna literal de municipio obligatoria");
    if (c.cod3.isEmpty())
        return QStringLiteral("Columna código de municipio a 3 dígitos obligatoria");
    for (const QString &col : c.agrupacion())
        if (!existentes.contains(col) && !(crear && esColumnaPorDefecto(col)))
            return QStringLiteral("No existe la columna %1 en temporal1").arg(col);
    return {};
}

int ejecutar(const QStringList &argumentos)
{
    const Opciones op(argumentos, {QStringLiteral("--entrada"), QStringLiteral("--cod3"), QStringLiteral("--cod4"),
                                   QStringLiteral("--literal")},
                      {QStringLiteral("--crear-columnas")});
    if (!op.valido() || op.posicionales().size() != 1) {
        escribirError(op.valido() ? QStringLiteral("Indique un proyecto") : op.error());
        return 2;
    }
    const QString proyecto = op.posicionales().first();
    if (!QFileInfo::exists(proyecto)) {
        escribirError(QStringLiteral("No existe el proyecto %1").arg(proyecto));
        return 2;
    }
    abrirProyectoExistente(proyecto, TDataQuelon::Acceso::Escritura);
    TDataQuelon &datos = TDataQuelon::instancia();

    ColumnasMunicipio c;
    if (op.tiene(QStringLiteral("--entrada"))) {
        c.entrada = op.valor(QStringLiteral("--entrada"));
        c.cod3 = op.valor(QStringLiteral("--cod3"));
        c.cod4 = op.valor(QStringLiteral("--cod4"));
        c.literal = op.valor(QStringLiteral("--literal"));
    } else {
        c = columnasGuardadas(datos);
    }
    // Primero se comprueba todo y después se cambia: un error no debe dejar
    // columnas añadidas.
    const bool crear = op.tiene(QStringLiteral("--crear-columnas"));
    if (crear)
        completarConPorDefecto(c);
    const QStringList existentes = datos.motor().nombresColumnas(QStringLiteral("temporal1"));
    const QString problema = problemaColumnas(c, existentes, crear);
    if (!problema.isEmpty()) {
        escribirError(problema);
        return 2;
    }
    // Las columnas nuevas y la tabla de trabajo van juntas: si algo falla (un
    // proyecto dañado), el proyecto queda como estaba.
    datos.motor().empezarTransaccion();
    try {
        if (crear)
            crearColumnas(datos, existentes);
        construirTempMunis(datos, c);
        datos.motor().confirmar();
    } catch (const ErrorQuelon &) {
        datos.motor().deshacer();
        throw;
    }

    const ResumenMunicipios r = codificarMunicipiosTodos(datos, c);
    // Sin ninguna respuesta del servicio no se ha podido trabajar.
    if (r.procesados > 0 && r.fallosConexion == r.erroneos && r.codificados == 0 && r.sinCodificar == 0 &&
        r.fallosConexion > 0) {
        escribirError(QStringLiteral("No se ha podido conectar con el servicio de municipios"));
        return 3;
    }
    return r.cancelado ? 4 : 0;
}

const RegistroOrden registro({
    QStringLiteral("codificar-municipios"),
    QStringLiteral("codificar-municipios PROYECTO.qln [--entrada COL --cod3 COL [--cod4 COL] [--literal COL]] "
                   "[--crear-columnas]"),
    QStringLiteral("Codifica los literales de municipio de todos los registros (sin columnas, las guardadas en el "
                   "proyecto)."),
    ejecutar,
});

} // namespace

} // namespace quelon::lote
