/*
 * Writes one table as delimited text: a header row of column names, then one line per record. Each
 * value is written according to its SQLite storage type, so texts are always quoted, numbers are
 * bare and NULL is left empty. exportarCsv checks the destination, the table and the separator
 * first. It then streams rows from LecturaTabla into EscritorCsv, which gathers bytes in a buffer
 * and writes them to the temporary file of FicheroDestino each time the buffer passes 1 MiB. A
 * character the chosen encoding lacks throws at once, and terminar must succeed before colocar
 * puts the file in place, so any failure leaves the requested file untouched.
 */
#include "store/exportarCsv.h"

#include "base/errorQuelon.h"
#include "base/interfazUsuario.h"
#include "store/columnasExportacion.h"
#include "store/exportar.h"
#include "store/ficheroDestino.h"
#include "store/paginaCodigos.h"
#include "store/utilQuelon.h"

#include <QLocale>
#include <QFile>
#include <charconv>
#include <sqlite3.h>

namespace quelon {

namespace {

class EscritorCsv {
public:
    // The decimal mark is whatever the separator is not: a ',' separator gives '.', while ';' or a
    // tab gives ',', so a number never contains the separator.
    EscritorCsv(const QString &archivo, const OpcionesCsv &opciones)
        : fichero_(archivo), sep_(opciones.separador), marcaDecimal_(opciones.separador == ',' ? '.' : ',')
    {
        // Any encoding other than UTF-8 gets a code page, which also makes pagina_ non-null and so
        // turns off the BOM below.
        if (!esCodificacionUtf8(opciones.codificacion))
            pagina_ = std::make_unique<PaginaCodigos>(opciones.codificacion.trimmed());
        if (!fichero_.open(QIODevice::WriteOnly))
            throw ErrorQuelon(QStringLiteral("No se puede escribir el fichero %1: %2").arg(archivo, fichero_.errorString()));
        // The BOM goes into the buffer rather than the file, so it reaches disk on the first
        // flush, ahead of the header.
        if (!pagina_)
            linea_ = "\xEF\xBB\xBF";
    }

    // false si tiene caracteres que no existen en la codificación elegida.
    bool texto(const char *utf8, qsizetype n)
    {
        separar();
        linea_ += '"';
        // Doubling starts after the opening quote and walks backwards from the end, so an inserted
        // quote never shifts a byte still to be checked: a"b becomes "a""b".
        const qsizetype inicio = linea_.size();
        bool completo = true;
        // Only the code-page path can report a missing character; UTF-8 bytes are copied as they
        // are and completo stays true.
        if (pagina_)
            linea_ += pagina_->codificar(QString::fromUtf8(utf8, n), &completo);
        else
            linea_.append(utf8, n);
        // Una comilla dentro del texto se escribe doble.
        for (qsizetype i = linea_.size() - 1; i >= inicio; --i)
            if (linea_.at(i) == '"')
                linea_.insert(i, '"');
        linea_ += '"';
        return completo;
    }

    QString codificacion() const { return pagina_ ? pagina_->nombre() : QStringLiteral("UTF-8"); }

    void entero(qint64 v)
    {
        separar();
        // 24 bytes hold any qint64, whose longest form is 20 characters including the sign.
        char b[24];
        linea_.append(b, std::to_chars(b, b + sizeof b, v).ptr - b);
    }

    // La representación más corta que vuelve a dar el mismo número, sin
    // exponente (que se leería como texto) y siempre con decimales.
    void doble(double v)
    {
        separar();
        // 400 bytes fit the longest fixed form of a double, such as the smallest subnormal, with
        // over 320 digits after the point.
        char b[400];
        const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed);
        QByteArray t(b, r.ptr - b);
        // Worked example: 2.0 prints as "2", becomes "2.0", and with a ';' separator is written as
        // "2,0".
        if (!t.contains('.'))
            t += ".0";
        t.replace('.', marcaDecimal_);
        linea_ += t;
    }

    // A NULL writes only the separator, leaving an empty field, which differs from an empty text,
    // written as two quotes.
    void vacio() { separar(); }

    void finLinea()
    {
        linea_ += "\r\n";
        primero_ = true;
        // The size is checked only at line ends, so the buffer exceeds 1 MiB by at most one line.
        if (linea_.size() > (1 << 20))
            volcar();
    }

