#pragma once

// Diálogo de la exportación a SQLite, la que ocupa el lugar de la de Access:
// ninguna biblioteca abierta escribe .mdb, así que la tabla va a una base de
// datos SQLite de un solo fichero, nueva o una que ya existe.

#include "store/dlgExportaExcel.h"

namespace quelon {

class TDlgExportaSqlite : public DialogoExportacion {
    Q_OBJECT
public:
    explicit TDlgExportaSqlite(QWidget *parent = nullptr);
};

} // namespace quelon
