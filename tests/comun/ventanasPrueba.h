#pragma once

// Ayudas de las pruebas de ventanas (solo cabecera: las pruebas sin
// ventanas no enlazan Qt Widgets).

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace quelon::prueba {

// Control hijo por nombre; sin él la prueba no tiene sentido.
template <class T>
T *hijo(QWidget *w, const char *nombre)
{
    T *h = w->findChild<T *>(QLatin1String(nombre));
    if (!h)
        qFatal("No existe el control %s", nombre);
    return h;
}

// Ejecuta la acción sobre el primer diálogo modal de tipo T que aparezca.
template <class T>
void responderDialogo(QObject *dueno, std::function<void(T *)> accion)
{
    auto *sondeo = new QTimer(dueno);
    QObject::connect(sondeo, &QTimer::timeout, dueno, [sondeo, accion] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<T *>(w); d && d->isVisible()) {
                sondeo->stop();
                sondeo->deleteLater();
                return accion(d);
            }
    });
    sondeo->start(10);
}

// Con QUELON_CAPTURAS, guarda la imagen de la ventana en esa carpeta.
inline void capturar(QWidget *w, const QString &nombre)
{
    const QString carpeta = qEnvironmentVariable("QUELON_CAPTURAS");
    if (!carpeta.isEmpty())
        w->grab().save(carpeta + QLatin1Char('/') + nombre + QStringLiteral(".png"));
}

} // namespace quelon::prueba
