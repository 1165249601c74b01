#include "calidad/mapaResultados.h"

#include "base/errorQuelon.h"
#include "calidad/paletaGrupos.h"
#include "review/rejillaResultados.h"
#include "store/dataQuelon.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quelon {

namespace {

// Con pocos puntos a la vista cada uno es un círculo; con más, cada píxel
// junta los suyos y toma el color del grupo más raro (los errores, que son
// pocos, no quedan tapados por los codificados).
constexpr qsizetype puntosComoCirculos = 20000;
// Circle radius in pixels; it also serves as the culling margin, so a circle whose centre is just
// off-screen still has its visible part drawn.
constexpr double radioCirculo = 3.5;
// Pick tolerance in pixels; puntoEn compares squared distances, so the limit is 36.
constexpr double distanciaPulsar = 6;

// Longitud redonda (1, 2 o 5 por una potencia de 10) cercana a la dada.
double longitudRedonda(double metros)
{
    // potencia is the largest power of ten not above metros. For example, 315 gives potencia 100;
    // 5*100 is too big, so 2*100 = 200 is returned.
    const double potencia = std::pow(10.0, std::floor(std::log10(metros)));
    for (const double f : {5.0, 2.0, 1.0})
        if (f * potencia <= metros)
            return f * potencia;
    return potencia;
}

QString textoDistancia(double metros)
{
    // From 1000 m up the label switches to kilometres, e.g. 2000 shows "2 km" and 500 shows "500
    // m".
    return metros >= 1000 ? QStringLiteral("%1 km").arg(metros / 1000) : QStringLiteral("%1 m").arg(metros);
}

} // namespace

LienzoMapa::LienzoMapa(QWidget *padre) : QWidget(padre)
{
    setObjectName(QStringLiteral("LienzoMapa"));
    setMinimumSize(400, 300);
    // With tracking off, mouseMoveEvent arrives only while a button is held, which is all that
    // dragging needs.
    setMouseTracking(false);
    setCursor(Qt::CrossCursor);
}

void LienzoMapa::fijarPuntos(PuntosMapa puntos)
{
    // New points refit the view to them, and verTodo in turn invalidates the cached image.
    puntos_ = std::move(puntos);
    verTodo();
}

void LienzoMapa::colorearPorMetodo(bool metodo)
{
    // Only which group vector is read changes, but the cached image already holds the old colours,
    // so it must be redrawn.
    porMetodo_ = metodo;
    cambiarVista();
}

void LienzoMapa::resaltar(std::optional<QPointF> punto)
{
    // The highlight is painted over the cached image on every paint, so update() is enough and the
    // points are not redrawn.
    resaltado_ = punto;
    update();
}

void LienzoMapa::verTodo()
{
    // The bounds start inverted so that the first point sets them. With no points they stay
    // inverted and are replaced just below.
    double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (size_t i = 0; i < puntos_.size(); ++i) {
        x0 = std::min(x0, puntos_.x[i]);
        x1 = std::max(x1, puntos_.x[i]);
        y0 = std::min(y0, puntos_.y[i]);
        y1 = std::max(y1, puntos_.y[i]);
    }
    // With no points, a 1000 by 1000 box from the origin still gives a finite scale and centre.
    if (puntos_.size() == 0) {
        x0 = y0 = 0;
        x1 = y1 = 1000;
    }
    // The scale takes the larger of the x and y ratios so both extents fit. For example, points
    // spanning 2000 by 500 in an 800x600 widget give 2.5, 0.83 and 0.125, so 2.625 m per pixel.
    // std::max(1, …) avoids dividing by zero before layout.
    centro_ = QPointF((x0 + x1) / 2, (y0 + y1) / 2);
    // Un 5 % de margen y al menos 100 m de vista.
    escala_ = std::max({(x1 - x0) / std::max(1, width()), (y1 - y0) / std::max(1, height()), 100.0 / std::max(1, width())}) * 1.05;
    // Marks the view as fitted, so resizeEvent refits it instead of keeping the current zoom.
    encuadrada_ = true;
    cambiarVista();
}

QPointF LienzoMapa::aPantalla(double x, double y) const
{
    // World y grows upward and screen y downward, hence the minus sign; centro_ lands in the
    // middle of the widget. aMundo is the exact inverse.
    return QPointF(width() / 2.0 + (x - centro_.x()) / escala_, height() / 2.0 - (y - centro_.y()) / escala_);
}

