/*
 * Keeps the program-wide list of commands and finds the one the raw command line asks for. It also
 * splits a command's arguments into positional values and --options, and writes UTF-8 lines to
 * standard output or standard error.
 */
#include "lote/comandosLote.h"

#include <cstdio>

namespace quelon::lote {

QList<Orden> &ordenes()
{
    // A function-local static is built on first use, so static RegistroOrden objects in other
    // files can append to it whatever their initialisation order.
    static QList<Orden> lista;
    return lista;
}

const Orden *ordenPedida(int argc, char *argv[])
{
    int i = 1;
    // --ini y --responder llevan valor; las demás opciones globales no.
    while (i < argc && qstrncmp(argv[i], "--", 2) == 0)
        i += qstrcmp(argv[i], "--ini") == 0 || qstrcmp(argv[i], "--responder") == 0 ? 2 : 1;
    // Only global options, or nothing at all: there is no command to look up.
    if (i >= argc)
        return nullptr;
    const QString nombre = QString::fromLocal8Bit(argv[i]);
    for (const Orden &o : ordenes())
        if (o.nombre == nombre)
            return &o;
    return nullptr;
}

Opciones::Opciones(const QStringList &argumentos, const QStringList &conValor, const QStringList &banderas)
{
    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        const QString &a = argumentos.at(i);
        if (!a.startsWith(QLatin1String("--"))) {
            posicionales_ << a;
        } else if (banderas.contains(a)) {
            // A flag is stored with an empty value, so tiene() is true while valor() returns an
            // empty string.
            valores_.insert(a, QString());
        } else if (conValor.contains(a)) {
            // An option that needs a value but is the last argument sets the error and stops
            // parsing, so the remaining arguments are not looked at.
            if (i + 1 >= argumentos.size()) {
                error_ = QStringLiteral("Falta el valor de la opción %1").arg(a);
                return;
            }
            // ++i consumes the value, so the next argument is taken as the value even if it starts
            // with "--".
            valores_.insert(a, argumentos.at(++i));
        } else {
            // Any "--" argument in neither list is rejected, so each command must declare every
            // option it accepts.
            error_ = QStringLiteral("Opción desconocida: %1").arg(a);
            return;
        }
    }
}

QString Opciones::valor(const QString &opcion, const QString &porDefecto) const
{
    return valores_.value(opcion, porDefecto);
}

bool Opciones::tiene(const QString &opcion) const
{
    return valores_.contains(opcion);
}

void escribir(const QString &linea)
{
    std::fputs((linea + QLatin1Char('\n')).toUtf8().constData(), stdout);
    // Flushing after each line makes progress and messages show at once, even when output goes to
    // a pipe or file.
    std::fflush(stdout);
}

void escribirError(const QString &linea)
{
    std::fputs((linea + QLatin1Char('\n')).toUtf8().constData(), stderr);
    std::fflush(stderr);
}

} // namespace quelon::lote
