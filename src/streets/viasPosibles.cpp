/*
 * Looks up candidate streets in the coding service and writes a chosen candidate into the working
 * tables, and also registers street variants. calleDeClave turns a grid key into a CalleActual,
 * and buscarViasPosibles sends it to the service. asignarViaElegida updates every row of that
 * street in tempCalles and temporal1 inside one hacerCambioManual call. asignarViaARelacionado
 * does the same for a single temporal1 row found by [_clavepri]. darAltaVariante calls the variant
 * service and records new variants with anotarCambioExterno, and avisoAltaVariante turns the
 * service's result flags into a message.
 */
#include "streets/viasPosibles.h"

#include "base/errorQuelon.h"
#include "base/registroActividad.h"
#include "base/usuarioSistema.h"
#include "services/variantero.h"
#include "services/codificadorVia.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "store/historial.h"
#include "store/utilQuelon.h"
#include "streets/motorCalles.h"

namespace quelon {

namespace {

// Candidatas que se piden con municipio y sin él (en toda la región).
constexpr int posiblesEnMunicipio = 50;
// The limit grows to 500 when the street has no municipio.
constexpr int posiblesSinMunicipio = 500;

// Method value written only by manual assignments.
const QString metodoManual = QStringLiteral("M");

// Condición (sin "where") de las filas de la calle, con los valores tal como
// están guardados ("is" también casa un nulo). Con el tipo vacío no se mira
// el tipo: la asignación alcanza a la calle con cualquier tipo.
QString condicionCalle(const ColumnasCalle &c, const CalleActual &calle, QVariantList &valores)
{
    QString where = QStringLiteral("%1 is ?").arg(sql::id(c.municipio));
    valores << calle.municipio;
    // The type is matched only when the type column exists and the street has a type. The values
    // are appended in placeholder order: municipio, type if any, literal.
    if (!c.tipo.isEmpty() && !calle.tipo.toString().isEmpty()) {
        where += QStringLiteral(" and %1 is ?").arg(sql::id(c.tipo));
        valores << calle.tipo;
    }
    where += QStringLiteral(" and %1 is ?").arg(sql::id(c.literal));
    valores << calle.literal;
    return where;
}

// Las salidas que asigna una candidata, en el orden tipo, literal, código y
// método (las que están asignadas).
QStringList salidasAsignadas(const ColumnasCalle &c)
{
    QStringList r;
    for (const QString &col : {c.tipoCod, c.literalCod, c.codigo, c.metodo})
        if (!col.isEmpty())
            r << col;
    return r;
}

QString textoCandidato(const CandidatoVia &v)
{
    // Description text: code, type and literal, with quotes removed from the literal.
    return QStringList{v.codigo.trimmed(), v.tipo.trimmed(), quitarComillas(v.literal).trimmed()}.join(QLatin1Char(' '));
}

// Las salidas asignadas con el valor de la candidata, en el orden tipo,
// literal y código; con manual, también el método "M".
QString asignaciones(const ColumnasCalle &c, const CandidatoVia &v, bool manual, QVariantList &valores)
{
    QStringList partes;
    // When not manual the method column is replaced by an empty name, so that entry is skipped
    // below.
    const std::pair<QString, QString> salidas[] = {{c.tipoCod, v.tipo.trimmed()},
                                                   {c.literalCod, quitarComillas(v.literal).trimmed()},
                                                   {c.codigo, v.codigo.trimmed()},
                                                   {manual ? c.metodo : QString(), metodoManual}};
    for (const auto &[columna, valor] : salidas) {
        if (columna.isEmpty())
            continue;
        partes << QStringLiteral(" %1=?").arg(sql::id(columna));
        // Values are appended in placeholder order, so the caller must put them before the
        // condition's values.
        valores << valor;
    }
    // The leading space of each part makes "set [a]=?, [b]=?".
    return partes.join(QLatin1Char(','));
}

} // namespace

CalleActual calleDeClave(const ColumnasCalle &c, const QVariantList &clave)
{
    const bool conTipo = !c.tipo.isEmpty();
    // Key layout is municipio, type, literal when a type column exists, otherwise municipio,
    // literal. The literal is therefore at index 2 or 1.
    return {clave.value(0), conTipo ? clave.value(1) : QVariant(), clave.value(conTipo ? 2 : 1)};
}

QString textoCalle(const CalleActual &calle)
{
    return calle.municipio.toString() + QLatin1Char(' ') + calle.tipo.toString() + QLatin1Char(' ') +
           calle.literal.toString();
}

QString municipioPosibles(const QString &municipio)
{
    // Takes the first three characters, trims them and left-pads with zeros: "7" gives "007", " 5
    // " gives "005", and "28079" gives "280".
    return municipio.left(3).trimmed().rightJustified(3, QLatin1Char('0'));
}

ListaPosibles buscarViasPosibles(CodificadorVia &cliente, const CalleActual &calle, const QString &literal)
{
    const QString mun = calle.municipio.toString();
    // An empty municipio is sent empty, and the 500-row limit applies.
    const QString mun3 = mun.isEmpty() ? QString() : municipioPosibles(mun);
    const QString tipo = calle.tipo.toString().trimmed();
    const int maximo = mun.isEmpty() ? posiblesSinMunicipio : posiblesEnMunicipio;
    escribirLog(QStringLiteral("Ejecutando vias posibles %1-%2-%3-%4").arg(mun3, tipo, literal.trimmed()).arg(maximo));
    ResViasPosibles r;
    // Only ErrorQuelon is logged here; it is rethrown unchanged to the caller.
    try {
        r = cliente.viasPosibles(mun3, tipo, literal.trimmed(), maximo);
    } catch (const ErrorQuelon &e) {
        escribirLog(QStringLiteral("vias posibles ERROR: ") + e.mensaje());
        throw;
    }
    escribirLog(QStringLiteral("vias posibles OK"));
    // Column headers, the rows, and the column widths; empty entries in the service reply are
    // skipped.
    ListaPosibles lista{{QStringLiteral("Código de Vía"), QStringLiteral("Tipo de Vía"), QStringLiteral("Literal de Vía")},
                        {},
                        {100, 100, 200}};
    for (const std::optional<ViaBean> &v : std::as_const(r.listaVias))
        if (v)
            lista.filas.append({v->codigoVia, v->tipoViaOfi, v->literalViaOfi});
    escribirLog(QStringLiteral("vias posibles FIN"));
    return lista;
}

void asignarViaElegida(TDataQuelon &datos, const ColumnasCalle &c, const CalleActual &calle,
                       const CandidatoVia &candidato)
{
    // The same SET clause is built twice because the temporal1 value list must start with the
    // state value for the leading [__estadoCalle]=? placeholder.
    QVariantList enCalles;
    const QString setCalles = asignaciones(c, candidato, true, enCalles);
    QVariantList enTemporal{estadoCalleSinCodigo};
    const QString setTemporal = asignaciones(c, candidato, true, enTemporal);
    QVariantList valoresCondicion;
    const QString condicion = condicionCalle(c, calle, valoresCondicion);
    const QString where = QStringLiteral(" where ") + condicion;
    // Both tables are watched with the same street condition; temporal1 additionally watches its
    // state column.
    const FilasVigiladas calles{tablaTrabajoCalles, salidasAsignadas(c), condicion, valoresCondicion};
    const FilasVigiladas registros{QStringLiteral("temporal1"), QStringList{columnaEstadoCalles} + calles.columnas,
                                   condicion, valoresCondicion};
    hacerCambioManual(datos.motor(), cambio::asignarCalle,
                      QStringLiteral("Asignar %1 a la calle %2").arg(textoCandidato(candidato), textoCalle(calle)),
                      {calles, registros}, [&] {
                          // In each update the SET values come first, then the condition values,
                          // matching the order of the placeholders.
                          datos.ejecutarSQL(QStringLiteral("update tempCalles set") + setCalles + where,
                                            enCalles + valoresCondicion);
                          datos.ejecutarSQL(QStringLiteral("update temporal1 set [__estadoCalle]=?,") + setTemporal + where,
                                            enTemporal + valoresCondicion);
                      });
}

void asignarViaARelacionado(TDataQuelon &datos, const ColumnasCalle &c, const QVariant &clavePrimaria,
                            const CandidatoVia &candidato)
{
    // Not manual, so the method is neither written nor watched here.
    QVariantList valores;
    const QString set = asignaciones(c, candidato, false, valores);
    QStringList columnas = salidasAsignadas(c);
    columnas.removeAll(c.metodo);
    hacerCambioManual(datos.motor(), cambio::asignarRegistro,
                      QStringLiteral("Asignar %1 al registro %2").arg(textoCandidato(candidato), clavePrimaria.toString()),
                      {{QStringLiteral("temporal1"), columnas, QStringLiteral("[_clavepri]=?"), {clavePrimaria}}}, [&] {
                          // The key is appended last, matching the trailing [_clavepri]=?
                          // placeholder.
                          datos.ejecutarSQL(QStringLiteral("update temporal1 set") + set +
                                                QStringLiteral(" where [_clavepri]=?"),
                                            valores << clavePrimaria);
                      });
}

QString codigoDeEtiquetaVariantero(const QString &etiqueta)
{
    // Code is the text before the first blank of the trimmed label; "12 Norte" gives "12".
    return etiqueta.trimmed().section(QLatin1Char(' '), 0, 0);
}

ResInsercionVariantero darAltaVariante(Variantero &cliente, MotorBD &motor, const AltaVariante &a)
{
    // The municipio is cut to three characters and trimmed but not zero-padded, unlike
    // municipioPosibles. Type and literal are sent untrimmed, and the system user name goes with
    // the request.
    const ResInsercionVariantero r =
        cliente.altaCallesVariantero(a.variantero.trimmed(), a.municipio.left(3).trimmed(), a.tipo, a.literal,
                                     a.codigoVia.trimmed(), nombreUsuarioSistema(), a.clave.trimmed());
    // Una forma que ya estaba no es un alta nueva.
    if (r.inserccionCorrecta && !r.existeRegistro)
        anotarCambioExterno(motor, cambio::variante,
                            QStringLiteral("Alta en el variantero %1 de %2 como variante de %3 (el servicio no "
                                           "permite deshacerla)")
                                .arg(a.variantero.trimmed(),
                                     textoCalle({a.municipio, a.tipo, a.literal}), a.codigoVia.trimmed()));
    return r;
}

// Later checks overwrite earlier ones, so a missing road code outranks an insertion failure, which
// outranks a bad key. An empty result means no problem was reported.
QString avisoAltaVariante(const ResInsercionVariantero &r)
{
    QString aviso;
    if (!r.claveCorrecta)
        aviso = QStringLiteral("Clave de usuario incorrecta");
    // Una forma que ya estaba no es un error.
    if (!r.inserccionCorrecta && !r.existeRegistro)
        aviso = QStringLiteral("Inserción incorrecta");
    if (!r.viaCodiCorrecto)
        aviso = QStringLiteral("No existe el código de vía");
    return aviso;
}

} // namespace quelon
