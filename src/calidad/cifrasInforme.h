#pragma once

// Las cifras del informe de calidad de un proyecto, leídas con SQL: lo que
// el proyecto guarda, sin nada de presentación (eso lo hacen quien escribe
// el PDF y el HTML).

#include "procesos/recuentoEstados.h"
#include "procesos/ultimaEjecucion.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <optional>

namespace quelon {

class TDataQuelon;

struct ProcesoInforme {
    QString nombre;          // breve
    QString etiqueta;
    qint64 procesados = 0;   // registros con estado
    RecuentoEstados resumen;  // por estado y por método
    std::optional<UltimaEjecucion> ultima;
};

// Una tabla de texto: cabeceras y filas.
struct TablaInforme {
    QStringList cabeceras;
    QList<QStringList> filas;
};

struct CifrasInforme {
    QDateTime fecha;
    QString proyecto;
    QList<QPair<QString, QString>> servicios;   // clave del INI y dirección
    qint64 registros = 0;
    QList<ProcesoInforme> procesos;             // los que han trabajado en el proyecto
    // Registros, % codificados por proceso, por método y fallidos, por municipio.
    TablaInforme municipios;
    // Con coordenadas: su sistema y las sospechosas (registros) por motivo.
    bool conCoordenadas = false;
    QString sistemaCoordenadas;
    QList<CuentaGrupo> sospechosas;
    qint64 totalSospechosas() const;
    // Cambios a mano (vacía si el proyecto no los guarda).
    TablaInforme historial;
};

// Lanza ErrorQuelon.
CifrasInforme reunirCifras(TDataQuelon &datos);

} // namespace quelon