    // Must be the last call; until it succeeds, nothing guarantees that the whole file reached
    // disk.
    void terminar()
    {
        volcar();
        fichero_.close();
        if (fichero_.error() != QFileDevice::NoError)
            throw ErrorQuelon(QStringLiteral("No se puede escribir el fichero %1: %2")
                                  .arg(fichero_.fileName(), fichero_.errorString()));
    }

private:
    void separar()
    {
        if (!primero_)
            linea_ += sep_;
        primero_ = false;
    }

    void volcar()
    {
        if (fichero_.write(linea_) != linea_.size())
            throw ErrorQuelon(QStringLiteral("No se puede escribir el fichero %1: %2")
                                  .arg(fichero_.fileName(), fichero_.errorString()));
        linea_.resize(0);
    }

    QFile fichero_;
    char sep_;
    char marcaDecimal_;
    std::unique_ptr<PaginaCodigos> pagina_;
    QByteArray linea_;
    bool primero_ = true;
};

[[noreturn]] void noCabe(const QString &que, const QString &codificacion)
{
    throw ErrorQuelon(QStringLiteral("%1 tiene caracteres que no existen en %2: elija UTF-8 o quítelos. No se ha "
                                     "escrito nada.")
                          .arg(que, codificacion));
}

} // namespace

char separadorCsvPorDefecto()
{
    // A system decimal comma, as in Spanish, gives ';'; any other decimal point gives ','.
    return QLocale::system().decimalPoint() == QLatin1String(",") ? ';' : ',';
}

void exportarCsv(MotorBD &motor, const QString &archivoPedido, const OpcionesCsv &opciones, const QString &tabla)
{
    const QString archivo = rutaConExtension(archivoPedido, QStringLiteral("csv"));
    comprobarDestinoExportacion(motor, archivo);
    comprobarTablaExportable(motor, tabla);
    // A quote or a line end as separator could not be told apart from quoting and record
    // boundaries.
    if (opciones.separador == '"' || opciones.separador == '\r' || opciones.separador == '\n')
        throw ErrorQuelon(QStringLiteral("El separador no puede ser una comilla ni un fin de línea"));
    const QList<ColumnaExportada> columnas = columnasExportadas(motor, tabla);
    const QString texto = QStringLiteral("Exportando registros a CSV");
    EsperaVisible espera(texto);
    FicheroDestino destino(archivo);
    EscritorCsv csv(destino.temporal(), opciones);
    for (const ColumnaExportada &c : columnas) {
        const QByteArray nombre = c.nombre.toUtf8();
        if (!csv.texto(nombre.constData(), nombre.size()))
            noCabe(QStringLiteral("El nombre de la columna %1").arg(c.nombre), csv.codificacion());
    }
    csv.finLinea();
    LecturaTabla fila(motor, tabla, columnas);
    sqlite3_stmt *st = fila.sentencia();
    // registro counts data rows from 1, both for progress every 1000 rows and for the row named in
    // errors.
    for (qint64 registro = 1; fila.siguiente(); ++registro) {
        if (registro % 1000 == 0) {
            comprobarParadaExportacion();
            interfaz().mostrarProcesando(true, QStringLiteral("%1 (%2)").arg(texto).arg(registro));
        }
        for (int c = 0; c < columnas.size(); ++c) {
            // The switch follows each value's storage type, not the column's declared type, so a
            // text stored in an integer column is still quoted.
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_NULL: csv.vacio(); break;
            case SQLITE_INTEGER: csv.entero(sqlite3_column_int64(st, c)); break;
            case SQLITE_FLOAT: csv.doble(sqlite3_column_double(st, c)); break;
            default: {
                // sqlite3_column_text is called before sqlite3_column_bytes so the byte count
                // matches the text form; BLOB values take this path too.
                const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                if (!csv.texto(p, sqlite3_column_bytes(st, c)))
                    noCabe(QStringLiteral("El valor del registro %1 en la columna %2").arg(registro).arg(columnas.at(c).nombre),
                           csv.codificacion());
            }
            }
        }
        csv.finLinea();
    }
    // The last check inside the loop may be up to 999 rows back, so a stop requested since then is
    // honoured before anything is replaced.
    comprobarParadaExportacion();
    // terminar must come before colocar: a failed flush or close throws here, and the requested
    // file is then never replaced.
    csv.terminar();
    destino.colocar();
    espera.cerrar();
    interfaz().mostrarMensaje(textoExportacionFinalizada());
}

} // namespace quelon
