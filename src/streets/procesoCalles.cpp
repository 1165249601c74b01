/*
 * Describes street-coding process "3" to the generic process framework and hands the coding work
 * to routines declared in other headers. Stored parameter rows are bound to ParametrosCalles
 * fields through campos(). Those fields supply the column names and the options that
 * DescripcionCalles passes to codificarViasFilas, codificarViasTodas and the manual assignment
 * routines. The certainty buttons become a level "0".."3" and the variant label becomes a code,
 * and both are packed together by opcionesVia. The file-scope registro object is constructed
 * during static initialization.
 */
#include "streets/procesoCalles.h"

#include "procesos/descripcionProceso.h"
#include "base/errorQuelon.h"
#include "streets/motorCalles.h"
#include "streets/viasPosibles.h"
#include "services/clientesPrincipales.h"
#include "services/codificadorVia.h"
#include "store/utilQuelon.h"
#include "store/dialectoSQL.h"

namespace quelon {

// Filas de los parámetros en la tabla "parametros": se nombran solo aquí.
namespace {
// Row names are matched exactly as written, and each may be used by several tables below, so
// renaming one changes which stored row a field reads.
constexpr const char *filaTipoVia = "edCCTipVia_ent";
constexpr const char *filaLiteralVia = "edCCLitVia_ent";
constexpr const char *filaTipoViaCodificado = "edCCTipVia_sal";
constexpr const char *filaLiteralViaCodificado = "edCCLitVia_sal";
constexpr const char *filaCodigoVia = "edCCCodVia_sal";
constexpr const char *filaMetodo = "EdCCMetCod_sal";
constexpr const char *filaConTipoVia = "chSelCCTipVia_sal";
constexpr const char *filaConLiteralVia = "chSelCCLitVia_sal";
constexpr const char *filaMunicipio = "edCCCodMunTres";
constexpr const char *filaVariantero = "lbVariantero";
constexpr const char *filaMuySegura = "RbCodMuySegura";
constexpr const char *filaSegura = "RbCodSegura";
} // namespace

// Ties each stored row to a control kind and to the member it fills.
const QList<CampoGuardado<ParametrosCalles>> &ParametrosCalles::campos()
{
    using P = ParametrosCalles;
    // A function-local static, built once on first call; every caller gets a reference to the same
    // list.
    static const QList<CampoGuardado<P>> lista{
        {filaTipoVia, ClaseControl::Cuadro, &P::colTipoVia},
        {filaLiteralVia, ClaseControl::Cuadro, &P::colLiteralVia},
        {filaTipoViaCodificado, ClaseControl::Cuadro, &P::colTipoViaCod},
        {filaLiteralViaCodificado, ClaseControl::Cuadro, &P::colLiteralViaCod},
        {filaCodigoVia, ClaseControl::Cuadro, &P::colCodigoVia},
        {filaMetodo, ClaseControl::Cuadro, &P::colMetodo},
        {filaConTipoVia, ClaseControl::Casilla, &P::crearTipoViaCod},
        {filaConLiteralVia, ClaseControl::Casilla, &P::crearLiteralViaCod},
        {filaMunicipio, ClaseControl::Cuadro, &P::colMunicipio},
        {filaVariantero, ClaseControl::Etiqueta, &P::variantero},
        {filaMuySegura, ClaseControl::Opcion, &P::certeza0},
        {filaSegura, ClaseControl::Opcion, &P::certeza1},
        {"RbCod3", ClaseControl::Opcion, &P::certeza2},
        {"RbCod4", ClaseControl::Opcion, &P::certeza3},
    };
    return lista;
}

QString nivelCodificacion(int botonMarcado)
{
    // Only indexes 0..3 give a level: 2 gives "2", while 4 or -1 give an empty string.
    return botonMarcado >= 0 && botonMarcado <= 3 ? QString::number(botonMarcado) : QString();
}

// With unRegistro the emptiness test runs on the trimmed label, so "  " gives "-1". Without it, "
// " is not empty, trims to "", and gives an empty code. "12 Norte" gives "12", and a label with no
// blank such as "12" gives an empty code.
QString codigoVariantero(const QString &etiqueta, bool unRegistro)
{
    const QString limpia = etiqueta.trimmed();
    if (unRegistro ? limpia.isEmpty() : etiqueta.isEmpty())
        return QStringLiteral("-1");
    const qsizetype blanco = limpia.indexOf(QLatin1Char(' '));
    return blanco < 0 ? QString() : limpia.left(blanco);
}

QString ParametrosCalles::nivelCodificacion() const
{
    // The first checked button wins, so if certeza1 and certeza3 are both set the level is "1". An
    // empty result means no button is set.
    const bool botones[] = {certeza0, certeza1, certeza2, certeza3};
    for (int i = 0; i < 4; ++i)
        if (botones[i])
            return quelon::nivelCodificacion(i);
    return {};
}

QString ParametrosCalles::codigoVariantero() const
{
    // A code chosen in the dialog or given by --variantero takes precedence over the stored label.
    if (!codigoVarianteroSel.isEmpty())
        return codigoVarianteroSel;
    // Guardada solo la etiqueta: su código es lo que hay antes del primer blanco.
    return variantero.trimmed().section(QLatin1Char(' '), 0, 0);
}

namespace {

OpcionesVia opcionesVia(const ParametrosCalles &p)
{
    // Level first, then variant code; ejecutarFilas and ejecutarTodas both build their options
    // here.
    return {p.nivelCodificacion(), p.codigoVariantero()};
}

// Fila de la rejilla de candidatas: código, tipo y literal.
CandidatoVia candidatoDe(const QStringList &fila)
{
    // QStringList::value returns an empty string past the end, so a short row gives empty fields
    // instead of an out-of-range read.
    return {fila.value(0), fila.value(1), fila.value(2)};
}

// Each override reads this process's fields through de(...) applied to the generic parameters it
// receives.
class DescripcionCalles : public DescripcionCon<ParametrosCalles> {
public:
    QString codigo() const override { return QStringLiteral("3"); }
    QString etiqueta() const override { return QStringLiteral("Codificar un literal de calle"); }
    QString nombreCorto() const override { return QStringLiteral("Calles"); }

