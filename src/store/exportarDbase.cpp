// Exportación a dBase IV con shapelib: marca de página de códigos 1252 en la
// cabecera, tipos C, N, L y D con anchos fijos, y ningún valor recortado en
// silencio: lo que no cabe hace fallar la exportación con su lista.

#include "base/interfazUsuario.h"
#include "store/columnasExportacion.h"
#include "store/dialectoSQL.h"
#include "base/errorQuelon.h"
#include "store/exportar.h"
#include "store/ficheroDestino.h"
#include "store/paginaCodigos.h"
#include "store/utilQuelon.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstring>
#include <shapefil.h>
#include <sqlite3.h>

namespace quelon {

namespace {

// Widest character field; a text that needs more becomes a memo field.
constexpr int anchoMaximoTexto = 254;
constexpr int anchoEntero = 11;        // 32 bits con signo; se ensancha si hace falta
// Integer field widths never exceed this, whatever the longest measured value.
constexpr int anchoMaximoNumero = 20;  // límite de dBase IV
// Doubles always take 20 characters with 8 decimals, leaving 11 for the sign and integer digits:
// 12345678901.5 fits as 12345678901.50000000, while 123456789012.5 needs 21 and fails.
constexpr int anchoDoble = 20;
constexpr int decimalesDoble = 8;
// Only the first 50 problems are kept in the list; totalProblemas still counts every one.
constexpr int maximoProblemasListados = 50;

// One per exported column, in reading order; columna is both the index in LecturaTabla and the
// position in the exported list.
struct CampoDbase {
    int columna;       // posición en la lectura
    QString nombreColumna;
    ClaseColumna clase;
    char tipo;
    int ancho;
    int decimales;
};

// Anchos de las columnas de texto sin longitud (o demasiado larga) y de las
// enteras, según lo que contienen: una sola pasada por la tabla.
QList<int> longitudesMaximas(MotorBD &motor, const QString &tabla, const QList<ColumnaExportada> &columnas)
{
    // One aggregate per column in a single SELECT, with a literal 0 where no measure is needed,
    // keeps result positions aligned with column indices. Example: id INTEGER, nombre TEXT without
    // length and cp TEXT of 5 give max(length(CAST(id AS TEXT))), max(length(CAST(nombre AS
    // TEXT))), 0.
    QStringList expresiones;
    for (const auto &c : columnas) {
        const bool haceFalta = c.clase == ClaseColumna::Entero ||
                               (c.clase == ClaseColumna::Texto && (c.longitud <= 0 || c.longitud > anchoMaximoTexto));
        // Integers are measured through their text form, so a minus sign counts toward the width:
        // -12345 measures 6.
        expresiones << (haceFalta ? QStringLiteral("max(length(CAST(%1 AS TEXT)))").arg(sql::id(c.nombre)) : QStringLiteral("0"));
    }
    QSqlQuery q = motor.consultar(QStringLiteral("SELECT %1 FROM %2").arg(expresiones.join(QLatin1Char(',')), sql::id(tabla)));
    QList<int> l;
    // An aggregate query always returns one row; on an empty table max gives NULL, which toInt
    // turns into 0.
    q.next();
    for (int i = 0; i < columnas.size(); ++i)
        l << q.value(i).toInt();
    return l;
}

// Widths follow the declared length when it fits, else the measured maximum. A text declared as 40
// gives C 40, and a text without length whose longest value has 300 characters gives M 10. An
// integer column whose longest value has 3 characters gets 11, one with 15 gets 15, and one with
// 25 is capped at 20, so those values later fail.
QList<CampoDbase> definirCampos(const QList<ColumnaExportada> &columnas, const QList<int> &maximos)
{
    QList<CampoDbase> campos;
    for (int i = 0; i < columnas.size(); ++i) {
        const ColumnaExportada &c = columnas.at(i);
        // These defaults serve the logical case, which keeps a one-character field.
        CampoDbase f{i, c.nombre, c.clase, 'C', 1, 0};
        switch (c.clase) {
        case ClaseColumna::Texto:
        case ClaseColumna::Binario:
            if (c.longitud > 0 && c.longitud <= anchoMaximoTexto) {
                f.ancho = c.longitud;
            } else if (maximos.at(i) <= anchoMaximoTexto) {
                // An empty or all-NULL column measures 0, and a width of 0 is raised to 1.
                f.ancho = std::max(maximos.at(i), 1);
            } else {
                // Textos sin límite que no caben en un campo de carácter: memo.
                f.tipo = 'M';
                // A memo field holds only the block number in the .dbt file, right-aligned in 10
                // characters.
                f.ancho = 10;
            }
            break;
        case ClaseColumna::Entero:
            f.tipo = 'N';
            f.ancho = std::clamp(maximos.at(i), anchoEntero, anchoMaximoNumero);
            break;
        case ClaseColumna::Doble:
            f.tipo = 'N';
            f.ancho = anchoDoble;
            f.decimales = decimalesDoble;
            break;
        case ClaseColumna::Logico: f.tipo = 'L'; break;
        // Dates are stored as yyyyMMdd, exactly 8 characters.
        case ClaseColumna::Fecha: f.tipo = 'D'; f.ancho = 8; break;
        }
        campos << f;
    }
    return campos;
}

QByteArray alinearDerecha(const QByteArray &v, int ancho)
{
    // Pads with spaces on the left, so "42" at width 5 becomes "   42"; a longer value is returned
    // whole and bounded later by escribir.
    return v.size() >= ancho ? v : QByteArray(ancho - v.size(), ' ') + v;
}

// Fichero .dbt de dBase IV: bloques de 512 bytes; cada memo empieza con
// FF FF 08 00 y su longitud (incluidos esos 8 bytes).
class EscritorMemo {
public:
    static constexpr int bloque = 512;

