/*
 * Splits a byte stream into CSV records, reading it in 1 MiB blocks and skipping a UTF-8 BOM at
 * the very start. siguiente runs a state machine (start of field, unquoted, inside quotes, after a
 * closing quote) over the buffer. It reuses the record's field buffers between calls; r.n counts
 * the fields in use. CR, LF and CRLF end a record, blank lines are skipped, and newlines inside
 * quotes stay in the field but still count as lines. Every error throws ErrorQuelon through fallo,
 * naming the line where the record began.
 */
#include "import/lectorCsv.h"

#include "base/errorQuelon.h"
#include "import/origenDatos.h"

namespace quelon::origenes {

namespace {

// 2^20 = 1,048,576 bytes per read.
constexpr qint64 bloque = qint64(1) << 20;
// Un campo así solo sale de unas comillas que no se cierran: se para antes
// de llenar la memoria.
constexpr qsizetype campoMaximo = qsizetype(32) << 20;

} // namespace

LectorCsv::LectorCsv(QIODevice &entrada, const QString &nombre, char separador, char comillas)
    : entrada_(entrada), nombre_(nombre), sep_(separador), com_(comillas)
{
}

int LectorCsv::camposMaximos()
{
    return columnasMaximasOrigen;
}

void LectorCsv::fallo(const QString &motivo, qint64 linea) const
{
    throw ErrorQuelon(QStringLiteral("No se puede leer %1: la línea %2 %3.").arg(nombre_).arg(linea).arg(motivo));
}

bool LectorCsv::rellenar()
{
    buf_ = entrada_.read(bloque);
    pos_ = 0;
    if (primeraLectura_) {
        primeraLectura_ = false;
        // The BOM is checked only on the first block, so the same bytes later in the file are kept
        // as data.
        if (buf_.startsWith("\xEF\xBB\xBF"))
            pos_ = 3;
    }
    return pos_ < buf_.size();
}

QByteArray &LectorCsv::nuevoCampo(RegistroCsv &r, bool comillas)
{
    // The check runs before a field is added, so a record can have at most camposMaximos() fields.
    if (r.n >= camposMaximos())
        fallo(QStringLiteral("tiene más de %1 campos, y un proyecto admite como mucho %1 columnas").arg(camposMaximos()),
              r.linea);
    // The vectors grow only when a record has more fields than any earlier one; existing buffers
    // are emptied and reused.
    if (size_t(r.n) == r.campos.size()) {
        r.campos.emplace_back();
        r.entreComillas.push_back(false);
    }
    r.entreComillas[size_t(r.n)] = comillas;
    QByteArray &c = r.campos[size_t(r.n++)];
    c.resize(0);
    return c;
}

bool LectorCsv::siguiente(RegistroCsv &r)
{
    enum Estado { Inicio, SinComillas, EnComillas, TrasComillas };
    for (;;) {
        // Entries past r.n keep old data from earlier records; only the first r.n are valid.
        r.n = 0;
        r.linea = linea_;
        Estado estado = Inicio;
        QByteArray *campo = nullptr;
        bool algo = false;   // el registro tiene algún byte (no es una línea vacía)
        for (;;) {
            if (pos_ >= buf_.size() && !rellenar()) {
                if (estado == EnComillas)
                    fallo(QStringLiteral("abre unas comillas que no se cierran antes del final del fichero"), r.linea);
                if (!algo)
                    return false;
                if (!campo)
                    nuevoCampo(r, false);
                return true;
            }
            const char *p = buf_.constData() + pos_;
            const char *const fin = buf_.constData() + buf_.size();
            // A CR ended the previous record. A LF right after it belongs to the same line break,
            // even across a block boundary, because the flag persists.
            if (saltarLF_) {
                saltarLF_ = false;
                if (*p == '\n') {
                    ++pos_;
                    continue;
                }
            }
            const char c = *p;
            if (c == '\0')
                fallo(QStringLiteral("tiene un carácter nulo: no es un fichero de texto o su codificación es UTF-16"),
                      linea_);
            if (estado == EnComillas) {
                // Todo hasta la comilla siguiente es del campo.
                const char *q = p;
                // Stops at a NUL so the NUL check above reports it on the next pass; if the block
                // ends first, the loop refills and stays inside the quotes.
                while (q < fin && *q != com_ && *q != '\0') {
                    if (*q == '\n')
                        ++linea_;
                    ++q;
                }
                campo->append(p, q - p);
                if (campo->size() > campoMaximo)
                    fallo(QStringLiteral("abre unas comillas que no se cierran"), r.linea);
                pos_ += q - p;
                if (q < fin && *q == com_) {
                    ++pos_;
                    estado = TrasComillas;
                }
                continue;
            }
            if (c == '\n' || c == '\r') {
                ++pos_;
                ++linea_;
                saltarLF_ = c == '\r';
                if (!algo)
                    break;   // línea vacía: se salta
                if (!campo)
                    nuevoCampo(r, false);
                return true;
            }
            algo = true;
            // A separator before any field first creates the empty field it closes: ",b" gives ""
            // and "b", and "a," gives "a" and "".
            if (c == sep_) {
                ++pos_;
                if (!campo)
                    nuevoCampo(r, false);
                campo = &nuevoCampo(r, false);
                estado = Inicio;
                continue;
            }
            if (estado == TrasComillas && c == com_) {
                // "" dentro de un campo entre comillas: una comilla.
                ++pos_;
                campo->append(com_);
                estado = EnComillas;
                continue;
            }
            // Quotes open a field only at its start, and a '\0' quote character turns quoting off.
            // After a separator, the field at r.n - 1 already exists and is only marked as quoted.
            if (estado == Inicio && c == com_ && com_ != '\0') {
                ++pos_;
                if (!campo)
                    campo = &nuevoCampo(r, true);
                else
                    r.entreComillas[size_t(r.n - 1)] = true;
                estado = EnComillas;
                continue;
            }
            // Texto corriente hasta el próximo separador o fin de línea. Tras
            // una comilla de cierre se sigue en el mismo campo, como hace
            // el módulo csv de Python.
            if (!campo)
                campo = &nuevoCampo(r, false);
            const char *q = p;
            // For example, "ab"c gives the single field abc.
            while (q < fin && *q != sep_ && *q != '\n' && *q != '\r' && *q != '\0')
                ++q;
            campo->append(p, q - p);
            if (campo->size() > campoMaximo)
                fallo(QStringLiteral("tiene un campo de más de 32 MB"), r.linea);
            pos_ += q - p;
            estado = SinComillas;
        }
    }
}

} // namespace quelon::origenes
