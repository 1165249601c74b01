// Programa de escritorio Quelon.

#include "app/fPrinci.h"
#include "app/registroActividad.h"
#include "store/dmQuelon.h"
#include "version.h"

#include <QApplication>
#include <QLocale>

using namespace quelon;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelon"));
    QApplication::setApplicationDisplayName(QStringLiteral("Cliente Quelon"));
    QApplication::setApplicationVersion(QStringLiteral(QUELON_VERSION));
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));

    reiniciarLog();
    TDataQuelon datos;
    TFormPrincipal principal;
    principal.show();
    return app.exec();
}