    QStringList instrucciones() const override
    {
        return {QStringLiteral("Codificar literal de calle significa asociar un código NUVA a cada una de las calles "
                               "de nuestra tabla."),
                QStringLiteral("Los requisitos son, una columna con el tipo de vía y una columna con literales de vía "
                               "existentes en la Comunidad de Veloria.")};
    }

    QString columnaEstado() const override { return columnaEstadoCalles; }
    ColumnasSituacion columnasSituacion(const ParametrosProceso &p) const override
    {
        return {de(p).colCodigoVia, de(p).colMunicipio, false};
    }

    QList<SignificadoEstado> estados() const override
    {
        return {{1, QStringLiteral("codificada")},
                {2, QStringLiteral("sin código del servicio (pendiente de codificar a mano), o asignada a mano")},
                {999, QStringLiteral("error: el servicio falló, no respondió o respondió con tipo E")}};
    }

    QStringList resumen(const ParametrosProceso &parametros) const override
    {
        const ParametrosCalles &p = de(parametros);
        Resumen r(QStringLiteral("Codificar literal de vía"));
        r.item(QStringLiteral("Columna con código de municipio a tres digitos"), p.colMunicipio);
        r.item(QStringLiteral("Columna que contenga tipo de vía"), p.colTipoVia);
        r.item(QStringLiteral("Columna que contenga literal de vía"), p.colLiteralVia);
        r.item(QStringLiteral("Columna con código de vía codificado"), p.colCodigoVia);
        r.item(QStringLiteral("Columna con el método de codificación"), p.colMetodo);
        // The variant line appears only when a variant was chosen in the dialog, since its name is
        // not stored.
        if (!p.codigoVarianteroSel.isEmpty())
            r.linea(QStringLiteral("Variantero seleccionado : ") + p.codigoVarianteroSel + QLatin1Char(' ') +
                    p.nombreVarianteroSel);
        r.item(QStringLiteral("Método de codificación seleccionado"), p.nivelCodificacion(), true);
        return r.lineas();
    }

    QList<ColumnaDefecto> columnasDefecto() const override
    {
        // Each entry gives the column name, its width, the row that receives it, and the checkbox
        // row tied to it. Code and method have no checkbox.
        return {{QStringLiteral("nuva_cdvia"), 8, filaCodigoVia, {}},
                {QStringLiteral("nuva_tpvia"), 5, filaTipoViaCodificado, filaConTipoVia},
                {QStringLiteral("nuva_lvia"), 50, filaLiteralViaCodificado, filaConLiteralVia},
                {QStringLiteral("metodo"), 1, filaMetodo, {}}};
    }

