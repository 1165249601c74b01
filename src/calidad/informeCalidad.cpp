/*
 * Writes the quality report as PDF or HTML from a CifrasInforme. Html builds one HTML text in a
 * fixed order: header table, one section per process, municipalities, coordinates and manual
 * changes. When it is given a QTextDocument, each bar chart is stored in it as a named PNG
 * resource; without one, the chart goes inline as SVG. Barras gives both chart forms the same
 * geometry. escribirInforme picks the format from the file extension and writes through QSaveFile.
 * escribirPdf lays the same HTML out on A4 pages with QPdfWriter.
 */
#include "calidad/informeCalidad.h"

#include "base/errorQuelon.h"
#include "calidad/paletaGrupos.h"
#include "calidad/cifrasInforme.h"

#include <QRegularExpression>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

namespace quelon {

namespace {

QString esc(const QString &t)
{
    return t.toHtmlEscaped();
}

QString entero(qint64 n)
{
    return QString::number(n);
}

QString porcentaje(qint64 parte, qint64 total)
{
    // The same rounding as the figures module: 1 of 3 gives "33,3 %", and a zero total gives "-".
    return total == 0 ? QStringLiteral("-")
                      : QLocale(QLocale::Spanish).toString(100.0 * double(parte) / double(total), 'f', 1) + QStringLiteral(" %");
}

// Las etiquetas largas se acortan: caben delante de la barra.
QString etiquetaBarra(const QString &etiqueta)
{
    constexpr int maximo = 34;
    // A 40-character label keeps its first 33 characters, trailing spaces trimmed, plus "…". It
    // ends up with at most 34 characters.
    return etiqueta.size() <= maximo ? etiqueta : etiqueta.left(maximo - 1).trimmed() + QStringLiteral("…");
}

// Gráfico de barras horizontales, una por grupo: la misma geometría para el
// SVG del HTML y la imagen del PDF.
struct Barras {
    // Sizes in pixels: ancho is the whole chart width and alto one row per group. etiqueta is the
    // label column, where bars start, and margen is the space above and below.
    static constexpr int ancho = 640, alto = 26, etiqueta = 230, margen = 8;
    // Keeps a reference to g, so the list must outlive the Barras. maximo is the largest count.
    explicit Barras(const QList<CuentaGrupo> &g) : grupos(g)
    {
        for (const CuentaGrupo &c : grupos)
            maximo = std::max(maximo, c.registros);
    }
    // Four groups give 4 × 26 + 2 × 8 = 120 pixels.
    int altura() const { return int(grupos.size()) * alto + 2 * margen; }
    int largo(qint64 n) const
    {
        // Bars are scaled to the largest count within 640 − 230 − 90 = 320 pixels, leaving 90 for
        // the number. Half the maximum gives 160 pixels, and all-zero groups give no bars.
        return maximo == 0 ? 0 : int(double(n) / double(maximo) * (ancho - etiqueta - 90));
    }
    const QList<CuentaGrupo> &grupos;
    qint64 maximo = 0;
};

QString svgBarras(const QList<CuentaGrupo> &grupos)
{
    const Barras b(grupos);
    QString s = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" role=\"img\">")
                    .arg(Barras::ancho).arg(b.altura());
    for (int i = 0; i < grupos.size(); ++i) {
        // Row top. The text baseline is 16 below it and the 18-pixel bar starts 3 below, so the
        // bar is centred on the text.
        const int y = Barras::margen + i * Barras::alto;
        const int l = b.largo(grupos[i].registros);
        s += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"end\" font-size=\"12\">%3</text>")
                 .arg(Barras::etiqueta - 6).arg(y + 16).arg(esc(etiquetaBarra(grupos[i].etiqueta)));
        // The colour is chosen by the group's position, so the SVG and the PDF image colour the
        // same row alike.
        s += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"18\" fill=\"%4\"/>")
                 .arg(Barras::etiqueta).arg(y + 3).arg(l).arg(colorGrupo(i).name());
        s += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"12\">%3</text>")
                 .arg(Barras::etiqueta + l + 6).arg(y + 16).arg(entero(grupos[i].registros));
    }
    return s + QStringLiteral("</svg>");
}

