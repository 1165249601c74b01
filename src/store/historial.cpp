/*
 * Keeps a history of manual changes to a project in two tables. historial has one entry per
 * change, and historial_valores has the before and after value of each touched cell, keyed by
 * change, table, column and row. hacerCambioManual wraps a caller's change, snapshotting watched
 * cells before and after and dropping those left equal; AnotacionFilas instead records cell by
 * cell while a caller writes. deshacerCambio checks that temporal1 still holds the recorded after
 * values, writes the before values back and marks the entry undone. The tables appear only when a
 * change is first recorded, so the readers first check for historial.
 */
#include "store/historial.h"

#include "base/errorQuelon.h"
#include "base/usuarioSistema.h"
#include "store/dialectoSQL.h"
#include "store/motorBD.h"
#include "store/sentenciaNativa.h"

#include <QDateTime>
#include <QMap>
#include <QSqlQuery>

namespace quelon {

namespace {

// temporal1 is restored column by column, and only its cells can block an undo. Every other table
// is handled as a work table and restored row by row.
const QString tablaUsuario = QStringLiteral("temporal1");

// Las tablas se crean la primera vez que se anota un cambio: un proyecto
// anterior al historial se abre igual, también solo para leer.
void crearTablasHistorial(MotorBD &motor)
{
    motor.ejecutar(QStringLiteral(
        "create table if not exists historial (id INTEGER PRIMARY KEY, fecha TEXT NOT NULL, usuario TEXT, "
        "tipo TEXT NOT NULL, descripcion TEXT NOT NULL, registros INTEGER NOT NULL DEFAULT 0, deshecho TEXT, "
        "deshecho_por TEXT)"));
    // Sin tipo en antes y despues: cada valor se guarda tal como estaba.
    motor.ejecutar(QStringLiteral(
        "create table if not exists historial_valores (historial INTEGER NOT NULL, tabla TEXT NOT NULL COLLATE NOCASE, "
        "fila INTEGER NOT NULL, columna TEXT NOT NULL COLLATE NOCASE, antes, despues, "
        "PRIMARY KEY (historial, tabla, columna, fila)) WITHOUT ROWID"));
}

bool hayHistorial(MotorBD &motor)
{
    return motor.tablas().contains(QStringLiteral("historial"), Qt::CaseInsensitive);
}

bool esTablaUsuario(const QString &tabla)
{
    return tabla.compare(tablaUsuario, Qt::CaseInsensitive) == 0;
}

// Qué identifica una fila: en temporal1 su clave, que no cambia nunca (una
// tabla sin ella, que no sale de una importación, se sigue por su rowid); en
// las tablas de trabajo el rowid (si la tabla se rehace, la fila ya no está
// como la dejó el cambio y no se toca).
QString claveDeFila(MotorBD &motor, const QString &tabla)
{
    if (esTablaUsuario(tabla) && motor.nombresColumnas(tabla).contains(QStringLiteral("_clavepri"), Qt::CaseInsensitive))
        return QStringLiteral("[_clavepri]");
    return QStringLiteral("rowid");
}

// Converting to an explicit offset makes the ISO text end in the UTC offset, such as +02:00,
// instead of being a bare local time.
QString ahora()
{
    const QDateTime t = QDateTime::currentDateTime();
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate);
}

// id is INTEGER PRIMARY KEY, so last_insert_rowid() is the new entry's id. registros starts at its
// default of 0.
qint64 crearCambio(MotorBD &motor, const QString &tipo, const QString &descripcion)
{
    crearTablasHistorial(motor);
    motor.ejecutar(QStringLiteral("insert into historial (fecha, usuario, tipo, descripcion) values (?, ?, ?, ?)"),
                   {ahora(), nombreUsuarioSistema(), tipo, descripcion});
    return motor.valor(QStringLiteral("select last_insert_rowid()")).toLongLong();
}

// One insert-select per column copies the current value of every row that matches condicion. The
// condition's parameters are bound after the three fixed ones, in placeholder order: condition
// "codigo = ?" with parametros {12} binds {id, tabla, columna, 12}. The primary key allows each
// row only once per change, table and column.
void vigilarAntes(MotorBD &motor, qint64 id, const FilasVigiladas &v)
{
    for (const QString &columna : v.columnas)
        motor.ejecutar(QStringLiteral("insert into historial_valores (historial, tabla, fila, columna, antes) "
                                      "select ?, ?, %1, ?, %2 from %3 where %4")
                           .arg(claveDeFila(motor, v.tabla), sql::id(columna), sql::id(v.tabla), v.condicion),
                       QVariantList{id, v.tabla, columna} + v.parametros);
}

// Fills despues by looking up each recorded row by the same key, so a row that the change deleted
// gets NULL. Rows the change inserted were never recorded before, so they get nothing here.
void vigilarDespues(MotorBD &motor, qint64 id, const FilasVigiladas &v)
{
    for (const QString &columna : v.columnas)
        motor.ejecutar(QStringLiteral("update historial_valores set despues = (select %1 from %2 t where t.%3 = "
                                      "historial_valores.fila) where historial = ? and tabla = ? and columna = ?")
                           .arg(sql::id(columna), sql::id(v.tabla), claveDeFila(motor, v.tabla)),
                       {id, v.tabla, columna});
}

// The column order follows columnasCambio. A NULL deshecho becomes an empty string, which is how a
// change that has not been undone is recognised.
CambioManual cambioDe(const QSqlQuery &q)
{
    return {q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
            q.value(4).toString(), q.value(5).toLongLong(), q.value(6).toString(), q.value(7).toString()};
}

const QString columnasCambio =
    QStringLiteral("select id, fecha, usuario, tipo, descripcion, registros, deshecho, deshecho_por from historial");

CambioManual leerCambio(MotorBD &motor, qint64 id)
{
    QSqlQuery q = motor.consultar(columnasCambio + QStringLiteral(" where id = ?"), {id});
    if (!q.next())
        throw ErrorQuelon(QStringLiteral("No existe el cambio %1 en el historial").arg(id));
    return cambioDe(q);
}

struct ColumnaCambiada {
    QString tabla, columna;
};

QList<ColumnaCambiada> columnasCambiadas(MotorBD &motor, qint64 id)
{
    QList<ColumnaCambiada> r;
    QSqlQuery q = motor.consultar(
        QStringLiteral("select distinct tabla, columna from historial_valores where historial = ?"), {id});
    while (q.next())
        r.append({q.value(0).toString(), q.value(1).toString()});
    return r;
}

// Filas de la columna cuyo valor ya no es el que dejó el cambio (o que ya no
// existen); lleva el id del cambio, la tabla y la columna. BINARY: con
// NOCASE, un cambio solo de mayúsculas pasaría por igual.
QString filasCambiadasDespues(MotorBD &motor, const ColumnaCambiada &c)
{
    // "is" treats two NULLs as equal, so a cell the change left NULL that is still NULL counts as
    // unchanged. A row that no longer exists makes not exists true.
    return QStringLiteral("select v.fila from historial_valores v where v.historial = ? and v.tabla = ? "
                          "and v.columna = ? and not exists (select 1 from %1 t where t.%2 = v.fila "
                          "and t.%3 is v.despues collate binary)")
        .arg(sql::id(c.tabla), claveDeFila(motor, c.tabla), sql::id(c.columna));
}

// El motivo para no deshacer, o vacío si los registros siguen como los dejó el cambio.
QString motivoParaNoDeshacer(MotorBD &motor, const CambioManual &c, const QList<ColumnaCambiada> &columnas)
{
    QStringList consultas;
    QVariantList parametros;
    for (const ColumnaCambiada &col : columnas) {
        // Work-table rows never block the undo; they are checked one by one when they are
        // restored.
        if (!esTablaUsuario(col.tabla))
            continue;
        consultas << filasCambiadasDespues(motor, col);
        parametros << c.id << col.tabla << col.columna;
    }
    if (consultas.isEmpty())
        return {};
    // The per-column queries are joined with union, which removes duplicates, so a row changed in
    // two columns counts once. The parameters were appended in the same order, three per query.
    const qint64 cambiados =
        motor.valor(QStringLiteral("select count(*) from (%1)").arg(consultas.join(QStringLiteral(" union "))),
                    parametros)
            .toLongLong();
    if (cambiados == 0)
        return {};
    const QString cabeza = QStringLiteral("No se puede deshacer \"%1\": ").arg(c.descripcion);
    // Finds the newest later change, not yet undone, that recorded any of the same cells, so it
    // can be named as the one to undo first. If there is none, the rows were rewritten outside the
    // history.
    QSqlQuery posterior = motor.consultar(
        QStringLiteral("select h.id, h.descripcion from historial h where h.id > ? and h.deshecho is null and "
                       "exists (select 1 from historial_valores a join historial_valores b on b.historial = h.id "
                       "and b.tabla = a.tabla and b.columna = a.columna and b.fila = a.fila where a.historial = ?) "
                       "order by h.id desc limit 1"),
        {c.id, c.id});
    if (posterior.next())
        return cabeza + QStringLiteral("el cambio posterior \"%1\" (n.º %2) tocó los mismos registros. "
                                       "Deshaga antes ese cambio.")
                            .arg(posterior.value(1).toString())
                            .arg(posterior.value(0).toLongLong());
    return cabeza + QStringLiteral("%1 de sus %2 registros han cambiado después (una ejecución posterior los "
                                   "ha vuelto a escribir).")
                        .arg(cambiados)
                        .arg(c.registros);
}

// Devuelve los valores de antes a las filas de temporal1 de una columna, todas
// de una vez (una pasada de reemplazo puede llevar un millón).
void devolverColumna(MotorBD &motor, qint64 id, const QString &columna)
{
    const QVariantList cambio{id, tablaUsuario, columna};
    const QString clave = claveDeFila(motor, tablaUsuario);
    // The six placeholders are two copies of change, table and column. The first copy is for the
    // subquery that fetches the old value, the second for the list of rows to update, so only
    // recorded rows are written.
    motor.ejecutar(QStringLiteral("update temporal1 set %1 = (select v.antes from historial_valores v where "
                                  "v.historial = ? and v.tabla = ? and v.columna = ? and v.fila = temporal1.%2) "
                                  "where %2 in (select fila from historial_valores where historial = ? and "
                                  "tabla = ? and columna = ?)")
                       .arg(sql::id(columna), clave),
                   cambio + cambio);
}

struct ValorCambiado {
    QString columna;
    QVariant antes, despues;
};

// Devuelve los valores de antes a las filas de una tabla de trabajo (pocas:
// las de una calle o una dirección). Una fila vuelve solo si sigue entera
// como la dejó el cambio; si no, la tabla se rehízo después y la fila es ya
// otra. Devuelve cuántas no volvieron.
int devolverFilasTrabajo(MotorBD &motor, qint64 id, const QString &tabla)
{
    // A work table that no longer exists has nothing to restore and counts no rows as out of date.
    if (!motor.tablas().contains(tabla, Qt::CaseInsensitive))
        return 0;
    QMap<qint64, QList<ValorCambiado>> filas;
    QSqlQuery q = motor.consultar(QStringLiteral("select fila, columna, antes, despues from historial_valores "
                                                 "where historial = ? and tabla = ?"),
                                  {id, tabla});
    while (q.next())
        filas[q.value(0).toLongLong()].append({q.value(1).toString(), q.value(2), q.value(3)});
    int desfasadas = 0;
    for (auto f = filas.cbegin(); f != filas.cend(); ++f) {
        QStringList iguales, asignaciones;
        QVariantList despues, antes;
        for (const ValorCambiado &v : f.value()) {
            iguales << QStringLiteral("%1 is ? collate binary").arg(sql::id(v.columna));
            asignaciones << QStringLiteral("%1 = ?").arg(sql::id(v.columna));
            despues << v.despues;
            antes << v.antes;
        }
        const QString donde = QStringLiteral(" where rowid = ?");
        // For row 7 with columns a and b, this counts rows where rowid = 7 and both a and b still
        // hold their despues values, compared binary with NULL equal to NULL. Zero means the row
        // is no longer what the change left.
        if (motor.valor(QStringLiteral("select count(*) from %1").arg(sql::id(tabla)) + donde + QStringLiteral(" and ") +
                            iguales.join(QStringLiteral(" and ")),
                        QVariantList{f.key()} + despues)
                .toInt() == 0) {
            ++desfasadas;
            continue;
        }
        // The before values are bound in the same order as the assignments, with the rowid
        // appended last for the where clause.
        motor.ejecutar(QStringLiteral("update %1 set %2").arg(sql::id(tabla), asignaciones.join(QStringLiteral(", "))) +
                           donde,
                       antes << f.key());
    }
    return desfasadas;
}

} // namespace