    QList<EntradaPropuesta> entradasPropuestas() const override
    {
        return {{filaMunicipio, QStringLiteral("edCMCodMunTres")},
                {filaTipoVia, QStringLiteral("EdNorDisPos3_1")},
                {filaLiteralVia, QStringLiteral("EdNorDisPos3_2")}};
    }

    // Reports only the first missing column, checked in the order municipio, literal, method,
    // code. The type-of-road column is not required. An empty result means nothing is missing.
    QString faltaObligatoria(const ParametrosProceso &parametros) const override
    {
        const ParametrosCalles &p = de(parametros);
        if (p.colMunicipio.isEmpty())
            return QStringLiteral("Columna código de municipio obligatoria");
        if (p.colLiteralVia.isEmpty())
            return QStringLiteral("Columna literal de vía obligatoria");
        if (p.colMetodo.isEmpty())
            return QStringLiteral("Columna método de codificación obligatoria");
        if (p.colCodigoVia.isEmpty())
            return QStringLiteral("Columna código de vía obligatoria");
        return {};
    }

    QList<EleccionRejilla> filtros(const ParametrosProceso &parametros) const override
    {
        const ParametrosCalles &p = de(parametros);
        // The method values are fixed in this code, so they are placed inside the quotes directly
        // instead of being bound.
        auto metodo = [&](const QString &texto, const char *valor) {
            return EleccionRejilla{QStringLiteral("Filtrar por método ") + texto,
                                   sql::id(p.colMetodo) + QStringLiteral(" = '") + QLatin1String(valor) +
                                       QLatin1Char('\'')};
        };
        // The "?" is filled from the chosen value of colTipoViaCod.
        EleccionRejilla porTipo{QStringLiteral("Filtrar por tipo de vía"), sql::id(p.colTipoViaCod) + QStringLiteral(" = ?"),
                                p.colTipoViaCod};
        // With no coded-type column the entry keeps its text but loses its condition and column,
        // and carries a message explaining why it cannot filter.
        if (p.colTipoViaCod.isEmpty())
            porTipo = {porTipo.texto, {}, {}, QStringLiteral("No hay ninguna columna de tipo de vía codificado asignada: "
                                                             "no se puede filtrar por tipo de vía.")};
        // Fixed choices come first, then the generic filters on the state column.
        return QList<EleccionRejilla>{
                   {QStringLiteral("No filtrar registros"), {}},
                   {QStringLiteral("Filtrar no codificados"), condicionSinValor(p.colCodigoVia)},
                   {QStringLiteral("Filtrar registros erróneos"), condicionEstado(columnaEstado(), 999)},
                   {QStringLiteral("Filtrar por código de municipio"), sql::id(p.colMunicipio) + QStringLiteral(" = ?"),
                    p.colMunicipio},
                   porTipo,
                   metodo(QStringLiteral("0.- Muy seguro"), "0"),
                   metodo(QStringLiteral("1.- Seguro"), "1"),
                   metodo(QStringLiteral("2.- Menos seguro"), "2"),
                   metodo(QStringLiteral("3.- Poco seguro"), "3"),
                   metodo(QStringLiteral("variantero"), "V"),
                   metodo(QStringLiteral("manual"), "M")} +
               filtrosPorEstado(columnaEstado());
    }

    QList<EleccionRejilla> ordenes(const ParametrosProceso &parametros) const override
    {
        const ParametrosCalles &p = de(parametros);
        QStringList columnas{p.colMunicipio, p.colLiteralVia, p.colTipoVia};
        // Unassigned columns are dropped so the ORDER BY names only real columns; with no type
        // column it sorts by municipio then literal.
        columnas.removeAll(QString());
        return {{QStringLiteral("Por Municipio-Literal de vía-Tipo de vía"), sql::ids(columnas)},
                {QStringLiteral("Por frecuencia"), QStringLiteral("_freq desc")}};
    }

