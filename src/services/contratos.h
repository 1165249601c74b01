#pragma once

// Contratos de los seis servicios web: interfaces, operaciones con sus
// parámetros y resultado, espacios de nombres y rutas. Una sola declaración
// que comparten los clientes, el servidor de referencia y las pruebas.

#include "services/valorSoap.h"

#include <QList>
#include <QString>

namespace quelon::soap {

// Espacios de nombres
inline constexpr const char *espacioServicios = "urn:quelon2-servicios";   // elementos de operación
inline constexpr const char *espacioBeans = "quelon2";                      // casi todos los beans
inline constexpr const char *espacioBeansMunicipio = "urn:quelon2-beans";   // MunicipioBean, ResListaMunicipios
// Las matrices se registran bajo servidor + "/quelon2/services/" + puerto del
// servicio que las declara.
QString espacioMatrices(const QString &puerto);

inline constexpr const char *rutaServicios = "/quelon2/services/";

struct DefOperacion {
    QString nombre;                      // elemento de la operación (sobrecargas: el mismo)
    QList<DefPropiedad> parametros;      // en el orden en que se envían
    DefPropiedad resultado;              // tipo Ninguno si no devuelve nada
    QString elementoRespuesta() const { return nombre + QStringLiteral("Response"); }
    QString elementoRetorno() const { return nombre + QStringLiteral("Return"); }
};

struct DefServicio {
    QString interfaz;    // QlonApp, CodificadorMunicipio, ...
    QString servicio;    // QlonAppService, ...
    QString puerto;      // QlonApp, ...
    QString claveIni;    // caminowsdl_qlon, ...
    QList<DefOperacion> operaciones;   // en su orden fijo
    QString ruta() const { return QLatin1String(rutaServicios) + puerto; }

    // La operación con ese nombre y ese número de parámetros; si no hay una
    // con el número exacto, la primera con ese nombre. nullptr si no existe.
    const DefOperacion *operacion(const QString &nombre, int numParametros = -1) const;
};

// Los seis servicios, en el orden de la tabla de interfaces.
const QList<DefServicio> &servicios();
// Por nombre de interfaz (o de puerto). nullptr si no existe.
const DefServicio *servicio(const QString &interfaz);
// Por la ruta de una URL: el último tramo es el puerto. nullptr si no existe.
const DefServicio *servicioPorRuta(const QString &ruta);
// Los tipos registrados (beans y matrices), por nombre XML. nullptr si no existe.
const DefTipo *tipoRegistrado(const QString &nombre);

} // namespace quelon::soap
