// Libros .xls de Excel 97-2003 con FreeXL, que carga la hoja entera.

#include "import/libroHoja.h"
#include "base/errorQuelon.h"

#include <QFile>
#include <freexl.h>

namespace quelon::origenes {

namespace {

// Wraps a FreeXL handle. After abrirHoja, rows are built by asking for every cell within the
// sheet's reported dimensions, one row at a time.
class LibroXls : public Libro {
public:
    explicit LibroXls(const QString &archivo) : archivo_(archivo)
    {
        // h_ is cleared before throwing, so the handle is never treated as open after a failed
        // open.
        const int r = freexl_open(QFile::encodeName(archivo).constData(), &h_);
        if (r != FREEXL_OK) {
            h_ = nullptr;
            throw ErrorQuelon(QStringLiteral("No se puede leer el libro Excel %1: no es un fichero .xls válido (código %2 de FreeXL).")
                                  .arg(archivo).arg(r));
        }
        unsigned int protegido = 0;
        if (freexl_get_info(h_, FREEXL_BIFF_PASSWORD, &protegido) == FREEXL_OK && protegido == FREEXL_BIFF_OBFUSCATED)
            throw ErrorQuelon(QStringLiteral("El libro Excel %1 está protegido con contraseña.").arg(archivo));
    }
    ~LibroXls() override
    {
        if (h_)
            freexl_close(h_);
    }
    QStringList hojas() override
    {
        QStringList l;
        unsigned int n = 0;
        // If the count query fails, n stays 0 and the list is empty. A sheet whose name cannot be
        // read is left out of the list.
        freexl_get_info(h_, FREEXL_BIFF_SHEET_COUNT, &n);
        for (unsigned int i = 0; i < n; ++i) {
            const char *nombre = nullptr;
            if (freexl_get_worksheet_name(h_, static_cast<unsigned short>(i), &nombre) == FREEXL_OK && nombre)
                l << QString::fromUtf8(nombre);
        }
        return l;
    }
    void abrirHoja(int indice) override
    {
        freexl_select_active_worksheet(h_, static_cast<unsigned short>(indice));
        unsigned int f = 0;
        unsigned short c = 0;
        freexl_worksheet_dimensions(h_, &f, &c);
        // The sheet is refused up front when its reported height exceeds filasXls.
        if (f > limitesLibro().filasXls)
            libroExcesivo(archivo_, motivoFilas(limitesLibro().filasXls));
        filas_ = f;
        columnas_ = c;
        actual_ = 0;
    }
    bool siguienteFila(FilaHoja &fila) override
    {
        // Every cell of a row is requested, so a blank row still costs columnas_ lookups. actual_
        // is advanced past a returned row, so the next call resumes after it.
        for (; actual_ < filas_; ++actual_) {
            fila.celdas.clear();
            for (unsigned short c = 0; c < columnas_; ++c) {
                Celda celda = leer(actual_, c);
                if (celda.tipo == Celda::Vacia)
                    continue;
                // Resizing to c before pushing fills the skipped columns with empty cells. Values
                // at columns 0 and 3 give four cells, two of them Vacia, and trailing empty cells
                // are never added.
                fila.celdas.resize(c);
                fila.celdas.push_back(std::move(celda));
            }
            if (!fila.celdas.empty()) {
                fila.numero = actual_++;
                return true;
            }
        }
        return false;
    }

private:
    Celda leer(unsigned int fila, unsigned short columna) const
    {
        FreeXL_CellValue v;
        Celda c;
        // A cell that FreeXL cannot read is treated as empty.
        if (freexl_get_cell_value(h_, fila, columna, &v) != FREEXL_OK)
            return c;
        switch (v.type) {
        case FREEXL_CELL_INT: c.tipo = Celda::Numero; c.numero = v.value.int_value; break;
        case FREEXL_CELL_DOUBLE: c.tipo = Celda::Numero; c.numero = v.value.double_value; break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            c.tipo = Celda::Texto;
            c.texto = QString::fromUtf8(v.value.text_value);
            break;
        // FreeXL gives the date as ISO text, which is parsed back; the time is left at midnight.
        case FREEXL_CELL_DATE:
            c.tipo = Celda::Fecha;
            c.fecha = fechaHora(QDate::fromString(QString::fromLatin1(v.value.text_value), Qt::ISODate));
            break;
        // The date is the first ten characters and the hh:mm:ss time is characters 11 to 18.
        case FREEXL_CELL_DATETIME: {
            const QString t = QString::fromLatin1(v.value.text_value);
            c.tipo = Celda::FechaHora;
            c.fecha = fechaHora(QDate::fromString(t.left(10), Qt::ISODate),
                                QTime::fromString(t.mid(11, 8), QStringLiteral("hh:mm:ss")));
            break;
        }
        // A time without a date is kept as its text, because Celda has no time-only type.
        case FREEXL_CELL_TIME:
            c.tipo = Celda::Texto;
            c.texto = QString::fromLatin1(v.value.text_value);
            break;
        default: break;
        }
        return c;
    }

    QString archivo_;
    const void *h_ = nullptr;
    unsigned int filas_ = 0;
    unsigned short columnas_ = 0;
    unsigned int actual_ = 0;
};

} // namespace

std::unique_ptr<Libro> abrirLibroXls(const QString &archivo)
{
    return std::make_unique<LibroXls>(archivo);
}

} // namespace quelon::origenes