QImage imagenBarras(const QList<CuentaGrupo> &grupos)
{
    const Barras b(grupos);
    // Al doble de tamaño: se ve nítida impresa.
    QImage imagen(Barras::ancho * 2, b.altura() * 2, QImage::Format_RGB32);
    imagen.fill(Qt::white);
    QPainter p(&imagen);
    // The image has twice the pixels, but scaling lets the drawing use the same coordinates as the
    // SVG. The HTML then shows it at half width, so it takes the same space.
    p.scale(2, 2);
    QFont letra = p.font();
    letra.setPixelSize(12);
    p.setFont(letra);
    for (int i = 0; i < grupos.size(); ++i) {
        const int y = Barras::margen + i * Barras::alto;
        const int l = b.largo(grupos[i].registros);
        p.setPen(Qt::black);
        p.drawText(QRect(0, y, Barras::etiqueta - 6, Barras::alto), Qt::AlignRight | Qt::AlignVCenter,
                   etiquetaBarra(grupos[i].etiqueta));
        p.fillRect(QRect(Barras::etiqueta, y + 3, l, 18), colorGrupo(i));
        p.drawText(QRect(Barras::etiqueta + l + 6, y, 90, Barras::alto), Qt::AlignLeft | Qt::AlignVCenter,
                   entero(grupos[i].registros));
    }
    return imagen;
}

// El HTML del informe. Los gráficos van como SVG (navegador) o como imágenes
// que el documento del PDF pone por su nombre.
class Html {
public:
    Html(const CifrasInforme &c, QTextDocument *documentoPdf) : c_(c), pdf_(documentoPdf) {}

    QString texto()
    {
        t_ = QStringLiteral("<!DOCTYPE html>\n<html lang=\"es\"><head><meta charset=\"utf-8\">"
                            "<title>Informe de calidad</title><style>"
                            "@page { size: A4; margin: 18mm 15mm; }"
                            "body { font-family: sans-serif; font-size: 10pt; color: #222; }"
                            "h1 { font-size: 18pt; } h2 { font-size: 13pt; margin-top: 18pt; border-bottom: 1px solid #999; }"
                            "h3 { font-size: 11pt; }"
                            "table { border-collapse: collapse; margin: 4pt 0 8pt 0; }"
                            "th, td { border: 1px solid #bbb; padding: 3px 6px; }"
                            "th { background: #eee; text-align: left; } td.n { text-align: right; }"
                            "tr { page-break-inside: avoid; }"
                            "</style></head><body>\n");
        cabecera();
        // Processes come in the order reunirCifras found them.
        for (const ProcesoInforme &p : c_.procesos)
            proceso(p);
        if (c_.procesos.isEmpty())
            parrafo(QStringLiteral("Ningún proceso ha trabajado aún en este proyecto."));
        municipios();
        coordenadas();
        historial();
        return t_ + QStringLiteral("</body></html>\n");
    }

private:
    void parrafo(const QString &texto) { t_ += QStringLiteral("<p>") + esc(texto) + QStringLiteral("</p>\n"); }
    void titulo(int nivel, const QString &texto) { t_ += QStringLiteral("<h%1>%2</h%1>\n").arg(nivel).arg(esc(texto)); }

