/*
 * Declares which wizard controls persist the normalization parameters and describes process "2" to
 * the rest of the program. ParametrosNormalizacion::campos() pairs each control object name with
 * its control kind and parameter member, so saved values and page controls meet by name.
 * DescripcionNormalizacion reads a ParametrosNormalizacion through de() and turns it into wizard
 * text, a summary, default output columns, the mandatory check, SQL filters, orderings and column
 * colours. Its preparation and execution hooks build the column set with columnasNormalizacion on
 * every call and hand it to construirTempNorma and the normalizarDirecciones functions.
 */
#include "normalization/procesoNormalizacion.h"

#include "normalization/motorNormalizacion.h"
#include "procesos/descripcionProceso.h"
#include "store/utilQuelon.h"
#include "store/dialectoSQL.h"

namespace quelon {

// Control names must match the objectName values the wizard pages set; EdNorDisPos2_5 is the
// other-data input and EdNorDisPos2_6 the qualifier, so box numbers do not follow display order.
// The list is built once, on first call, and returned by reference.
const QList<CampoGuardado<ParametrosNormalizacion>> &ParametrosNormalizacion::campos()
{
    using P = ParametrosNormalizacion;
    static const QList<CampoGuardado<P>> lista{
        {"RbNorDirPos1", ClaseControl::Opcion, &P::dirUnaColumna},
        {"RbNorDirPos2", ClaseControl::Opcion, &P::dirVariasColumnas},
        {"EdNorDisPos1_1", ClaseControl::Cuadro, &P::colDireccion},
        {"EdNorDisPos2_1", ClaseControl::Cuadro, &P::colTipoViaEnt},
        {"EdNorDisPos2_2", ClaseControl::Cuadro, &P::colLitViaEnt},
        {"EdNorDisPos2_3", ClaseControl::Cuadro, &P::colTipoNumEnt},
        {"EdNorDisPos2_4", ClaseControl::Cuadro, &P::colNumeroEnt},
        {"EdNorDisPos2_5", ClaseControl::Cuadro, &P::colOtrosEnt},
        {"EdNorDisPos2_6", ClaseControl::Cuadro, &P::colCalificadorEnt},
        {"EdNorDisPos3_1", ClaseControl::Cuadro, &P::colTipoViaSal},
        {"EdNorDisPos3_2", ClaseControl::Cuadro, &P::colLitCalleSal},
        {"EdNorDisPos3_3", ClaseControl::Cuadro, &P::colTipoNumSal},
        {"EdNorDisPos3_4", ClaseControl::Cuadro, &P::colNumeroSal},
        {"EdNorDisPos3_5", ClaseControl::Cuadro, &P::colLitCompletoSal},
        {"EdNorDisPos3_6", ClaseControl::Cuadro, &P::colOtrosSal},
        {"EdNorDisPos3_7", ClaseControl::Cuadro, &P::colCalificadorSal},
        {"ChNorDisPos3_1", ClaseControl::Casilla, &P::conTipoViaSal},
        {"ChNorDisPos3_2", ClaseControl::Casilla, &P::conLitCalleSal},
        {"ChNorDisPos3_3", ClaseControl::Casilla, &P::conTipoNumSal},
        {"ChNorDisPos3_4", ClaseControl::Casilla, &P::conNumeroSal},
        {"ChNorDisPos3_5", ClaseControl::Casilla, &P::conLitCompletoSal},
        {"ChNorDisPos3_6", ClaseControl::Casilla, &P::conOtrosSal},
        {"ChNorDisPos3_7", ClaseControl::Casilla, &P::conCalificadorSal},
    };
    return lista;
}

namespace {

class DescripcionNormalizacion : public DescripcionCon<ParametrosNormalizacion> {
public:
    // The pages fetch this descriptor through proceso(codigo()) with the same value.
    QString codigo() const override { return QStringLiteral("2"); }
    QString etiqueta() const override { return QStringLiteral("Normalizar una dirección postal"); }
    QString nombreCorto() const override { return QStringLiteral("Normalización"); }

    QStringList instrucciones() const override
    {
        return {QStringLiteral("Normalizar una dirección postal significa identificar cada uno de los elementos que "
                               "la compone:"),
                QStringLiteral("tipo de vía, literal de calle, tipo de numeración, número o km , calificador y otros "
                               "posibles datos."),
                QStringLiteral("Los requisitos son, una o varias columnas que componen la dirección postal")};
    }

