/*
 * Shared helpers for the spreadsheet readers. There is one process-wide set of limits that every
 * reader consults through limitesLibro() and that fijarLimitesLibro() replaces. The file also
 * builds the "cannot import" error and its reason texts, and turns date serial numbers and
 * number-format codes into Celda values. The limits are a single object, so a replacement affects
 * every reader from then on, and the cell and row reason texts read the current values each time
 * they are built.
 */
#include "import/libroHoja.h"
#include "base/cifraConMiles.h"
#include "base/errorQuelon.h"

#include <cmath>

namespace quelon::origenes {

namespace {
// Starts with LimitesLibro's default values; fijarLimitesLibro overwrites the whole object at
// once.
LimitesLibro limites;

} // namespace

// Rounds down to whole units by shifting: 3,221,225,472 bytes gives "3 GB", and 1,610,612,736
// bytes (one and a half GB) gives "1 GB".
QString textoTamano(qint64 bytes)
{
    if (bytes >= (qint64(1) << 30))
        return QStringLiteral("%1 GB").arg(bytes >> 30);
    if (bytes >= (qint64(1) << 20))
        return QStringLiteral("%1 MB").arg(bytes >> 20);
    return QStringLiteral("%1 bytes").arg(bytes);
}

const LimitesLibro &limitesLibro()
{
    return limites;
}

void fijarLimitesLibro(const LimitesLibro &l)
{
    limites = l;
}

void libroExcesivo(const QString &archivo, const QString &motivo)
{
    throw ErrorQuelon(QStringLiteral("El libro %1 no se puede importar: %2.").arg(archivo, motivo));
}

QString motivoFilas(qint64 limite)
{
    return QStringLiteral("tiene datos más allá de la fila %1, la última de una hoja").arg(cifraConMiles(limite));
}

QString motivoColumnas(qint64 limite)
{
    return QStringLiteral("tiene datos más allá de la columna %1, la última de una hoja").arg(cifraConMiles(limite));
}

QString motivoTextoCelda()
{
    return QStringLiteral("tiene una celda con más de %1 de texto").arg(textoTamano(limites.textoCelda));
}

QString motivoTextoFila()
{
    return QStringLiteral("tiene una fila con más de %1 de texto").arg(textoTamano(limites.textoFila));
}

QDateTime fechaHora(const QDate &fecha, const QTime &hora)
{
    return QDateTime(fecha, hora, Qt::UTC);
}

Celda celdaFecha(double serie, const QDate &origen)
{
    // Se redondea al segundo antes de separar el día: 0,99999999 es el día siguiente.
    const qint64 segundos = std::llround(serie * 86400.0);
    // Floor division, so negative serials fall on the earlier day: -0.25 gives segundos -21600,
    // dias -((21600 + 86399) / 86400) = -1 and resto 64800, which is 18:00 on the day before
    // origen.
    const qint64 dias = segundos >= 0 ? segundos / 86400 : -((-segundos + 86399) / 86400);
    const int resto = int(segundos - dias * 86400);
    Celda c;
    c.numero = serie;
    c.fecha = fechaHora(origen.addDays(dias), QTime::fromMSecsSinceStartOfDay(resto * 1000));
    // For example, 45000.5 gives 45000 days and resto 43200, which is noon, so the cell is
    // FechaHora.
    c.tipo = resto == 0 ? Celda::Fecha : Celda::FechaHora;
    return c;
}

bool esFormatoFecha(int identificador, QStringView formato)
{
    // Format ids in these ranges count as dates without looking at the code text. Any other id
    // depends on the format string alone.
    if ((identificador >= 14 && identificador <= 22) || (identificador >= 45 && identificador <= 47))
        return true;
    // Fuera de comillas, corchetes ([Red], [$-409]) y caracteres escapados.
    bool entreComillas = false, entreCorchetes = false, escapado = false;
    // A backslash hides the next character and a quote toggles literal text. Brackets are tracked
    // only outside quotes. So "[Red]0.00" never matches, because its d is inside brackets, while
    // "dd/mm" returns true at its first d.
    for (const QChar ch : formato) {
        if (escapado)
            escapado = false;
        else if (ch == u'\\')
            escapado = true;
        else if (ch == u'"')
            entreComillas = !entreComillas;
        else if (!entreComillas && (ch == u'[' || ch == u']'))
            entreCorchetes = ch == u'[';
        else if (!entreComillas && !entreCorchetes && (ch == u'd' || ch == u'D' || ch == u'y' || ch == u'Y'))
            return true;
    }
    return false;
}

} // namespace quelon::origenes