qint64 hacerCambioManual(MotorBD &motor, const QString &tipo, const QString &descripcion,
                         const QList<FilasVigiladas> &vigiladas, const std::function<void()> &cambio)
{
    qint64 id = 0;
    // The entry, both snapshots, the change itself and the clean-up run in this order inside one
    // enUnaTransaccion call. vigilarDespues only fills cells that vigilarAntes inserted.
    motor.enUnaTransaccion([&] {
        id = crearCambio(motor, tipo, descripcion);
        for (const FilasVigiladas &v : vigiladas)
            vigilarAntes(motor, id, v);
        cambio();
        for (const FilasVigiladas &v : vigiladas)
            vigilarDespues(motor, id, v);
        // Cells the change left identical, compared binary, are dropped. If none remain, the entry
        // is deleted and 0 is returned, so a change that altered nothing leaves no trace.
        motor.ejecutar(QStringLiteral("delete from historial_valores where historial = ? and antes is despues "
                                      "collate binary"),
                       {id});
        if (motor.valor(QStringLiteral("select count(*) from historial_valores where historial = ?"), {id}).toLongLong() ==
            0) {
            motor.ejecutar(QStringLiteral("delete from historial where id = ?"), {id});
            id = 0;
            return;
        }
        // registros counts distinct rows of temporal1 only. A change to three rows in two columns
        // stores six cells but sets registros to 3.
        motor.ejecutar(QStringLiteral("update historial set registros = (select count(distinct fila) from "
                                      "historial_valores where historial = ? and tabla = ?) where id = ?"),
                       {id, tablaUsuario, id});
    });
    return id;
}

