#pragma once

// Diálogo de la exportación "Access": ninguna biblioteca abierta escribe
// .mdb, así que la tabla va a una base de datos SQLite nueva de un solo fichero.

#include "store/dlgexpexcel.h"

namespace quelon {

class TDlgExportaAccess : public DialogoExportacion {
    Q_OBJECT
public:
    explicit TDlgExportaAccess(QWidget *parent = nullptr);
};

} // namespace quelon