    // Status column read by the filters below, whose codes estados() explains.
    QString columnaEstado() const override { return columnaEstadoNormalizacion; }
    // La normalización no da códigos de vía ni de municipio que mostrar.
    bool conSituacion() const override { return false; }

    QList<SignificadoEstado> estados() const override
    {
        // Code 999 is the one the "Filtrar no normalizados" option selects and 1 the one "Filtrar
        // normalizados" selects.
        return {{1, QStringLiteral("normalizada")}, {2, QStringLiteral("dirección vacía")}, {999, QStringLiteral("error: el servicio falló o no respondió")}};
    }

    QStringList resumen(const ParametrosProceso &parametros) const override
    {
        // Summary lines: the chosen form, then one item per input and output column, with inputs
        // of the unused form replaced by an empty value.
        const ParametrosNormalizacion &p = de(parametros);
        Resumen r(QStringLiteral("Normalizar una dirección postal"));
        if (p.dirUnaColumna)
            r.linea(QStringLiteral("Normalizar dirección postal en una columna"));
        if (p.dirVariasColumnas)
            r.linea(QStringLiteral("Normalizar dirección postal en varias columnas"));
        // Solo las entradas de la forma elegida: las de la otra se guardan, pero no se usan.
        const QString vacia;
        // With dirVariasColumnas false, colDireccion is kept and the six multi-column inputs map
        // to vacia; with it true, the reverse. A setup with neither form chosen behaves as the
        // single-column one.
        const auto deLaForma = [&](bool varias, const QString &columna) -> const QString & {
            return varias == p.dirVariasColumnas ? columna : vacia;
        };
        const std::pair<const char *, const QString &> lineas[] = {
            {"Columna de la dirección postal", deLaForma(false, p.colDireccion)},
            {"Columna que contenga tipo de vía", deLaForma(true, p.colTipoViaEnt)},
            {"Columna que contenga literal de vía", deLaForma(true, p.colLitViaEnt)},
            {"Columna que contenga tipo de numeración", deLaForma(true, p.colTipoNumEnt)},
            {"Columna que contenga número o km", deLaForma(true, p.colNumeroEnt)},
            {"Columna que contenga calificador", deLaForma(true, p.colCalificadorEnt)},
            {"Columna que contenga otros datos", deLaForma(true, p.colOtrosEnt)},
            {"Columna que contenga tipo de vía de salida", p.colTipoViaSal},
            {"Columna que contenga literal de calle de salida", p.colLitCalleSal},
            {"Columna que contenga tipo de numeración de salida", p.colTipoNumSal},
            {"Columna que contenga número o km de salida", p.colNumeroSal},
            {"Columna que contenga el calificador de salida", p.colCalificadorSal},
            {"Columna que contenga literal completo de salida", p.colLitCompletoSal},
            {"Columna que contenga otros datos de salida", p.colOtrosSal},
        };
        for (const auto &[etiqueta, valor] : lineas)
            r.item(QString::fromUtf8(etiqueta), valor);
        return r.lineas();
    }

    // Seven entries whose positions are the creacion values in the page table, so the qualifier,
    // box EdNorDisPos3_7, sits at index 4, ahead of the full literal and other data. Each entry
    // pairs a column name and a number with the edit and checkbox it fills.
    QList<ColumnaDefecto> columnasDefecto() const override
    {
        // En el orden en que se crean, que no es el de los cuadros.
        return {{QStringLiteral("qlon_tpvia"), 5, QStringLiteral("EdNorDisPos3_1"), QStringLiteral("ChNorDisPos3_1")},
                {QStringLiteral("qlon_lvia"), 50, QStringLiteral("EdNorDisPos3_2"), QStringLiteral("ChNorDisPos3_2")},
                {QStringLiteral("qlon_tpnum"), 1, QStringLiteral("EdNorDisPos3_3"), QStringLiteral("ChNorDisPos3_3")},
                {QStringLiteral("qlon_nume"), 6, QStringLiteral("EdNorDisPos3_4"), QStringLiteral("ChNorDisPos3_4")},
                {QStringLiteral("qlon_calif"), 7, QStringLiteral("EdNorDisPos3_7"), QStringLiteral("ChNorDisPos3_7")},
                {QStringLiteral("qlon_lcomp"), 70, QStringLiteral("EdNorDisPos3_5"), QStringLiteral("ChNorDisPos3_5")},
                {QStringLiteral("qlon_otros"), 50, QStringLiteral("EdNorDisPos3_6"), QStringLiteral("ChNorDisPos3_6")}};
    }

