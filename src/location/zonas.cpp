/*
 * Keeps the project's zone-layer catalogue in the table zonas, with the user's choice stored in
 * generar_zona as "si" or "no". cargarZonas replaces the catalogue from the territorial-units
 * service, and prepararZonas calls it only when the table is empty. alternarZona and elegirCapas
 * change the choice. zonasListadas reads the rows for one year or for all years, and
 * capasSeleccionadas turns the chosen rows into the codes sent to the service plus the output
 * columns and their widths.
 */
#include "location/zonas.h"

#include "base/configQuelon.h"
#include "base/errorQuelon.h"
#include "base/interfazUsuario.h"
#include "services/clienteIni.h"
#include "services/asignarUnidadesTerritoriales.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "store/utilQuelon.h"

#include <algorithm>

namespace quelon {

namespace {

const QString tablaZonas = QStringLiteral("zonas");
const QString marcada = QStringLiteral("si");
const QString sinMarcar = QStringLiteral("no");

bool todos(const QString &ano)
{
    return ano.trimmed().isEmpty() || ano == todosLosAnos();
}

// "SU_" + campo de la capa + las cifras 3.ª y 4.ª del año: SU_SECC11.
QString campoCrear(const CapaBean &capa)
{
    // For example, year "2011" gives the suffix "11"; a year shorter than three characters gives a
    // shorter or empty suffix.
    return QStringLiteral("SU_") + capa.nombreCampoCapa + capa.anno.mid(2, 2);
}

} // namespace

void crearTablaZonasSiFalta(TDataQuelon &datos)
{
    // Returns early so an existing catalogue and its choice are kept.
    if (existeTabla(tablaZonas, datos.motor()))
        return;
    // idZona es la clave entera de SQLite (el rowid): se numera sola.
    datos.ejecutarSQL(QStringLiteral("create table zonas(idZona INTEGER PRIMARY KEY, codigo_zona %1, ano %2, "
                                     "nombre_zona %3, longitud_codigo %4, campo_crear %5, generar_zona %4)")
                          .arg(sql::tipoTexto(4), sql::tipoTexto(4), sql::tipoTexto(50), sql::tipoTexto(2),
                               sql::tipoTexto(13)));
}

int cargarZonas(TDataQuelon &datos, AsignarUnidadesTerritoriales &cliente)
{
    EsperaVisible espera(QStringLiteral("Cargando unidades estadísticas ..."));
    // Primero la llamada: si falla, el catálogo y la elección siguen como estaban.
    const ListaCapasBean lista = cliente.listaCapas(QString());
    crearTablaZonasSiFalta(datos);
    int cargadas = 0;
    // The delete and all inserts happen inside one enUnaTransaccion call. Each new row starts
    // unchosen, so any earlier choice is lost.
    datos.motor().enUnaTransaccion([&] {
        datos.ejecutarSQL(QStringLiteral("delete from zonas"));
        for (const std::optional<CapaBean> &capa : lista.listaCapas) {
            // Empty entries in the service list are skipped and not counted.
            if (!capa)
                continue;
            datos.ejecutarSQL(QStringLiteral("insert into zonas (codigo_zona, ano, nombre_zona, longitud_codigo, "
                                             "campo_crear, generar_zona) values (?, ?, ?, ?, ?, ?)"),
                              {QString::number(capa->codigoCapa), capa->anno, capa->descCapa,
                               QString::number(capa->longCampoCapa), campoCrear(*capa), sinMarcar});
            ++cargadas;
        }
    });
    return cargadas;
}

std::shared_ptr<AsignarUnidadesTerritoriales> crearClienteZonas()
{
    return soap::clienteIni<AsignarUnidadesTerritoriales>({}, soap::transporteConvenio());
}

bool prepararZonas(TDataQuelon &datos, const std::function<std::shared_ptr<AsignarUnidadesTerritoriales>()> &crearCliente)
{
    crearTablaZonasSiFalta(datos);
    // Any existing row, even from another year, stops the reload; the client factory is called
    // only when the table is empty.
    if (datos.consultarEntero(QStringLiteral("select count(*) from zonas")) > 0)
        return false;
    cargarZonas(datos, *crearCliente());
    return true;
}

QStringList anosZonas(MotorBD &motor)
{
    QStringList anos;
    QSqlQuery q = motor.consultar(QStringLiteral("select distinct ano from zonas order by ano"));
    while (q.next())
        anos << q.value(0).toString();
    return anos;
}

QSqlQuery consultarZonas(MotorBD &motor, const QString &ano)
{
    // El idZona desempata capas de igual nombre: la lista sale siempre igual.
    if (todos(ano))
        return motor.consultar(QStringLiteral("select * from zonas order by nombre_zona, idZona"));
    return motor.consultar(QStringLiteral("select * from zonas where ano=? order by nombre_zona, idZona"), {ano});
}

QList<Zona> zonasListadas(MotorBD &motor, const QString &ano)
{
    QList<Zona> zonas;
    QSqlQuery q = consultarZonas(motor, ano);
    while (q.next()) {
        Zona z;
        z.idZona = q.value(QStringLiteral("idZona")).toLongLong();
        z.codigo = q.value(QStringLiteral("codigo_zona")).toString();
        z.ano = q.value(QStringLiteral("ano")).toString();
        z.nombre = q.value(QStringLiteral("nombre_zona")).toString();
        z.longitud = q.value(QStringLiteral("longitud_codigo")).toInt();
        z.campoCrear = q.value(QStringLiteral("campo_crear")).toString();
        // Any value other than exactly "si" reads as not chosen.
        z.generar = q.value(QStringLiteral("generar_zona")).toString() == marcada;
        zonas << z;
    }
    return zonas;
}

std::optional<bool> alternarZona(TDataQuelon &datos, qint64 idZona)
{
    QSqlQuery q = datos.motor().consultar(QStringLiteral("select generar_zona from zonas where idZona=?"), {idZona});
    if (!q.next())
        return std::nullopt;
    // "si" becomes "no"; anything else, including an unexpected value, becomes "si".
    const bool generar = q.value(0).toString() != marcada;
    // Releases the read query before the update runs on the same row.
    q.finish();
    datos.ejecutarSQL(QStringLiteral("update zonas set generar_zona=? where idZona=?"), {generar ? marcada : sinMarcar, idZona});
    return generar;
}

void elegirCapas(TDataQuelon &datos, const QString &ano, const QString &columnas)
{
    const QList<Zona> listadas = zonasListadas(datos.motor(), ano);
    if (listadas.isEmpty())
        throw ErrorQuelon(QStringLiteral("No hay capas de zonas del año %1").arg(ano));
    // "todas" is matched after trimming and without regard to case. The text is still split, so
    // "todas" also lands in pedidas, but it is never checked against the listed layers.
    const bool todas = columnas.trimmed().compare(QLatin1String("todas"), Qt::CaseInsensitive) == 0;
    QStringList pedidas;
    for (const QString &c : columnas.split(QLatin1Char(',')))
        if (!c.trimmed().isEmpty())
            pedidas << c.trimmed();
    if (!todas && pedidas.isEmpty())
        throw ErrorQuelon(QStringLiteral("No se ha indicado ninguna capa: escriba sus columnas separadas por comas, "
                                         "o todas"));
    auto pedida = [&](const Zona &z) { return todas || pedidas.contains(z.campoCrear, Qt::CaseInsensitive); };
    // Names are compared with campo_crear as it stands. For example, su_secc11 matches a layer
    // whose column is SU_SECC11, but SECC11 alone does not.
    for (const QString &c : std::as_const(pedidas)) {
        const bool listada = std::any_of(listadas.begin(), listadas.end(), [&](const Zona &z) {
            return z.campoCrear.compare(c, Qt::CaseInsensitive) == 0;
        });
        if (!todas && !listada)
            throw ErrorQuelon(todos(ano) ? QStringLiteral("No existe la capa %1").arg(c)
                                      : QStringLiteral("No existe la capa %1 del año %2").arg(c, ano));
    }
    // Every listed layer of that year is rewritten, chosen or not; layers of other years keep
    // their flag.
    datos.motor().enUnaTransaccion([&] {
        for (const Zona &z : listadas)
            datos.ejecutarSQL(QStringLiteral("update zonas set generar_zona=? where idZona=?"),
                              {pedida(z) ? marcada : sinMarcar, z.idZona});
    });
}

CapasSeleccionadas capasSeleccionadas(MotorBD &motor, const QString &ano)
{
    CapasSeleccionadas c;
    QStringList codigos;
    // Unchosen layers are skipped. Codes, columns and widths are appended together so their
    // positions line up; for example, chosen codes 7 and 12 give codigos "7,12".
    for (const Zona &z : zonasListadas(motor, ano)) {
        if (!z.generar)
            continue;
        codigos << z.codigo;
        c.campos << z.campoCrear;
        c.longitudes << z.longitud;
    }
    c.codigos = codigos.join(QLatin1Char(','));
    return c;
}

} // namespace quelon
