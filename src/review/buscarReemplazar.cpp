/*
 * Implements search over the grid's own query and replacement in one column of temporal1, the only
 * table that accepts writes. Searches run the grid statement unchanged and count rows from 0 until
 * a value contains the literal. Replacements go through EscritorColumna, which checks the table
 * and column, reads rowid and value in rowid order from an offset, and writes each change with
 * bound values plus a history annotation. reemplazarSiguientes drives a pass, asking and reporting
 * through SeguimientoPasada and committing in groups; reemplazarEnFila changes a single row inside
 * one transaction.
 */
#include "review/buscarReemplazar.h"

#include "base/cifraConMiles.h"
#include "base/errorQuelon.h"
#include "store/columnasExportacion.h"
#include "store/dialectoSQL.h"
#include "store/historial.h"
#include "store/motorBD.h"
#include "store/sentenciaNativa.h"
#include "store/utilQuelon.h"

#include <algorithm>

namespace quelon {

// Both counts go through cifraConMiles before being put into the message.
QString textoCuentaReemplazo(qint64 reemplazados, qint64 visitados)
{
    return QStringLiteral("Registros reemplazados: %1 de %2 revisados")
        .arg(cifraConMiles(reemplazados), cifraConMiles(visitados));
}

namespace {

const QString tablaReemplazable = QStringLiteral("temporal1");

// Solo a-z: la regla de las búsquedas no toca las letras acentuadas ni la ñ.
QString mayusculasAZ(const QString &texto)
{
    // Each a-z unit drops by the distance from 'a' to 'A', so "abc1" becomes "ABC1"; every other
    // character keeps its case.
    QString r = texto;
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    return r;
}

// Una columna numérica no debe recibir texto: SQLite lo guardaría sin avisar.
bool columnaNumerica(MotorBD &motor, const QString &tabla, const QString &columna)
{
    // Column names match regardless of case, and the first match decides. Entero, Doble and Logico
    // count as numeric. Reaching the throw means the table has no column of that name.
    for (const DefinicionColumna &c : motor.columnas(tabla)) {
        if (c.nombre.compare(columna, Qt::CaseInsensitive) != 0)
            continue;
        const ClaseColumna clase = claseDeColumna(c).clase;
        return clase == ClaseColumna::Entero || clase == ClaseColumna::Doble || clase == ClaseColumna::Logico;
    }
    throw ErrorQuelon(QStringLiteral("No existe la columna %1 en la tabla %2").arg(columna, tabla));
}

// Lectura y escritura de una columna de temporal1 por rowid, en el orden
// natural de la tabla (el de la rejilla sobre "select * from temporal1").
class EscritorColumna {
public:
    // Members are built in declaration order, so comprobarTabla runs and may throw before the
    // annotation and both statements exist. limite -1 binds a negative LIMIT, which SQLite reads
    // as no limit. desde becomes the OFFSET, clamped to 0.
    EscritorColumna(MotorBD &motor, const QString &tabla, const QString &columna, const Sustitucion &s, int desde,
                    int limite = -1)
        : columna_(columna), numerica_(comprobarTabla(motor, tabla, columna)),
          anotacion_(motor, cambio::reemplazo, descripcionReemplazo(s, columna), tabla, columna),
          lectura_(motor, QStringLiteral("select rowid, ") + sql::id(columna) + QStringLiteral(" from ") +
                              sql::id(tabla) + QStringLiteral(" order by rowid limit ? offset ?")),
          escritura_(motor, QStringLiteral("update ") + sql::id(tabla) + QStringLiteral(" set ") + sql::id(columna) +
                                QStringLiteral(" = ? where rowid = ?"))
    {
        lectura_.enlazar(1, qint64(limite));
        lectura_.enlazar(2, qint64(std::max(desde, 0)));
    }

    // Siguiente registro; false al final.
    bool siguiente() { return lectura_.siguiente(); }
    bool nulo() const { return lectura_.nulo(1); }
    QString valor() const { return lectura_.texto(1); }

