/*
 * Builds synthetic address records from the region's portals, typed the way people type them, and
 * writes each one at the same time to a dBase table, an Excel workbook and a CSV file holding its
 * true municipality, street code and coordinates. GeneradorMuestra sorts the portals into capital
 * and other portals once, in its constructor. After that, each call to siguiente draws one record
 * from its own Azar, so a given seed and number of calls always yield the same records.
 * EscritorMuestra needs abrir before escribir, and cerrar releases the files; the destructor calls
 * cerrar if the files are still open.
 */
#include "servidor/muestraVeloria.h"

#include "servidor/textoVeloria.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>

#include <shapefil.h>
#include <xlsxwriter.h>

namespace quelon::servidor {

namespace {

// A character with a canonical decomposition is replaced by its first component, so "Á" becomes
// "A". ñ and Ñ are excluded because they would otherwise lose their tilde and turn into n.
QString sinAcentos(const QString &t)
{
    QString r;
    for (QChar c : t) {
        if (c.unicode() != u'ñ' && c.unicode() != u'Ñ' && c.decompositionTag() == QChar::Canonical)
            c = c.decomposition().at(0);
        r += c;
    }
    return r;
}

// Lowercases the text, then capitalises a letter only when it starts the text or follows a space.
// "SAN JUAN (CENTRO)" becomes "San Juan (centro)" because the parenthesis uses up the start flag.
QString nombrePropio(const QString &t)
{
    QString r = t.toLower();
    bool inicio = true;
    for (QChar &c : r) {
        if (inicio && c.isLetter())
            c = c.toUpper();
        inicio = c == QLatin1Char(' ');
    }
    return r;
}

// Una errata: una letra cambiada de sitio, perdida o repetida.
QString errata(Azar &azar, const QString &t)
{
    // Texts shorter than five characters are returned unchanged.
    if (t.size() < 5)
        return t;
    QString r = t;
    // i runs from 1 to size-2, so i+1 is always a valid index and the first letter is never
    // touched. For "MADRID", i is between 1 and 4.
    const int i = azar.entero(1, int(r.size()) - 2);
    // If either neighbour is not a letter, the text comes back without a typo, so a typo is not
    // guaranteed.
    if (!r.at(i).isLetter() || !r.at(i + 1).isLetter())
        return r;
    switch (azar.entero(0, 2)) {
    case 0: std::swap(r[i], r[i + 1]); break;
    case 1: r.remove(i, 1); break;
    default: r.insert(i, r.at(i)); break;
    }
    return r;
}

// Cómo escribe la gente un texto: mayúsculas, minúsculas, sin acentos y,
// con esa probabilidad, una errata.
QString comoSeTeclea(Azar &azar, const QString &t, double erratas = erratasPorDefecto)
{
    QString r = t;
    // The ten values split 40% title case (0–3), 20% lowercase (4–5) and 40% left as written
    // (6–9).
    const int forma = azar.entero(0, 9);
    if (forma < 4)
        r = nombrePropio(r);
    else if (forma < 6)
        r = r.toLower();
    // Accent removal is drawn on its own, so it can combine with any casing.
    if (azar.probabilidad(0.35))
        r = sinAcentos(r);
    if (azar.probabilidad(erratas))
        r = errata(azar, r);
    return r;
}

// Uses the same 40/20/40 split as comoSeTeclea: the full name, the bare code, or one of the type's
// forms. The form "C" is written as "C/". A code that is not in tiposVia is returned as it is.
QString tipoTecleado(Azar &azar, const QString &codigo)
{
    for (const TipoVia &t : tiposVia())
        if (t.codigo == codigo) {
            const int forma = azar.entero(0, 9);
            if (forma < 4)
                return t.nombre;
            if (forma < 6)
                return codigo;
            QString f = azar.elegir(t.formas);
            return f == QLatin1String("C") ? QStringLiteral("C/") : f;
        }
    return codigo;
}

QString restoTecleado(Azar &azar)
{
    static const QStringList restos = {
        QStringLiteral("1º A"), QStringLiteral("2º B"), QStringLiteral("3º IZQ"), QStringLiteral("BAJO"),
        QStringLiteral("PISO 4 PTA 2"), QStringLiteral("ESC A 1º DCHA"), QStringLiteral("LOCAL"), QStringLiteral("ÁTICO"),
        QStringLiteral("PORTAL 2, 5º C"), QStringLiteral("ENTLO"), QStringLiteral("2ºD"), QStringLiteral("BAJO B")};
    // About 45% of records get a floor or door remark after the number.
    return azar.probabilidad(0.45) ? azar.elegir(restos) : QString();
}

// Addresses from outside the region. They carry no true codes, so they should fail to match.
struct DireccionAjena {
    const char *municipio, *tipo, *nombre, *numero;
};

const QList<DireccionAjena> &direccionesAjenas()
{
    static const QList<DireccionAjena> d = {
        {"Madrid", "Calle", "Alcalá", "45"},  {"Sevilla", "Avda", "de la Constitución", "12"},
        {"Zaragoza", "Paseo", "Independencia", "8"}, {"Valencia", "C/", "Colón", "60"},
        {"Bilbao", "Gran Vía", "Don Diego López de Haro", "3"}, {"Oviedo", "Calle", "Uría", "21"},
    };
    return d;
}

} // namespace

// A portal counts as capital when its street's municipality is the first one in region.municipios.
GeneradorMuestra::GeneradorMuestra(const Region &region, quint64 semilla, double erratasMunicipio)
    : region_(region), azar_(semilla ^ 0x5EED5EED5EEDULL), erratasMunicipio_(erratasMunicipio)
{
    // La capital concentra casi la mitad de los registros, como en la realidad.
    for (int i = 0; i < region.portales.size(); ++i)
        (region.vias[region.portales[i].via].cmun3 == region.municipios.first().cmun3 ? portalesCapital_ : otros_).append(i);
    // If every portal is in the capital, otros_ reuses that list so that elegir never receives an
    // empty list from it.
    if (otros_.isEmpty())
        otros_ = portalesCapital_;
}

RegistroMuestra GeneradorMuestra::siguiente()
{
    Azar &azar = azar_;
    const Region &region = region_;
    RegistroMuestra m;
    // Ids start at 1 and increase by one per call.
    m.id = ++id_;
    // 1% of records come from the foreign list and return early. This leaves cmun3, cmun4,
    // codigoVia, x and y empty, which is their truth.
    if (azar.probabilidad(0.01)) {
        const DireccionAjena &a = direccionesAjenas().at(azar.entero(0, int(direccionesAjenas().size()) - 1));
        m.municipio = QString::fromUtf8(a.municipio);
        m.tipoVia = QString::fromUtf8(a.tipo);
        m.nombreVia = QString::fromUtf8(a.nombre);
        m.numero = QString::fromUtf8(a.numero);
        m.direccion = m.tipoVia + QLatin1Char(' ') + m.nombreVia + QStringLiteral(", ") + m.numero;
        return m;
    }
    // 45% of draws come from the capital and 55% from the other portals.
    const QList<int> &origen = azar.probabilidad(0.45) ? portalesCapital_ : otros_;
    const Portal &p = region.portales[azar.elegir(origen)];
    const Via &v = region.vias[p.via];
    const Municipio &mu = region.municipios[region.municipioPorCodigo.value(v.cmun3)];
    m.cmun3 = mu.cmun3;
    m.cmun4 = mu.cmun4;
    m.codigoVia = v.codigo;
    m.x = QString::number(p.x, 'f', 2);
    m.y = QString::number(p.y, 'f', 2);

    // The municipality uses its own typo rate, erratasMunicipio_. The street name below uses
    // erratasPorDefecto.
    m.municipio = comoSeTeclea(azar, mu.nombre, erratasMunicipio_);
    // This overrides the typed form with the bare last significant word of the name.
    if (azar.probabilidad(0.03)) // solo una palabra del nombre: ambiguo a veces
        m.municipio = palabrasSignificativas(mu.nombre).last();
    if (azar.probabilidad(0.02))
        m.municipio.clear();

    m.tipoVia = azar.probabilidad(0.12) ? QString() : tipoTecleado(azar, v.tipo);
    QString nombre = v.nombre;
    // Drops every word that esParticula recognises once folded, so "de la Constitución" loses "de"
    // and "la".
    if (azar.probabilidad(0.2)) { // sin partículas: "Principe Vergara"
        QStringList sin;
        for (const QString &w : nombre.split(QLatin1Char(' ')))
            if (!esParticula(plegar(w)))
                sin.append(w);
        nombre = sin.join(QLatin1Char(' '));
    }
    if (azar.probabilidad(0.04))
        nombre += azar.probabilidad(0.5) ? QStringLiteral(" ESQUINA") : QStringLiteral(" (CENTRO)");
    m.nombreVia = comoSeTeclea(azar, nombre);

    QString kilometro;
    // Kilometre portals keep the plain number in numero, while the address reads "KM 12".
    if (p.tipo == QLatin1Char('K')) {
        m.numero = QString::number(p.numero);
        kilometro = QStringLiteral("KM ") + m.numero;
    } else if (azar.probabilidad(0.02)) {
        m.numero = QStringLiteral("S/N");
    } else {
        m.numero = QString::number(p.numero);
    }
    m.calificador = p.calificador;
    QString numeroEscrito = kilometro.isEmpty() ? m.numero : kilometro;
    if (!m.calificador.isEmpty()) {
        // A one-character qualifier is glued on 60% of the time ("12B"). Otherwise it follows a
        // space and is lowercased 30% of the time ("12 bis").
        if (m.calificador.size() == 1 && azar.probabilidad(0.6))
            numeroEscrito += m.calificador; // "12B"
        else
            numeroEscrito += QLatin1Char(' ') + (azar.probabilidad(0.3) ? m.calificador.toLower() : m.calificador);
    }
    m.resto = restoTecleado(azar);
    // The address is assembled as type and name, then a ", " or " " separator, then the number,
    // then an optional remark. Example: "Calle Mayor 12B, 2º B".
    QString dir = m.tipoVia.isEmpty() ? m.nombreVia : m.tipoVia + QLatin1Char(' ') + m.nombreVia;
    dir += (azar.probabilidad(0.5) ? QStringLiteral(", ") : QStringLiteral(" ")) + numeroEscrito;
    if (!m.resto.isEmpty())
        dir += (azar.probabilidad(0.5) ? QStringLiteral(", ") : QStringLiteral(" ")) + m.resto;
    m.direccion = dir;
    // These blanks are applied after direccion is built, so a record can lack numero while its
    // address still shows the number. The truth fields stay filled either way.
    if (azar.probabilidad(0.01))
        m.numero.clear();
    if (azar.probabilidad(0.005))
        m.direccion.clear();
    return m;
}



// fila is the zero-based dBase record. The Excel row is fila+1 because row 0 holds the header.
// pendiente buffers CSV bytes, and ok records any dBase or CSV write failure.
struct EscritorMuestra::Ficheros {
    DBFHandle dbf = nullptr;
    lxw_workbook *libro = nullptr;
    lxw_worksheet *hoja = nullptr;
    QSaveFile verdad;
    QByteArray pendiente;
    QStringEncoder latin1{QStringConverter::Latin1};
    int fila = 0;
    bool ok = true;
};

EscritorMuestra::EscritorMuestra() = default;

EscritorMuestra::~EscritorMuestra()
{
    if (f_)
        cerrar();
}

// Each call creates a fresh Ficheros. On an error, whatever was already opened stays in f_ and is
// released by cerrar or by the destructor.
QString EscritorMuestra::abrir(const QString &carpeta)
{
    f_ = std::make_unique<Ficheros>();
    const QDir dir(carpeta);
    const QString rutaDbf = dir.filePath(QStringLiteral("muestra.dbf"));
    QFile::remove(rutaDbf);
    // Página de códigos ANSI (Windows-1252), la de los dBase de oficina. Los
    // nombres de campo de dBase tienen 10 caracteres como mucho.
    f_->dbf = DBFCreateEx(QFile::encodeName(rutaDbf).constData(), "LDID/87");
    if (!f_->dbf)
        return QStringLiteral("No se puede crear %1").arg(rutaDbf);
    struct Campo { const char *nombre; int ancho; };
    const Campo campos[] = {{"MUNICIPIO", 50}, {"DIRECCION", 100}, {"TIPOVIA", 15}, {"NOMBREVIA", 70},
                            {"NUMERO", 10}, {"CALIFICADO", 10}, {"RESTO", 40}};
    // The ID field comes first, so string field c in campos has dBase index c+1, matching valores
    // in escribir. The `ok &&` stops adding fields after the first failure.
    bool ok = DBFAddField(f_->dbf, "ID", FTInteger, 9, 0) >= 0;
    for (const Campo &c : campos)
        ok = ok && DBFAddField(f_->dbf, c.nombre, FTString, c.ancho, 0) >= 0;
    if (!ok)
        return QStringLiteral("No se puede crear %1").arg(rutaDbf);

    const QByteArray rutaXlsx = QFile::encodeName(dir.filePath(QStringLiteral("muestra.xlsx")));
    // Cadenas compartidas, como las de Excel, y no en línea (constant_memory,
    // que ya da la exportación del programa): así la muestra prueba la otra
    // forma de texto. Cuesta memoria con un millón de registros (menos de 1 GB).
    f_->libro = workbook_new(rutaXlsx.constData());
    if (!f_->libro)
        return QStringLiteral("No se puede crear %1").arg(QString::fromLocal8Bit(rutaXlsx));
    // Fecha fija: la misma semilla da el mismo fichero.
    char titulo[] = "Muestra de direcciones de la Comunidad de Veloria";
    lxw_doc_properties propiedades = {};
    propiedades.title = titulo;
    propiedades.created = 1704067200; // 2024-01-01
    workbook_set_properties(f_->libro, &propiedades);
    f_->hoja = workbook_add_worksheet(f_->libro, "muestra");
    const char *cabecera[] = {"ID", "MUNICIPIO", "DIRECCION", "TIPOVIA", "NOMBREVIA", "NUMERO", "CALIFICADOR", "RESTO"};
    // The header has eight columns. Excel is not bound by dBase's ten-character limit, so it
    // spells out "CALIFICADOR".
    for (int c = 0; c < 8; ++c)
        worksheet_write_string(f_->hoja, 0, lxw_col_t(c), cabecera[c], nullptr);

    // QSaveFile writes to a temporary file, and verdad.csv only appears when cerrar commits it.
    f_->verdad.setFileName(dir.filePath(QStringLiteral("verdad.csv")));
    if (!f_->verdad.open(QIODevice::WriteOnly))
        return QStringLiteral("No se puede escribir %1: %2").arg(f_->verdad.fileName(), f_->verdad.errorString());
    // The CSV header is buffered, not written, until the first flush.
    f_->pendiente = "ID,CMUN3,CMUN4,CODVIA,X,Y\n";
    return {};
}

void EscritorMuestra::escribir(const RegistroMuestra &m)
{
    // Requires a successful abrir, because f_ is dereferenced without a check.
    Ficheros &f = *f_;
    const QString valores[] = {m.municipio, m.direccion, m.tipoVia, m.nombreVia, m.numero, m.calificador, m.resto};
    f.ok = f.ok && DBFWriteIntegerAttribute(f.dbf, f.fila, 0, m.id);
    // Once ok is false, later dBase writes are skipped. Empty values go in as NULL in dBase and as
    // blank cells in Excel.
    for (int c = 0; f.ok && c < 7; ++c)
        f.ok = valores[c].isEmpty() ? DBFWriteNULLAttribute(f.dbf, f.fila, c + 1)
                                    : DBFWriteStringAttribute(f.dbf, f.fila, c + 1, QByteArray(f.latin1(valores[c])).constData());
    const lxw_row_t fila = lxw_row_t(f.fila + 1);
    worksheet_write_number(f.hoja, fila, 0, m.id, nullptr);
    for (int c = 0; c < 7; ++c)
        if (!valores[c].isEmpty())
            worksheet_write_string(f.hoja, fila, lxw_col_t(c + 1), valores[c].toUtf8().constData(), nullptr);
    f.pendiente += QStringLiteral("%1,%2,%3,%4,%5,%6\n").arg(m.id).arg(m.cmun3, m.cmun4, m.codigoVia, m.x, m.y).toUtf8();
    // The buffer is flushed once it exceeds 1 MiB (1048576 bytes). A short write clears ok.
    if (f.pendiente.size() > (1 << 20)) {
        f.ok = f.ok && f.verdad.write(f.pendiente) == f.pendiente.size();
        f.pendiente.clear();
    }
    ++f.fila;
}

QString EscritorMuestra::cerrar()
{
    Ficheros &f = *f_;
    // Only the first error is reported: the accumulated flag first, then the workbook close, then
    // the CSV commit.
    QString error = f.ok ? QString() : QStringLiteral("No se pudieron escribir las tablas de muestra");
    if (f.dbf)
        DBFClose(f.dbf);
    if (f.libro) {
        const lxw_error e = workbook_close(f.libro);
        if (e != LXW_NO_ERROR && error.isEmpty())
            error = QStringLiteral("No se pudo escribir muestra.xlsx: %1").arg(QString::fromUtf8(lxw_strerror(e)));
    }
    if (f.verdad.isOpen()) {
        // The rest of the buffer is written before commit, so the final partial block is not lost.
        f.verdad.write(f.pendiente);
        if (!f.verdad.commit() && error.isEmpty())
            error = QStringLiteral("No se pudo escribir verdad.csv: %1").arg(f.verdad.errorString());
    }
    // Resetting f_ keeps the destructor from closing the files a second time.
    f_.reset();
    return error;
}

} // namespace quelon::servidor
