/*
 * Describes coordinate assignment, process "4", to the wizard, the result grid and batch mode. Six
 * input and output columns are saved under fixed parameter row names. The same names key the
 * default outputs, the proposed inputs and the command-line options. Both execute methods first
 * call anotarSistema, which refuses to run if the output columns already hold coordinates in the
 * other system. Otherwise it records the configured system on them. Only then do they hand the
 * columns to asignarCoordenadasFilas or asignarCoordenadasTodas and convert the balance with
 * resultadoDe.
 */
#include "location/procesoCoordenadas.h"

#include "base/configQuelon.h"
#include "base/errorQuelon.h"
#include "location/coordenadasSospechosas.h"
#include "location/motorCoordenadas.h"
#include "procesos/descripcionProceso.h"
#include "store/dataQuelon.h"
#include "store/sistemaCoordenadas.h"
#include "store/utilQuelon.h"
#include "store/dialectoSQL.h"

namespace quelon {

// Filas de los parámetros en la tabla "parametros": se nombran solo aquí.
namespace {
// Parameter row names, equal to the object names of the boxes on the coordinates page; campos,
// columnasDefecto, entradasPropuestas and opcionesLote all key on them, so a rename must happen in
// both places.
constexpr const char *filaVia = "edACcodvia";
constexpr const char *filaTipoNumero = "EdACTipoNum";
constexpr const char *filaNumero = "edACnumero";
constexpr const char *filaCalificador = "edACcalif";
constexpr const char *filaX = "edACx";
constexpr const char *filaY = "edACy";
} // namespace

const QList<CampoGuardado<ParametrosCoordenadas>> &ParametrosCoordenadas::campos()
{
    using P = ParametrosCoordenadas;
    // Function-local static, built on first call and then shared by every caller as the same list.
    static const QList<CampoGuardado<P>> lista{
        {filaVia, ClaseControl::Cuadro, &P::coColCodVia},
        {filaTipoNumero, ClaseControl::Cuadro, &P::coColTipoNum},
        {filaNumero, ClaseControl::Cuadro, &P::coColNumero},
        {filaCalificador, ClaseControl::Cuadro, &P::coColCalificador},
        {filaX, ClaseControl::Cuadro, &P::coColX},
        {filaY, ClaseControl::Cuadro, &P::coColY},
    };
    return lista;
}

namespace {

class DescripcionCoordenadas : public DescripcionCon<ParametrosCoordenadas> {
public:
    QString codigo() const override { return QStringLiteral("4"); }
    QString etiqueta() const override { return QStringLiteral("Asignar coordenadas a dirección postal"); }
    QString nombreCorto() const override { return QStringLiteral("Coordenadas"); }

    QStringList instrucciones() const override
    {
        return {QStringLiteral("Asignar coordenadas UTM a las direcciones postales"),
                QStringLiteral("El requisito de entrada es una columna con el código de vía y el número de portal"),
                QStringLiteral("Los posibles resultados a obtener son, una columna con la coordenada X y una columna "
                               "con la coordenada Y")};
    }

    QString columnaEstado() const override { return columnaEstadoCoordenadas; }
    ColumnasSituacion columnasSituacion(const ParametrosProceso &p) const override
    {
        return {de(p).coColCodVia, {}, true};
    }

    QList<SignificadoEstado> estados() const override
    {
        return {{1, QStringLiteral("coordenadas asignadas")},
                {2, QStringLiteral("sin asignar: falta el código de vía o el número, o la respuesta no trae X o Y")},
                {999, QStringLiteral("error: el servicio falló o no respondió")}};
    }

    QStringList resumen(const ParametrosProceso &parametros) const override
    {
        const ParametrosCoordenadas &p = de(parametros);
        Resumen r(QStringLiteral("Asignar coordenadas"));
        r.item(QStringLiteral("Columna con código de vía codificado"), p.coColCodVia);
        r.item(QStringLiteral("Columna que contenga el tipo de numeración"), p.coColTipoNum);
        r.item(QStringLiteral("Columna que contenga número o km de salida"), p.coColNumero);
        r.item(QStringLiteral("Columna que contenga calificador"), p.coColCalificador);
        r.item(QStringLiteral("Columna que contenga coordenada x de salida"), p.coColX);
        r.item(QStringLiteral("Columna que contenga coordenada y de salida"), p.coColY);
        return r.lineas();
    }

