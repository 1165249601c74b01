#pragma once

// Exportación de una tabla del proyecto (temporal1 por defecto) a un libro
// .xlsx, a una tabla dBase IV o a una base de datos SQLite de un solo
// fichero. Ningún formato abierto escribe .xls ni .mdb: Excel sale como .xlsx
// y "Access" como base SQLite (.sqlite).
// Cada función muestra la ventana de espera, y "Exportación finalizada" al
// terminar. Los fallos llegan como ErrorQuelon: el fichero se escribe aparte
// y solo sustituye al anterior entero (FicheroDestino). Ningún formato lleva
// las columnas que empiezan por "_" (seExportaColumna), y ninguno escribe
// sobre el propio proyecto.

#include <QString>
#include <QStringList>

namespace quelon {

class MotorBD;

inline QString textoExportacionFinalizada() { return QStringLiteral("Exportación finalizada"); }

// Ruta con la extensión dada si el texto no lleva ninguna (se conserva la carpeta).
QString rutaConExtension(const QString &ruta, const QString &extension);
// ".sqlite" en lugar de una extensión de Access (.mdb, .accdb).
QString rutaExportacionAccess(const QString &ruta);

// Hoja vacía: "hoja1". Libro existente: la hoja se añade sin reescribir las
// demás partes; si ya hay una hoja con ese nombre se rechaza.
void exportarExcel(MotorBD &motor, const QString &archivo, const QString &hoja,
                   const QString &tabla = QStringLiteral("temporal1"));
bool existeHojaEnLibro(const QString &archivo, const QString &hoja);

// dBase IV con marca de página de códigos 1252. Un fichero existente se
// sustituye. Los nombres de campo son los de nombresCamposDbase, y se avisa
// de los que cambian; más de 255 campos no se exportan. Un valor que no cabe
// en su campo hace fallar la exportación con la lista de valores
// (mostrarErrores) y el fichero no se deja.
void exportarDbase(MotorBD &motor, const QString &archivo, const QString &tabla = QStringLiteral("temporal1"));

// La tabla `tablaDestino`, copia de `tabla` con sus tipos, en la base SQLite
// de `archivo`: nueva, o una que ya existe, de la que no se toca nada más
// (un fichero que no es una base de SQLite se sustituye entero). Si esa base
// ya tiene la tabla, se pregunta (interfaz().confirmar; No deja todo como
// estaba) o se sustituye.
enum class TablaExistente { Preguntar, Sustituir };
void exportarSQLite(MotorBD &motor, const QString &archivo, const QString &tablaDestino,
                    const QString &tabla = QStringLiteral("temporal1"),
                    TablaExistente siExiste = TablaExistente::Preguntar);
bool existeTablaEnBase(const QString &archivo, const QString &tabla);

} // namespace quelon