QPointF LienzoMapa::aMundo(const QPointF &pantalla) const
{
    return QPointF(centro_.x() + (pantalla.x() - width() / 2.0) * escala_,
                   centro_.y() - (pantalla.y() - height() / 2.0) * escala_);
}

qsizetype LienzoMapa::puntoEn(const QPointF &pantalla) const
{
    // Linear scan in screen space. Each hit within the limit shrinks the limit to its own
    // distance, so the nearest point wins, and on an exact tie the later index wins.
    qsizetype mejor = -1;
    double distancia = distanciaPulsar * distanciaPulsar;
    for (size_t i = 0; i < puntos_.size(); ++i) {
        const QPointF p = aPantalla(puntos_.x[i], puntos_.y[i]);
        const double d = (p.x() - pantalla.x()) * (p.x() - pantalla.x()) + (p.y() - pantalla.y()) * (p.y() - pantalla.y());
        if (d <= distancia) {
            distancia = d;
            mejor = qsizetype(i);
        }
    }
    return mejor;
}

const std::vector<quint8> &LienzoMapa::grupos() const
{
    // The group vector and the label list are always picked from the same mode, so a group index
    // is also an index into etiquetas().
    return porMetodo_ ? puntos_.metodo : puntos_.estado;
}

const QStringList &LienzoMapa::etiquetas() const
{
    return porMetodo_ ? puntos_.metodos : puntos_.estados;
}

void LienzoMapa::dibujarPuntos(QImage &imagen) const
{
    const int w = imagen.width(), h = imagen.height();
    const std::vector<quint8> &grupo = grupos();
    // Counts are taken over all points, not just the visible ones, and they define which group is
    // rarer.
    std::vector<qint64> cuantos(256, 0);
    for (const quint8 g : grupo)
        ++cuantos[g];
    // Píxel de cada punto a la vista (una pasada) y cuántos hay.
    std::vector<quint8> pixel(size_t(w) * size_t(h), 255);
    qsizetype visibles = 0;
    for (size_t i = 0; i < puntos_.size(); ++i) {
        const QPointF p = aPantalla(puntos_.x[i], puntos_.y[i]);
        const int px = int(std::floor(p.x())), py = int(std::floor(p.y()));
        if (px < 0 || py < 0 || px >= w || py >= h)
            continue;
        ++visibles;
        quint8 &actual = pixel[size_t(py) * size_t(w) + size_t(px)];
        // The first point on an empty pixel claims it. Later points replace it only with a
        // strictly rarer group, so ties keep the earlier one. Example: 10 error points against
        // 50000 coded points on the same pixel leave the error colour.
        if (actual == 255 || cuantos[grupo[i]] < cuantos[actual])
            actual = grupo[i];
    }
    // Circle mode draws from the point list, not from the pixel buffer, so overlapping circles
    // stack in point order. The white outline keeps neighbours apart.
    if (visibles <= puntosComoCirculos) {
        QPainter p(&imagen);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 0.8));
        for (size_t i = 0; i < puntos_.size(); ++i) {
            const QPointF c = aPantalla(puntos_.x[i], puntos_.y[i]);
            if (c.x() < -radioCirculo || c.y() < -radioCirculo || c.x() > w + radioCirculo || c.y() > h + radioCirculo)
                continue;
            p.setBrush(colorGrupo(grupo[i]));
            p.drawEllipse(c, radioCirculo, radioCirculo);
        }
        return;
    }
    // Cada píxel con puntos se pinta de 2x2: un punto suelto se ve.
    for (int y = 0; y < h; ++y) {
        const quint8 *fila = &pixel[size_t(y) * size_t(w)];
        for (int x = 0; x < w; ++x) {
            if (fila[x] == 255)
                continue;
            const QRgb c = colorGrupo(fila[x]).rgb();
            for (int dy = 0; dy < 2 && y + dy < h; ++dy) {
                // imagen_ is created as Format_RGB32, so each scanline is an array of QRgb. The
                // bounds checks keep the 2x2 block inside the image at the right and bottom edges.
                auto *destino = reinterpret_cast<QRgb *>(imagen.scanLine(y + dy));
                destino[x] = c;
                if (x + 1 < w)
                    destino[x + 1] = c;
            }
        }
    }
}

