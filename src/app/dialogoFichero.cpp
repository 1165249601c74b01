#include "app/dialogoFichero.h"

#include <QFileDialog>
#include <QQueue>

namespace quelon {

namespace {
bool guion = false;
QQueue<QString> respuestas;
} // namespace

QString DialogoFichero::guardar(QWidget *padre, const QString &titulo, const QString &filtro)
{
    if (guion || !respuestas.isEmpty())
        return respuestas.isEmpty() ? QString() : respuestas.dequeue();
    return QFileDialog::getSaveFileName(padre, titulo, QString(), filtro);
}

void DialogoFichero::fijarSiguienteRespuesta(const QString &ruta)
{
    respuestas.enqueue(ruta);
}

void DialogoFichero::modoGuion(bool activo)
{
    guion = activo;
    if (!activo)
        respuestas.clear();
}

} // namespace quelon
