/*
 * Registers process 5, which assigns statistical-unit zone codes to address rows, and ties its
 * parameters to the zone catalogue. ParametrosUnidades::campos binds each address column to its
 * row in the parameters table. DescripcionUnidades supplies the process's texts, required-column
 * check, grid filters and orderings, and batch options. Both run paths read the chosen layers for
 * the parameter year from the zone catalogue and pass them, with the address columns, to the
 * unit-assignment engine. An instance of RegistroProceso for DescripcionUnidades is created at
 * namespace scope during static initialisation.
 */
#include "location/procesoUnidades.h"

#include "base/errorQuelon.h"
#include "location/motorUnidades.h"
#include "location/zonas.h"
#include "procesos/descripcionProceso.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "store/utilQuelon.h"

namespace quelon {

// Filas de los parámetros en la tabla "parametros": se nombran solo aquí.
namespace {
// Each constant serves as the saved-parameter row, the key of a proposed input and the target of a
// batch option below, so renaming one changes all three.
constexpr const char *filaMunicipio = "EdUEcodmun_ent";
constexpr const char *filaVia = "EdUEcodvia_ent";
constexpr const char *filaNumero = "EdUENum_ent";
constexpr const char *filaTipoNumero = "EdUETipo_Num_ent";
constexpr const char *filaCalificador = "EdUECalif_ent";
} // namespace

const QList<CampoGuardado<ParametrosUnidades>> &ParametrosUnidades::campos()
{
    using P = ParametrosUnidades;
    // Built once on the first call; every entry is a Cuadro control. The ano member has no entry
    // here, so it is never saved with the other parameters.
    static const QList<CampoGuardado<P>> lista{
        {filaMunicipio, ClaseControl::Cuadro, &P::ueColCodMun},
        {filaVia, ClaseControl::Cuadro, &P::ueColCodVia},
        {filaNumero, ClaseControl::Cuadro, &P::ueColNumero},
        {filaTipoNumero, ClaseControl::Cuadro, &P::ueColTipoNum},
        {filaCalificador, ClaseControl::Cuadro, &P::ueColCalificador},
    };
    return lista;
}

namespace {

// Página pública con las clasificaciones estadísticas y sus notas.
constexpr const char *webClasificaciones = "https://estadistica.veloria.es/clasificaciones";

class DescripcionUnidades : public DescripcionCon<ParametrosUnidades> {
public:
    QString codigo() const override { return QStringLiteral("5"); }
    QString etiqueta() const override { return QStringLiteral("Asignar unidades Estadísticas"); }
    QString nombreCorto() const override { return QStringLiteral("Unidades estadísticas"); }

    QStringList instrucciones() const override
    {
        // The last element is the classifications page address itself, returned as a separate line
        // after the text that introduces it.
        return {QStringLiteral("Los requisitos de entrada son: código de municipio, código de vía de la CV y el "
                               "número de portal"),
                QStringLiteral("Opcionalmente se pueden incluir: Tipo de Numero (K ó N) y Calificador Podrá "
                               "seleccionar una o varias zonas estadísticas a codificar."),
                QStringLiteral("Para cada una de las zonas se creará el campo adecuado para guardar el código de "
                               "zona obtenido."),
                QStringLiteral("No debería codificar más de tres zonas simultáneamente."),
                QStringLiteral("Consulte las notas metodológicas y descargue las clasificaciones con las "
                               "descripciones aquí:"),
                QString::fromUtf8(webClasificaciones)};
    }

    QString columnaEstado() const override { return columnaEstadoUnidades; }

    QList<SignificadoEstado> estados() const override
    {
        // These are the values written to columnaEstadoUnidades; 999 marks a service failure
        // rather than an outcome of the data.
        return {{1, QStringLiteral("asignadas todas las capas")},
                {2, QStringLiteral("sin asignar: ninguna capa con código, o falta el municipio, el código de vía "
                                   "o el número")},
                {3, QStringLiteral("asignadas en parte: alguna capa sin código")},
                {999, QStringLiteral("error: el servicio falló o no respondió")}};
    }