    // Tabla con cabeceras; las celdas que son números van a la derecha.
    void tabla(const QStringList &cabeceras, const QList<QStringList> &filas, const QString &clase = {})
    {
        // Las tablas anchas ocupan la página: sus cabeceras no se parten a media palabra.
        const bool ancha = cabeceras.size() > 4;
        // Both attributes are optional. A class only when one is given, and full width only for
        // tables of more than four columns.
        t_ += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\"%1%2><tr>")
                  .arg(clase.isEmpty() ? QString() : QStringLiteral(" class=\"%1\"").arg(clase),
                       ancha ? QStringLiteral(" width=\"100%\"") : QString());
        for (const QString &h : cabeceras)
            t_ += QStringLiteral("<th>") + esc(h) + QStringLiteral("</th>");
        t_ += QStringLiteral("</tr>\n");
        // Cells made only of digits, '-', '.' and ',', with an optional " %", are right-aligned.
        // "1234", "12,5 %" and "-" match; "(sin municipio)" does not.
        static const QRegularExpression numero(QStringLiteral("^[-0-9.,]+( %)?$"));
        for (const QStringList &f : filas) {
            t_ += QStringLiteral("<tr>");
            for (const QString &v : f)
                t_ += (numero.match(v).hasMatch() ? QStringLiteral("<td class=\"n\" align=\"right\">") : QStringLiteral("<td>")) +
                      esc(v) + QStringLiteral("</td>");
            t_ += QStringLiteral("</tr>\n");
        }
        t_ += QStringLiteral("</table>\n");
    }

    // Tabla de grupos (número y % del total) con su gráfico.
    void grupos(const QString &primera, const QList<CuentaGrupo> &g, qint64 total, const QString &clase)
    {
        QList<QStringList> filas;
        // Each percentage is against the total the caller passes: all project records for states,
        // only processed records for methods.
        for (const CuentaGrupo &x : g)
            filas << QStringList{x.etiqueta, entero(x.registros), porcentaje(x.registros, total)};
        tabla({primera, QStringLiteral("Registros"), QStringLiteral("%")}, filas, clase);
        if (pdf_) {
            // The counter numbers the charts grafico1.png, grafico2.png and so on, so resources in
            // one document never share a name.
            const QString nombre = QStringLiteral("grafico%1.png").arg(++graficos_);
            const QImage imagen = imagenBarras(g);
            pdf_->addResource(QTextDocument::ImageResource, QUrl(nombre), imagen);
            // The width is half the image's pixels, so the chart shows at 640 pixels like the SVG.
            t_ += QStringLiteral("<p><img src=\"%1\" width=\"%2\"></p>\n").arg(nombre).arg(imagen.width() / 2);
        } else {
            t_ += QStringLiteral("<div class=\"grafico\">") + svgBarras(g) + QStringLiteral("</div>\n");
        }
    }

    void cabecera()
    {
        titulo(1, QStringLiteral("Informe de calidad"));
        QList<QStringList> filas{{QStringLiteral("Proyecto"), c_.proyecto},
                                 {QStringLiteral("Fecha"), QLocale(QLocale::Spanish).toString(c_.fecha, QStringLiteral("d 'de' MMMM 'de' yyyy, HH:mm"))},
                                 {QStringLiteral("Registros"), entero(c_.registros)}};
        // One row per service, in the order reunirCifras listed them.
        for (const auto &[clave, direccion] : c_.servicios)
            filas << QStringList{QStringLiteral("Servicio ") + clave, direccion};
        tabla({QStringLiteral("Dato"), QStringLiteral("Valor")}, filas, QStringLiteral("datos"));
    }

    void proceso(const ProcesoInforme &p)
    {
        titulo(2, p.etiqueta);
        parrafo(QStringLiteral("Registros procesados: %1 de %2").arg(entero(p.procesados), entero(c_.registros)));
        titulo(3, QStringLiteral("Registros por estado"));
        // State percentages are taken over all records, so records this process never touched
        // lower every percentage.
        grupos(QStringLiteral("Estado"), p.resumen.porEstado, c_.registros, QStringLiteral("estados"));
        if (!p.resumen.porMetodo.isEmpty()) {
            titulo(3, QStringLiteral("Registros por método"));
            grupos(QStringLiteral("Método"), p.resumen.porMetodo, p.procesados, QStringLiteral("metodos"));
        }
        titulo(3, QStringLiteral("Última ejecución de todos los registros"));
        // No stored execution: the section ends after this note, without the table or the failure
        // list.
        if (!p.ultima) {
            parrafo(QStringLiteral("El proyecto no guarda la última ejecución de este proceso."));
            return;
        }
        const UltimaEjecucion &u = *p.ultima;
        // Duration is shown in seconds with one decimal: 12345 ms gives "12,3 s". A cancelled run
        // is marked after its date.
        tabla({QStringLiteral("Fecha"), QStringLiteral("Procesados"), QStringLiteral("Codificados"), QStringLiteral("Erróneos"),
               QStringLiteral("Sin codificar"), QStringLiteral("Duración")},
              {{QLocale(QLocale::Spanish).toString(u.fecha, QStringLiteral("dd/MM/yyyy HH:mm")) +
                    (u.cancelado ? QStringLiteral(" (cancelada)") : QString()),
                entero(u.procesados), entero(u.codificados), entero(u.erroneos), entero(u.sinCodificar),
                QLocale(QLocale::Spanish).toString(double(u.milisegundos) / 1000.0, 'f', 1) + QStringLiteral(" s")}},
              QStringLiteral("ejecucion"));
        if (u.errores.isEmpty()) {
            parrafo(QStringLiteral("Fallos y causas: ninguno."));
            return;
        }
        parrafo(QStringLiteral("Fallos y causas:"));
        t_ += QStringLiteral("<ul>");
        for (const QString &e : u.errores)
            t_ += QStringLiteral("<li>") + esc(e) + QStringLiteral("</li>");
        t_ += QStringLiteral("</ul>\n");
    }

    void municipios()
    {
        // Empty headers mean no process gave a municipality, so the section is left out entirely.
        if (c_.municipios.cabeceras.isEmpty())
            return;
        titulo(2, QStringLiteral("Registros por municipio"));
        parrafo(QStringLiteral("Por proceso, el porcentaje de registros codificados (estado 1); por método, sus "
                               "registros; fallidos, los que tienen el estado 999 en algún proceso."));
        tabla(c_.municipios.cabeceras, c_.municipios.filas, QStringLiteral("municipios"));
    }

    void coordenadas()
    {
        if (!c_.conCoordenadas)
            return;
        titulo(2, QStringLiteral("Coordenadas"));
        parrafo(QStringLiteral("Sistema de coordenadas: ") + c_.sistemaCoordenadas);
        parrafo(QStringLiteral("Coordenadas sospechosas: %1 registros").arg(entero(c_.totalSospechosas())));
        QList<QStringList> filas;
        for (const CuentaGrupo &g : c_.sospechosas)
            filas << QStringList{g.etiqueta, entero(g.registros)};
        tabla({QStringLiteral("Motivo"), QStringLiteral("Registros")}, filas, QStringLiteral("sospechosas"));
    }

    void historial()
    {
        titulo(2, QStringLiteral("Cambios a mano"));
        // Empty headers mean the project has no history table, which differs from a table with no
        // rows.
        if (c_.historial.cabeceras.isEmpty())
            parrafo(QStringLiteral("El proyecto no guarda los cambios a mano."));
        else if (c_.historial.filas.isEmpty())
            parrafo(QStringLiteral("Ninguno."));
        else
            tabla(c_.historial.cabeceras, c_.historial.filas, QStringLiteral("historial"));
    }

    // Only a reference: the Html object must not outlive the figures it was built from.
    const CifrasInforme &c_;
    QTextDocument *pdf_;
    QString t_;
    int graficos_ = 0;
};

