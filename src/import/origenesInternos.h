#pragma once

// Constructores de cada clase de origen (uso interno de abrirOrigen).

#include "import/origenDatos.h"

namespace quelon::origenes {

std::unique_ptr<OrigenDatos> abrirDbase(const QString &archivo, const QString &codificacion);
std::unique_ptr<OrigenDatos> abrirLibro(const QString &archivo, const QString &hoja);
std::unique_ptr<OrigenDatos> abrirAccess(const QString &archivo, const QString &tabla);
std::unique_ptr<OrigenDatos> abrirOdbc(const QString &cadenaConexion, const QString &tabla);
std::unique_ptr<OrigenDatos> abrirCsv(const QString &archivo, const FormatoCsv &formato);

QStringList hojasLibro(const QString &archivo);
QStringList tablasAccess(const QString &archivo);
QStringList tablasOdbc(const QString &cadenaConexion);

// Nombres de columna a partir de los del origen (la primera fila de una
// hoja, los campos de un dBase): vacíos como F1, F2... y repetidos con un
// número detrás para que no choquen.
QStringList nombresColumnasUnicos(const QStringList &cabecera);

// Columna de texto de una hoja o un CSV, como las de Jet: de 255
// caracteres, o memo si tiene textos más largos.
DefinicionCampo campoTexto(const QString &nombre, qsizetype largo);

} // namespace quelon::origenes
