/*
 * Declares the saved parameters and the process description for process "1", which codes
 * municipality literals. ParametrosMunicipio::campos ties each field to a row of the parameters
 * table and to a kind of control. DescripcionMunicipio answers the framework's questions about
 * labels, states, summary, default columns, filters, colours and batch options, and hands the work
 * to construirTempMunis, codificarMunicipiosFilas, codificarMunicipiosTodos and
 * asignarMunicipioElegido. It always passes columnasMunicipio, so optional outputs that are not
 * checked reach that work as empty column names. One static RegistroProceso<DescripcionMunicipio>
 * object is created at static initialization.
 */
#include "municipality/procesoMunicipio.h"

#include "procesos/descripcionProceso.h"
#include "store/dialectoSQL.h"
#include "services/clientesPrincipales.h"
#include "services/codificadorMunicipio.h"
#include "store/dataQuelon.h"
#include "store/utilQuelon.h"

namespace quelon {

// Filas de los parámetros en la tabla "parametros": se nombran solo aquí.
namespace {
// Each row name is used by campos() and again by columnasDefecto() or opcionesLote(). Keeping them
// in these constants keeps those lists in step.
constexpr const char *filaLiteral = "edCMLitMunEnt";
constexpr const char *filaConCodigo4 = "chSelCMCodMunCuatro";
constexpr const char *filaConNormalizado = "chSelCMLitMunNor";
constexpr const char *filaCodigo3 = "edCMCodMunTres";
constexpr const char *filaCodigo4 = "edCMCodMunCuatro";
constexpr const char *filaNormalizado = "edCMLitMunNor";
} // namespace

// The list is built once on the first call and returned by reference after that. Each entry pairs
// a row name and a control kind with the member it fills.
const QList<CampoGuardado<ParametrosMunicipio>> &ParametrosMunicipio::campos()
{
    using P = ParametrosMunicipio;
    static const QList<CampoGuardado<P>> lista{
        {filaLiteral, ClaseControl::Cuadro, &P::colLitMunicipio},
        {filaConCodigo4, ClaseControl::Casilla, &P::crearCodMun4},
        {filaConNormalizado, ClaseControl::Casilla, &P::crearLitMunNorm},
        {filaCodigo3, ClaseControl::Cuadro, &P::colCodMun3},
        {filaCodigo4, ClaseControl::Cuadro, &P::colCodMun4},
        {filaNormalizado, ClaseControl::Cuadro, &P::colLitMunNorm},
    };
    return lista;
}

// For example, with crearCodMun4 false and colCodMun4 "X", the 4-digit output comes back empty
// while the 3-digit code is passed through.
ColumnasMunicipio columnasMunicipio(const ParametrosMunicipio &p)
{
    return {p.colLitMunicipio, p.colCodMun3, p.crearCodMun4 ? p.colCodMun4 : QString(),
            p.crearLitMunNorm ? p.colLitMunNorm : QString()};
}

namespace {

class DescripcionMunicipio : public DescripcionCon<ParametrosMunicipio> {
public:
    QString codigo() const override { return QStringLiteral("1"); }
    QString etiqueta() const override { return QStringLiteral("Codificar literal de municipio"); }
    QString nombreCorto() const override { return QStringLiteral("Municipios"); }

    QStringList instrucciones() const override
    {
        return {QStringLiteral("Codificar literal de municipio significa asociar un código INE a cada uno de los "
                               "registros de nuestra tabla."),
                QStringLiteral("El requisito de entrada es una columna con literales de municipio existentes en la "
                               "Comunidad de Veloria."),
                QStringLiteral("Los posibles resultados a obtener son, una columna con el código de municipio a 3 "
                               "digitos (necesaria para codificar direcciones), una columna con el código de "
                               "municipio a 4 digitos y una columna con el literal de municipio normalizado")};
    }

    QString columnaEstado() const override { return columnaEstadoMunicipios; }

    // Pairs each state value with the meaning shown for the status column.
    QList<SignificadoEstado> estados() const override
    {
        return {{estadoCodificado, QStringLiteral("codificado")},
                {estadoSinCodificar, QStringLiteral("sin un único municipio en la respuesta, o asignado a mano")},
                {estadoErroneo, QStringLiteral("error: el servicio falló o no respondió")}};
    }

    // The 3-digit code line is always listed, and each optional output is listed only when its
    // checkbox is set.
    QStringList resumen(const ParametrosProceso &parametros) const override
    {
        const ParametrosMunicipio &p = de(parametros);
        Resumen r(QStringLiteral("Codificar literal de municipio"));
        r.item(QStringLiteral("Columna con literales de municipio"), p.colLitMunicipio, true);
        r.linea({});
        r.linea(QStringLiteral("La/s columna/s de resultado son : "));
        r.linea({});
        r.item(QStringLiteral("Columna con código de municipio a tres dígitos"), p.colCodMun3);
        if (p.crearCodMun4)
            r.item(QStringLiteral("Código de municipio a 4 dígitos"), p.colCodMun4, true);
        if (p.crearLitMunNorm)
            r.item(QStringLiteral("Literal de municipio normalizado"), p.colLitMunNorm, true);
        return r.lineas();
    }

    // Each default column has a name, a width, the parameter row it fills, and the checkbox row
    // that enables it. The 3-digit code has no checkbox row, so it is always a candidate.
    QList<ColumnaDefecto> columnasDefecto() const override
    {
        return {{QStringLiteral("nuva_cmun3"), 3, filaCodigo3, {}},
                {QStringLiteral("nuva_cmun4"), 4, filaCodigo4, filaConCodigo4},
                {QStringLiteral("nuva_lmun"), 50, filaNormalizado, filaConNormalizado}};
    }

