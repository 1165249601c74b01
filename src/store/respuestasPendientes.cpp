#include "store/respuestasPendientes.h"

#include "base/errorQuelon.h"
#include "base/registroActividad.h"
#include "store/dialectoSQL.h"
#include "store/motorBD.h"
#include "store/sentenciaNativa.h"
#include "store/utilQuelon.h"

#include <QHash>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace quelon {

namespace {

const QString tablaPendientes = QStringLiteral("respuestasPendientes");
const QString tablaDestino = QStringLiteral("respuestasDestino");
const QString tablaRespondida = QStringLiteral("temporal1");
const QString funcionCasada = QStringLiteral("quelon_respuesta_casada");

// Filas de temporal1 por pasada: cada una se confirma aparte, así el diario
// no crece con la tabla.
constexpr qint64 filasPorPasada = 131072;
// Las salidas presentes de una respuesta van en una máscara de bits.
constexpr qsizetype maximoSalidas = 62;

QString columnaClave(qsizetype i)
{
    return QStringLiteral("k%1").arg(i);
}

QString columnaSalida(qsizetype i)
{
    return QStringLiteral("v%1").arg(i);
}

// Una clave sin valor en una columna de regla exacta casa con el nulo. Se
// anota como un blob vacío, que no es igual a ningún texto ni número: en un
// índice único dos nulos no chocan, y las anotaciones de una misma clave
// deben hacerlo para componerse.
const QString nuloExacto = QStringLiteral("x''");

// El tipo de la columna de la clave en la anotación: en las reglas que
// comparan el valor tal cual, la afinidad de la columna de temporal1 (la
// comparación convierte el valor como lo hacía "[c] = ?"); en las demás,
// texto sin distinguir mayúsculas. Solo una de las afinidades de SQLite,
// nunca el tipo declarado tal cual: viene del fichero del proyecto.
QString tipoClave(Casar regla, const QString &tipoDeclarado)
{
    if (regla == Casar::Recortada || regla == Casar::TresPrimeros)
        return QStringLiteral("TEXT collate nocase");
    const QString t = tipoDeclarado.toUpper();
    if (t.contains(QLatin1String("INT")))
        return QStringLiteral("INTEGER");
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return QStringLiteral("TEXT");
    if (t.isEmpty() || t.contains(QLatin1String("BLOB")))
        return {};
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return QStringLiteral("REAL");
    return QStringLiteral("NUMERIC");
}

// La intercalación de la columna de temporal1 ("[c] = ?" comparaba con
// ella: los textos importados no distinguen mayúsculas); solo una de las de
// SQLite, nunca un nombre tal cual del fichero.
QString intercalacion(MotorBD &motor, const QString &columna)
{
    const char *tipo = nullptr, *secuencia = nullptr;
    int noNulo = 0, primaria = 0, autoincremento = 0;
    if (sqlite3_table_column_metadata(motor.manejador(), "main", tablaRespondida.toUtf8().constData(),
                                      columna.toUtf8().constData(), &tipo, &secuencia, &noNulo, &primaria,
                                      &autoincremento) != SQLITE_OK ||
        !secuencia)
        return QStringLiteral("binary");
    const QString nombre = QString::fromUtf8(secuencia).toLower();
    return nombre == QLatin1String("nocase") || nombre == QLatin1String("rtrim") ? nombre : QStringLiteral("binary");
}

// Separa las notas de las anotaciones compuestas en una.
const QChar separadorNotas(0x1e);

// Lo que se compara con el valor anotado de la clave, sobre la columna de
// la fila de temporal1: da lo mismo que valorCasado() sobre su valor.
QString expresionFila(const QString &tabla, const ColumnaCasada &c)
{
    const QString col = QStringLiteral("%1.%2").arg(sql::id(tabla), sql::id(c.columna));
    switch (c.regla) {
    case Casar::Exacta:
        return QStringLiteral("coalesce(%1, %2)").arg(col, nuloExacto);
    case Casar::VacioEsNulo:
        return QStringLiteral("coalesce(%1, '')").arg(col);
    case Casar::Recortada:
        return QStringLiteral("coalesce(trim(%1), '')").arg(col);
    case Casar::TresPrimeros:
        return QStringLiteral("(case when coalesce(trim(%1), '') = '' then '' else substr(%1, 1, 3) end)").arg(col);
    }
    return col;
}

// Una fila con respuesta de verdad: un fallo (999) no la tapa.
QString conRespuesta(const QString &estado)
{
    return QStringLiteral("(%1 is not null and %1 <> %2)").arg(estado).arg(estadoSinRespuesta);
}

void crearTablas(MotorBD &motor, const DestinoRespuestas &d)
{
    if (d.salidas.size() > maximoSalidas)
        throw ErrorQuelon(QStringLiteral("Demasiadas columnas de salida (%1)").arg(d.salidas.size()));
    QHash<QString, QString> tipos;
    for (const DefinicionColumna &c : motor.columnas(tablaRespondida))
        tipos.insert(c.nombre.toLower(), c.tipo);
    QStringList columnas, clave;
    for (qsizetype i = 0; i < d.clave.size(); ++i) {
        const ColumnaCasada &c = d.clave.at(i);
        QString definicion = sql::id(columnaClave(i)) + QLatin1Char(' ') +
                             tipoClave(c.regla, tipos.value(c.columna.toLower()));
        if (c.regla == Casar::Exacta || c.regla == Casar::VacioEsNulo)
            definicion += QStringLiteral(" collate ") + intercalacion(motor, c.columna);
        columnas << definicion;
        clave << sql::id(columnaClave(i));
    }
    columnas << QStringLiteral("estado INTEGER");
    for (qsizetype j = 0; j < d.salidas.size(); ++j)
        columnas << sql::id(columnaSalida(j));
    columnas << QStringLiteral("mascara INTEGER NOT NULL") << QStringLiteral("mascaraSinRespuesta INTEGER NOT NULL")
             << QStringLiteral("solo INTEGER NOT NULL") << QStringLiteral("nota TEXT NOT NULL");
    motor.ejecutar(QStringLiteral("create table %1 (%2)").arg(sql::id(tablaPendientes), columnas.join(", ")));
    motor.ejecutar(QStringLiteral("create unique index %1 on %2 (%3)")
                       .arg(sql::id(tablaPendientes + QStringLiteral("_clave")), sql::id(tablaPendientes),
                            clave.join(", ")));
    motor.ejecutar(QStringLiteral("create table %1 (clase TEXT NOT NULL, columna TEXT NOT NULL, regla INTEGER)")
                       .arg(sql::id(tablaDestino)));
    const QString fila = QStringLiteral("insert into %1 values (?, ?, ?)").arg(sql::id(tablaDestino));
    motor.ejecutar(fila, {QStringLiteral("estado"), d.columnaEstado, QVariant()});
    for (const QString &s : d.salidas)
        motor.ejecutar(fila, {QStringLiteral("salida"), s, QVariant()});
    for (const ColumnaCasada &c : d.clave)
        motor.ejecutar(fila, {QStringLiteral("clave"), c.columna, int(c.regla)});
    if (!d.tablaTrabajo.isEmpty())
        motor.ejecutar(fila, {QStringLiteral("trabajo"), d.tablaTrabajo, QVariant()});
}

DestinoRespuestas leerDestino(MotorBD &motor)
{
    DestinoRespuestas d;
    QSqlQuery q = motor.consultar(
        QStringLiteral("select clase, columna, regla from %1 order by rowid").arg(sql::id(tablaDestino)));
    while (q.next()) {
        const QString clase = q.value(0).toString(), columna = q.value(1).toString();
        const int regla = q.value(2).toInt();
        if (clase == QLatin1String("estado"))
            d.columnaEstado = columna;
        else if (clase == QLatin1String("salida"))
            d.salidas << columna;
        else if (clase == QLatin1String("clave") && regla >= int(Casar::Exacta) && regla <= int(Casar::TresPrimeros))
            d.clave.append({columna, Casar(regla)});
        else if (clase == QLatin1String("trabajo"))
            d.tablaTrabajo = columna;
        else
            throw ErrorQuelon(QStringLiteral("La tabla %1 del proyecto está dañada").arg(tablaDestino));
    }
    if (d.columnaEstado.isEmpty() || d.clave.isEmpty())
        throw ErrorQuelon(QStringLiteral("La tabla %1 del proyecto está dañada").arg(tablaDestino));
    return d;
}

// Una pasada sobre las filas de la tabla con rowid en [desde, hasta): cada
// fila toma la respuesta de su clave, si la hay. Con `marcar`, cada
// anotación que llega a alguna fila queda marcada.
QString sentenciaPasada(const DestinoRespuestas &d, const QString &nombreTabla, bool marcar)
{
    const QString tabla = sql::id(nombreTabla);
    const QString estado = QStringLiteral("%1.%2").arg(tabla, sql::id(d.columnaEstado));
    const QString sinRespuesta = QStringLiteral("not ") + conRespuesta(estado);
    // Una respuesta de solo las filas sin respuesta deja las demás como
    // estaban, pero las alcanza: la función marca cada anotación que llega a
    // alguna fila de su clave (una clave sin ninguna es un error).
    const QString aplica = QStringLiteral("(r.solo = 0 or %1)").arg(sinRespuesta);
    const QString nuevoEstado = QStringLiteral("case when %1 then r.estado else %2 end").arg(aplica, estado);
    QStringList set{QStringLiteral("%1 = %2").arg(sql::id(d.columnaEstado),
                                                  marcar ? QStringLiteral("coalesce(%1(r.rowid), %2)")
                                                               .arg(funcionCasada, nuevoEstado)
                                                         : nuevoEstado)};
    // Las salidas de "mascara" van siempre; las de "mascaraSinRespuesta",
    // solo a las filas que no tenían respuesta (el estado de la derecha es
    // el de antes de la pasada).
    for (qsizetype j = 0; j < d.salidas.size(); ++j)
        set << QStringLiteral("%1 = case when %6 and r.mascara & %2 then r.%3 "
                              "when %6 and r.mascaraSinRespuesta & %2 and %5 then r.%3 else %4.%1 end")
                   .arg(sql::id(d.salidas.at(j)))
                   .arg(qint64(1) << j)
                   .arg(sql::id(columnaSalida(j)), tabla, sinRespuesta, aplica);
    QStringList casa;
    for (qsizetype i = 0; i < d.clave.size(); ++i)
        casa << QStringLiteral("r.%1 is %2").arg(sql::id(columnaClave(i)), expresionFila(nombreTabla, d.clave.at(i)));
    return QStringLiteral("update %1 set %2 from %3 as r where %1.rowid >= ? and %1.rowid < ? and %4")
        .arg(tabla, set.join(", "), sql::id(tablaPendientes), casa.join(QStringLiteral(" and ")));
}

// Las anotaciones que han llegado a alguna fila, por su rowid: la función
// de la pasada las marca y devuelve nulo.
class Casadas {
public:
    explicit Casadas(MotorBD &motor) : db_(motor.manejador())
    {
        if (sqlite3_create_function_v2(db_, funcionCasada.toUtf8().constData(), 1, SQLITE_UTF8, this, &marcar,
                                       nullptr, nullptr, nullptr) != SQLITE_OK)
            throw ErrorQuelon(textoErrorSqlite(db_));
    }
    ~Casadas()
    {
        sqlite3_create_function_v2(db_, funcionCasada.toUtf8().constData(), 1, SQLITE_UTF8, nullptr, nullptr,
                                   nullptr, nullptr, nullptr);
    }
    Casadas(const Casadas &) = delete;
    Casadas &operator=(const Casadas &) = delete;
    bool casada(qint64 fila) const { return fila >= 0 && std::size_t(fila) < marcas_.size() && marcas_[std::size_t(fila)]; }

private:
    static void marcar(sqlite3_context *contexto, int, sqlite3_value **valores)
    {
        auto *yo = static_cast<Casadas *>(sqlite3_user_data(contexto));
        const sqlite3_int64 fila = sqlite3_value_int64(valores[0]);
        if (fila >= 0) {
            if (std::size_t(fila) >= yo->marcas_.size())
                yo->marcas_.resize(std::size_t(fila) + 1024);
            yo->marcas_[std::size_t(fila)] = true;
        }
        sqlite3_result_null(contexto);
    }
    sqlite3 *db_;
    std::vector<bool> marcas_;
};

QList<RespuestaSinFilas> sinFilas(MotorBD &motor, const DestinoRespuestas &d, const Casadas &casadas)
{
    QStringList clave;
    for (qsizetype i = 0; i < d.clave.size(); ++i)
        clave << sql::id(columnaClave(i));
    QList<RespuestaSinFilas> r;
    QSqlQuery q = motor.consultar(
        QStringLiteral("select rowid, nota, %1 from %2").arg(clave.join(", "), sql::id(tablaPendientes)));
    while (q.next()) {
        if (casadas.casada(q.value(0).toLongLong()))
            continue;
        RespuestaSinFilas s;
        s.notas = q.value(1).toString().split(separadorNotas);
        for (qsizetype i = 0; i < d.clave.size(); ++i) {
            const QVariant v = q.value(int(i) + 2);
            s.clave << (v.typeId() == QMetaType::QByteArray && v.toByteArray().isEmpty() ? QVariant() : v);
        }
        r << s;
    }
    return r;
}

// Las pasadas sobre una tabla, por tramos de filas.
void aplicarEnTabla(MotorBD &motor, const DestinoRespuestas &d, const QString &tabla, bool marcar)
{
    const QString pasada = sentenciaPasada(d, tabla, marcar);
    QSqlQuery limites = motor.consultar(QStringLiteral("select min(rowid), max(rowid) from %1").arg(sql::id(tabla)));
    const bool conFilas = limites.next() && !limites.value(0).isNull();
    const qint64 primera = conFilas ? limites.value(0).toLongLong() : 0;
    const qint64 ultima = conFilas ? limites.value(1).toLongLong() : -1;
    limites.finish();
    for (qint64 desde = primera; desde <= ultima; desde += filasPorPasada)
        motor.enUnaTransaccion([&] { motor.ejecutar(pasada, {desde, desde + filasPorPasada}); });
}

QList<RespuestaSinFilas> aplicarDestino(MotorBD &motor, const DestinoRespuestas &d)
{
    QList<RespuestaSinFilas> sin;
    {
        const Casadas casadas(motor);
        aplicarEnTabla(motor, d, tablaRespondida, true);
        sin = sinFilas(motor, d, casadas);
    }
    // La tabla de trabajo, si aún existe con sus columnas (tras una caída,
    // el usuario puede haberla rehecho con otras).
    if (!d.tablaTrabajo.isEmpty() && existeTabla(d.tablaTrabajo, motor)) {
        QStringList necesarias = QStringList{d.columnaEstado} + d.salidas;
        for (const ColumnaCasada &c : d.clave)
            necesarias << c.columna;
        const QStringList hay = motor.nombresColumnas(d.tablaTrabajo);
        if (std::all_of(necesarias.cbegin(), necesarias.cend(),
                        [&](const QString &c) { return hay.contains(c, Qt::CaseInsensitive); }))
            aplicarEnTabla(motor, d, d.tablaTrabajo, false);
    }
    motor.enUnaTransaccion([&] {
        motor.ejecutar(QStringLiteral("drop table %1").arg(sql::id(tablaPendientes)));
        motor.ejecutar(QStringLiteral("drop table %1").arg(sql::id(tablaDestino)));
    });
    return sin;
}

} // namespace

