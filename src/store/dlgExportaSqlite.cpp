/*
 * Sets up the shared export dialog for writing a table into a single-file SQLite database; only
 * its texts, file filter and object name differ. The chooser does not confirm overwriting, because
 * an existing database keeps its other tables, and the note says that replacing a table with the
 * same name is asked about separately.
 */
#include "store/dlgExportaSqlite.h"

namespace quelon {

TDlgExportaSqlite::TDlgExportaSqlite(QWidget *parent)
    : DialogoExportacion({QStringLiteral("Exportar a una base de datos SQLite"), QStringLiteral("Base de datos y tabla SQLite"),
                          QStringLiteral("Base de datos :"), QStringLiteral("Tabla :"),
                          QStringLiteral("Ningún componente libre escribe bases de datos de Access (.mdb): la tabla "
                                         "se exporta a una base de datos SQLite de un solo fichero (.sqlite), que "
                                         "Access y otros programas abren con su controlador ODBC. Si la base de datos "
                                         "ya existe, conserva sus otras tablas; si ya tiene una tabla con ese nombre, "
                                         "se pregunta antes de sustituirla."),
                          QStringLiteral("Base de datos SQLite (*.sqlite)"), false},
                         parent)
{
    setObjectName(QStringLiteral("DlgExportaAccess"));
}

} // namespace quelon