void LienzoMapa::dibujarLeyenda(QPainter &p) const
{
    const QStringList &nombres = etiquetas();
    // Counts cover all points. Group values with no label, such as method 254 when fewer labels
    // exist, are skipped.
    std::vector<qint64> cuantos(size_t(nombres.size()), 0);
    for (const quint8 g : grupos())
        if (g < cuantos.size())
            ++cuantos[g];
    const QFontMetrics m = p.fontMetrics();
    int ancho = 0;
    QStringList lineas;
    for (qsizetype i = 0; i < nombres.size(); ++i) {
        lineas << QStringLiteral("%1 (%2)").arg(nombres[i]).arg(cuantos[size_t(i)]);
        ancho = std::max(ancho, m.horizontalAdvance(lineas.last()));
    }
    const int alto = m.height() + 4;
    // The box is anchored 8 px from the top right. Its width is the widest line plus 32 px for the
    // colour swatch and padding, and each line is the font height plus 4.
    const QRect caja(width() - ancho - 40, 8, ancho + 32, int(lineas.size()) * alto + 8);
    p.setPen(Qt::gray);
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRect(caja);
    for (qsizetype i = 0; i < lineas.size(); ++i) {
        const int y = caja.top() + 4 + int(i) * alto;
        p.fillRect(QRect(caja.left() + 8, y + 3, 12, alto - 6), colorGrupo(int(i)));
        p.setPen(Qt::black);
        p.drawText(QRect(caja.left() + 26, y, ancho + 4, alto), Qt::AlignLeft | Qt::AlignVCenter, lineas[i]);
    }
}

void LienzoMapa::dibujarEscala(QPainter &p) const
{
    // Aims at a bar about 120 px long, rounded down to a 1, 2 or 5 length. For example, escala_
    // 2.625 gives 315 m, rounded to 200 m, which is drawn as lround(76.19) = 76 px.
    const double metros = longitudRedonda(120 * escala_);
    const int largo = int(std::lround(metros / escala_));
    const int x = 12, y = height() - 14;
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(x, y, x + largo, y);
    p.drawLine(x, y - 5, x, y + 1);
    p.drawLine(x + largo, y - 5, x + largo, y + 1);
    p.drawText(QPoint(x, y - 8), textoDistancia(metros));
}

void LienzoMapa::paintEvent(QPaintEvent *)
{
    // A null image from cambiarVista never matches the size of a shown widget, so every view
    // change lands here and the points are redrawn once.
    if (imagen_.size() != size()) {
        imagen_ = QImage(size(), QImage::Format_RGB32);
        imagen_.fill(Qt::white);
        dibujarPuntos(imagen_);
    }
    QPainter p(this);
    p.drawImage(0, 0, imagen_);
    if (resaltado_) {
        const QPointF c = aPantalla(resaltado_->x(), resaltado_->y());
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        // A thick white ring under a thinner black one keeps the highlight visible over any point
        // colour.
        p.setPen(QPen(Qt::white, 5));
        p.drawEllipse(c, 9, 9);
        p.setPen(QPen(Qt::black, 2.5));
        p.drawEllipse(c, 9, 9);
    }
    dibujarLeyenda(p);
    dibujarEscala(p);
}

void LienzoMapa::resizeEvent(QResizeEvent *)
{
    // A fitted view refits to the new aspect ratio; otherwise the zoom and centre are kept and
    // only the cache is dropped.
    if (encuadrada_)
        verTodo();
    else
        cambiarVista();
}

void LienzoMapa::wheelEvent(QWheelEvent *e)
{
    // El punto bajo el ratón queda en su sitio.
    const QPointF antes = aMundo(e->position());
    // Each 120 units of angle delta, usually one wheel notch, multiplies the scale by 0.8 (20 %
    // closer); backward notches divide by 0.8. The scale is then clamped between 0.01 and 1e5
    // metres per pixel.
    escala_ *= std::pow(0.8, e->angleDelta().y() / 120.0);
    escala_ = std::clamp(escala_, 0.01, 1e5);
    const QPointF despues = aMundo(e->position());
    // Shifts the centre by the drift of the world point under the cursor, so that point stays
    // where it was on screen.
    centro_ += antes - despues;
    encuadrada_ = false;
    cambiarVista();
}

void LienzoMapa::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // A press only records where it started; nothing moves until the drag threshold is passed.
    arrastre_ = e->position().toPoint();
    movido_ = false;
}

void LienzoMapa::mouseMoveEvent(QMouseEvent *e)
{
    if (!arrastre_)
        return;
    const QPoint d = e->position().toPoint() - *arrastre_;
    // A Manhattan distance of 4 px tells a click from a drag; once a drag has started, even small
    // moves pan.
    if (!movido_ && d.manhattanLength() < 4)
        return;
    movido_ = true;
    encuadrada_ = false;
    // The world follows the cursor: x moves against d.x, and the y sign flips because screen y
    // points down. Resetting arrastre_ makes the next delta incremental.
    centro_ -= QPointF(d.x() * escala_, -d.y() * escala_);
    arrastre_ = e->position().toPoint();
    cambiarVista();
}