    // Escribe el valor en el registro actual y lo anota en el historial (en
    // la transacción abierta).
    void escribir(const QString &valor)
    {
        if (numerica_) {
            bool numero = false;
            valor.trimmed().toDouble(&numero);
            if (!numero)
                throw ErrorQuelon(QStringLiteral("\"%1\" no es un valor válido para la columna numérica %2")
                                      .arg(valor, columna_));
        }
        // Column 0 of the read statement is the rowid. The annotation runs before the update, so
        // if anotar throws the row keeps its old value.
        anotacion_.anotar(lectura_.entero(0), valor);
        escritura_.enlazar(1, valor);
        escritura_.enlazar(2, lectura_.entero(0));
        escritura_.ejecutar();
    }

private:
    static bool comprobarTabla(MotorBD &motor, const QString &tabla, const QString &columna)
    {
        if (!admiteReemplazo(tabla))
            throw ErrorQuelon(QStringLiteral("En la tabla %1 solo se puede buscar").arg(tabla));
        // Una clave o un estado cambiados a mano romperían el enlace con las tablas de trabajo.
        if (esColumnaInterna(columna))
            throw ErrorQuelon(QStringLiteral("La columna %1 es interna del programa: no se puede reemplazar").arg(columna));
        return columnaNumerica(motor, tabla, columna);
    }

    static QString descripcionReemplazo(const Sustitucion &s, const QString &columna)
    {
        // Example: character mode with buscado "-", reemplazo "_" and column NOMBRE gives
        // Reemplazar el carácter "-" por "_" en la columna NOMBRE.
        const QString que = s.modo == Sustitucion::Modo::Caracter ? QStringLiteral("el carácter \"%1\"").arg(s.buscado)
                                                                   : QStringLiteral("\"%1\"").arg(s.buscado);
        return QStringLiteral("Reemplazar %1 por \"%2\" en la columna %3").arg(que, s.reemplazo, columna);
    }