    QString faltaObligatoria(const ParametrosProceso &parametros) const override
    {
        // Returns the first missing requirement's message, or an empty string when nothing is
        // missing: the address column when the multi-column form is not chosen, street type and
        // street literal when it is, and always the output street literal. Example: multi-column
        // form with empty colTipoViaEnt and colLitCalleSal reports only the street type.
        const ParametrosNormalizacion &p = de(parametros);
        if (!p.dirVariasColumnas && p.colDireccion.isEmpty())
            return QStringLiteral("Columna dirección postal obligatoria");
        if (p.dirVariasColumnas && p.colTipoViaEnt.isEmpty())
            return QStringLiteral("Columna tipo de vía obligatoria");
        if (p.dirVariasColumnas && p.colLitViaEnt.isEmpty())
            return QStringLiteral("Columna literal de vía obligatoria");
        if (p.colLitCalleSal.isEmpty())
            return QStringLiteral("Columna literal de calle obligatoria");
        return {};
    }

    QList<EleccionRejilla> filtros(const ParametrosProceso &parametros) const override
    {
        // Each choice pairs a caption with a SQL condition, the first with none. vacia builds
        // sql::id(column) followed by " = ''"; for colTipoViaSal "tv" that is sql::id("tv") + " =
        // ''". The list ends with whatever filtrosPorEstado adds for the status column.
        const ParametrosNormalizacion &p = de(parametros);
        auto vacia = [](const QString &columna) -> QString { return sql::id(columna) + QStringLiteral(" = ''"); };
        return QList<EleccionRejilla>{
                   {QStringLiteral("No filtrar registros"), {}},
                   {QStringLiteral("Filtrar no normalizados"), condicionEstado(columnaEstado(), 999)},
                   {QStringLiteral("Filtrar no tipo de vía"), vacia(p.colTipoViaSal)},
                   {QStringLiteral("Filtrar no literal de vía"), vacia(p.colLitCalleSal)},
                   {QStringLiteral("Filtrar no número"), vacia(p.colTipoNumSal)},
                   {QStringLiteral("Filtrar no procesados"), sql::id(columnaEstado()) + QStringLiteral(" is null")},
                   {QStringLiteral("Filtrar normalizados"), condicionEstado(columnaEstado(), 1)}} +
               filtrosPorEstado(columnaEstado());
    }

    // Fixed orderings on the work table's _dircompleta and _frecuencia columns, the second highest
    // frequency first; the parameters are not used.
    QList<EleccionRejilla> ordenes(const ParametrosProceso &) const override
    {
        return {{QStringLiteral("Por Dirección completa"), QStringLiteral("_dircompleta")},
                {QStringLiteral("Por frecuencia"), QStringLiteral("_frecuencia desc")}};
    }

    // Entradas de rosa a magenta, salidas en verdes.
    QList<ColorColumna> coloresColumnas(const ParametrosProceso &parametros) const override
    {
        const ParametrosNormalizacion &p = de(parametros);
        // As in resumen, the input columns of the form not chosen are passed with an empty name,
        // while outputs are always passed.
        const bool varias = p.dirVariasColumnas;
        const auto deLaForma = [](bool usada, const QString &columna) { return usada ? columna : QString(); };
        return coloresAsignados({{deLaForma(!varias, p.colDireccion), 255, 153, 255},
                                 {deLaForma(varias, p.colTipoViaEnt), 255, 102, 255},
                                 {deLaForma(varias, p.colLitViaEnt), 255, 51, 255},
                                 {deLaForma(varias, p.colTipoNumEnt), 255, 0, 255},
                                 {deLaForma(varias, p.colNumeroEnt), 255, 51, 204},
                                 {deLaForma(varias, p.colCalificadorEnt), 255, 80, 180},
                                 {deLaForma(varias, p.colOtrosEnt), 255, 102, 153},
                                 {p.colTipoViaSal, 51, 255, 0},
                                 {p.colLitCalleSal, 102, 153, 0},
                                 {p.colTipoNumSal, 153, 204, 0},
                                 {p.colNumeroSal, 102, 204, 0},
                                 {p.colLitCompletoSal, 0, 204, 0},
                                 {p.colOtrosSal, 51, 153, 0},
                                 {p.colCalificadorSal, 0, 153, 0}});
    }

    QString tablaTrabajo() const override { return tablaTrabajoNormalizacion; }

