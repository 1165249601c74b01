// Exportación a Excel (.xlsx). Un libro nuevo se escribe con libxlsxwriter
// en modo de memoria constante; en un libro que ya existe la hoja se añade
// con libzip, tocando solo workbook.xml, sus relaciones, los tipos de
// contenido y los estilos (para el formato de fecha): el resto del libro se
// copia tal cual.

#include "base/interfazUsuario.h"
#include "store/columnasExportacion.h"
#include "store/dialectoSQL.h"
#include "base/errorQuelon.h"
#include "store/exportar.h"
#include "store/ficheroDestino.h"
#include "store/utilQuelon.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <sqlite3.h>
#include <xlsxwriter.h>
#include <zip.h>

namespace quelon {

namespace {

// Rows per sheet; exportarExcel adds one for the header when comparing.
constexpr qint64 filasMaximasExcel = 1048576;
// Characters per cell; volcarTabla compares it with QString::size, which counts UTF-16 units.
constexpr int largoMaximoTextoExcel = 32767;
// Serial dates count days from this origin.
const QDate origenExcel(1899, 12, 30);

double serialExcel(const FechaHoraTexto &f)
{
    // A time adds a fraction of a day: 18:00 adds 64800000 / 86400000 = 0.75.
    return double(origenExcel.daysTo(f.fecha)) + (f.conHora ? f.hora.msecsSinceStartOfDay() / 86400000.0 : 0.0);
}

// Un texto que ya tiene la forma _xHHHH_ (la de los caracteres que el XML no
// admite) se escribe con su guion bajo como _x005F_, igual que Excel: si no,
// al leerlo volvería como el carácter HHHH.
QString protegerEscapes(const QString &t)
{
    // Quick exit for the common case with no "_x" in the text.
    if (!t.contains(QLatin1String("_x")))
        return t;
    // The lookahead matches only the underscore followed by x, four hex digits and an underscore,
    // so only that underscore is replaced: "_x0041_" becomes "_x005F_x0041_".
    static const QRegularExpression escape(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
    return QString(t).replace(escape, QStringLiteral("_x005F_"));
}

// Destino de las celdas: libro nuevo o hoja añadida.
class EscritorHoja {
public:
    // Both writers receive cells in row order, 0-based with row 0 as the header, and finFila after
    // every row; a NULL value makes no call at all.
    virtual ~EscritorHoja() = default;
    virtual void numero(int fila, int col, double v) = 0;
    virtual void texto(int fila, int col, const QString &v) = 0;
    virtual void logico(int fila, int col, bool v) = 0;
    virtual void fecha(int fila, int col, const FechaHoraTexto &v) = 0;
    virtual void finFila() {}
};

// Vuelca la tabla en la hoja: cabecera con los nombres y una fila por registro.
void volcarTabla(MotorBD &motor, const QString &tabla, EscritorHoja &hoja)
{
    // Column order in the sheet is that of columnasExportadas, which matches the indices used to
    // read each row.
    const QList<ColumnaExportada> columnas = columnasExportadas(motor, tabla);
    for (int c = 0; c < columnas.size(); ++c)
        hoja.texto(0, c, columnas.at(c).nombre);
    hoja.finFila();
    LecturaTabla fila(motor, tabla, columnas);
    int f = 1;
    const QString espera = QStringLiteral("Exportando registros a Excel");
    while (fila.siguiente()) {
        if (f % 1000 == 0)
            interfaz().mostrarProcesando(true, QStringLiteral("%1 (%2)").arg(espera).arg(f));
        for (int c = 0; c < columnas.size(); ++c) {
            switch (sqlite3_column_type(fila.sentencia(), c)) {
            case SQLITE_NULL: break;
            // In a logical column an integer becomes a boolean, any nonzero value being true;
            // elsewhere it becomes a number.
            case SQLITE_INTEGER:
                if (columnas.at(c).clase == ClaseColumna::Logico)
                    hoja.logico(f, c, fila.entero(c) != 0);
                else
                    hoja.numero(f, c, double(fila.entero(c)));
                break;
            case SQLITE_FLOAT: hoja.numero(f, c, fila.doble(c)); break;
            // Binary values become the placeholder text "(binario)".
            case SQLITE_BLOB: hoja.texto(f, c, QStringLiteral("(binario)")); break;
            default: {
                const QString t = fila.texto(c);
                // Text in a date column becomes a date cell when leerFechaHora accepts it;
                // otherwise it falls through and is written as plain text.
                if (columnas.at(c).clase == ClaseColumna::Fecha) {
                    const FechaHoraTexto d = leerFechaHora(t);
                    if (d.valida()) {
                        hoja.fecha(f, c, d);
                        break;
                    }
                }
                // Too long a text aborts the whole export instead of being cut; f is the data row
                // number, counting from 1.
                if (t.size() > largoMaximoTextoExcel)
                    throw ErrorQuelon(QStringLiteral("El valor del registro %1 en la columna %2 tiene %3 caracteres y "
                                                     "una celda de Excel admite %4: no se exporta recortado.")
                                          .arg(f)
                                          .arg(columnas.at(c).nombre)
                                          .arg(t.size())
                                          .arg(largoMaximoTextoExcel));
                hoja.texto(f, c, t);
            }
            }
        }
        hoja.finFila();
        // f is incremented after finFila, so the header keeps row 0 and data starts at 1.
        ++f;
    }
}

// ---- Libro nuevo con libxlsxwriter ----

class LibroNuevo : public EscritorHoja {
public:
    // Constant-memory mode in libxlsxwriter writes each row to a temporary file in tmpdir as it
    // goes and needs rows in ascending order, which volcarTabla keeps.
    LibroNuevo(const QString &archivo, const QString &hoja)
    {
        lxw_workbook_options opciones{};
        opciones.constant_memory = LXW_TRUE;
        const QByteArray tmp = QFile::encodeName(QDir::tempPath());
        opciones.tmpdir = const_cast<char *>(tmp.constData());
        libro_ = workbook_new_opt(QFile::encodeName(archivo).constData(), &opciones);
        if (!libro_)
            throw ErrorQuelon(QStringLiteral("No se puede crear el libro %1").arg(archivo));
        hoja_ = workbook_add_worksheet(libro_, hoja.toUtf8().constData());
        // The two date formats are created once and shared by every date cell.
        fecha_ = workbook_add_format(libro_);
        format_set_num_format(fecha_, "dd/mm/yyyy");
        fechaHora_ = workbook_add_format(libro_);
        format_set_num_format(fechaHora_, "dd/mm/yyyy hh:mm:ss");
    }
    ~LibroNuevo() override
    {
        // Sin cerrar es que algo falló (o se pidió parar): se libera sin
        // escribir un libro que se va a borrar, que con muchas filas tarda.
        if (libro_)
            lxw_workbook_free(libro_);
    }
    // libro_ is cleared before the error check because workbook_close has already released the
    // workbook, so the destructor must not free it again.
    void cerrar()
    {
        const lxw_error e = workbook_close(libro_);
        libro_ = nullptr;
        if (e != LXW_NO_ERROR)
            throw ErrorQuelon(QStringLiteral("No se puede escribir el libro: %1").arg(textoError(e)));
    }
    void numero(int f, int c, double v) override { comprobar(worksheet_write_number(hoja_, f, lxw_col_t(c), v, nullptr)); }
    void texto(int f, int c, const QString &v) override
    {
        comprobar(worksheet_write_string(hoja_, f, lxw_col_t(c), protegerEscapes(v).toUtf8().constData(), nullptr));
    }
    void logico(int f, int c, bool v) override { comprobar(worksheet_write_boolean(hoja_, f, lxw_col_t(c), v, nullptr)); }
    void fecha(int f, int c, const FechaHoraTexto &v) override
    {
        // A date is a number with a display format: date only, or date and time when the value has
        // a time.
        comprobar(worksheet_write_number(hoja_, f, lxw_col_t(c), serialExcel(v), v.conHora ? fechaHora_ : fecha_));
    }

private:
    // Los fallos al guardar el fichero son casi siempre de disco: se dice así.
    static QString textoError(lxw_error e)
    {
        // The errors of creating or writing the file get a message that points at the disk; all
        // others keep the library's text.
        const QString motor = QString::fromUtf8(lxw_strerror(e));
        switch (e) {
        case LXW_ERROR_CREATING_XLSX_FILE:
        case LXW_ERROR_CREATING_TMPFILE:
        case LXW_ERROR_READING_TMPFILE:
        case LXW_ERROR_ZIP_FILE_OPERATION:
        case LXW_ERROR_ZIP_FILE_ADD:
        case LXW_ERROR_ZIP_CLOSE:
            return QStringLiteral("no se ha podido guardar en el disco; puede estar lleno o sin permiso de escritura (") +
                   motor + QLatin1Char(')');
        default:
            return motor;
        }
    }
    static void comprobar(lxw_error e)
    {
        if (e != LXW_NO_ERROR)
            throw ErrorQuelon(QStringLiteral("No se puede escribir la hoja: %1").arg(QString::fromUtf8(lxw_strerror(e))));
    }
    lxw_workbook *libro_ = nullptr;
    lxw_worksheet *hoja_ = nullptr;
    lxw_format *fecha_ = nullptr;
    lxw_format *fechaHora_ = nullptr;
};

// ---- Hoja añadida a un libro existente ----

QString escaparXml(const QString &t)
{
    // Escapes &, <, > and double quotes for element text and double-quoted attributes. Control
    // characters other than tab, line feed and carriage return become _xHHHH_, so U+0001 becomes
    // "_x0001_".
    QString r;
    r.reserve(t.size() + 8);
    for (const QChar ch : t) {
        const char16_t u = ch.unicode();
        switch (u) {
        case '&': r += QLatin1String("&amp;"); break;
        case '<': r += QLatin1String("&lt;"); break;
        case '>': r += QLatin1String("&gt;"); break;
        case '"': r += QLatin1String("&quot;"); break;
        default:
            // Los caracteres de control no valen en XML: Excel los escribe así.
            if (u < 0x20 && u != '\t' && u != '\n' && u != '\r')
                r += QStringLiteral("_x%1_").arg(QString::number(u, 16).toUpper().rightJustified(4, QLatin1Char('0')));
            else
                r += ch;
        }
    }
    return r;
}

// &amp; is replaced last, so "&amp;lt;" yields the text "&lt;" and not "<".
QString desescaparXml(QString t)
{
    t.replace(QLatin1String("&quot;"), QLatin1String("\""));
    t.replace(QLatin1String("&apos;"), QLatin1String("'"));
    t.replace(QLatin1String("&lt;"), QLatin1String("<"));
    t.replace(QLatin1String("&gt;"), QLatin1String(">"));
    t.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return t;
}

// Columns use bijective base 26: col 0 is A, 25 is Z and 26 is AA. Trace for col 27: c = 28 gives
// 'B', then c = 1 gives 'A', so with fila 0 the result is "AB1".
QString referencia(int fila, int col)
{
    QString letras;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letras.prepend(QLatin1Char(char('A' + (c - 1) % 26)));
    return letras + QString::number(fila + 1);
}

// Changes are held by libzip and written only by cerrar; if cerrar is never reached, the
// destructor discards them and the file on disk is unchanged.
class ZipLibro {
public:
    // `nombre`: el que ve el usuario en los mensajes (se trabaja en una copia).
    explicit ZipLibro(const QString &archivo, const QString &nombre = {}) : archivo_(nombre.isEmpty() ? archivo : nombre)
    {
        int error = 0;
        zip_ = zip_open(QFile::encodeName(archivo).constData(), 0, &error);
        if (!zip_)
            throw ErrorQuelon(QStringLiteral("El fichero %1 no es un libro .xlsx válido").arg(archivo));
    }
    ~ZipLibro()
    {
        if (zip_)
            zip_discard(zip_);
    }
    bool existe(const QString &nombre) const { return zip_name_locate(zip_, nombre.toUtf8().constData(), 0) >= 0; }
    // zip_stat gives the size for the buffer; a shorter read means a damaged archive.
    QByteArray leer(const QString &nombre) const
    {
        zip_stat_t st;
        zip_file_t *f = nullptr;
        if (zip_stat(zip_, nombre.toUtf8().constData(), 0, &st) != 0 || !(f = zip_fopen(zip_, nombre.toUtf8().constData(), 0)))
            throw ErrorQuelon(QStringLiteral("El libro %1 no tiene la parte %2: no es un .xlsx válido").arg(archivo_, nombre));
        QByteArray datos(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t leidos = zip_fread(f, datos.data(), st.size);
        zip_fclose(f);
        if (leidos != zip_int64_t(st.size))
            throw ErrorQuelon(QStringLiteral("El libro %1 está dañado").arg(archivo_));
        return datos;
    }
    void escribir(const QString &nombre, const QByteArray &datos)
    {
        // libzip reads the buffer only when the archive is closed, so guardados_ keeps a copy
        // alive until then; ZIP_FL_OVERWRITE replaces any existing part of that name.
        guardados_.append(datos);
        zip_source_t *s = zip_source_buffer(zip_, guardados_.last().constData(), zip_uint64_t(datos.size()), 0);
        if (!s || zip_file_add(zip_, nombre.toUtf8().constData(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(s);
            throw ErrorQuelon(QStringLiteral("No se puede escribir en el libro %1").arg(archivo_));
        }
    }
    void anadirFichero(const QString &nombre, const QString &ruta)
    {
        // zip_source_file also reads the file only at close, so the file must exist and be
        // complete until cerrar; without an overwrite flag the name must be new.
        zip_source_t *s = zip_source_file(zip_, QFile::encodeName(ruta).constData(), 0, -1);
        if (!s || zip_file_add(zip_, nombre.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(s);
            throw ErrorQuelon(QStringLiteral("No se puede escribir en el libro %1").arg(archivo_));
        }
    }
    void cerrar()
    {
        // zip_ is cleared only on success; after a failure the destructor discards the archive.
        if (zip_close(zip_) != 0)
            throw ErrorQuelon(QStringLiteral("No se puede guardar el libro %1: %2")
                                  .arg(archivo_, QString::fromUtf8(zip_strerror(zip_))));
        zip_ = nullptr;
    }

private:
    QString archivo_;
    zip_t *zip_ = nullptr;
    QList<QByteArray> guardados_;   // libzip lee los búferes al cerrar
};

QStringList hojasDeWorkbook(const QString &xml)
{
    // Accepts the tag with or without a namespace prefix and the name attribute anywhere in it;
    // names are unescaped so they compare with the name as typed.
    static const QRegularExpression hoja(QStringLiteral("<(?:\\w+:)?sheet\\b[^>]*?\\bname=\"([^\"]*)\""));
    QStringList l;
    for (auto it = hoja.globalMatch(xml); it.hasNext();)
        l << desescaparXml(it.next().captured(1));
    return l;
}

const QString rutaWorkbook = QStringLiteral("xl/workbook.xml");
const QString rutaRelaciones = QStringLiteral("xl/_rels/workbook.xml.rels");
const QString rutaTipos = QStringLiteral("[Content_Types].xml");
const QString rutaEstilos = QStringLiteral("xl/styles.xml");

// Writes a worksheet part straight to a file with inline strings, so the workbook's shared string
// table is left alone. Rows are opened on their first cell, so a record whose values are all NULL
// produces no row element.
class HojaAnadida : public EscritorHoja {
public:
    explicit HojaAnadida(QFile &salida, int estiloFecha, int estiloFechaHora)
        : salida_(salida), estiloFecha_(estiloFecha), estiloFechaHora_(estiloFechaHora)
    {
        salida_.write("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheetData>");
    }
    void terminar()
    {
        salida_.write("</sheetData></worksheet>");
        if (!salida_.flush() || salida_.error() != QFileDevice::NoError)
            throw ErrorQuelon(QStringLiteral("No se puede escribir la hoja en %1: el disco puede estar lleno")
                                  .arg(QDir::toNativeSeparators(QFileInfo(salida_.fileName()).absolutePath())));
    }
    void numero(int f, int c, double v) override
    {
        // 17 significant digits give back the same double when the value is read.
        celda(f, c, QString(), QStringLiteral("<v>%1</v>").arg(QString::number(v, 'g', 17)));
    }
    void texto(int f, int c, const QString &v) override
    {
        celda(f, c, QStringLiteral(" t=\"inlineStr\""), QStringLiteral("<is><t xml:space=\"preserve\">") + escaparXml(protegerEscapes(v)) +
                                                        QStringLiteral("</t></is>"));
    }
    void logico(int f, int c, bool v) override { celda(f, c, QStringLiteral(" t=\"b\""), v ? QStringLiteral("<v>1</v>") : QStringLiteral("<v>0</v>")); }
    void fecha(int f, int c, const FechaHoraTexto &v) override
    {
        const int estilo = v.conHora ? estiloFechaHora_ : estiloFecha_;
        // Without usable styles (-1) a date is written as its text.
        if (estilo < 0) {
            texto(f, c, v.texto());
            return;
        }
        celda(f, c, QStringLiteral(" s=\"%1\"").arg(estilo), QStringLiteral("<v>%1</v>").arg(QString::number(serialExcel(v), 'g', 17)));
    }
    void finFila() override
    {
        // Closes the open row, if any; calling it twice is harmless.
        if (filaAbierta_ >= 0)
            salida_.write("</row>");
        filaAbierta_ = -1;
    }

private:
    void celda(int f, int c, const QString &atributos, const QString &contenido)
    {
        // A cell for a new row closes the previous row and opens this one with its 1-based number.
        if (filaAbierta_ != f) {
            finFila();
            salida_.write(QStringLiteral("<row r=\"%1\">").arg(f + 1).toUtf8());
            filaAbierta_ = f;
        }
        salida_.write((QStringLiteral("<c r=\"") + referencia(f, c) + QLatin1Char('"') + atributos + QLatin1Char('>') +
                       contenido + QStringLiteral("</c>"))
                          .toUtf8());
    }
    QFile &salida_;
    int estiloFecha_;
    int estiloFechaHora_;
    int filaAbierta_ = -1;
};

// Añade a styles.xml los formatos de fecha (14) y de fecha y hora (22) de
// Excel y devuelve sus índices; -1 si el libro no tiene estilos utilizables.
std::pair<int, int> anadirEstilosFecha(QString &estilos)
{
    // The new xf entries are appended at the end of cellXfs, so their indices are the old count
    // and the next one: count="3" gives styles 3 and 4 and becomes count="5".
    static const QRegularExpression cuenta(QStringLiteral("<cellXfs\\b[^>]*?count=\"(\\d+)\"[^>]*>"));
    const auto m = cuenta.match(estilos);
    const qsizetype fin = estilos.indexOf(QLatin1String("</cellXfs>"));
    if (!m.hasMatch() || fin < 0)
        return {-1, -1};
    const int n = m.captured(1).toInt();
    estilos.insert(fin, QStringLiteral("<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
                                       "<xf numFmtId=\"22\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"));
    QString cabecera = m.captured(0);
    // Only the count inside the matched opening tag is changed, and that tag is then put back in
    // its place.
    cabecera.replace(QStringLiteral("count=\"%1\"").arg(n), QStringLiteral("count=\"%1\"").arg(n + 2));
    estilos.replace(m.capturedStart(0), m.capturedLength(0), cabecera);
    return {n, n + 1};
}

int mayorNumero(const QString &texto, const QString &patron)
{
    // Returns 0 when nothing matches, so the first new id is 1.
    const QRegularExpression re(patron);
    int mayor = 0;
    for (auto it = re.globalMatch(texto); it.hasNext();)
        mayor = std::max(mayor, it.next().captured(1).toInt());
    return mayor;
}

void anadirHoja(MotorBD &motor, FicheroDestino &destino, const QString &hoja, const QString &tabla)
{
    // archivo is the requested path, used in messages; all work is done on the copy in the
    // temporary file.
    const QString &archivo = destino.destino();
    // The existing book is copied first so that every change goes to the copy; an error anywhere
    // leaves the original as it was.
    destino.copiarExistente();
    ZipLibro zip(destino.temporal(), archivo);
    QString workbook = QString::fromUtf8(zip.leer(rutaWorkbook));
    // Names are compared without case, and a duplicate aborts before anything is written.
    if (hojasDeWorkbook(workbook).contains(hoja, Qt::CaseInsensitive))
        throw ErrorQuelon(QStringLiteral("El libro %1 ya tiene una hoja llamada %2: no se ha escrito nada.").arg(archivo, hoja));
    QString relaciones = QString::fromUtf8(zip.leer(rutaRelaciones));
    QString tipos = QString::fromUtf8(zip.leer(rutaTipos));
    QString estilos;
    std::pair<int, int> estilosFecha{-1, -1};
    // styles.xml is optional; without it, or without a cellXfs count, dates are written as text.
    if (zip.existe(rutaEstilos)) {
        estilos = QString::fromUtf8(zip.leer(rutaEstilos));
        estilosFecha = anadirEstilosFecha(estilos);
    }

    int numero = 1;
    // Takes the first free sheetN.xml, counting from 1, so no existing part is overwritten.
    while (zip.existe(QStringLiteral("xl/worksheets/sheet%1.xml").arg(numero)))
        ++numero;
    const QString parte = QStringLiteral("worksheets/sheet%1.xml").arg(numero);
    // Example: relationships rId1 to rId5 give rId6; sheetId follows the same rule within
    // workbook.xml.
    const QString idRelacion = QStringLiteral("rId%1").arg(mayorNumero(relaciones, QStringLiteral("Id=\"rId(\\d+)\"")) + 1);
    const int idHoja = mayorNumero(workbook, QStringLiteral("sheetId=\"(\\d+)\"")) + 1;

    // El prefijo del espacio de nombres de relaciones es el que declare el libro.
    static const QRegularExpression prefijo(
        QStringLiteral("xmlns:(\\w+)=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""));
    const auto mp = prefijo.match(workbook);
    const qsizetype finHojas = workbook.indexOf(QLatin1String("</sheets>"));
    const qsizetype finRelaciones = relaciones.lastIndexOf(QLatin1String("</Relationships>"));
    const qsizetype finTipos = tipos.lastIndexOf(QLatin1String("</Types>"));
    // Every insertion point and the namespace prefix are checked before any part changes.
    if (!mp.hasMatch() || finHojas < 0 || finRelaciones < 0 || finTipos < 0)
        throw ErrorQuelon(QStringLiteral("El libro %1 no tiene la estructura .xlsx esperada: no se ha escrito nada.").arg(archivo));
    workbook.insert(finHojas, QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" %3:id=\"%4\"/>")
                                  .arg(escaparXml(hoja))
                                  .arg(idHoja)
                                  .arg(mp.captured(1), idRelacion));
    relaciones.insert(finRelaciones,
                      QStringLiteral("<Relationship Id=\"%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                     "relationships/worksheet\" Target=\"%2\"/>")
                          .arg(idRelacion, parte));
    tipos.insert(finTipos, QStringLiteral("<Override PartName=\"/xl/%1\" ContentType=\"application/"
                                          "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>")
                               .arg(parte));

    // The sheet goes to its own temporary file, which lives until zip.cerrar has read it.
    QTemporaryFile xmlHoja(QDir::tempPath() + QStringLiteral("/quelon-hoja-XXXXXX.xml"));
    if (!xmlHoja.open())
        throw ErrorQuelon(QStringLiteral("No se puede crear un fichero temporal para la hoja"));
    HojaAnadida escritor(xmlHoja, estilosFecha.first, estilosFecha.second);
    volcarTabla(motor, tabla, escritor);
    escritor.terminar();
    // Flushed so zip_source_file sees the whole sheet when the archive is closed.
    xmlHoja.flush();

    zip.escribir(rutaWorkbook, workbook.toUtf8());
    zip.escribir(rutaRelaciones, relaciones.toUtf8());
    zip.escribir(rutaTipos, tipos.toUtf8());
    // styles.xml is replaced only when anadirEstilosFecha changed it.
    if (estilosFecha.first >= 0)
        zip.escribir(rutaEstilos, estilos.toUtf8());
    zip.anadirFichero(QStringLiteral("xl/") + parte, xmlHoja.fileName());
    zip.cerrar();
}

// Ni libxlsxwriter ni su fichero temporal avisan de todos los fallos de
// escritura (un disco lleno deja un libro cortado o una hoja a medias):
// antes de ponerlo en su sitio se lee entero, cada parte con su CRC, y cada
// hoja debe terminar en </worksheet>.
void comprobarLibroEscrito(const QString &ruta, const QString &archivo)
{
    int error = 0;
    // ZIP_CHECKCONS adds consistency checks when opening; a book that will not open counts as
    // incomplete.
    zip_t *zip = zip_open(QFile::encodeName(ruta).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    bool entero = zip != nullptr;
    // The loop stops at the first part that fails.
    for (zip_int64_t i = 0; entero && i < zip_get_num_entries(zip, 0); ++i) {
        zip_file_t *parte = zip_fopen_index(zip, zip_uint64_t(i), 0);
        QByteArray cola;
        char bloque[65536];
        zip_int64_t leidos = -1;
        // Only the last 64 bytes are kept, enough to see a sheet's closing tag; zip_fread ends
        // with 0 after a full read and -1 on an error such as a wrong CRC.
        while (parte && (leidos = zip_fread(parte, bloque, sizeof bloque)) > 0)
            cola = QByteArray(cola + QByteArray(bloque, qsizetype(leidos))).right(64);
        if (parte)
            zip_fclose(parte);
        const QString nombre = QString::fromUtf8(zip_get_name(zip, zip_uint64_t(i), 0));
        // A part is whole only if it was read to its end; parts under xl/worksheets/ must also end
        // with </worksheet>.
        entero = leidos == 0 && (!nombre.startsWith(QLatin1String("xl/worksheets/")) ||
                                 cola.trimmed().endsWith("</worksheet>"));
    }
    if (zip)
        zip_discard(zip);
    if (!entero)
        throw ErrorQuelon(QStringLiteral("No se ha podido escribir el libro %1 entero (el disco puede estar lleno): "
                                         "no se ha sustituido ningún fichero.")
                              .arg(archivo));
}

void comprobarNombreHoja(const QString &hoja)
{
    static const QRegularExpression prohibidos(QStringLiteral("[\\[\\]:*?/\\\\]"));
    if (hoja.size() > 31 || prohibidos.match(hoja).hasMatch() || hoja.startsWith(QLatin1Char('\'')) ||
        hoja.endsWith(QLatin1Char('\'')))
        throw ErrorQuelon(QStringLiteral("El nombre de hoja \"%1\" no vale en Excel: como mucho 31 caracteres, "
                                         "sin [ ] : * ? / \\ ni comillas simples en los extremos.")
                              .arg(hoja));
}

} // namespace

bool existeHojaEnLibro(const QString &archivo, const QString &hoja)
{
    // A missing file has no sheets; an existing file that is not a valid archive throws from
    // ZipLibro.
    if (!QFileInfo::exists(archivo))
        return false;
    ZipLibro zip(archivo);
    // The name is trimmed the same way exportarExcel trims it, so both check the same name.
    return hojasDeWorkbook(QString::fromUtf8(zip.leer(rutaWorkbook))).contains(hoja.trimmed(), Qt::CaseInsensitive);
}

void exportarExcel(MotorBD &motor, const QString &archivoPedido, const QString &hojaPedida, const QString &tabla)
{
    const QString archivo = rutaConExtension(archivoPedido, QStringLiteral("xlsx"));
    comprobarDestinoExportacion(motor, archivo);
    const QString sufijo = QFileInfo(archivo).suffix().toLower();
    if (sufijo == QLatin1String("xls"))
        throw ErrorQuelon(QStringLiteral("No se puede escribir el formato .xls de Excel 97-2003: ningún componente libre lo "
                                         "escribe. Elija un fichero .xlsx, que abren Excel 2007 y posteriores."));
    if (sufijo != QLatin1String("xlsx"))
        throw ErrorQuelon(QStringLiteral("El libro de Excel debe tener la extensión .xlsx: %1").arg(archivo));
    // An empty or blank sheet name becomes hoja1.
    const QString hoja = hojaPedida.trimmed().isEmpty() ? QStringLiteral("hoja1") : hojaPedida.trimmed();
    comprobarNombreHoja(hoja);
    comprobarTablaExportable(motor, tabla);
    // The row count is checked before anything is written: 1048576 records plus the header make
    // 1048577 rows, over the limit.
    const qint64 filas = motor.valor(QStringLiteral("SELECT count(*) FROM ") + sql::id(tabla)).toLongLong();
    if (filas + 1 > filasMaximasExcel)
        throw ErrorQuelon(QStringLiteral("La tabla tiene %1 registros y una hoja de Excel admite %2 filas con la cabecera.")
                              .arg(filas)
                              .arg(filasMaximasExcel));

    EsperaVisible espera(QStringLiteral("Exportando registros a Excel"));
    // Se escribe aparte (un libro existente, en una copia) y se pone en su sitio al terminar bien.
    FicheroDestino destino(archivo);
    // An existing file gets a new sheet in a copy; otherwise a new book is written to the
    // temporary file.
    if (QFileInfo::exists(destino.destino())) {
        anadirHoja(motor, destino, hoja, tabla);
    } else {
        LibroNuevo libro(destino.temporal(), hoja);
        volcarTabla(motor, tabla, libro);
        libro.cerrar();
    }
    // Cerrar un libro grande tarda: una parada pedida entretanto también deja
    // el destino sin tocar.
    comprobarParadaExportacion();
    // The written book is verified before colocar replaces the destination.
    comprobarLibroEscrito(destino.temporal(), destino.destino());
    destino.colocar();
    espera.cerrar();
    interfaz().mostrarMensaje(textoExportacionFinalizada());
}

} // namespace quelon