void escribirPdf(const CifrasInforme &c, QIODevice &destino)
{
    QTextDocument documento;
    QFont letra(QStringLiteral("Sans Serif"), 9);
    documento.setDefaultFont(letra);
    // texto() registers the chart images in documento before setHtml parses the text, so the img
    // names resolve when the page is laid out.
    documento.setHtml(Html(c, &documento).texto());
    QPdfWriter pdf(&destino);
    // A la resolución de la pantalla: márgenes de celda e imágenes (en
    // píxeles) miden en el papel lo mismo que en el HTML; el texto sigue
    // siendo vectorial.
    pdf.setResolution(96);
    pdf.setTitle(QStringLiteral("Informe de calidad"));
    pdf.setCreator(QStringLiteral("Quelon"));
    // A4 portrait with 15 mm margins. The page size set on the document below is derived from this
    // layout, so the order matters.
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                  QPageLayout::Millimeter));
    // Con su tamaño de página el documento usa el ancho entre los márgenes
    // de la hoja (sin él, print() añade 2 cm más por cada lado).
    documento.setPageSize(pdf.pageLayout().paintRectPixels(pdf.resolution()).size());
    documento.print(&pdf);
}

} // namespace

void escribirInforme(const CifrasInforme &cifras, const QString &ruta)
{
    // The extension is compared in lower case, so "INFORME.PDF" is written as PDF.
    const QString extension = QFileInfo(ruta).suffix().toLower();
    const bool pdf = extension == QLatin1String("pdf");
    // Any other extension is rejected before a file is opened, so nothing on disk changes.
    if (!pdf && extension != QLatin1String("html") && extension != QLatin1String("htm"))
        throw ErrorQuelon(QStringLiteral("El informe se escribe en PDF (.pdf) o en HTML (.html): %1").arg(ruta));
    // Nothing replaces the target until commit. If the function leaves early, the temporary file
    // is dropped and any earlier report stays as it was.
    QSaveFile fichero(ruta);
    if (!fichero.open(QIODevice::WriteOnly))
        throw ErrorQuelon(QStringLiteral("No se puede escribir el informe %1: %2").arg(ruta, fichero.errorString()));
    if (pdf)
        escribirPdf(cifras, fichero);
    else
        fichero.write(Html(cifras, nullptr).texto().toUtf8());
    // Write errors surface here, as commit fails when any earlier write failed.
    if (!fichero.commit())
        throw ErrorQuelon(QStringLiteral("No se puede escribir el informe %1: %2").arg(ruta, fichero.errorString()));
}

} // namespace quelon