    QString columna_;
    bool numerica_;
    AnotacionFilas anotacion_;
    SentenciaNativa lectura_;
    SentenciaNativa escritura_;
};

} // namespace

QStringList columnasOfrecidas(const QStringList &columnas)
{
    QStringList r;
    for (const QString &c : columnas)
        if (!esColumnaInterna(c))
            r << c;
    return r;
}

// Compared without case, so "TEMPORAL1" is accepted as well.
bool admiteReemplazo(const QString &tabla)
{
    return tabla.compare(tablaReemplazable, Qt::CaseInsensitive) == 0;
}

bool contieneLiteral(const QString &valor, const QString &literal, bool ignorarMayusculas)
{
    // An empty literal never matches, unlike QString::contains, which finds the empty string in
    // any value.
    if (literal.isEmpty())
        return false;
    // Both sides are folded with mayusculasAZ and then compared exactly, so Qt's own case folding
    // never applies.
    if (ignorarMayusculas)
        return mayusculasAZ(valor).contains(mayusculasAZ(literal), Qt::CaseSensitive);
    return valor.contains(literal, Qt::CaseSensitive);
}

Sustitucion Sustitucion::literal(const QString &buscado, const QString &reemplazo)
{
    return {Modo::Literal, buscado, reemplazo};
}

Sustitucion Sustitucion::caracter(char32_t codigo, const QString &reemplazo)
{
    return {Modo::Caracter, QString::fromUcs4(&codigo, 1), reemplazo};
}

bool Sustitucion::afecta(const QString &valor) const
{
    // Always case-sensitive, whatever the search options say, so a replacement only touches values
    // that contain buscado exactly.
    return contieneLiteral(valor, buscado, false);
}

QString Sustitucion::aplicar(const QString &valor) const
{
    if (buscado.isEmpty())
        return valor;
    // Example with the value "abab": character "a" to "X" gives "XbXb", while literal "ab" to "X"
    // replaces only the first hit and gives "Xab". A value without buscado comes back unchanged.
    if (modo == Modo::Caracter)
        return QString(valor).replace(buscado, reemplazo, Qt::CaseSensitive);
    const qsizetype donde = valor.indexOf(buscado, 0, Qt::CaseSensitive);
    return donde < 0 ? valor : QString(valor).replace(donde, buscado.size(), reemplazo);
}

ResultadoBusqueda buscarLiteral(MotorBD &motor, const ConsultaRejilla &consulta, int indiceColumna,
                                const QString &literal, bool ignorarMayusculas, int desde)
{
    ResultadoBusqueda r;
    // La misma sentencia que la rejilla, no una derivada: SQLite podría
    // resolver otra con un índice y dar las filas en otro orden.
    SentenciaNativa q(motor, consulta.sentencia);
    q.enlazarTodos(consulta.parametros);
    int fila = 0;
    // fila counts every row of the statement from 0, which is the grid's row number. Rows before
    // desde are still read and skipped, and null values never match.
    for (; q.siguiente(); ++fila) {
        if (fila < desde)
            continue;
        if (!q.nulo(indiceColumna) && contieneLiteral(q.texto(indiceColumna), literal, ignorarMayusculas)) {
            r.fila = fila;
            break;
        }
    }
    // With no match, fila equals the number of rows read. With 5 rows and no hit, ultima is 4;
    // with no rows at all, ultima stays -1.
    if (r.fila < 0)
        r.ultima = fila - 1;
    return r;
}

ResultadoPasada reemplazarSiguientes(MotorBD &motor, const PasadaReemplazo &pasada, SeguimientoPasada &seguimiento)
{
    const Sustitucion &s = pasada.sustitucion;
    const int desde = std::max(pasada.desde, 0);
    EscritorColumna registros(motor, pasada.tabla, pasada.columna, s, desde);
    ResultadoPasada r;
    // Lo escrito se confirma por grupos: una caída pierde solo el último.
    EscrituraAgrupada grupo(motor);
    // After a SiATodos answer, aTodos skips the question for every later row of this pass.
    bool aTodos = false;
    bool parar = false;
    while (!parar && registros.siguiente()) {
        // Counted before the test, so visitados includes rows that are null or unaffected.
        ++r.visitados;
        const QString actual = registros.valor();
        if (!registros.nulo() && s.afecta(actual)) {
            const QString nuevo = s.aplicar(actual);
            bool escribir = true;
            if (pasada.preguntar && !aTodos) {
                // Lo ya contestado no espera en una transacción abierta a la siguiente respuesta.
                grupo.confirmarYa();
                switch (seguimiento.preguntar(actual, nuevo)) {
                case RespuestaReemplazo::Si: break;
                case RespuestaReemplazo::SiATodos: aTodos = true; break;
                case RespuestaReemplazo::Cancelar:
                    r.cancelada = true;
                    parar = true;
                    escribir = false;
                    break;
                // No and Cerrada both skip this row and let the pass go on.
                default: escribir = false; break;
                }
            }
            if (escribir) {
                registros.escribir(nuevo);
                ++r.reemplazados;
                grupo.puntoDeConfirmacion();
            }
        }
        // Called for every visited row, written or not. Cancellation is checked only after it, so
        // a cancel request takes effect between rows.
        seguimiento.avance(r.reemplazados, r.visitados);
        parar = parar || seguimiento.cancelado();
    }
    // Al parar, el registro actual pasa al siguiente; al final, queda en el último.
    const int ultimaVisitada = desde + int(r.visitados) - 1;
    r.filaFinal = parar && registros.siguiente() ? ultimaVisitada + 1 : ultimaVisitada;
    return r;
}

bool reemplazarEnFila(MotorBD &motor, const QString &tabla, const QString &columna, int fila,
                      const Sustitucion &sustitucion)
{
    bool hecho = false;
    // Read, check and write all run in one transaction. Limit 1 with offset fila reads only that
    // row. hecho is false when the row does not exist, is null, or lacks buscado (compared
    // case-sensitively).
    motor.enUnaTransaccion([&] {
        EscritorColumna registro(motor, tabla, columna, sustitucion, fila, 1);
        hecho = registro.siguiente() && !registro.nulo() && sustitucion.afecta(registro.valor());
        if (hecho)
            registro.escribir(sustitucion.aplicar(registro.valor()));
    });
    return hecho;
}

} // namespace quelon
