#pragma once

// Comprobación de los seis servicios con peticiones fijas de respuesta
// conocida, y pruebas de carga. La usan el diálogo "Comprobar WebServices"
// y la orden probar-servicios de quelon-lote; escribe una línea por paso.
//
// Los valores de prueba dependen de los datos del despliegue. Se leen de la
// sección [pruebaservicios] del INI; por defecto son los de los datos de
// demostración de los servicios locales de referencia (quelon-servicios
// --generar con la semilla por defecto: la capital Veloria, 054/0549, y sus
// calles PRÍNCIPE DE VERGARA 05400005, CHARQUILLO 05400024 y DON ANTONIO DE
// ANDRÉS 05400042). Si el generador cambia esos datos, hay que cambiar aquí
// los valores por defecto (las pruebas contra los servicios locales lo avisan).
//   Municipio  nombre de un municipio de prueba
//   M4         su código de 4 cifras (con dígito de control)
//   M3         código de 3 cifras del municipio de la vía de prueba
//   S          nombre de la vía de prueba (tipo CALLE)
//   SN         literal de vía que la normalización devuelve para "CALLE " + S + " 000001"
//   C1         código de la vía S
//   C2, N2     segunda vía y número de portal; U: sus unidades de las capas "1,2"
//   C3         tercera vía; X1: X (ETRS89) de su portal 1
//   X2         X de C2 con N2 sin proyección

#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace quelon {

class QlonApp;
class CodificadorMunicipio;
class CodificadorVia;
class CodificadorNumero;
class AsignarUnidadesTerritoriales;
class Variantero;

struct ValoresPrueba {
    QString municipio, M4, M3, S, SN, C1, C2, N2, U, C3, X1, X2;
    // Los del INI, con los de por defecto para las claves que falten.
    static ValoresPrueba leer();
    static ValoresPrueba porDefecto();
};
inline constexpr const char *seccionPruebaServicios = "pruebaservicios";

class PruebaServicios {
public:
    // Comprobaciones sencillas, en su orden de ejecución.
    enum Comprobacion { Municipio, Normalizar, Vias, Varianteros, UnEst, ListaUnest, Coord };
    // Pruebas de carga, en su orden.
    enum Carga { CodviaLote, CoordLote, CodviaVarias, CoordVarias };

    using Salida = std::function<void(const QString &linea)>;
    // Cada objeto es una pulsación: construye a lo sumo un cliente por servicio.
    explicit PruebaServicios(Salida salida);
    ~PruebaServicios();

    // Devuelve cuántas comprobaciones no dieron "OK".
    int comprobar(const QSet<Comprobacion> &marcadas);
    void cargas(const QSet<Carga> &marcadas);

    static QString separador();

private:
    bool comprobarUna(Comprobacion c);
    void cargaUna(Carga c);
    QString url(const char *clave) const;

    QlonApp &qlon();
    CodificadorMunicipio &munic();
    CodificadorVia &via();
    CodificadorNumero &numero();
    AsignarUnidadesTerritoriales &unest();
    Variantero &varian();

    Salida salida_;
    ValoresPrueba v_;
    std::shared_ptr<QlonApp> qlon_;
    std::shared_ptr<CodificadorMunicipio> munic_;
    std::shared_ptr<CodificadorVia> via_;
    std::shared_ptr<CodificadorNumero> numero_;
    std::shared_ptr<AsignarUnidadesTerritoriales> unest_;
    std::shared_ptr<Variantero> varian_;
};

} // namespace quelon