void LienzoMapa::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !arrastre_)
        return;
    arrastre_.reset();
    // A release that ends a drag does not pick a point. Without movement, the nearest point within
    // the tolerance, if any, is emitted in world coordinates.
    if (movido_)
        return;
    if (const qsizetype i = puntoEn(e->position()); i >= 0)
        Q_EMIT puntoPulsado(puntos_.x[size_t(i)], puntos_.y[size_t(i)]);
}

VentanaMapa::VentanaMapa(RejillaResultados &rejilla, const FuentePuntos &fuente, QWidget *padre)
    : QWidget(padre, Qt::Window), rejilla_(rejilla), fuente_(fuente), lienzo_(new LienzoMapa)
{
    setObjectName(QStringLiteral("VentanaMapa"));
    setWindowTitle(QStringLiteral("Mapa de resultados"));
    colorPor_ = new QComboBox;
    colorPor_->setObjectName(QStringLiteral("CbColorMapa"));
    colorPor_->addItem(QStringLiteral("Por estado"));
    // The method entry exists only when the source has a method column, so combo index 1 always
    // means "by method".
    if (!fuente.metodo.isEmpty())
        colorPor_->addItem(QStringLiteral("Por método"));
    auto *todo = new QPushButton(QStringLiteral("Ver todo"));
    todo->setObjectName(QStringLiteral("BtVerTodo"));
    auto *arriba = new QHBoxLayout;
    arriba->addWidget(new QLabel(QStringLiteral("Colorear :")));
    arriba->addWidget(colorPor_);
    arriba->addWidget(todo);
    arriba->addStretch();
    arriba->addWidget(new QLabel(QStringLiteral("Rueda: acercar y alejar. Arrastrar: mover. Pulsar un punto: su registro.")));
    auto *caja = new QVBoxLayout(this);
    caja->addLayout(arriba);
    caja->addWidget(lienzo_, 1);
    resize(900, 700);

    // Reads from the open project's engine; any ErrorQuelon thrown here escapes the constructor.
    lienzo_->fijarPuntos(leerPuntos(TDataQuelon::instancia().motor(), fuente_));
    connect(colorPor_, &QComboBox::currentIndexChanged, lienzo_, [this](int i) { lienzo_->colorearPorMetodo(i == 1); });
    connect(todo, &QPushButton::clicked, lienzo_, &LienzoMapa::verTodo);
    connect(lienzo_, &LienzoMapa::puntoPulsado, this, &VentanaMapa::alPulsarPunto);
    connect(&rejilla_, &RejillaResultados::filaCambiada, this, &VentanaMapa::resaltarFilaActual);
    // Highlights the row that is already current, because filaCambiada only reports later changes.
    resaltarFilaActual();
}

void VentanaMapa::alPulsarPunto(double x, double y)
{
    const QStringList columnas = rejilla_.columnas();
    // Matches the source's column names to the grid's own spelling, ignoring case. If the grid
    // lacks x or y, the click does nothing.
    const int cx = int(columnas.indexOf(columnaReal(columnas, fuente_.columnas.x)));
    const int cy = int(columnas.indexOf(columnaReal(columnas, fuente_.columnas.y)));
    if (cx < 0 || cy < 0)
        return;
    // Reruns the grid's query for the first row with exactly these coordinates, so of several
    // records at one spot, the first is chosen.
    if (const int fila = filaDelPunto(TDataQuelon::instancia().motor(), rejilla_.consulta(), cx, cy, x, y); fila >= 0)
        rejilla_.irAFila(fila);
}

void VentanaMapa::resaltarFilaActual()
{
    const int fila = rejilla_.filaActual();
    const QVariant x = fila >= 0 ? rejilla_.valor(fila, fuente_.columnas.x) : QVariant();
    const QVariant y = fila >= 0 ? rejilla_.valor(fila, fuente_.columnas.y) : QVariant();
    bool okX = false, okY = false;
    const double vx = x.toDouble(&okX), vy = y.toDouble(&okY);
    // Clears the highlight when there is no current row or when either value is null or not
    // numeric.
    lienzo_->resaltar(okX && okY && !x.isNull() && !y.isNull() ? std::optional<QPointF>(QPointF(vx, vy)) : std::nullopt);
}

} // namespace quelon