std::optional<QVariant> valorCasado(Casar regla, const QVariant &valor)
{
    switch (regla) {
    case Casar::Exacta:
        if (valor.isNull())
            return std::nullopt;
        return valor;
    case Casar::VacioEsNulo:
        if (valor.isNull() || valor.toString().isEmpty())
            return std::nullopt;
        return valor;
    case Casar::Recortada:
    case Casar::TresPrimeros: {
        const QString recortado = valor.toString().trimmed();
        if (recortado.isEmpty())
            return std::nullopt;
        return regla == Casar::TresPrimeros ? recortado.left(3) : recortado;
    }
    }
    return valor;
}

RespuestasPendientes::RespuestasPendientes(MotorBD &motor, DestinoRespuestas destino)
    : motor_(motor), destino_(std::move(destino))
{
    aplicarRespuestasPendientes(motor_);
    crearTablas(motor_, destino_);
    QStringList columnas, clave, set;
    for (qsizetype i = 0; i < destino_.clave.size(); ++i)
        clave << sql::id(columnaClave(i));
    columnas << clave << QStringLiteral("estado");
    // Una respuesta de solo las filas sin respuesta no tapa otra anterior
    // que ya respondió; si no, se pone encima y deja las salidas que no trae.
    const QString seQueda = QStringLiteral("(excluded.solo = 1 and %1)").arg(conRespuesta(QStringLiteral("estado")));
    set << QStringLiteral("estado = case when %1 then estado else excluded.estado end").arg(seQueda);
    for (qsizetype j = 0; j < destino_.salidas.size(); ++j) {
        const QString v = sql::id(columnaSalida(j));
        columnas << v;
        set << QStringLiteral("%1 = case when %2 then %1 when excluded.mascara & %3 then excluded.%1 else %1 end")
                   .arg(v, seQueda)
                   .arg(qint64(1) << j);
    }
    columnas << QStringLiteral("mascara") << QStringLiteral("mascaraSinRespuesta") << QStringLiteral("solo")
             << QStringLiteral("nota");
    // Las salidas de la anterior siguen donde llegaba ella. Si era de solo
    // las filas sin respuesta y la nueva es para todas, las que la nueva no
    // trae pasan a "mascaraSinRespuesta": solo a las filas sin respuesta.
    const QString nuevaParaTodas = QStringLiteral("(excluded.solo = 0 and solo = 1)");
    set << QStringLiteral("mascara = case when %1 then mascara when %2 then excluded.mascara "
                          "else mascara | excluded.mascara end")
               .arg(seQueda, nuevaParaTodas)
        << QStringLiteral("mascaraSinRespuesta = case when %1 then mascaraSinRespuesta "
                          "when %2 then (mascara | mascaraSinRespuesta) & ~excluded.mascara "
                          "else mascaraSinRespuesta & ~excluded.mascara end")
               .arg(seQueda, nuevaParaTodas)
        << QStringLiteral("solo = case when excluded.solo = 1 then solo else 0 end")
        << QStringLiteral("nota = nota || char(%1) || excluded.nota").arg(separadorNotas.unicode());
    QStringList marcas;
    for (qsizetype i = 0; i < columnas.size(); ++i)
        marcas << (i < destino_.clave.size() && destino_.clave.at(i).regla == Casar::Exacta
                       ? QStringLiteral("coalesce(?, %1)").arg(nuloExacto)
                       : QStringLiteral("?"));
    marcas.last() = QStringLiteral("coalesce(?, '')");   // la nota
    anotacion_ = std::make_unique<SentenciaNativa>(
        motor_, QStringLiteral("insert into %1 (%2) values (%3) on conflict (%4) do update set %5")
                    .arg(sql::id(tablaPendientes), columnas.join(", "), marcas.join(", "), clave.join(", "),
                         set.join(", ")));
}