// The entry has no stored values, so undoing it restores nothing and only marks it as undone.
qint64 anotarCambioExterno(MotorBD &motor, const QString &tipo, const QString &descripcion)
{
    qint64 id = 0;
    motor.enUnaTransaccion([&] { id = crearCambio(motor, tipo, descripcion); });
    return id;
}

AnotacionFilas::AnotacionFilas(MotorBD &motor, QString tipo, QString descripcion, QString tabla, QString columna)
    : motor_(motor), tipo_(std::move(tipo)), descripcion_(std::move(descripcion)), tabla_(std::move(tabla)),
      columna_(std::move(columna))
{
    // Antes de que quien anota abra sus lecturas: cambiar el esquema con una
    // lectura a medias la estropearía.
    crearTablasHistorial(motor_);
}

AnotacionFilas::~AnotacionFilas() = default;

void AnotacionFilas::anotar(qint64 rowid, const QString &despues)
{
    // The entry and both statements are created on the first call, so an AnotacionFilas that never
    // records anything leaves no entry. Parameters 1 to 3 of the insert and the id of the count
    // update are bound once; later calls rebind only despues and the rowid.
    if (!id_) {
        id_ = crearCambio(motor_, tipo_, descripcion_);
        valor_ = std::make_unique<SentenciaNativa>(
            motor_, QStringLiteral("insert into historial_valores (historial, tabla, fila, columna, antes, despues) "
                                   "select ?, ?, %1, ?, %2, ? from %3 where rowid = ?")
                        .arg(claveDeFila(motor_, tabla_), sql::id(columna_), sql::id(tabla_)));
        cuenta_ = std::make_unique<SentenciaNativa>(
            motor_, QStringLiteral("update historial set registros = registros + 1 where id = ?"));
        cuenta_->enlazar(1, id_);
        valor_->enlazar(1, id_);
        valor_->enlazar(2, tabla_);
        valor_->enlazar(3, columna_);
    }
    valor_->enlazar(4, despues);
    valor_->enlazar(5, rowid);
    // antes is read from the table by this insert, so each call must come before the row is
    // written. registros grows by one with every call.
    valor_->ejecutar();
    cuenta_->ejecutar();
}

