#include "review/tablaPaginada.h"

#include "store/dialectoSQL.h"
#include "store/motorBD.h"
#include "store/sentenciaNativa.h"

#include <QHash>

namespace quelon {

namespace {

// Filas por página: lo que cabe en unas pantallas de rejilla; una página se
// lee en una sentencia de claves enlazadas.
constexpr int filasPorPagina = 200;
// Páginas guardadas: unas diez mil filas, pocos megas aun con muchas columnas.
constexpr int paginasGuardadas = 50;

} // namespace

void ClavesFilas::anadir(qint64 clave)
{
    const qint64 k = n_++ % porBloque;
    if (k == 0) {
        bloques_.push_back({clave, {}});
        return;
    }
    Bloque &b = bloques_.back();
    if (b.sueltas.empty()) {
        if (clave == b.primera + k)
            return;
        // Deja de ser seguido: desde aquí, una a una.
        b.sueltas.reserve(porBloque);
        for (qint64 i = 0; i < k; ++i)
            b.sueltas.push_back(b.primera + i);
    }
    b.sueltas.push_back(clave);
}

qint64 ClavesFilas::at(qint64 i) const
{
    const Bloque &b = bloques_[std::size_t(i / porBloque)];
    const qint64 k = i % porBloque;
    return b.sueltas.empty() ? b.primera + k : b.sueltas[std::size_t(k)];
}

QString sentenciaRejilla(const QString &tabla, const QString &condicion, const QString &orden, const QString &lista)
{
    QString s = QStringLiteral("select ") + lista + QStringLiteral(" from ") + sql::id(tabla);
    if (!condicion.isEmpty())
        s += QStringLiteral(" where ") + condicion;
    return s + QStringLiteral(" order by ") + (orden.isEmpty() ? QString() : orden + QStringLiteral(", ")) +
           QStringLiteral("rowid");
}

TablaPaginada::TablaPaginada(MotorBD &motor, const QString &tabla, const QString &condicion,
                             const QVariantList &parametros, const QString &orden)
    : motor_(motor), tabla_(tabla), columnas_(motor.nombresColumnas(tabla)), paginas_(paginasGuardadas)
{
    SentenciaNativa q(motor, sentenciaRejilla(tabla, condicion, orden, QStringLiteral("rowid")));
    q.enlazarTodos(parametros);
    while (q.siguiente())
        claves_.anadir(q.entero(0));
}

QVariantList TablaPaginada::fila(qint64 n)
{
    if (n < 0 || n >= claves_.size())
        return {};
    const Pagina *p = pagina(n / filasPorPagina);
    return p->value(n % filasPorPagina);
}

TablaPaginada::Pagina *TablaPaginada::pagina(qint64 numero)
{
    if (Pagina *p = paginas_.object(numero))
        return p;
    const qint64 desde = numero * filasPorPagina;
    const int n = int(std::min<qint64>(filasPorPagina, claves_.size() - desde));
    // La sentencia se prepara para cada página y se suelta enseguida: la
    // rejilla no deja nada abierto en la base mientras un motor escribe.
    QStringList marcas(n, QStringLiteral("?"));
    SentenciaNativa q(motor_, QStringLiteral("select rowid, * from ") + sql::id(tabla_) +
                                  QStringLiteral(" where rowid in (") + marcas.join(QLatin1Char(',')) +
                                  QLatin1Char(')'));
    QHash<qint64, int> posicion;
    posicion.reserve(n);
    for (int i = 0; i < n; ++i) {
        q.enlazar(i + 1, claves_.at(desde + i));
        posicion.insert(claves_.at(desde + i), i);
    }
    auto *p = new Pagina(n);
    const int columnas = q.columnas();
    while (q.siguiente()) {
        QVariantList valores;
        valores.reserve(columnas - 1);
        for (int c = 1; c < columnas; ++c)
            valores << q.valor(c);
        (*p)[posicion.value(q.entero(0))] = std::move(valores);
    }
    paginas_.insert(numero, p);
    return p;
}

} // namespace quelon
