#pragma once

// "Mapa de resultados": los puntos de los registros coloreados por estado o
// por método, con zoom (rueda), desplazamiento (arrastrar) y escala. Pulsar
// un punto lleva la rejilla a su registro; el registro actual de la rejilla
// se resalta en el mapa. Sin red ni mapa de fondo.

#include "calidad/puntosMapa.h"

#include <QImage>
#include <QWidget>

#include <optional>

class QComboBox;

namespace quelon {

class RejillaResultados;

class LienzoMapa : public QWidget {
    Q_OBJECT
public:
    explicit LienzoMapa(QWidget *padre = nullptr);

    void fijarPuntos(PuntosMapa puntos);
    void colorearPorMetodo(bool metodo);
    void resaltar(std::optional<QPointF> punto);
    std::optional<QPointF> resaltado() const { return resaltado_; }
    // Encuadra todos los puntos.
    void verTodo();
    // Metros por píxel y centro de la vista (para las pruebas y la escala).
    double escala() const { return escala_; }
    QPointF aPantalla(double x, double y) const;
    QPointF aMundo(const QPointF &pantalla) const;
    // Punto más cercano a una posición de la pantalla, a pocos píxeles; -1 si ninguno.
    qsizetype puntoEn(const QPointF &pantalla) const;
    const PuntosMapa &puntos() const { return puntos_; }

Q_SIGNALS:
    void puntoPulsado(double x, double y);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void wheelEvent(QWheelEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    const std::vector<quint8> &grupos() const;
    const QStringList &etiquetas() const;
    void dibujarPuntos(QImage &imagen) const;
    void dibujarLeyenda(QPainter &p) const;
    void dibujarEscala(QPainter &p) const;
    void cambiarVista() { imagen_ = QImage(); update(); }

    PuntosMapa puntos_;
    bool porMetodo_ = false;
    std::optional<QPointF> resaltado_;
    QPointF centro_;
    double escala_ = 1;
    QImage imagen_;   // los puntos de la vista actual
    std::optional<QPoint> arrastre_;
    bool movido_ = false;
    // Hasta que el usuario acerca o mueve, la vista sigue encuadrando todo al cambiar de tamaño.
    bool encuadrada_ = true;
};

class VentanaMapa : public QWidget {
    Q_OBJECT
public:
    // Lee los puntos del proyecto abierto. Lanza ErrorQuelon.
    VentanaMapa(RejillaResultados &rejilla, const FuentePuntos &fuente, QWidget *padre = nullptr);
    LienzoMapa *lienzo() const { return lienzo_; }

private:
    void alPulsarPunto(double x, double y);
    void resaltarFilaActual();

    RejillaResultados &rejilla_;
    FuentePuntos fuente_;
    LienzoMapa *lienzo_;
    QComboBox *colorPor_;
};

} // namespace quelon