QList<CambioManual> leerHistorial(MotorBD &motor)
{
    QList<CambioManual> r;
    if (!hayHistorial(motor))
        return r;
    QSqlQuery q = motor.consultar(columnasCambio + QStringLiteral(" order by id desc"));
    while (q.next())
        r.append(cambioDe(q));
    return r;
}

CambioManual ultimoCambio(MotorBD &motor)
{
    if (!hayHistorial(motor))
        return {};
    // Only entries not yet undone are considered; when there are none, a default CambioManual is
    // returned.
    QSqlQuery q = motor.consultar(columnasCambio + QStringLiteral(" where deshecho is null order by id desc limit 1"));
    return q.next() ? cambioDe(q) : CambioManual{};
}

ResultadoDeshacer deshacerCambio(MotorBD &motor, qint64 id)
{
    if (!hayHistorial(motor))
        throw ErrorQuelon(QStringLiteral("El proyecto no tiene cambios manuales que deshacer"));
    // leerCambio throws if the id is not in the history; tablasDesfasadas starts empty.
    ResultadoDeshacer r{leerCambio(motor, id), {}};
    const CambioManual &c = r.cambio;
    if (!c.deshecho.isEmpty())
        throw ErrorQuelon(QStringLiteral("\"%1\" ya se deshizo el %2").arg(c.descripcion, c.deshecho));
    if (c.tipo == cambio::variante)
        throw ErrorQuelon(QStringLiteral("No se puede deshacer \"%1\": el servicio Variantero no tiene una operación "
                                         "para borrar variantes. Pida la baja a quien mantiene el variantero.")
                              .arg(c.descripcion));
    motor.enUnaTransaccion([&] {
        // The check runs in the same transaction as the restore that follows it.
        const QList<ColumnaCambiada> columnas = columnasCambiadas(motor, id);
        const QString motivo = motivoParaNoDeshacer(motor, c, columnas);
        if (!motivo.isEmpty())
            throw ErrorQuelon(motivo);
        QStringList trabajo;
        // temporal1 is restored per column. Each work table is listed once, compared
        // case-insensitively, because it is restored per row for all its columns together.
        for (const ColumnaCambiada &col : columnas) {
            if (esTablaUsuario(col.tabla))
                devolverColumna(motor, id, col.columna);
            else if (!trabajo.contains(col.tabla, Qt::CaseInsensitive))
                trabajo << col.tabla;
        }
        // A work table whose rows did not all return is reported in tablasDesfasadas, but the undo
        // still completes and is marked.
        for (const QString &tabla : std::as_const(trabajo))
            if (devolverFilasTrabajo(motor, id, tabla) > 0)
                r.tablasDesfasadas << tabla;
        // Recording the time and user here is what makes a second undo of this change fail at the
        // deshecho check.
        motor.ejecutar(QStringLiteral("update historial set deshecho = ?, deshecho_por = ? where id = ?"),
                       {ahora(), nombreUsuarioSistema(), id});
    });
    return r;
}

} // namespace quelon