    QString columnaMetodo(const ParametrosProceso &p) const override { return de(p).colMetodo; }
    QString columnaMunicipio(const ParametrosProceso &p) const override { return de(p).colMunicipio; }
    QString nombreMetodo(const QString &valor) const override
    {
        static const QMap<QString, QString> nombres{{QStringLiteral("0"), QStringLiteral("0 Muy seguro")},
                                                    {QStringLiteral("1"), QStringLiteral("1 Seguro")},
                                                    {QStringLiteral("2"), QStringLiteral("2 Menos seguro")},
                                                    {QStringLiteral("3"), QStringLiteral("3 Poco seguro")},
                                                    {QStringLiteral("V"), QStringLiteral("Variantero")},
                                                    {QStringLiteral("M"), QStringLiteral("Manual")},
                                                    {QString(), QStringLiteral("Sin método")}};
        // Unknown method values are shown as they are (for example "X" stays "X"), and an empty
        // value reads "Sin método".
        return nombres.value(valor, valor);
    }

    // Solo las entradas: las salidas no se colorean.
    QList<ColorColumna> coloresColumnas(const ParametrosProceso &parametros) const override
    {
        const ParametrosCalles &p = de(parametros);
        // Each entry is a column followed by red, green and blue values.
        return coloresAsignados(
            {{p.colTipoVia, 0, 204, 0}, {p.colLiteralVia, 51, 153, 0}, {p.colMunicipio, 102, 153, 0}});
    }

    QString tablaTrabajo() const override { return tablaTrabajoCalles; }
    // The key columns are the entry columns of the street grouping.
    QStringList columnasClave(const ParametrosProceso &p) const override { return columnasCalle(de(p)).entrada(); }
    QStringList columnasSalida(TDataQuelon &, const ParametrosProceso &p) const override
    {
        // Drops as many leading columns of agrupacion() as entrada() has. This relies on the entry
        // columns being its prefix: with 3 entry columns and 7 grouped, the last 4 are returned.
        return columnasCalle(de(p)).agrupacion().mid(columnasClave(p).size());
    }
    QString columnaLiteral(const ParametrosProceso &p) const override { return de(p).colLiteralVia; }

    bool disponible() const override { return true; }

    void prepararTablaTrabajo(TDataQuelon &datos, const ParametrosProceso &p) const override
    {
        // Builds the working street table from the current columns before any run.
        construirTempCalles(datos, columnasCalle(de(p)));
    }

    ResultadoEjecucion ejecutarFilas(TDataQuelon &datos, const ParametrosProceso &p,
                                     const PeticionFilas &peticion) const override
    {
        const ColumnasCalle c = columnasCalle(de(p));
        ResultadoEjecucion r = resultadoDe(
            codificarViasFilas(datos, c, opcionesVia(de(p)), peticion.claves, peticion.n, peticion.literal));
        // primerEnviado is set only when something was processed and keys were sent.
        if (r.procesados > 0 && !peticion.claves.isEmpty())
            r.primerEnviado = limpiarTexto(peticion.literal.isEmpty()
                                               ? peticion.claves.first().value(c.entrada().size() - 1).toString()
                                               : peticion.literal);
        return r;
    }

    ResultadoEjecucion ejecutarTodas(TDataQuelon &datos, const ParametrosProceso &p,
                                     const PeticionTodas &peticion) const override
    {
        OpcionesViasTodas o;
        // Assigning through the base reference fills only the level and variant part; the batch
        // fields are copied one by one after it.
        static_cast<OpcionesVia &>(o) = opcionesVia(de(p));
        o.lote = peticion.lote;
        o.porLotes = peticion.porLotes;
        o.condicionFiltro = peticion.condicionFiltro;
        o.parametrosFiltro = peticion.parametrosFiltro;
        o.soloEnBlanco = peticion.soloEnBlanco;
        const BalanceVias resumen = codificarViasTodas(datos, columnasCalle(de(p)), o);
        ResultadoEjecucion r = resultadoDe(resumen);
        // Per-level lines are reported only for batch runs.
        if (resumen.porLotes)
            r.cifras = resumen.lineasPorNivel();
        return r;
    }

    // Por lotes solo se escribe temporal1: la tabla de calles se rehace con
    // los grupos nuevos, y las columnas internas siguen a la vista.
    CasillaEnBlanco casillaEnBlanco() const override
    {
        return {QStringLiteral("CheckBoxViasEnBlanco"), QStringLiteral("Codificar solo códigos de vía en blanco")};
    }