    QStringList resumen(const ParametrosProceso &parametros) const override
    {
        const ParametrosUnidades &p = de(parametros);
        // Type of number is not listed; the summary shows only municipality, street, number and
        // qualifier.
        Resumen r(QStringLiteral("Asignar unidades estadísticas"));
        r.item(QStringLiteral("Columna que contenga Código de municipio"), p.ueColCodMun);
        r.item(QStringLiteral("Columna que contenga código de vía"), p.ueColCodVia);
        r.item(QStringLiteral("Columna que contenga número o km"), p.ueColNumero);
        r.item(QStringLiteral("Columna que contenga calificador"), p.ueColCalificador);
        return r.lineas();
    }

    QList<ColumnaDefecto> columnasDefecto() const override { return {}; }

    QList<EntradaPropuesta> entradasPropuestas() const override
    {
        return {{filaMunicipio, QStringLiteral("edCMCodMunTres")},
                {filaVia, QStringLiteral("edCCCodVia_sal")},
                {filaNumero, QStringLiteral("EdNorDisPos3_4")},
                {filaTipoNumero, QStringLiteral("EdNorDisPos3_3")},
                {filaCalificador, QStringLiteral("EdNorDisPos3_7")}};
    }

    QString faltaObligatoria(const ParametrosProceso &parametros) const override
    {
        const ParametrosUnidades &p = de(parametros);
        // Checks run in a fixed order and only the first missing column is reported; an empty
        // string means all three required columns are set. Type of number and qualifier are
        // optional and never checked.
        if (p.ueColCodMun.isEmpty())
            return QStringLiteral("Columna código de municipio obligatoria");
        if (p.ueColCodVia.isEmpty())
            return QStringLiteral("Columna código de vía obligatoria");
        if (p.ueColNumero.isEmpty())
            return QStringLiteral("Columna número obligatoria");
        return {};
    }

    QList<EleccionRejilla> filtros(const ParametrosProceso &) const override
    {
        // The two named filters pick statuses 3 and 2; the entries from filtrosPorEstado are
        // appended after them.
        return QList<EleccionRejilla>{{QStringLiteral("No filtrar registros"), {}},
                                      {QStringLiteral("Filtrar asignados parciales"), condicionEstado(columnaEstado(), 3)},
                                      {QStringLiteral("Filtrar no asignados"), condicionEstado(columnaEstado(), 2)}} +
               filtrosPorEstado(columnaEstado());
    }

    QList<EleccionRejilla> ordenes(const ParametrosProceso &p) const override
    {
        // Street order sorts by the street column, then the number column, with both names passed
        // through sql::ids; frequency order depends on a _freq column in the working table.
        return {{QStringLiteral("Por código de vía"), sql::ids({de(p).ueColCodVia, de(p).ueColNumero})},
                {QStringLiteral("Por frecuencia"), QStringLiteral("_freq desc")}};
    }

    QString tablaTrabajo() const override { return tablaTrabajoUnidades; }
    QStringList columnasClave(const ParametrosProceso &p) const override
    {
        return columnasUnidades(de(p)).direccion();
    }
    // Las columnas SU_ de las capas elegidas que temporal1 ya tiene; las
    // demás las crea prepararTablaTrabajo.
    QStringList columnasSalida(TDataQuelon &datos, const ParametrosProceso &p) const override
    {
        // Returns nothing while the database is closed or the zones table is absent, because
        // capasSeleccionadas queries that table.
        MotorBD &motor = datos.motor();
        if (!motor.abierta() || !existeTabla(QStringLiteral("zonas"), motor))
            return {};
        const QStringList existentes = motor.nombresColumnas(QStringLiteral("temporal1"));
        QStringList campos;
        // Output columns keep the catalogue order of the chosen layers, limited to those temporal1
        // already has.
        for (const QString &c : capasSeleccionadas(motor, de(p).ano).campos)
            if (existeCampo(existentes, c))
                campos << c;
        return campos;
    }
    // "Modificar Literal" muestra y corrige el número de portal.
    QString columnaLiteral(const ParametrosProceso &p) const override { return de(p).ueColNumero; }

    bool disponible() const override { return true; }

    void prepararTablaTrabajo(TDataQuelon &datos, const ParametrosProceso &parametros) const override
    {
        const ParametrosUnidades &p = de(parametros);
        // The zones table must exist before capasSeleccionadas queries it in the argument list of
        // the next call.
        crearTablaZonasSiFalta(datos);
        construirTempUnEst(datos, columnasUnidades(p), capasSeleccionadas(datos.motor(), p.ano));
    }

