#pragma once

// Catálogo de capas de zonas del proyecto (tabla zonas): una fila por capa y
// año, cargada del servicio de unidades territoriales, con la elección del
// usuario ("generar zona") guardada en el propio proyecto.

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace quelon {

class AsignarUnidadesTerritoriales;
class MotorBD;
class TDataQuelon;

struct Zona {
    qint64 idZona = 0;
    QString codigo;       // codigo_zona: lo que se manda al servicio
    QString ano;
    QString nombre;
    int longitud = 0;     // ancho de la columna de salida
    QString campoCrear;   // columna de salida en temporal1 (SU_ + campo + año con dos cifras)
    bool generar = false; // generar_zona es exactamente "si"
};

// Las capas elegidas, en el orden de la lista: los códigos separados por
// comas (sin coma final, lo que se manda al servicio) y, en el mismo orden,
// las columnas de salida con sus anchos.
struct CapasSeleccionadas {
    QString codigos;
    QStringList campos;
    QList<int> longitudes;
    bool vacia() const { return campos.isEmpty(); }
};

// Elemento de la lista de años que muestra todas las capas.
inline QString todosLosAnos() { return QStringLiteral("todos"); }

void crearTablaZonasSiFalta(TDataQuelon &datos);

// Sustituye el catálogo por las capas de todos los años que da el servicio,
// ninguna elegida. Si la llamada falla, el catálogo anterior se queda como
// estaba. Devuelve las capas cargadas.
int cargarZonas(TDataQuelon &datos, AsignarUnidadesTerritoriales &cliente);

// Cliente con la dirección del INI (sin aviso si falta: la de por defecto).
std::shared_ptr<AsignarUnidadesTerritoriales> crearClienteZonas();

// Lo que hace la página de zonas al abrirse: crea la tabla si falta y la
// carga del servicio solo si está vacía. true si llamó al servicio.
bool prepararZonas(TDataQuelon &datos,
                   const std::function<std::shared_ptr<AsignarUnidadesTerritoriales>()> &crearCliente = crearClienteZonas);

// Años distintos del catálogo, de menor a mayor.
QStringList anosZonas(MotorBD &motor);

// Las capas de un año ("todos" o vacío: todas), por nombre, como la rejilla.
QSqlQuery consultarZonas(MotorBD &motor, const QString &ano);
QList<Zona> zonasListadas(MotorBD &motor, const QString &ano);

// Cambia "generar zona" de la capa (de "si" a "no" y de lo demás a "si") y
// lo guarda. Devuelve el valor nuevo, o nada si la capa no está.
std::optional<bool> alternarZona(TDataQuelon &datos, qint64 idZona);

// Deja elegidas, entre las capas listadas para ese año, exactamente las de
// esas columnas de salida (campo_crear, sin distinguir mayúsculas), o todas
// con "todas". Lanza ErrorQuelon, sin cambiar nada, si el año no tiene capas,
// si no se nombra ninguna o si alguna columna no es de una capa listada.
void elegirCapas(TDataQuelon &datos, const QString &ano, const QString &columnas);

// Las capas elegidas entre las listadas para ese año.
CapasSeleccionadas capasSeleccionadas(MotorBD &motor, const QString &ano);

} // namespace quelon
