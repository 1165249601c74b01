#pragma once

// Construcción de un proyecto nuevo a partir de un origen de datos: la
// sentencia que crea temporal1, la copia de las filas y las columnas de
// estado y de clave. Lo usan el asistente de importación y quelon-lote.

#include "import/origenDatos.h"

#include <QString>

namespace quelon {

// Tipo de columna de temporal1 para un campo del origen.
QString tipoColumna(const DefinicionCampo &campo);
// "CREATE TABLE temporal1 ([CALLE] TEXT(40) COLLATE NOCASE,[NUM] INTEGER)":
// el texto que el asistente muestra y el usuario puede modificar. Los campos
// con nombre de columna de estado o _clavepri no van en ella: esas columnas
// las pone siempre el proyecto (y las de estado reciben los valores del origen).
QString sentenciaCrearTemporal1(const QList<DefinicionCampo> &campos);

// Añade ".qln" si la ruta no tiene extensión.
QString rutaProyectoConExtension(const QString &ruta);

// Mensaje de una columna de temporal1 con blancos en el nombre.
QString mensajeEspaciosEnNombre(const QString &columna);

// Crea el proyecto en `rutaProyecto`: tabla parametros, la sentencia (tal
// como la haya dejado el usuario), columnas de estado, comprobación de los
// nombres, copia de las filas del origen (por posición) y clave _clavepri.
// Se construye en un fichero aparte que solo sustituye al de la ruta cuando
// todo ha ido bien. Los mensajes al usuario van por interfaz().
// Si otro programa tiene abierto el proyecto de la ruta, no se toca.
// true: la base de trabajo de TDataQuelon queda abierta en el proyecto nuevo.
// false: nada cambia en disco y sigue abierta la base que lo estaba.
// Una parada pedida (paradaOrdenada.h) deja todo igual que false y llega
// como Interrupcion.
bool nuevoProyecto(const QString &rutaProyecto, const QString &sentencia, OrigenDatos &origen);

// Filas copiadas por el último nuevoProyecto que terminó bien.
qint64 filasImportadas();

} // namespace quelon
