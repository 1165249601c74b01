#pragma once

// Proceso 3, codificar literal de calle: sus parámetros.

#include "procesos/parametrosProceso.h"

namespace quelon {

struct ParametrosCalles : ParametrosCon<ParametrosCalles> {
    QString colTipoVia, colLiteralVia;
    QString colTipoViaCod, colLiteralViaCod, colCodigoVia, colMetodo;
    bool crearTipoViaCod = false, crearLiteralViaCod = false;
    QString colMunicipio;
    // Etiqueta del variantero elegido: su código, un blanco y su nombre.
    QString variantero;
    // Botones de certeza, del nivel 0 al 3.
    bool certeza0 = false, certeza1 = false, certeza2 = false, certeza3 = false;
    // Variantero elegido en su diálogo (no se guarda: se guarda la etiqueta).
    QString codigoVarianteroSel, nombreVarianteroSel;

    // "0".."3" según el botón de certeza marcado; vacío si ninguno.
    QString nivelCodificacion() const;
    // Código del variantero elegido (el del diálogo o, si no, el de la etiqueta guardada).
    QString codigoVariantero() const;

    static const QList<CampoGuardado<ParametrosCalles>> &campos();
};

// Código del nivel de certeza de la codificación de calles: "0".."3" según el
// botón marcado (índice 0..3), vacío si ninguno.
QString nivelCodificacion(int botonMarcado);

// Código del variantero para el motor de calles a partir de la etiqueta
// "código nombre": lo que hay antes del primer blanco (vacío si no hay
// blanco), o "-1" sin variantero. La orden de un registro mira la etiqueta
// sin blancos a los lados; las de varios y todos, tal cual.
QString codigoVariantero(const QString &etiqueta, bool unRegistro);

} // namespace quelon
