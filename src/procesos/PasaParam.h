#pragma once

// Parámetros del asistente: el proceso elegido y las columnas y opciones que
// cada página recoge, con la etiqueta que el resumen muestra de cada uno.
// Vive en memoria; lo que se guarda en el proyecto son los controles.

#include <QList>
#include <initializer_list>
#include <QString>
#include <QStringList>

namespace quelon {

// Valor "S"/"N" de una elección sí/no, como se guarda en los parámetros.
inline QString siNo(bool marcado)
{
    return marcado ? QStringLiteral("S") : QStringLiteral("N");
}

class TPasaParam {
public:
    QString codigoProceso;
    // Municipio
    QString colLitMunicipio, crearCodMun4, crearLitMunNorm, colCodMun3, colCodMun4, colLitMunNorm;
    // Normalización
    QString dirUnaColumna, dirVariasColumnas, colDireccion, colTipoViaEnt, colLitViaEnt, colTipoNumEnt,
        colNumeroEnt, colOtrosEnt, colTipoViaSal, colLitCalleSal, colTipoNumSal, colNumeroSal,
        colLitCompletoSal, colOtrosSal, colCalificadorSal;
    // Calles
    QString colTipoVia, colLiteralVia, colTipoViaCod, colLiteralViaCod, colCodigoVia, colMetodo, colMunicipio;
    // Unidades estadísticas
    QString ueColCodMun, ueColCodVia, ueColNumero, ueColTipoNum, ueColCalificador;
    // Coordenadas
    QString coColCodVia, coColTipoNum, coColNumero, coColCalificador, coColX, coColY;
    // Variantero elegido
    QString codigoVarianteroSel, nombreVarianteroSel;

    struct Item {
        const char *nombre;
        const char *etiqueta;   // vacía en los que el resumen no nombra
        QString TPasaParam::*campo;
    };
    // Todos los elementos, en su orden.
    static const QList<Item> &items();
    static QString etiqueta(const QString &nombre);
    // Acceso por nombre (vacío / sin efecto si el nombre no existe).
    QString valor(const QString &nombre) const;
    void fijar(const QString &nombre, const QString &valor);
};

// Código del nivel de certeza de la codificación de calles: "0".."3" según el
// botón marcado (índice 0..3), vacío si ninguno.
QString nivelCodificacion(int botonMarcado);

// Código del variantero para el motor de calles a partir de la etiqueta
// "código nombre": lo que hay antes del primer blanco (vacío si no hay
// blanco), o "-1" sin variantero. La orden de un registro mira la etiqueta
// sin blancos a los lados; las de varios y todos, tal cual.
QString codigoVariantero(const QString &etiqueta, bool unRegistro);

// Envío por lotes: con un tamaño de lote distinto de 0 y de 1.
bool porLotes(int tamanoLote);

// Texto del resumen de acciones del proceso elegido, línea a línea.
// nivel es el nivel de certeza marcado en la página de calles.
QStringList construirResumen(const TPasaParam &p, const QString &nivel);

// Controles del asistente que se guardan en la tabla parametros, en el orden
// en que se escriben, con su clase: "ed" cuadro de texto, "ch" casilla,
// "rb" botón de opción, "lb" etiqueta.
struct ControlGuardado {
    const char *nombre;
    const char *tipo;
};
const QList<ControlGuardado> &controlesGuardados();

} // namespace quelon
