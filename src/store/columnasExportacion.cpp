#include "store/columnasExportacion.h"

#include "base/paradaOrdenada.h"
#include "store/dialectoSQL.h"
#include "base/errorQuelon.h"
#include "store/motorBD.h"
#include "store/utilQuelon.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace quelon {

ColumnaExportada claseDeColumna(const DefinicionColumna &c)
{
    ColumnaExportada r;
    r.nombre = c.nombre;
    const QString t = c.tipo.toUpper();
    static const QRegularExpression longitud(QStringLiteral("\\(\\s*(\\d+)"));
    const auto m = longitud.match(t);
    auto contiene = [&t](const char *p) { return t.contains(QLatin1String(p)); };
    if (contiene("CHAR") || contiene("TEXT") || contiene("CLOB") || contiene("MEMO")) {
        r.clase = ClaseColumna::Texto;
        r.longitud = m.hasMatch() ? m.captured(1).toInt() : 0;
    } else if (contiene("BIT") || contiene("BOOL") || contiene("YESNO") || contiene("LOGICAL")) {
        r.clase = ClaseColumna::Logico;
    } else if (contiene("INT") || contiene("COUNTER")) {
        r.clase = ClaseColumna::Entero;
    } else if (contiene("DOUB") || contiene("REAL") || contiene("FLOA") || contiene("NUMERIC") || contiene("DECIMAL") ||
               contiene("MONEY") || contiene("CURRENCY")) {
        r.clase = ClaseColumna::Doble;
    } else if (contiene("DATE") || contiene("TIME")) {
        r.clase = ClaseColumna::Fecha;
    } else if (contiene("BINARY") || contiene("BLOB")) {
        r.clase = ClaseColumna::Binario;
    }
    return r;
}

FechaHoraTexto leerFechaHora(const QString &t)
{
    FechaHoraTexto f;
    f.fecha = QDate::fromString(t.left(10), Qt::ISODate);
    const QString resto = t.mid(11).trimmed();
    f.conHora = t.size() > 10 && !resto.isEmpty();
    if (f.conHora)
        f.hora = QTime::fromString(resto.left(8), resto.size() >= 8 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
    return f;
}

void comprobarTablaExportable(MotorBD &motor, const QString &tabla)
{
    if (!existeTabla(tabla, motor))
        throw ErrorQuelon(QStringLiteral("El proyecto no tiene la tabla %1").arg(tabla));
}

QList<ColumnaExportada> columnasDeTabla(MotorBD &motor, const QString &tabla)
{
    QList<ColumnaExportada> l;
    for (const DefinicionColumna &c : motor.columnas(tabla))
        l << claseDeColumna(c);
    return l;
}

bool seExportaColumna(const QString &nombre)
{
    return !nombre.startsWith(QLatin1Char('_'));
}

QList<DefinicionColumna> definicionesExportadas(MotorBD &motor, const QString &tabla)
{
    QList<DefinicionColumna> l;
    for (const DefinicionColumna &c : motor.columnas(tabla))
        if (seExportaColumna(c.nombre))
            l << c;
    if (l.isEmpty())
        throw ErrorQuelon(QStringLiteral("La tabla %1 no tiene columnas que exportar").arg(tabla));
    return l;
}

QList<ColumnaExportada> columnasExportadas(MotorBD &motor, const QString &tabla)
{
    QList<ColumnaExportada> l;
    for (const DefinicionColumna &c : definicionesExportadas(motor, tabla))
        l << claseDeColumna(c);
    return l;
}

LecturaTabla::LecturaTabla(MotorBD &motor, const QString &tabla, const QList<ColumnaExportada> &columnas)
{
    QStringList nombres;
    for (const auto &c : columnas)
        nombres << c.nombre;
    const QString select = QStringLiteral("SELECT %1 FROM %2").arg(sql::ids(nombres), sql::id(tabla));
    sqlite3 *h = motor.manejador();
    if (!h || sqlite3_prepare_v2(h, select.toUtf8().constData(), -1, &st_, nullptr) != SQLITE_OK)
        throw ErrorQuelon(QStringLiteral("Error en el proceso\r\n\r\n") + select + QStringLiteral("\r\n\r\n") +
                          (h ? textoErrorSqlite(h) : QString()));
}

LecturaTabla::~LecturaTabla()
{
    sqlite3_finalize(st_);
}

void comprobarParadaExportacion()
{
    comprobarParada("Exportación interrumpida: no se ha escrito nada.");
}

bool LecturaTabla::siguiente()
{
    comprobarParadaExportacion();
    const int r = sqlite3_step(st_);
    if (r == SQLITE_ROW)
        return true;
    if (r != SQLITE_DONE)
        throw ErrorQuelon(textoErrorSqlite(sqlite3_db_handle(st_)));
    return false;
}

bool LecturaTabla::nulo(int i) const
{
    return sqlite3_column_type(st_, i) == SQLITE_NULL;
}

qint64 LecturaTabla::entero(int i) const
{
    return sqlite3_column_int64(st_, i);
}

double LecturaTabla::doble(int i) const
{
    return sqlite3_column_double(st_, i);
}

QString LecturaTabla::texto(int i) const
{
    const auto *p = static_cast<const char16_t *>(sqlite3_column_text16(st_, i));
    const int n = sqlite3_column_bytes16(st_, i);
    return QString::fromUtf16(p, n / 2);
}

} // namespace quelon
