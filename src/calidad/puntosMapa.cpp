/*
 * Finds which registered process supplies point columns in table temporal1, reads those points for
 * the map, and maps a clicked coordinate back to a grid row. fuentePuntos chooses the columns.
 * leerPuntos turns them into parallel x, y, state and method vectors plus label lists.
 * filaDelPunto reruns the grid's own query. Group indices are quint8 with 255 reserved for an
 * empty map pixel, so both groupings use indices 0 to 254.
 */
#include "calidad/puntosMapa.h"

#include "location/procesoCoordenadas.h"
#include "procesos/descripcionProceso.h"
#include "procesos/recuentoEstados.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "store/motorBD.h"
#include "store/sentenciaNativa.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace quelon {

namespace {

// Índice del grupo de un valor; los grupos nuevos se anotan por orden de
// aparición. Más de 254 valores distintos no caben en la leyenda: van juntos al
// último (255 es "ningún punto" en la imagen del mapa).
template <class T>
class Grupos {
public:
    // New values get 0, 1, 2… in order of appearance. The 255th distinct value gets 254 and is
    // listed. Every later new value also gets 254 but is not listed, so label 254 stands for all
    // of them. With 300 states, for example, index 254 covers the last 46.
    quint8 de(const T &valor)
    {
        const auto i = indices_.constFind(valor);
        if (i != indices_.cend())
            return i.value();
        const quint8 n = quint8(std::min<qsizetype>(valores_.size(), 254));
        if (valores_.size() < 255)
            valores_ << valor;
        indices_.insert(valor, n);
        return n;
    }
    const QList<T> &valores() const { return valores_; }

private:
    QHash<T, quint8> indices_;
    QList<T> valores_;
};

} // namespace

QString columnaReal(const QStringList &columnas, const QString &nombre)
{
    const auto i = std::find_if(columnas.begin(), columnas.end(),
                                [&](const QString &c) { return c.compare(nombre, Qt::CaseInsensitive) == 0; });
    // Returns the table's own spelling of the name, ignoring case; an empty name or no match gives
    // an empty string, which callers treat as missing.
    return i == columnas.end() || nombre.isEmpty() ? QString() : *i;
}

std::optional<FuentePuntos> fuentePuntos(TDataQuelon &datos)
{
    MotorBD &motor = datos.motor();
    const QStringList columnas = motor.nombresColumnas(QStringLiteral("temporal1"));
    const QList<FilaParametro> filas = leerFilasParametros(datos);
    std::optional<FuentePuntos> fuente;
    QString metodo;
    const DescripcionProceso *conMetodo = nullptr;
    // Each process reads its own parameters from the same rows. The first one naming an existing
    // method column supplies the method. Among coordinate processes whose four columns all exist,
    // the last one overwrites the earlier ones.
    for (const DescripcionProceso *d : procesosRegistrados()) {
        const std::unique_ptr<ParametrosProceso> p = d->nuevosParametros();
        p->leer(filas);
        if (const QString m = columnaReal(columnas, d->columnaMetodo(*p)); !m.isEmpty() && !conMetodo) {
            metodo = m;
            conMetodo = d;
        }
        const auto *c = dynamic_cast<const ParametrosCoordenadas *>(p.get());
        if (!c)
            continue;
        const ColumnasPuntos puntos{QStringLiteral("temporal1"), columnaReal(columnas, c->coColCodVia),
                                    columnaReal(columnas, c->coColX), columnaReal(columnas, c->coColY),
                                    columnaReal(columnas, d->columnaEstado())};
        if (!puntos.via.isEmpty() && !puntos.x.isEmpty() && !puntos.y.isEmpty() && !puntos.estado.isEmpty())
            fuente = FuentePuntos{puntos, d, {}, nullptr};
    }
    if (fuente) {
        fuente->metodo = metodo;
        fuente->conMetodo = conMetodo;
    }
    // nullopt when no coordinate process qualifies; the method stays empty if no process names
    // one.
    return fuente;
}

PuntosMapa leerPuntos(MotorBD &motor, const FuentePuntos &f)
{
    const ColumnasPuntos &c = f.columnas;
    // Los métodos distintos primero: la lectura de los puntos trae el número
    // de cada uno y no su texto (un millón de textos costaría más que leerlos).
    const QString metodo = QStringLiteral("ifnull(upper(trim(%1)), '')").arg(sql::id(f.metodo));
    QStringList metodos;
    QString numeroMetodo = QStringLiteral("0");
    if (!f.metodo.isEmpty()) {
        // Rows with x or y equal to 0 are left out, here and in the point query, so the method
        // list matches the points read.
        SentenciaNativa m(motor, QStringLiteral("select distinct %1 from temporal1 where %2 <> 0 and %3 <> 0 order by 1")
                                     .arg(metodo, sql::id(c.x), sql::id(c.y)));
        QStringList casos;
        while (m.siguiente() && metodos.size() < 254) {
            casos << QStringLiteral("when ? then %1").arg(metodos.size());
            metodos << m.texto(0);
        }
        // Methods are bound as parameters in the same order as the WHEN branches. For example,
        // methods A and B give "case … when ? then 0 when ? then 1 else 254 end" with A bound to 1
        // and B to 2.
        numeroMetodo = QStringLiteral("case %1 %2 else 254 end").arg(metodo, casos.join(QLatin1Char(' ')));
    }
    SentenciaNativa q(motor, QStringLiteral("select %1, %2, %3, %4 from temporal1 where %1 <> 0 and %2 <> 0")
                                 .arg(sql::id(c.x), sql::id(c.y), sql::id(c.estado), numeroMetodo));
    for (qsizetype i = 0; i < metodos.size(); ++i)
        q.enlazar(int(i + 1), metodos[i]);
    PuntosMapa p;
    Grupos<qint64> estados;   // sin procesar: un valor que ningún estado tiene
    constexpr qint64 sinEstado = std::numeric_limits<qint64>::min();
    while (q.siguiente()) {
        p.x.push_back(q.real(0));
        p.y.push_back(q.real(1));
        // A null state becomes a sentinel key, later labelled from an empty QVariant.
        p.estado.push_back(estados.de(q.nulo(2) ? sinEstado : q.entero(2)));
        // The CASE only yields 0 to 254, or the literal 0, so the cast keeps the value.
        p.metodo.push_back(quint8(q.entero(3)));
    }
    for (const qint64 e : estados.valores())
        p.estados << etiquetaEstado(*f.coordenadas, e == sinEstado ? QVariant() : QVariant(e));
    for (const QString &m : metodos)
        p.metodos << f.conMetodo->nombreMetodo(m);
    // Without a method column every point has method 0, and this single label names it.
    if (metodos.isEmpty())
        p.metodos << QStringLiteral("Sin método");
    return p;
}

int filaDelPunto(MotorBD &motor, const ConsultaRejilla &consulta, int columnaX, int columnaY, double x, double y)
{
    // La misma sentencia que la rejilla: la fila n es la fila n que se ve.
    SentenciaNativa q(motor, consulta.sentencia);
    q.enlazarTodos(consulta.parametros);
    // Counts rows in the query's order, skips null coordinates, and needs exact equality; it
    // returns -1 when nothing matches.
    for (int fila = 0; q.siguiente(); ++fila)
        if (!q.nulo(columnaX) && !q.nulo(columnaY) && q.real(columnaX) == x && q.real(columnaY) == y)
            return fila;
    return -1;
}

} // namespace quelon
