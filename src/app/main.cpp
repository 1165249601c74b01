// Programa de escritorio Quelon.

#include "app/aplicacionQuelon.h"
#include "app/fPrinci.h"
#include "app/inhibidorSalvapantallas.h"
#include "app/interfazVentanas.h"
#include "base/registroActividad.h"
#include "store/dmQuelon.h"
#include "version.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace quelon;

int main(int argc, char *argv[])
{
    AplicacionQuelon app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelon"));
    QApplication::setApplicationVersion(QStringLiteral(QUELON_VERSION));
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    // Los diálogos propios de Qt (ficheros, impresión) también en español.
    QTranslator traduccionQt;
    if (traduccionQt.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&traduccionQt);

    // Lo primero, la única ventana de progreso y el registro sin configurar.
    InterfazVentanas ventanas;
    reiniciarLog();
    InhibidorSalvapantallas salvapantallas;

    TDataQuelon datos;
    TFormPrincipal principal;
    principal.show();
    return app.exec();
}