    // Block 0 is the header: all zeros except the block size at bytes 20 and 21, little-endian
    // (512 gives 0x00, 0x02); terminar later fills in the next free block number.
    explicit EscritorMemo(const QString &ruta) : fichero_(ruta)
    {
        if (!fichero_.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw ErrorQuelon(QStringLiteral("No se puede crear el fichero memo %1").arg(ruta));
        QByteArray cabecera(bloque, '\0');
        cabecera[20] = char(bloque & 0xFF);
        cabecera[21] = char(bloque >> 8);
        escribirOFallar(cabecera);
    }

    // Devuelve el número de bloque donde queda el texto.
    quint32 anadir(const QByteArray &texto)
    {
        // Each memo starts on a block boundary and is padded to whole blocks. Example: a 1000-byte
        // text gives n = 1008 and is padded to 1024 bytes, two blocks, so if it starts at block 1
        // the next one starts at block 3.
        const quint32 numero = siguiente_;
        const quint32 n = quint32(texto.size()) + 8;
        QByteArray b("\xFF\xFF\x08\x00", 4);
        b.append(char(n & 0xFF)).append(char((n >> 8) & 0xFF)).append(char((n >> 16) & 0xFF)).append(char(n >> 24));
        b += texto;
        // The outer modulo keeps a record that already ends on a boundary from gaining a whole
        // empty block: a 504-byte text, 512 bytes with its prefix, gets no padding.
        b.append((bloque - b.size() % bloque) % bloque, '\0');
        escribirOFallar(b);
        siguiente_ += quint32(b.size() / bloque);
        return numero;
    }

    // Must follow every anadir, since it writes the final next-free-block number into bytes 0 to
    // 3.
    void terminar()
    {
        const char siguiente[4] = {char(siguiente_ & 0xFF), char((siguiente_ >> 8) & 0xFF), char((siguiente_ >> 16) & 0xFF),
                                   char(siguiente_ >> 24)};
        if (!fichero_.seek(0) || fichero_.write(siguiente, 4) != 4 || !fichero_.flush())
            throw ErrorQuelon(QStringLiteral("No se puede escribir el fichero memo %1").arg(fichero_.fileName()));
        fichero_.close();
    }

private:
    void escribirOFallar(const QByteArray &b)
    {
        if (fichero_.write(b) != b.size())
            throw ErrorQuelon(QStringLiteral("No se puede escribir el fichero memo %1").arg(fichero_.fileName()));
    }
    QFile fichero_;
    // Starts at 1 because block 0 holds the header.
    quint32 siguiente_ = 1;
};

QString rutaMemo(const QString &archivoDbf)
{
    const QFileInfo fi(archivoDbf);
    // Same folder and complete base name: /d/a.b.dbf gives /d/a.b.dbt.
    return fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".dbt");
}

// shapelib escribe la cabecera; los registros van por bloques, porque
// DBFWriteAttributeDirectly hace un fseek y un fwrite por registro.
class EscritorDbase {
public:
    // shapelib only creates the file and its field header. The header size and record length are
    // read back, the handle is closed, and records are then written directly with QFile after the
    // header.
    EscritorDbase(const QString &archivo, const QList<CampoDbase> &campos, const QStringList &nombres)
        : archivo_(archivo), campos_(campos), pagina_(QStringLiteral("CP1252"))
    {
        // "LDID/87": byte 29 de la cabecera = 0x57, Windows ANSI (1252).
        DBFHandle h = DBFCreateEx(QFile::encodeName(archivo).constData(), "LDID/87");
        if (!h)
            throw ErrorQuelon(QStringLiteral("No se puede crear el fichero dBase %1").arg(archivo));
        for (int i = 0; i < campos.size(); ++i) {
            bool completo = true;
            const QByteArray nombre = pagina_.codificar(nombres.at(i), &completo);
            if (DBFAddNativeFieldType(h, nombre.constData(), campos.at(i).tipo, campos.at(i).ancho,
                                      campos.at(i).decimales) < 0) {
                DBFClose(h);
                throw ErrorQuelon(QStringLiteral("No se puede definir el campo dBase %1").arg(nombres.at(i)));
            }
        }
        // Both values are read before DBFClose, which releases the handle.
        cabecera_ = h->nHeaderLength;
        longitud_ = h->nRecordLength;
        DBFClose(h);
        fichero_.setFileName(archivo);
        // ReadWrite, unlike WriteOnly, keeps the header shapelib just wrote instead of truncating
        // the file.
        if (!fichero_.open(QIODevice::ReadWrite) || !fichero_.seek(cabecera_))
            throw errorEscritura(archivo);
        registro_.resize(longitud_);
        // With any memo field the version byte at offset 0 is rewritten and the .dbt file is
        // created next to the .dbf.
        if (std::any_of(campos.begin(), campos.end(), [](const CampoDbase &c) { return c.tipo == 'M'; })) {
            memo_ = std::make_unique<EscritorMemo>(rutaMemo(archivo));
            const char version = char(0x8B);   // dBase IV con memo
            if (!fichero_.seek(0) || fichero_.write(&version, 1) != 1 || !fichero_.seek(cabecera_))
                throw errorEscritura(archivo);
        }
    }