    bool conPosibles() const override { return true; }
    ListaPosibles buscarPosibles(ClientesPrincipales &clientes, const ParametrosProceso &p, const QVariantList &claves,
                                 const QString &literal) const override
    {
        // The literal passed in may differ from the one stored in the key, and the search uses the
        // passed one.
        return buscarViasPosibles(*clientes.via, calleDeClave(columnasCalle(de(p)), claves), literal);
    }
    QString literalACodificar(const ParametrosProceso &p, const QVariantList &claves, const QString &) const override
    {
        // The third argument is ignored; the text is municipio, type and literal from the key.
        return textoCalle(calleDeClave(columnasCalle(de(p)), claves));
    }
    QString sinPosibles() const override { return QStringLiteral("No hay vías posibles"); }
    QString avisoFalloPosibles(const QString &mensaje) const override
    {
        return QStringLiteral("Se ha producido un error al recuperar la lista de vías\n\nError: ") + mensaje +
               QStringLiteral("\n\n");
    }
    void asignarPosible(TDataQuelon &datos, const ParametrosProceso &p, const QVariantList &claves,
                        const QStringList &candidato) const override
    {
        const ColumnasCalle c = columnasCalle(de(p));
        // Applies to every row with the same municipio, type and literal, not just the selected
        // one.
        asignarViaElegida(datos, c, calleDeClave(c, claves), candidatoDe(candidato));
    }
    bool asignaARelacionado() const override { return true; }
    void asignarARelacionado(TDataQuelon &datos, const ParametrosProceso &p, const QVariant &clavePrimaria,
                             const QStringList &candidato) const override
    {
        // Changes only the single record with this primary key.
        asignarViaARelacionado(datos, columnasCalle(de(p)), clavePrimaria, candidatoDe(candidato));
    }

    BotonLimpiar botonLimpiar() const override
    {
        return {QStringLiteral("btLimpiarCodvia"), QStringLiteral("Limpiar calle"),
                QStringLiteral("Limpiar datos codificados del registro actual")};
    }
    void limpiarFila(TDataQuelon &datos, const ParametrosProceso &p, const QVariantList &claves) const override
    {
        // Clears the coded outputs for the street identified by the key.
        limpiarCodificacionVia(datos, columnasCalle(de(p)), claves);
    }

    QString ordenLote() const override { return QStringLiteral("codificar-calles"); }
    QList<OpcionLote> opcionesLote() const override
    {
        // Each command-line flag names the stored row it overrides.
        return {{QStringLiteral("--municipio"), filaMunicipio, {}},
                {QStringLiteral("--tipo"), filaTipoVia, {}},
                {QStringLiteral("--nombre"), filaLiteralVia, {}}};
    }
    QList<OpcionEjecucionLote> opcionesEjecucionLote() const override
    {
        return QList<OpcionEjecucionLote>{{QStringLiteral("--nivel"), QStringLiteral("0|1|2|3")},
                                         {QStringLiteral("--variantero"), QStringLiteral("CODIGO")}}
               + opcionesLoteYEnBlanco();
    }

    void aplicarOpcionesLote(TDataQuelon &, ParametrosProceso &parametros, PeticionTodas &peticion,
                             const QMap<QString, QString> &valores) const override
    {
        // The reference dynamic_cast throws std::bad_cast if the parameters are not
        // ParametrosCalles.
        auto &p = dynamic_cast<ParametrosCalles &>(parametros);
        if (valores.contains(QStringLiteral("--nivel"))) {
            const QString nivel = valores.value(QStringLiteral("--nivel"));
            bool *botones[] = {&p.certeza0, &p.certeza1, &p.certeza2, &p.certeza3};
            // Only a single digit 0..3 is accepted: "12" has two characters and "a" has digitValue
            // -1, so both are rejected.
            const int n = nivel.size() == 1 ? nivel.at(0).digitValue() : -1;
            if (n < 0 || n > 3)
                throw ErrorQuelon(QStringLiteral("Nivel de certeza no válido: %1 (0, 1, 2 o 3)").arg(nivel));
            for (int i = 0; i < 4; ++i)
                *botones[i] = i == n;
        }
        // A level already stored in the parameters is enough when --nivel is absent.
        if (p.nivelCodificacion().isEmpty())
            throw ErrorQuelon(QStringLiteral("Indique el nivel de certeza con --nivel 0|1|2|3"));
        if (valores.contains(QStringLiteral("--variantero")))
            p.codigoVarianteroSel = valores.value(QStringLiteral("--variantero"));
        aplicarLoteYEnBlanco(peticion, valores);
    }
};

// Constructed during static initialization; it is the only reference to DescripcionCalles in this
// file.
const RegistroProceso<DescripcionCalles> registro;

} // namespace

} // namespace quelon
