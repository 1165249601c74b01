#pragma once

// Configuración del programa: dónde están el INI, la base de trabajo por
// defecto y el registro de actividad, y los valores con que se crea el INI.

#include "base/ficheroIni.h"

#include <QString>
#include <QStringList>

namespace quelon::config {

// Secciones y claves
inline constexpr const char *seccionWsdl = "caminowsdl";
inline constexpr const char *claveVia = "caminowsdl_via";
inline constexpr const char *claveQlon = "caminowsdl_qlon";
inline constexpr const char *claveMunic = "caminowsdl_munic";
inline constexpr const char *claveNumero = "caminowsdl_numero";
inline constexpr const char *claveUnest = "caminowsdl_unest";
inline constexpr const char *claveVarian = "caminowsdl_varian";
inline constexpr const char *claveSistema = "sistemacoordenadas";

// Las seis claves de direcciones de servicio con la ruta fija de cada una.
struct DireccionServicio {
    const char *clave;
    const char *ruta;
};
const QList<DireccionServicio> &direccionesServicio();

// Servidor de los servicios por defecto: los servicios locales de referencia.
// Se cambia con la variable de entorno QUELON_SERVIDOR al crear el INI.
QString servidorPorDefecto();
inline constexpr int puertoPorDefecto = 8180;
QString direccionPorDefecto(const QString &clave);

// Ruta del INI: la fijada (opción --ini, pruebas) o la de por defecto:
// quelon.ini junto al ejecutable si existe o la carpeta admite escritura y el
// programa no está instalado; si no, en la carpeta de configuración del usuario.
QString rutaIni();
void fijarRutaIni(const QString &ruta);
FicheroIni ini();

// bdquelon.qln con la misma regla que el INI.
inline constexpr const char *nombreBaseDatosPorDefecto = "bdquelon.qln";
QString rutaBaseDatosPorDefecto();
// Registro de actividad por defecto, en la carpeta de estado del usuario.
QString rutaLogPorDefecto();

// Crea el INI con los valores iniciales. false si no se pudo escribir.
bool crearIniPorDefecto();
// Si Actualizado no es "S", pone las seis direcciones por defecto y "S".
void actualizarDirecciones();
// true con sistemacoordenadas distinto de "ED50" (sin distinguir mayúsculas).
bool sistemaETRS89();

} // namespace quelon::config