RespuestasPendientes::~RespuestasPendientes() = default;

void RespuestasPendientes::anotar(const QVariantList &clave, const QVariant &estado,
                                  const QList<std::optional<QVariant>> &salidas, bool soloSinRespuesta,
                                  const QString &nota)
{
    valores_.clear();
    for (qsizetype i = 0; i < destino_.clave.size(); ++i) {
        const Casar regla = destino_.clave.at(i).regla;
        const std::optional<QVariant> v = valorCasado(regla, clave.value(i));
        // Sin valor, la clave casa con el nulo; en las demás reglas, también con el vacío.
        valores_ << (v ? *v : regla == Casar::Exacta ? QVariant() : QVariant(QStringLiteral("")));
    }
    valores_ << estado;
    qint64 mascara = 0;
    for (qsizetype j = 0; j < destino_.salidas.size(); ++j) {
        const bool presente = j < salidas.size() && salidas.at(j);
        if (presente)
            mascara |= qint64(1) << j;
        valores_ << (presente ? *salidas.at(j) : QVariant());
    }
    valores_ << mascara << 0 << int(soloSinRespuesta) << QString(nota).remove(separadorNotas);
    anotacion_->enlazarTodos(valores_);
    anotacion_->ejecutar();
}

QList<RespuestaSinFilas> RespuestasPendientes::aplicar()
{
    anotacion_.reset();
    return aplicarDestino(motor_, destino_);
}

bool hayRespuestasPendientes(const MotorBD &motor)
{
    return existeTabla(tablaPendientes, motor);
}

bool aplicarRespuestasPendientes(MotorBD &motor)
{
    if (!hayRespuestasPendientes(motor))
        return false;
    escribirLog(QStringLiteral("Respuestas pendientes de una ejecución anterior: se llevan a temporal1"));
    aplicarDestino(motor, leerDestino(motor));
    return true;
}

} // namespace quelon