    QList<ColumnaDefecto> columnasDefecto() const override
    {
        // Coord_X comes first and Coord_Y second; the coordinates page reads them by position, and
        // filaX and filaY tie each to its parameter row.
        return {{QStringLiteral("Coord_X"), 0, filaX, {}},
                {QStringLiteral("Coord_Y"), 0, filaY, {}}};
    }

    QList<EntradaPropuesta> entradasPropuestas() const override
    {
        // Only the four input rows get a proposed source; X and Y have none.
        return {{filaVia, QStringLiteral("edCCCodVia_sal")},
                {filaTipoNumero, QStringLiteral("EdNorDisPos3_3")},
                {filaNumero, QStringLiteral("EdNorDisPos3_4")},
                {filaCalificador, QStringLiteral("EdNorDisPos3_7")}};
    }

    // Checks run in a fixed order and only the first gap is reported: with both vía and X empty,
    // the vía message comes back.
    QString faltaObligatoria(const ParametrosProceso &parametros) const override
    {
        const ParametrosCoordenadas &p = de(parametros);
        if (p.coColCodVia.isEmpty())
            return QStringLiteral("Columna código de vía obligatoria");
        if (p.coColNumero.isEmpty())
            return QStringLiteral("Columna número de portal obligatoria");
        if (p.coColX.isEmpty())
            return QStringLiteral("Columna Coordenada X obligatoria");
        if (p.coColY.isEmpty())
            return QStringLiteral("Columna Coordenada Y obligatoria");
        return {};
    }

    // "Filtrar no codificados" matches a row when either coordinate is null or zero; X 0 with Y 4
    // matches. Column names pass through sql::id before they reach the SQL text.
    QList<EleccionRejilla> filtros(const ParametrosProceso &parametros) const override
    {
        const ParametrosCoordenadas &p = de(parametros);
        const QString x = sql::id(p.coColX), y = sql::id(p.coColY);
        return QList<EleccionRejilla>{{QStringLiteral("No filtrar registros"), {}},
                                      {QStringLiteral("Filtrar no codificados"),
                                       x + QStringLiteral(" is null or ") + y + QStringLiteral(" is null or ") + y +
                                           QStringLiteral(" = 0 or ") + x + QStringLiteral(" = 0")}} +
               filtrosPorEstado(columnaEstado()) +
               QList<EleccionRejilla>{{QStringLiteral("Coordenadas sospechosas"),
                                       condicionSospechosas({tablaTrabajo(), p.coColCodVia, p.coColX, p.coColY, columnaEstado()}),
                                       {}, {}}};
    }

    QList<EleccionRejilla> ordenes(const ParametrosProceso &p) const override
    {
        return {{QStringLiteral("Por código de vía"), sql::id(de(p).coColCodVia)},
                {QStringLiteral("Por frecuencia"), QStringLiteral("_freq desc")}};
    }

    QString tablaTrabajo() const override { return tablaTrabajoCoordenadas; }
    QStringList columnasClave(const ParametrosProceso &p) const override
    {
        return columnasCoordenadas(de(p)).direccion();
    }
    // Output order is X then Y; problemaEjecucion and anotarSistema both receive this list.
    QStringList columnasSalida(TDataQuelon &, const ParametrosProceso &p) const override { return {de(p).coColX, de(p).coColY}; }
    // "Modificar Literal" muestra y corrige el número de portal.
    QString columnaLiteral(const ParametrosProceso &p) const override { return de(p).coColNumero; }

    bool disponible() const override { return true; }

    void prepararTablaTrabajo(TDataQuelon &datos, const ParametrosProceso &p) const override
    {
        construirTempCoord(datos, columnasCoordenadas(de(p)));
    }

