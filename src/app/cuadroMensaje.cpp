/*
 * Routes every message box through one helper that records the text. In script mode, or while
 * queued answers remain, it returns the next queued answer (No when the queue is empty) without
 * opening a window. Otherwise it shows a modal QMessageBox with Spanish button labels and a label
 * widened to its longest line. The script flag, the answer queue and the recorded texts are
 * file-level statics shared by every call. A test queues answers with fijarSiguienteRespuesta
 * before the call that consumes them.
 */
#include "app/cuadroMensaje.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QQueue>

#include <algorithm>

namespace quelon {

namespace {

// Título de la aplicación, el de los cuadros de mensaje. No se fija como
// nombre visible de Qt: el sistema lo añadiría al título de cada ventana.
const QString tituloAplicacion = QStringLiteral("Cliente Quelon");

// Each dialog consumes one queued answer. The recorded texts keep growing until olvidarTextos
// clears them.
bool guion = false;
QQueue<QMessageBox::StandardButton> respuestas;
QStringList mostrados;

// El cuadro parte las líneas a un ancho fijo y estrecho: una cifra del final
// ("… (valores distintos), 4566 registros") quedaría partida. Se ensancha
// hasta la línea más larga, con un tope para que no ocupe la pantalla.
void ensancharHastaLasLineas(QMessageBox &caja, const QString &texto)
{
    auto *etiqueta = caja.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!etiqueta)
        return;
    const QFontMetrics medida = etiqueta->fontMetrics();
    int ancho = 0;
    for (const QString &linea : texto.split(QLatin1Char('\n')))
        ancho = std::max(ancho, medida.horizontalAdvance(linea));
    // The width is capped at 70 average character widths. With a 7 px average character and a 600
    // px line, the minimum becomes 490 px. If Qt's internal label isn't found, the box keeps its
    // default width.
    etiqueta->setMinimumWidth(std::min(ancho, 70 * medida.averageCharWidth()));
}

QMessageBox::StandardButton mostrar(QWidget *padre, QMessageBox::Icon icono, const QString &texto,
                                    QMessageBox::StandardButtons botones, QMessageBox::StandardButton porDefecto,
                                    const QString &titulo = tituloAplicacion)
{
    mostrados << texto;
    // Queued answers take effect even with script mode off, so one fijarSiguienteRespuesta
    // suppresses just the next dialog.
    if (guion || !respuestas.isEmpty())
        return respuestas.isEmpty() ? QMessageBox::No : respuestas.dequeue();
    QMessageBox caja(icono, titulo, texto, botones, padre);
    caja.setDefaultButton(porDefecto);
    ensancharHastaLasLineas(caja, texto);
    if (botones & QMessageBox::Yes)
        caja.button(QMessageBox::Yes)->setText(QStringLiteral("&Sí"));
    if (botones & QMessageBox::No)
        caja.button(QMessageBox::No)->setText(QStringLiteral("&No"));
    if (botones & QMessageBox::Ok)
        caja.button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
    if (botones & QMessageBox::Cancel)
        caja.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancelar"));
    return static_cast<QMessageBox::StandardButton>(caja.exec());
}

} // namespace

void CuadroMensaje::informar(QWidget *padre, const QString &texto)
{
    mostrar(padre, QMessageBox::Information, texto, QMessageBox::Ok, QMessageBox::Ok);
}

void CuadroMensaje::error(QWidget *padre, const QString &texto)
{
    mostrar(padre, QMessageBox::Critical, texto, QMessageBox::Ok, QMessageBox::Ok);
}

bool CuadroMensaje::preguntar(QWidget *padre, const QString &texto)
{
    return mostrar(padre, QMessageBox::Question, texto, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

bool CuadroMensaje::aceptarCancelar(QWidget *padre, const QString &titulo, const QString &texto)
{
    const auto r = mostrar(padre, QMessageBox::Question, texto, QMessageBox::Ok | QMessageBox::Cancel,
                           QMessageBox::Ok, titulo);
    // Yes is accepted as well, so a scripted Yes counts as accepting.
    return r == QMessageBox::Ok || r == QMessageBox::Yes;
}

void CuadroMensaje::avisarConCopia(QWidget *padre, const QString &texto, const QString &copia)
{
    mostrados << texto;
    // In the scripted path, the queued answer is consumed and discarded, and nothing is placed on
    // the clipboard.
    if (guion || !respuestas.isEmpty()) {
        if (!respuestas.isEmpty())
            respuestas.dequeue();
        return;
    }
    QMessageBox caja(QMessageBox::Warning, tituloAplicacion, texto, QMessageBox::Ok, padre);
    caja.button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
    ensancharHastaLasLineas(caja, texto);
    caja.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // An ActionRole button also closes the box; after exec, clickedButton tells whether it was the
    // one pressed.
    const QAbstractButton *copiar = caja.addButton(QStringLiteral("Copiar"), QMessageBox::ActionRole);
    caja.exec();
    if (caja.clickedButton() == copiar)
        QGuiApplication::clipboard()->setText(copia);
}

void CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::StandardButton respuesta)
{
    respuestas.enqueue(respuesta);
}

void CuadroMensaje::modoGuion(bool activo)
{
    guion = activo;
    // Turning script mode off drops pending answers but keeps the recorded texts.
    if (!activo)
        respuestas.clear();
}

QStringList CuadroMensaje::textosMostrados()
{
    return mostrados;
}

void CuadroMensaje::olvidarTextos()
{
    mostrados.clear();
}

} // namespace quelon