    void escribir(const LecturaTabla &fila)
    {
        // Spaces blank every field and also the first byte, the deletion flag, which stays as a
        // space for an active record.
        std::fill(registro_.begin(), registro_.end(), ' ');
        int pos = 1;   // el primer byte es la marca de borrado
        for (const CampoDbase &c : campos_) {
            // Each value goes at its field's offset; the copy is bounded by the field width, while
            // values that do not fit are already reported by formatear.
            const QByteArray v = fila.nulo(c.columna) ? nulo(c) : formatear(c, fila);
            std::memcpy(registro_.data() + pos, v.constData(), size_t(std::min<qsizetype>(v.size(), c.ancho)));
            pos += c.ancho;
        }
        bloque_.append(registro_.constData(), longitud_);
        // Incremented after the record is formatted, which is why problema reports registroActual
        // + 1 and why terminar can write it as the record count.
        ++registroActual;
        // Records gather in bloque_ and reach the file in writes of about 1 MiB.
        if (bloque_.size() >= (1 << 20))
            volcar();
    }

    // Escribe lo pendiente, el fin de fichero y el número de registros.
    void terminar()
    {
        volcar();
        const char fin = 0x1A;
        const quint32 n = quint32(registroActual);
        const char cuenta[4] = {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char((n >> 24) & 0xFF)};
        // The end byte follows the last record, resize drops anything beyond it, and the record
        // count goes at offset 4 as a little-endian 32-bit number.
        if (fichero_.write(&fin, 1) != 1 || !fichero_.resize(fichero_.pos()) || !fichero_.seek(4) ||
            fichero_.write(cuenta, 4) != 4 || !fichero_.flush())
            throw errorEscritura(archivo_);
        fichero_.close();
        // The memo file is finished only after the .dbf has been written successfully.
        if (memo_)
            memo_->terminar();
    }

    QStringList problemas;
    qint64 totalProblemas = 0;

private:
    // NULL gives an empty value, which escribir leaves as spaces; logical fields get '?' instead.
    static QByteArray nulo(const CampoDbase &c) { return c.tipo == 'L' ? QByteArray("?") : QByteArray(); }

    void problema(const CampoDbase &c, const QString &valor, const QString &motivo)
    {
        ++totalProblemas;
        // The value is cut to 60 characters in the message.
        if (problemas.size() < maximoProblemasListados)
            problemas << QStringLiteral("Registro %1, columna %2: \"%3\" %4")
                             .arg(registroActual + 1)
                             .arg(c.nombreColumna, valor.left(60), motivo);
    }