    // Returns the first missing requirement, with the literal checked before the 3-digit code. An
    // empty string means nothing is missing.
    QString faltaObligatoria(const ParametrosProceso &parametros) const override
    {
        const ParametrosMunicipio &p = de(parametros);
        if (p.colLitMunicipio.isEmpty())
            return QStringLiteral("Columna literal de municipio obligatoria");
        if (p.colCodMun3.isEmpty())
            return QStringLiteral("Columna código de municipio a 3 dígitos obligatoria");
        return {};
    }

    // "No filtrar registros" has an empty condition. "Filtrar no codificados" selects rows where
    // the 3-digit code column has no value. One filter per state of the status column follows.
    QList<EleccionRejilla> filtros(const ParametrosProceso &p) const override
    {
        return QList<EleccionRejilla>{{QStringLiteral("No filtrar registros"), {}},
                                      {QStringLiteral("Filtrar no codificados"), condicionSinValor(de(p).colCodMun3)}} +
               filtrosPorEstado(columnaEstado());
    }

    QList<ColorColumna> coloresColumnas(const ParametrosProceso &parametros) const override
    {
        const ParametrosMunicipio &p = de(parametros);
        // Each entry is a column with an RGB colour. The 4-digit and normalized columns are passed
        // even when their checkboxes are off.
        return coloresAsignados({{p.colLitMunicipio, 39, 198, 0},
                                 {p.colCodMun3, 0, 153, 0},
                                 {p.colCodMun4, 51, 204, 51},
                                 {p.colLitMunNorm, 204, 255, 0}});
    }

    QString tablaTrabajo() const override { return tablaTrabajoMunicipios; }
    // The municipality literal is the only key column, so each request key carries one value: the
    // literal.
    QStringList columnasClave(const ParametrosProceso &p) const override { return {de(p).colLitMunicipio}; }
    QStringList columnasSalida(TDataQuelon &, const ParametrosProceso &p) const override
    {
        // Everything in agrupacion() after its first entry.
        return columnasMunicipio(de(p)).agrupacion().mid(1);
    }
    QString columnaMunicipio(const ParametrosProceso &p) const override { return de(p).colCodMun3; }

    bool disponible() const override { return true; }

    void prepararTablaTrabajo(TDataQuelon &datos, const ParametrosProceso &p) const override
    {
        construirTempMunis(datos, columnasMunicipio(de(p)));
    }

    ResultadoEjecucion ejecutarFilas(TDataQuelon &datos, const ParametrosProceso &p,
                                     const PeticionFilas &peticion) const override
    {
        QStringList literales;
        // The first value of each key is the literal. A missing value becomes an empty string
        // through value(0).
        for (const QVariantList &clave : peticion.claves)
            literales << clave.value(0).toString();
        ResultadoEjecucion r = resultadoDe(codificarMunicipiosFilas(datos, columnasMunicipio(de(p)), literales, peticion.n));
        // Only when something was processed is the first literal, trimmed and passed through
        // limpiarTexto, reported as the first text sent. For example, "  Toledo " is trimmed to
        // "Toledo" before limpiarTexto.
        if (r.procesados > 0)
            r.primerEnviado = limpiarTexto(literales.value(0).trimmed());
        return r;
    }

    // Se manda el literal del registro; el corregido es para "Codificar posibles".
    bool usaLiteralModificado() const override { return false; }

    ResultadoEjecucion ejecutarTodas(TDataQuelon &datos, const ParametrosProceso &p, const PeticionTodas &) const override
    {
        return resultadoDe(codificarMunicipiosTodos(datos, columnasMunicipio(de(p))));
    }

    QString ordenLote() const override { return QStringLiteral("codificar-municipios"); }
    QList<OpcionLote> opcionesLote() const override
    {
        // Each command-line option fills a parameter row. The last two also name the checkbox row
        // that enables them, like the default columns.
        return {{QStringLiteral("--entrada"), filaLiteral, {}},
                {QStringLiteral("--cod3"), filaCodigo3, {}},
                {QStringLiteral("--cod4"), filaCodigo4, filaConCodigo4},
                {QStringLiteral("--literal"), filaNormalizado, filaConNormalizado}};
    }

    bool conPosibles() const override { return true; }

    ListaPosibles buscarPosibles(ClientesPrincipales &clientes, const ParametrosProceso &, const QVariantList &,
                                 const QString &literal) const override
    {
        // The list has two header columns, code and literal, and one row per candidate that
        // candidatosMunicipio extracts from the municipality service's reply for the literal.
        ListaPosibles lista{{QStringLiteral("Código de Municipio"), QStringLiteral("Literal de Municipio")}, {}};
        for (const CandidatoMunicipio &c : candidatosMunicipio(clientes.munic->codificarMunicipio(literal)))
            lista.filas.append({c.codigo, c.literal});
        return lista;
    }

    QString sinPosibles() const override { return QStringLiteral("No hay municipios posibles"); }

    void asignarPosible(TDataQuelon &datos, const ParametrosProceso &p, const QVariantList &claves,
                        const QStringList &candidato) const override
    {
        // The chosen code and literal go to the rows whose key literal matches. A short candidate
        // list gives empty strings through value().
        asignarMunicipioElegido(datos, columnasMunicipio(de(p)), claves.value(0).toString(),
                                {candidato.value(0), candidato.value(1)});
    }
};

const RegistroProceso<DescripcionMunicipio> registro;

} // namespace

} // namespace quelon
