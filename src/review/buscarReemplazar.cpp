#include "review/buscarReemplazar.h"

#include "base/errorQuelon.h"
#include "store/dialectoSQL.h"
#include "store/motorBD.h"

#include <QSqlQuery>

#include <algorithm>

namespace quelon {

namespace {

const QString tablaReemplazable = QStringLiteral("temporal1");

// Solo a-z: la regla de las búsquedas no toca las letras acentuadas ni la ñ.
QString mayusculasAZ(const QString &texto)
{
    QString r = texto;
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    return r;
}

// Afinidad numérica de SQLite (reglas de su documentación): en esas columnas
// un texto que no es número se guardaría como texto sin avisar.
bool columnaNumerica(MotorBD &motor, const QString &tabla, const QString &columna)
{
    for (const DefinicionColumna &c : motor.columnas(tabla)) {
        if (c.nombre.compare(columna, Qt::CaseInsensitive) != 0)
            continue;
        const QString tipo = c.tipo.toUpper();
        if (tipo.contains(QLatin1String("INT")))
            return true;
        if (tipo.isEmpty() || tipo.contains(QLatin1String("CHAR")) || tipo.contains(QLatin1String("CLOB")) ||
            tipo.contains(QLatin1String("TEXT")) || tipo.contains(QLatin1String("BLOB")))
            return false;
        return true;
    }
    throw ErrorQuelon(QStringLiteral("No existe la columna %1 en la tabla %2").arg(columna, tabla));
}

// Lectura y escritura de una columna de temporal1 por rowid, en el orden
// natural de la tabla (el de la rejilla sobre "select * from temporal1").
class EscritorColumna {
public:
    EscritorColumna(MotorBD &motor, const QString &tabla, const QString &columna)
        : motor_(motor), tabla_(tabla), columna_(columna)
    {
        if (!admiteReemplazo(tabla))
            throw ErrorQuelon(QStringLiteral("En la tabla %1 solo se puede buscar").arg(tabla));
        numerica_ = columnaNumerica(motor, tabla, columna);
        escritura_ = motor.preparar(QStringLiteral("update ") + sql::id(tabla) + QStringLiteral(" set ") +
                                    sql::id(columna) + QStringLiteral(" = ? where rowid = ?"));
    }

    QSqlQuery leerDesde(int fila, int limite = -1)
    {
        return motor_.consultar(QStringLiteral("select rowid, ") + sql::id(columna_) + QStringLiteral(" from ") +
                                    sql::id(tabla_) + QStringLiteral(" order by rowid limit ? offset ?"),
                                {limite, fila});
    }

    void escribir(const QVariant &rowid, const QString &valor)
    {
        if (numerica_) {
            bool numero = false;
            valor.trimmed().toDouble(&numero);
            if (!numero)
                throw ErrorQuelon(QStringLiteral("\"%1\" no es un valor válido para la columna numérica %2")
                                      .arg(valor, columna_));
        }
        escritura_.bindValue(0, valor);
        escritura_.bindValue(1, rowid);
        MotorBD::ejecutarPreparada(escritura_);
    }

private:
    MotorBD &motor_;
    QString tabla_, columna_;
    bool numerica_ = false;
    QSqlQuery escritura_;
};

} // namespace

QStringList columnasOfrecidas(const QStringList &columnas)
{
    QStringList r;
    for (const QString &c : columnas)
        if (!c.startsWith(QLatin1String("__")))
            r << c;
    return r;
}

bool admiteReemplazo(const QString &tabla)
{
    return tabla.compare(tablaReemplazable, Qt::CaseInsensitive) == 0;
}

bool contieneLiteral(const QString &valor, const QString &literal, bool ignorarMayusculas)
{
    if (literal.isEmpty())
        return false;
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
    return contieneLiteral(valor, buscado, false);
}

QString Sustitucion::aplicar(const QString &valor) const
{
    if (buscado.isEmpty())
        return valor;
    if (modo == Modo::Caracter)
        return QString(valor).replace(buscado, reemplazo, Qt::CaseSensitive);
    const qsizetype donde = valor.indexOf(buscado, 0, Qt::CaseSensitive);
    return donde < 0 ? valor : QString(valor).replace(donde, buscado.size(), reemplazo);
}

ResultadoBusqueda buscarLiteral(MotorBD &motor, const ConsultaRejilla &consulta, int indiceColumna,
                                const QString &literal, bool ignorarMayusculas, int desde)
{
    ResultadoBusqueda r;
    QSqlQuery q = motor.consultar(consulta.sentencia, consulta.parametros);
    int fila = 0;
    for (; q.next(); ++fila) {
        if (fila < desde)
            continue;
        const QVariant v = q.value(indiceColumna);
        if (!v.isNull() && contieneLiteral(v.toString(), literal, ignorarMayusculas)) {
            r.fila = fila;
            break;
        }
    }
    if (r.fila < 0)
        r.ultima = fila - 1;
    return r;
}

ResultadoPasada reemplazarSiguientes(MotorBD &motor, const PasadaReemplazo &pasada, SeguimientoPasada &seguimiento)
{
    EscritorColumna columna(motor, pasada.tabla, pasada.columna);
    const Sustitucion &s = pasada.sustitucion;
    const int desde = std::max(pasada.desde, 0);
    ResultadoPasada r;
    QSqlQuery lectura = columna.leerDesde(desde);
    // Lo escrito se confirma por grupos: una caída pierde solo el último.
    EscrituraAgrupada grupo(motor);
    bool aTodos = false;
    bool parar = false;
    while (!parar && lectura.next()) {
        ++r.visitados;
        const QVariant valor = lectura.value(1);
        const QString actual = valor.toString();
        if (!valor.isNull() && s.afecta(actual)) {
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
                default: escribir = false; break;
                }
            }
            if (escribir) {
                columna.escribir(lectura.value(0), nuevo);
                ++r.reemplazados;
                grupo.puntoDeConfirmacion();
            }
        }
        seguimiento.avance(r.reemplazados, r.visitados);
        parar = parar || seguimiento.cancelado();
    }
    // Al parar, el registro actual pasa al siguiente; al final, queda en el último.
    const int ultimaVisitada = desde + int(r.visitados) - 1;
    r.filaFinal = parar && lectura.next() ? ultimaVisitada + 1 : ultimaVisitada;
    return r;
}

bool reemplazarEnFila(MotorBD &motor, const QString &tabla, const QString &columna, int fila,
                      const Sustitucion &sustitucion)
{
    EscritorColumna escritor(motor, tabla, columna);
    QSqlQuery q = escritor.leerDesde(std::max(fila, 0), 1);
    if (!q.next() || q.value(1).isNull() || !sustitucion.afecta(q.value(1).toString()))
        return false;
    escritor.escribir(q.value(0), sustitucion.aplicar(q.value(1).toString()));
    return true;
}

} // namespace quelon