    QByteArray formatear(const CampoDbase &c, const LecturaTabla &fila)
    {
        switch (c.clase) {
        case ClaseColumna::Texto:
        case ClaseColumna::Binario: {
            const QString t = fila.texto(c.columna);
            bool completo = true;
            // Text goes through the same 1252 code page that the header announces.
            QByteArray b = pagina_.codificar(t, &completo);
            // A problem does not stop formatting: a value is still returned, so every record is
            // checked and the list covers the whole table before the export fails.
            if (!completo)
                problema(c, t, QStringLiteral("tiene caracteres que no existen en la página de códigos 1252"));
            else if (c.tipo == 'M')
                return b.isEmpty() ? QByteArray() : alinearDerecha(QByteArray::number(memo_->anadir(b)), c.ancho);
            else if (b.size() > c.ancho)
                problema(c, t, QStringLiteral("no cabe en un campo de %1 caracteres").arg(c.ancho));
            b.replace('\0', ' ');
            return b.left(c.ancho);
        }
        case ClaseColumna::Entero:
        case ClaseColumna::Doble: {
            const int tipo = sqlite3_column_type(fila.sentencia(), c.columna);
            QByteArray b;
            // Integer storage in an integer field is written from the exact 64-bit value, without
            // going through a double, which would round values above 2^53.
            if (tipo == SQLITE_INTEGER && c.decimales == 0) {
                b = QByteArray::number(fila.entero(c.columna));
            } else if (tipo == SQLITE_INTEGER || tipo == SQLITE_FLOAT) {
                const double d = fila.doble(c.columna);
                if (c.decimales == 0 && std::floor(d) != d)
                    problema(c, QString::number(d, 'g', 17), QStringLiteral("no es un número entero"));
                b = QByteArray::number(d, 'f', c.decimales);
            } else {
                const QString t = fila.texto(c.columna).trimmed();
                bool ok = false;
                const double d = t.toDouble(&ok);
                if (!ok)
                    problema(c, t, QStringLiteral("no es un número"));
                else
                    b = QByteArray::number(d, 'f', c.decimales);
            }
            // Example: 1e12 in a double field prints as 1000000000000.00000000, 22 characters
            // against 20, so it is a problem and the field is left blank.
            if (b.size() > c.ancho) {
                problema(c, QString::fromLatin1(b), QStringLiteral("no cabe en un campo numérico de %1").arg(c.ancho));
                return {};
            }
            return alinearDerecha(b, c.ancho);
        }
        case ClaseColumna::Logico: {
            const int tipo = sqlite3_column_type(fila.sentencia(), c.columna);
            // Any nonzero number is true.
            if (tipo == SQLITE_INTEGER || tipo == SQLITE_FLOAT)
                return fila.doble(c.columna) != 0 ? "T" : "F";
            const QString t = fila.texto(c.columna).trimmed().toUpper();
            // Texts are compared after trimming and upper-casing, so " true " gives T; any text
            // not listed is a problem and is written as '?'.
            if (t == QLatin1String("T") || t == QLatin1String("TRUE") || t == QLatin1String("S") || t == QLatin1String("Y"))
                return "T";
            if (t == QLatin1String("F") || t == QLatin1String("FALSE") || t == QLatin1String("N"))
                return "F";
            problema(c, t, QStringLiteral("no es un valor lógico"));
            return "?";
        }
        case ClaseColumna::Fecha: {
            const QString t = fila.texto(c.columna).trimmed();
            // Only the first 10 characters are read as an ISO date. The rest, without any 'T',
            // must be empty or midnight, so "YYYY-MM-DD 00:00" passes and "YYYY-MM-DD 10:30" is
            // reported as a time the field cannot keep.
            const QDate f = QDate::fromString(t.left(10), Qt::ISODate);
            const QString hora = t.mid(10).trimmed().remove(QLatin1Char('T'));
            if (!f.isValid() || (t.size() > 10 && !hora.isEmpty() && hora != QLatin1String("00:00:00") &&
                                 hora != QLatin1String("00:00")))
                problema(c, t, f.isValid() ? QStringLiteral("lleva una hora que un campo fecha de dBase no guarda")
                                           : QStringLiteral("no es una fecha"));
            return f.isValid() ? f.toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray();
        }
        }
        return {};
    }

    // El sistema no siempre da el motivo; casi siempre es el disco.
    static ErrorQuelon errorEscritura(const QString &archivo)
    {
        return ErrorQuelon(QStringLiteral("No se puede escribir el fichero dBase %1: el disco puede estar lleno o sin "
                                          "permiso de escritura").arg(archivo));
    }

