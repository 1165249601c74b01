#pragma once

// Codificación y lectura de los sobres SOAP 1.1 en estilo RPC con la
// codificación de la sección 5, para los dos lados: el cliente escribe
// peticiones y lee respuestas; el servidor de referencia lee peticiones y
// escribe respuestas y fallos como un servidor Apache Axis 1.x (beans como
// nodos multiRef en la raíz del cuerpo referidos con href="#idN", matrices
// codificadas en línea con soapenc:arrayType).
//
// La lectura es tolerante: multiRef antes o después de su referencia,
// elementos de matriz con cualquier nombre, xsi:nil, tipos soapenc:*,
// propiedades en otro orden, de más o de menos, UTF-8 o ISO-8859-1.
// Todo fallo de lectura lanza ErrorServicio.

#include "services/contratos.h"
#include "services/valorSoap.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace quelon::soap {

enum class Juego { Utf8, Latin1 };

// Nombre del juego para la declaración XML y la cabecera Content-Type.
QByteArray nombreJuego(Juego juego);
// "text/xml; charset=..."
QByteArray tipoContenido(Juego juego);

// Cliente: petición de una operación. Los parámetros van en el orden de la
// operación; un texto nulo se envía como elemento vacío. En Latin1, los
// caracteres fuera de ISO-8859-1 se escriben como referencias de carácter.
QByteArray codificarPeticion(const DefOperacion &op, const std::vector<Valor> &argumentos,
                             Juego juego = Juego::Latin1);

// Cliente: lee la respuesta de la operación y devuelve su resultado (nulo si
// la operación no devuelve nada o el servicio devolvió nil). Un Fault lanza
// ErrorServicio de clase Fallo con su faultstring. tipoContenido es la
// cabecera Content-Type recibida (para el juego si el XML no lo declara).
Valor decodificarRespuesta(const DefOperacion &op, const QByteArray &cuerpo, const QByteArray &tipoContenido = {});

struct Fallo {
    QString codigo;   // faultcode
    QString texto;    // faultstring
};
// El Fault del cuerpo, si lo hay (sin lanzar por un sobre sin Fault).
std::optional<Fallo> decodificarFallo(const QByteArray &cuerpo, const QByteArray &tipoContenido = {});

// Servidor: la petición leída. La operación se busca en el servicio por el
// nombre local del elemento, sea cual sea su espacio de nombres, y por el
// número de parámetros (sobrecargas). Los argumentos se casan por nombre y, si
// los nombres no coinciden, por posición; los que faltan quedan nulos.
struct Peticion {
    const DefOperacion *operacion = nullptr;
    std::vector<Valor> argumentos;   // en el orden de operacion->parametros
};
Peticion decodificarPeticion(const DefServicio &servicio, const QByteArray &cuerpo,
                             const QByteArray &tipoContenido = {});

// Servidor: respuesta al estilo de Axis: <ns1:opResponse><opReturn href="#id0"/>
// y los beans como multiRef en la raíz del cuerpo. Un resultado nulo se
// escribe con xsi:nil; sin resultado, el elemento de respuesta vacío.
QByteArray codificarRespuesta(const DefOperacion &op, const Valor &resultado, Juego juego = Juego::Utf8);

// Servidor: un Fault (se envía con HTTP 500).
QByteArray codificarFallo(const QString &codigo, const QString &texto, Juego juego = Juego::Utf8);

} // namespace quelon::soap