    QStringList columnasClave(const ParametrosProceso &) const override { return {QLatin1String(columnaDirCompleta)}; }
    QStringList columnasSalida(TDataQuelon &, const ParametrosProceso &p) const override
    {
        // Built from a fresh columnasNormalizacion(de(p)) on each call, as is the input list
        // below, so both reflect the current parameters.
        return columnasNormalizacion(de(p)).salidas();
    }
    QStringList columnasEntrada(const ParametrosProceso &p) const override
    {
        return columnasNormalizacion(de(p)).entradas();
    }

    bool disponible() const override { return true; }

    void prepararTablaTrabajo(TDataQuelon &datos, const ParametrosProceso &p) const override
    {
        // The work table is built from the same column set the execution hooks use.
        construirTempNorma(datos, columnasNormalizacion(de(p)));
    }

    ResultadoEjecucion ejecutarFilas(TDataQuelon &datos, const ParametrosProceso &p,
                                     const PeticionFilas &peticion) const override
    {
        // Runs normalization for the requested keys, count and literal; when at least one row was
        // processed it records the text sent for the first key, and claves.value(0) yields an
        // empty string if the key list is empty.
        ResultadoEjecucion r = resultadoDe(
            normalizarDireccionesFilas(datos, columnasNormalizacion(de(p)), peticion.claves, peticion.n, peticion.literal));
        if (r.procesados > 0)
            r.primerEnviado = MotorNormalizacion::textoAEnviar(peticion.claves.value(0), peticion.literal);
        return r;
    }

    ResultadoEjecucion ejecutarTodas(TDataQuelon &datos, const ParametrosProceso &p, const PeticionTodas &) const override
    {
        // The PeticionTodas argument is not used; only the parameters shape this run.
        return resultadoDe(normalizarDireccionesTodas(datos, columnasNormalizacion(de(p))));
    }

    QString ordenLote() const override { return QStringLiteral("normalizar"); }
    // Each option gives the command-line flag, the edit it fills and a radio or checkbox to mark,
    // left empty for the four optional inputs. As on the pages, --calificador fills EdNorDisPos2_6
    // and --otros fills EdNorDisPos2_5.
    QList<OpcionLote> opcionesLote() const override
    {
        // La columna de la dirección elige la forma de una columna; tipo y
        // literal de vía, la de varias. Cada salida nombrada queda marcada.
        return {{QStringLiteral("--direccion"), QStringLiteral("EdNorDisPos1_1"), QStringLiteral("RbNorDirPos1")},
                {QStringLiteral("--tipo"), QStringLiteral("EdNorDisPos2_1"), QStringLiteral("RbNorDirPos2")},
                {QStringLiteral("--nombre"), QStringLiteral("EdNorDisPos2_2"), QStringLiteral("RbNorDirPos2")},
                {QStringLiteral("--tipo-numero"), QStringLiteral("EdNorDisPos2_3"), {}},
                {QStringLiteral("--numero"), QStringLiteral("EdNorDisPos2_4"), {}},
                {QStringLiteral("--calificador"), QStringLiteral("EdNorDisPos2_6"), {}},
                {QStringLiteral("--otros"), QStringLiteral("EdNorDisPos2_5"), {}},
                {QStringLiteral("--salida-tipo"), QStringLiteral("EdNorDisPos3_1"), QStringLiteral("ChNorDisPos3_1")},
                {QStringLiteral("--salida-nombre"), QStringLiteral("EdNorDisPos3_2"), QStringLiteral("ChNorDisPos3_2")},
                {QStringLiteral("--salida-tipo-numero"), QStringLiteral("EdNorDisPos3_3"), QStringLiteral("ChNorDisPos3_3")},
                {QStringLiteral("--salida-numero"), QStringLiteral("EdNorDisPos3_4"), QStringLiteral("ChNorDisPos3_4")},
                {QStringLiteral("--salida-calificador"), QStringLiteral("EdNorDisPos3_7"), QStringLiteral("ChNorDisPos3_7")},
                {QStringLiteral("--salida-completo"), QStringLiteral("EdNorDisPos3_5"), QStringLiteral("ChNorDisPos3_5")},
                {QStringLiteral("--salida-otros"), QStringLiteral("EdNorDisPos3_6"), QStringLiteral("ChNorDisPos3_6")}};
    }
};

// Namespace-scope object constructed during static initialization; nothing else in this file names
// DescripcionNormalizacion.
const RegistroProceso<DescripcionNormalizacion> registro;

} // namespace

} // namespace quelon