    void volcar()
    {
        if (fichero_.write(bloque_) != bloque_.size())
            throw errorEscritura(archivo_);
        bloque_.clear();
    }

public:
    // Public so exportarDbase can show progress.
    int registroActual = 0;

private:
    QString archivo_;
    QList<CampoDbase> campos_;
    // Same code page as the LDID/87 mark written into the header.
    PaginaCodigos pagina_;
    QFile fichero_;
    int cabecera_ = 0;
    int longitud_ = 0;
    QByteArray registro_;
    QByteArray bloque_;
    std::unique_ptr<EscritorMemo> memo_;
};

} // namespace

void exportarDbase(MotorBD &motor, const QString &archivoPedido, const QString &tabla)
{
    const QString archivo = rutaConExtension(archivoPedido, QStringLiteral("dbf"));
    comprobarDestinoExportacion(motor, archivo);
    const QString texto = QStringLiteral("Exportando registros de dBase");
    EsperaVisible espera(texto);

    comprobarTablaExportable(motor, tabla);
    const QList<ColumnaExportada> todas = columnasDeTabla(motor, tabla);
    QStringList nombresColumnas;
    for (const auto &c : todas)
        nombresColumnas << c.nombre;
    // One name comes back per column; a column whose name comes back empty is skipped, as are
    // binary columns.
    const QStringList nombresDbase = nombresCamposDbase(nombresColumnas);
    QList<ColumnaExportada> exportadas;
    QStringList columnas, nombres;
    // exportadas, columnas and nombres are built in step, so one index addresses a column, its
    // original name and its field name.
    for (int i = 0; i < todas.size(); ++i) {
        if (nombresDbase.at(i).isEmpty() || todas.at(i).clase == ClaseColumna::Binario)
            continue;
        exportadas << todas.at(i);
        columnas << todas.at(i).nombre;
        nombres << nombresDbase.at(i);
    }
    if (exportadas.isEmpty())
        throw ErrorQuelon(QStringLiteral("La tabla %1 no tiene columnas que exportar").arg(tabla));
    // The field limit applies to the columns actually exported, not to every column of the table.
    comprobarNumeroCamposDbase(exportadas.size(), QStringLiteral("una tabla dBase IV"));

    QStringList avisos;
    // Warnings are gathered now but shown only after a successful export.
    for (const auto &c : todas)
        if (c.clase == ClaseColumna::Binario && seExportaColumna(c.nombre))
            avisos << QStringLiteral("La columna %1 es binaria y dBase IV no tiene ese tipo: no se exporta.").arg(c.nombre);
    if (const QString cambios = avisoNombresCambiados(columnas, nombres, QStringLiteral("dBase")); !cambios.isEmpty())
        avisos << cambios;
    // Widths are measured with one query over the table before any file is written.
    const QList<CampoDbase> campos = definirCampos(exportadas, longitudesMaximas(motor, tabla, exportadas));

    // Se escribe aparte y solo sustituye al fichero pedido si todo cabe.
    FicheroDestino destino(archivo);
    EscritorDbase escritor(destino.temporal(), campos, nombres);
    LecturaTabla fila(motor, tabla, exportadas);
    // Every record is written even after problems, so the list and the count cover the whole
    // table.
    while (fila.siguiente()) {
        // Progress appears every 100 records, counted before the current record is written.
        if (escritor.registroActual % 100 == 0)
            interfaz().mostrarProcesando(true, QStringLiteral("%1 (%2)").arg(texto).arg(escritor.registroActual));
        escritor.escribir(fila);
    }
    // terminar runs before the problem check, so a write failure throws first; either way colocar
    // is never reached and the requested file stays as it was.
    escritor.terminar();
    if (escritor.totalProblemas > 0) {
        espera.cerrar();
        interfaz().mostrarErrores(escritor.problemas);
        throw ErrorQuelon(QStringLiteral("No se ha exportado la tabla: %1 valores no caben en sus campos dBase "
                                         "y no se recortan. Los primeros están en la lista de errores.")
                              .arg(escritor.totalProblemas));
    }
    // Un memo o una página de códigos de otra exportación ya no valdrían.
    destino.colocar({QStringLiteral("dbt"), QStringLiteral("cpg")});
    espera.cerrar();
    for (const QString &a : std::as_const(avisos))
        interfaz().mostrarMensaje(a);
    interfaz().mostrarMensaje(textoExportacionFinalizada());
}

} // namespace quelon
