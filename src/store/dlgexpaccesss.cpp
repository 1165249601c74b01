/*
 * Sets up the shared export dialog for the "Access" export, which writes a new SQLite file. The
 * true at the end makes the file chooser confirm overwriting, since the note says an existing file
 * is replaced whole.
 */
#include "store/dlgexpaccesss.h"

namespace quelon {

TDlgExportaAccess::TDlgExportaAccess(QWidget *parent)
    : DialogoExportacion({QStringLiteral("DlgExportaAccess"), QStringLiteral("Base de datos y tabla Access"),
                          QStringLiteral("Base de datos :"), QStringLiteral("Tabla :"),
                          QStringLiteral("No es posible escribir bases de datos de Access (.mdb): la tabla se "
                                         "exporta a una base de datos SQLite nueva (.sqlite), que Access y otros "
                                         "programas pueden abrir con su controlador ODBC. Si el fichero existe, "
                                         "se sustituye entero."),
                          QStringLiteral("Base de datos SQLite (*.sqlite)"), true},
                         parent)
{
    setObjectName(QStringLiteral("DlgExportaAccess"));
}

} // namespace quelon
