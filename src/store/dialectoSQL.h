#pragma once

// Las sentencias del sistema se escriben una sola vez en el dialecto de SQLite.
// Aquí están las piezas que sustituyen a las formas de Jet que SQLite no tiene
// y las reglas comunes: identificadores entre corchetes, valores siempre
// como parámetros enlazados, nunca pegados al texto.

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace quelon::sql {

// Nombre de tabla o columna listo para el texto SQL. "[nombre]" como en el
// resto del sistema; SQLite no admite "]" dentro de corchetes, así que un
// nombre que lo contenga va entre comillas dobles con las comillas duplicadas.
QString id(const QString &nombre);

// Lista de columnas con id() aplicado, separadas por comas.
QString ids(const QStringList &nombres);

// Tipo de una columna de texto de longitud n (el TEXT(n)/char(n) de Jet).
// Jet compara textos sin distinguir mayúsculas: NOCASE conserva esa regla en
// igualdades, agrupaciones e índices (SQLite solo pliega letras ASCII).
QString tipoTexto(int longitud);
inline constexpr const char *tipoEntero = "INTEGER";
inline constexpr const char *tipoDoble = "DOUBLE";

// Los nombres de índice de SQLite son globales a la base de datos; el nombre
// físico lleva delante la tabla para que "munic_idx" pueda existir en dos tablas.
QString nombreIndice(const QString &tabla, const QString &indice);

// "select ... into nueva from ..." de Jet.
QString crearTablaDesdeSelect(const QString &nueva, const QString &select);

// "alter table t add columna tipo".
QString anadirColumna(const QString &tabla, const QString &columna, const QString &tipo);

QString borrarTablaSiExiste(const QString &tabla);

// La sentencia con cada "?" sustituido por su valor entre comillas dobles
// (duplicadas dentro): solo para mostrarla en mensajes y en el registro.
QString textoConParametros(const QString &sentencia, const QVariantList &parametros);

} // namespace quelon::sql
