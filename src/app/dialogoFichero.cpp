#include "app/dialogoFichero.h"

#include <QFileDialog>
#include <QQueue>

namespace quelon {

namespace {

bool guion = false;
QQueue<QString> rutas;
QStringList filtros;

template <class Funcion>
QString elegir(const QString &filtro, Funcion mostrar)
{
    filtros << filtro;
    if (guion || !rutas.isEmpty())
        return rutas.isEmpty() ? QString() : rutas.dequeue();
    return mostrar();
}

} // namespace

QString DialogoFichero::abrir(QWidget *padre, const QString &titulo, const QString &filtro)
{
    return elegir(filtro, [&] { return QFileDialog::getOpenFileName(padre, titulo, {}, filtro); });
}

QString DialogoFichero::guardar(QWidget *padre, const QString &titulo, const QString &filtro,
                                bool confirmarSobrescribir)
{
    return elegir(filtro, [&] {
        return QFileDialog::getSaveFileName(padre, titulo, {}, filtro, nullptr,
                                            confirmarSobrescribir ? QFileDialog::Options()
                                                                  : QFileDialog::DontConfirmOverwrite);
    });
}

void DialogoFichero::fijarSiguienteRespuesta(const QString &ruta)
{
    rutas.enqueue(ruta);
}

void DialogoFichero::modoGuion(bool activo)
{
    guion = activo;
    if (!activo) {
        rutas.clear();
        filtros.clear();
    }
}

QStringList DialogoFichero::filtrosPedidos()
{
    return filtros;
}

} // namespace quelon
