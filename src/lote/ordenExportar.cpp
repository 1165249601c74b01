// quelon-lote exportar: escribe temporal1 en .xlsx, .dbf o .sqlite.

#include "lote/abrirProyectoLote.h"
#include "lote/comandosLote.h"
#include "store/dmQuelon.h"
#include "base/errorQuelon.h"
#include "store/exportar.h"

#include <QFileInfo>

namespace quelon::lote {

namespace {

int exportar(const QStringList &argumentos)
{
    const Opciones op(argumentos, {QStringLiteral("--hoja"), QStringLiteral("--tabla")});
    if (!op.valido() || op.posicionales().size() != 2) {
        escribirError(op.valido() ? QStringLiteral("Uso: quelon-lote exportar PROYECTO.qln DESTINO [--hoja H] [--tabla T]")
                                  : op.error());
        return 2;
    }
    abrirProyectoExistente(op.posicionales().at(0));
    MotorBD &motor = TDataQuelon::instancia().motor();
    const QString destino = op.posicionales().at(1);
    const QString ext = QFileInfo(destino).suffix().toLower();
    if (ext == QLatin1String("xlsx") || ext == QLatin1String("xls"))
        exportarExcel(motor, destino, op.valor(QStringLiteral("--hoja")));
    else if (ext == QLatin1String("dbf"))
        exportarDbase(motor, destino);
    else if (ext == QLatin1String("sqlite") || ext == QLatin1String("sqlite3") || ext == QLatin1String("db"))
        exportarSQLite(motor, destino, op.valor(QStringLiteral("--tabla"), QStringLiteral("temporal1")));
    else if (ext == QLatin1String("mdb") || ext == QLatin1String("accdb"))
        throw ErrorQuelon(QStringLiteral("Ningún componente libre escribe bases de Access: use la extensión .sqlite "
                                         "(una base de datos de un solo fichero)."));
    else
        throw ErrorQuelon(QStringLiteral("El formato de exportación sale de la extensión de DESTINO: .xlsx, .dbf o .sqlite"));
    return 0;
}

const RegistroOrden registro({QStringLiteral("exportar"),
                              QStringLiteral("exportar PROYECTO.qln DESTINO [--hoja H] [--tabla T]"),
                              QStringLiteral("Exporta temporal1 a DESTINO: .xlsx (hoja H), .dbf (dBase IV) o .sqlite (tabla T)."),
                              exportar});

} // namespace

} // namespace quelon::lote
