#pragma once

// Calles que el motor dejó sin código, resueltas a mano: las vías candidatas
// del servicio, la asignación de la elegida a todos los registros de la calle
// o a uno solo, y el alta de la forma escrita de la calle en un variantero.

#include "base/usuarioSistema.h"
#include "procesos/descripcionProceso.h"
#include "services/beans.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace quelon {

class CodificadorVia;
class MotorBD;
class TDataQuelon;
class Variantero;
struct ColumnasCalle;

// Una vía candidata: código, tipo y literal, como las da el servicio.
struct CandidatoVia {
    QString codigo, tipo, literal;
};

// La calle de la fila actual de tempCalles, con sus valores tal como están
// guardados (tipo nulo si la columna no está asignada).
struct CalleActual {
    QVariant municipio, tipo, literal;
};

CalleActual calleDeClave(const ColumnasCalle &c, const QVariantList &clave);
// Municipio, tipo y literal separados por blancos (lo que se va a codificar).
QString textoCalle(const CalleActual &calle);

// Municipio de la búsqueda de candidatos: las tres primeras cifras con ceros
// delante si faltan ("7" -> "007").
QString municipioPosibles(const QString &municipio);

// Candidatas para la calle con el literal dado (el de "Modificar Literal",
// sin limpiar): hasta 50 en su municipio, hasta 500 sin municipio. Lanza
// ErrorQuelon si el servicio falla.
ListaPosibles buscarViasPosibles(CodificadorVia &cliente, const CalleActual &calle, const QString &literal);

// "Asignar literal": la candidata a la fila de tempCalles (salidas y método
// "M"; su estado no cambia) y a todos los registros de temporal1 de la calle
// (además estado 2). Un tipo vacío no restringe: vale para cualquier tipo.
void asignarViaElegida(TDataQuelon &datos, const ColumnasCalle &c, const CalleActual &calle,
                       const CandidatoVia &candidato);
// La candidata a un solo registro de temporal1 (por su _clavepri): código,
// tipo y literal; estado y método quedan como estaban.
void asignarViaARelacionado(TDataQuelon &datos, const ColumnasCalle &c, const QVariant &clavePrimaria,
                            const CandidatoVia &candidato);

// Código del variantero de la etiqueta "código descripción"; vacío si no hay.
QString codigoDeEtiquetaVariantero(const QString &etiqueta);

// Alta de una forma escrita en un variantero.
struct AltaVariante {
    QString variantero;
    QString municipio;   // el de la calle tal cual; viajan sus tres primeras cifras
    QString tipo, literal;
    QString codigoVia;   // el de la candidata
    QString clave;
};

// Manda el alta con el usuario del sistema; un alta nueva queda en el
// historial del proyecto. Lanza ErrorQuelon si el servicio falla.
ResInsercionVariantero darAltaVariante(Variantero &cliente, MotorBD &motor, const AltaVariante &alta);
// El aviso de la respuesta (vacío si el alta fue bien o la forma ya estaba):
// de las comprobaciones fallidas, la última en el orden clave, inserción y código.
QString avisoAltaVariante(const ResInsercionVariantero &r);

} // namespace quelon