    // A non-empty text here means the output columns already hold coordinates in another system;
    // anotarSistema turns it into an ErrorQuelon.
    QString problemaEjecucion(TDataQuelon &datos, const ParametrosProceso &p) const override
    {
        return mezclaSistemasCoordenadas(datos.motor(), columnasSalida(datos, p), config::sistemaETRS89());
    }

    ResultadoEjecucion ejecutarFilas(TDataQuelon &datos, const ParametrosProceso &p,
                                     const PeticionFilas &peticion) const override
    {
        anotarSistema(datos, p);
        const ColumnasCoordenadas c = columnasCoordenadas(de(p));
        ResultadoEjecucion r =
            resultadoDe(asignarCoordenadasFilas(datos, c, peticion.claves, peticion.n, peticion.literal));
        // primerEnviado is only set when something was processed; an edited literal wins,
        // otherwise the number is taken from the first key.
        if (r.procesados > 0) {
            const QVariantList primera = peticion.claves.value(0);
            // Without a tipo de número column the number sits at key position 1, with one at
            // position 2; value() yields an empty string if the key is shorter.
            const QString numero = peticion.literal.isEmpty() ? primera.value(c.tipoNumero.isEmpty() ? 1 : 2).toString()
                                                              : peticion.literal;
            r.primerEnviado = limpiarTexto(numero.trimmed());
        }
        return r;
    }

    ResultadoEjecucion ejecutarTodas(TDataQuelon &datos, const ParametrosProceso &p,
                                     const PeticionTodas &peticion) const override
    {
        anotarSistema(datos, p);
        // Without batching a lote of 1 is passed; soloEnBlanco is passed through unchanged.
        return resultadoDe(asignarCoordenadasTodas(datos, columnasCoordenadas(de(p)),
                                                 peticion.porLotes ? peticion.lote : 1, peticion.soloEnBlanco));
    }

    // Por lotes el motor solo escribe temporal1; la rejilla vuelve sin las internas.
    bool ocultarInternasTrasTodas() const override { return true; }

    QString ordenLote() const override { return QStringLiteral("asignar-coordenadas"); }
    // Each command-line option maps to the parameter row of the same column, so batch runs fill
    // the fields the wizard saves.
    QList<OpcionLote> opcionesLote() const override
    {
        return {{QStringLiteral("--via"), filaVia, {}},
                {QStringLiteral("--tipo-numero"), filaTipoNumero, {}},
                {QStringLiteral("--numero"), filaNumero, {}},
                {QStringLiteral("--calificador"), filaCalificador, {}},
                {QStringLiteral("--x"), filaX, {}},
                {QStringLiteral("--y"), filaY, {}}};
    }
    QList<OpcionEjecucionLote> opcionesEjecucionLote() const override { return opcionesLoteYEnBlanco(); }
    void aplicarOpcionesLote(TDataQuelon &, ParametrosProceso &, PeticionTodas &peticion,
                             const QMap<QString, QString> &valores) const override
    {
        aplicarLoteYEnBlanco(peticion, valores);
    }
    CasillaEnBlanco casillaEnBlanco() const override
    {
        return {QStringLiteral("CheckBoxCoordenadasEnBlanco"), QStringLiteral("Codificar solo coordenadas en blanco")};
    }

private:
    // Antes de escribir: las columnas quedan anotadas en el sistema del INI,
    // salvo que ya tengan coordenadas en el otro.
    void anotarSistema(TDataQuelon &datos, const ParametrosProceso &p) const;
};

// The mixing check comes first, so a conflicting column stops the run before any system is
// recorded or any row written.
void DescripcionCoordenadas::anotarSistema(TDataQuelon &datos, const ParametrosProceso &p) const
{
    if (const QString mezcla = problemaEjecucion(datos, p); !mezcla.isEmpty())
        throw ErrorQuelon(mezcla);
    anotarSistemaCoordenadas(datos.motor(), columnasSalida(datos, p), config::sistemaETRS89());
}

// Constructed during static initialisation; this registers DescripcionCoordenadas with
// RegistroProceso.
const RegistroProceso<DescripcionCoordenadas> registro;

} // namespace

} // namespace quelon