    ResultadoEjecucion ejecutarFilas(TDataQuelon &datos, const ParametrosProceso &parametros,
                                     const PeticionFilas &peticion) const override
    {
        const ParametrosUnidades &p = de(parametros);
        // Layers are read again on every request, so a change in the catalogue choice applies to
        // the next run.
        const CapasSeleccionadas capas = capasSeleccionadas(datos.motor(), p.ano);
        ResultadoEjecucion r = resultadoDe(asignarUnidadesFilas(datos, columnasUnidades(p), capas, peticion.claves,
                                                                peticion.n, peticion.literal));
        if (r.procesados > 0) {
            // La clave empieza por municipio, vía y número.
            const QString numero = peticion.literal.isEmpty() ? peticion.claves.value(0).value(2).toString()
                                                              : peticion.literal;
            r.primerEnviado = limpiarTexto(numero.trimmed());
        }
        return r;
    }

    ResultadoEjecucion ejecutarTodas(TDataQuelon &datos, const ParametrosProceso &parametros,
                                     const PeticionTodas &peticion) const override
    {
        const ParametrosUnidades &p = de(parametros);
        const CapasSeleccionadas capas = capasSeleccionadas(datos.motor(), p.ano);
        ResultadoEjecucion r =
            resultadoDe(asignarUnidadesTodas(datos, columnasUnidades(p), capas, peticion.porLotes ? peticion.lote : 1));
        // An empty choice still calls the engine; the note only adds a line to the result figures.
        if (capas.vacia())
            r.cifras << QStringLiteral("No hay ninguna capa de zonas elegida: no se ha procesado ningún registro.");
        return r;
    }

    // Por lotes el motor solo escribe temporal1; la rejilla vuelve sin las internas.
    bool ocultarInternasTrasTodas() const override { return true; }

    QString ordenLote() const override { return QStringLiteral("asignar-unidades"); }
    QList<OpcionLote> opcionesLote() const override
    {
        // Each command-line option sets the same parameter row that the dialog saves.
        return {{QStringLiteral("--municipio"), filaMunicipio, {}},
                {QStringLiteral("--via"), filaVia, {}},
                {QStringLiteral("--numero"), filaNumero, {}},
                {QStringLiteral("--tipo-numero"), filaTipoNumero, {}},
                {QStringLiteral("--calificador"), filaCalificador, {}}};
    }
    QList<OpcionEjecucionLote> opcionesEjecucionLote() const override
    {
        // These values are not saved parameters; aplicarOpcionesLote puts them into the request
        // and into ano.
        return {{QStringLiteral("--ano"), QStringLiteral("AAAA")},
                {QStringLiteral("--capas"), QStringLiteral("CAMPO,CAMPO|todas")},
                {QStringLiteral("--lote"), QStringLiteral("N")}};
    }
    void aplicarOpcionesLote(TDataQuelon &datos, ParametrosProceso &parametros, PeticionTodas &peticion,
                             const QMap<QString, QString> &valores) const override
    {
        aplicarLoteYEnBlanco(peticion, valores);
        auto &p = dynamic_cast<ParametrosUnidades &>(parametros);
        p.ano = valores.value(QStringLiteral("--ano"), todosLosAnos());
        // Lo que el usuario hace en las dos páginas: el catálogo se carga si
        // falta y se eligen las capas pedidas (sin --capas, la elección
        // guardada). Sin ninguna capa no hay nada que hacer: se dice antes de
        // tocar nada.
        prepararZonas(datos);
        // --capas replaces the saved choice through elegirCapas, which throws on unknown columns.
        // Without it, the saved choice is checked first for an empty catalogue for that year and
        // then for no chosen layer, so each case gets its own message.
        if (valores.contains(QStringLiteral("--capas")))
            elegirCapas(datos, p.ano, valores.value(QStringLiteral("--capas")));
        else if (zonasListadas(datos.motor(), p.ano).isEmpty())
            throw ErrorQuelon(QStringLiteral("No hay capas de zonas del año %1").arg(p.ano));
        else if (capasSeleccionadas(datos.motor(), p.ano).vacia())
            throw ErrorQuelon(QStringLiteral("No hay ninguna capa elegida del año %1: indíquelas con --capas").arg(p.ano));
    }
};

const RegistroProceso<DescripcionUnidades> registro;

} // namespace

} // namespace quelon
