/*
 * Runs a local HTTP server that decodes each SOAP request, passes it to a script function and
 * encodes the function's reply. escuchar then writes the server's address into the INI for each
 * service key.
 */
#include "comun/servicioGuion.h"

#include "base/configQuelon.h"
#include "services/contratos.h"

namespace quelon::prueba {

ServicioGuion::ServicioGuion(Guion guion)
    : servidor_([guion = std::move(guion)](const servidor::PeticionHttp &p) {
          // The service is the last path segment: for a path ending in
          // /services/CodificadorNumero, nombre is CodificadorNumero.
          const QString nombre = QString::fromLatin1(p.ruta.mid(p.ruta.lastIndexOf('/') + 1));
          const soap::Peticion peticion = soap::decodificarPeticion(*soap::servicio(nombre), p.cuerpo);
          const RespuestaGuion r = guion(peticion);
          servidor::RespuestaHttp respuesta;
          respuesta.estado = r.estado;
          // Only status 200 is encoded as a SOAP answer for the decoded operation; any other
          // status sends cuerpoError unchanged.
          respuesta.cuerpo = r.estado == 200 ? soap::codificarRespuesta(*peticion.operacion, r.resultado)
                                             : r.cuerpoError;
          return respuesta;
      })
{
}

bool ServicioGuion::escuchar(const QList<std::pair<QString, QString>> &claveYServicio)
{
    if (!servidor_.listen(QHostAddress::LocalHost))
        return false;
    // The port is only known after listen succeeds, so the INI entries are written afterwards, one
    // URL per pair.
    for (const auto &[clave, servicio] : claveYServicio)
        config::ini().escribir("caminowsdl", clave,
                               QStringLiteral("http://127.0.0.1:%1/quelon2/services/%2")
                                   .arg(servidor_.serverPort())
                                   .arg(servicio));
    return true;
}

} // namespace quelon::prueba
