// Programa de escritorio Quelon.

#include "app/aplicacionQuelon.h"
#include "app/fPrinci.h"
#include "app/idiomaEspanol.h"
#include "app/inhibidorSalvapantallas.h"
#include "app/interfazVentanas.h"
#include "base/registroActividad.h"
#include "store/dmQuelon.h"
#include "version.h"

#include <QApplication>

using namespace quelon;

int main(int argc, char *argv[])
{
    AplicacionQuelon app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelon"));
    QApplication::setApplicationVersion(QStringLiteral(QUELON_VERSION));
    ponerEspanol(app);

    // Lo primero, la única ventana de progreso y el registro sin configurar.
    InterfazVentanas ventanas;
    reiniciarLog();
    InhibidorSalvapantallas salvapantallas;

    TDataQuelon datos;
    TFormPrincipal principal;
    principal.show();
    return app.exec();
}
