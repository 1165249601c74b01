/*
 * Runs smoke checks and load tests against the six services and reports every step as lines
 * through the output callback. Expected values come from ValoresPrueba, which is read once per
 * PruebaServicios from the INI test section, with built-in defaults. Each client is created lazily
 * on first use and reused for the rest of that object's life. comprobarUna prints a separator and
 * the URL, compares one field of the reply with its expected value, and prints OK or the mismatch.
 * cargaUna does the same for batches of 100 or 100 single calls and also prints the elapsed time.
 */
#include "services/pruebaServicios.h"

#include "base/configQuelon.h"
#include "services/clienteIni.h"
#include "services/errorServicio.h"
#include "services/codificadorMunicipio.h"
#include "services/codificadorNumero.h"
#include "services/qlonApp.h"
#include "services/asignarUnidadesTerritoriales.h"
#include "services/variantero.h"
#include "services/codificadorVia.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QTime>

namespace quelon {

namespace {

// Date and time in the current locale's short format, used for separators and batch start and end
// lines; horaActual gives only the time, for each iteration line.
QString ahora()
{
    return QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
}

QString horaActual()
{
    return QLocale().toString(QTime::currentTime(), QLocale::ShortFormat);
}

// Formats elapsed milliseconds as a clock time counted from midnight; for example, 83456 ms gives
// 00:01:23.456.
QString duracion(qint64 ms)
{
    return QTime(0, 0).addMSecs(int(ms)).toString(QStringLiteral("HH:mm:ss.zzz"));
}

// For example, valor "0548" with esperado "0549" gives "Error en la respuesta (0548) Debería
// devolver: 0549".
QString errorRespuesta(const QString &valor, const QString &esperado)
{
    return QStringLiteral("Error en la respuesta (") + valor + QStringLiteral(") Debería devolver: ") + esperado;
}

// Cliente según la convención: transporte nuevo en ISO-8859-1 y la dirección
// del INI (vacía: la de por defecto).
template <class C>
C &construir(std::shared_ptr<C> &cliente)
{
    // Only the first call for a given pointer builds a client. Later calls return the same object,
    // so the 100 single calls in cargaUna share one client and its transport.
    if (!cliente)
        cliente = soap::clienteIni<C>({}, soap::transporteConvenio());
    return *cliente;
}

} // namespace

// Built-in expected values; leer starts from these, so any key missing from the INI keeps its
// default.
ValoresPrueba ValoresPrueba::porDefecto()
{
    ValoresPrueba v;
    v.municipio = QStringLiteral("Veloria");
    v.M4 = QStringLiteral("0549");
    v.M3 = QStringLiteral("054");
    v.S = QString::fromUtf8("PRÍNCIPE DE VERGARA");
    v.SN = QString::fromUtf8("PRÍNCIPE DE VERGARA");
    v.C1 = QStringLiteral("05400005");
    v.C2 = QStringLiteral("05400024");
    v.N2 = QStringLiteral("2");
    v.U = QStringLiteral("5305440177,5305440");
    v.C3 = QStringLiteral("05400042");
    v.X1 = QStringLiteral("445115.37");
    v.X2 = QStringLiteral("442791.03");
    return v;
}

ValoresPrueba ValoresPrueba::leer()
{
    // Maps each INI key to the field it fills through a pointer to member; as a static local, the
    // table is built only once.
    static const QList<QPair<const char *, QString ValoresPrueba::*>> claves{
        {"Municipio", &ValoresPrueba::municipio}, {"M4", &ValoresPrueba::M4}, {"M3", &ValoresPrueba::M3},
        {"S", &ValoresPrueba::S},   {"SN", &ValoresPrueba::SN}, {"C1", &ValoresPrueba::C1},
        {"C2", &ValoresPrueba::C2}, {"N2", &ValoresPrueba::N2}, {"U", &ValoresPrueba::U},
        {"C3", &ValoresPrueba::C3}, {"X1", &ValoresPrueba::X1}, {"X2", &ValoresPrueba::X2}};
    ValoresPrueba v = porDefecto();
    const FicheroIni ini = config::ini();
    for (const auto &[clave, campo] : claves)
        v.*campo = ini.leer(QLatin1String(seccionPruebaServicios), QLatin1String(clave), v.*campo);
    return v;
}

// Expected values are read at construction, so INI edits take effect on the next test run, not on
// one in progress.
PruebaServicios::PruebaServicios(Salida salida) : salida_(std::move(salida)), v_(ValoresPrueba::leer()) {}

PruebaServicios::~PruebaServicios() = default;

QString PruebaServicios::separador()
{
    return QStringLiteral("-----------------------------| ") + ahora() +
           QStringLiteral(" |-----------------------------");
}

QString PruebaServicios::url(const char *clave) const
{
    // This raw INI entry is used only for the title line; it is shown even when empty, while the
    // client itself is built separately by construir.
    return config::ini().leer(QLatin1String(config::seccionWsdl), QLatin1String(clave));
}

QlonApp &PruebaServicios::qlon() { return construir(qlon_); }
CodificadorMunicipio &PruebaServicios::munic()
{
    return construir(munic_);
}
CodificadorVia &PruebaServicios::via() { return construir(via_); }
CodificadorNumero &PruebaServicios::numero()
{
    return construir(numero_);
}
AsignarUnidadesTerritoriales &PruebaServicios::unest()
{
    return construir(unest_);
}
Variantero &PruebaServicios::varian() { return construir(varian_); }

int PruebaServicios::comprobar(const QSet<Comprobacion> &marcadas)
{
    // Checks run in this fixed order regardless of the set's iteration order; only marked checks
    // that fail add to the returned count.
    int fallidas = 0;
    for (Comprobacion c : {Municipio, Normalizar, Vias, Varianteros, UnEst, ListaUnest, Coord})
        if (marcadas.contains(c) && !comprobarUna(c))
            ++fallidas;
    return fallidas;
}

bool PruebaServicios::comprobarUna(Comprobacion c)
{
    salida_(separador());
    // Cada comprobación: título, llamada y texto de la línea de resultado.
    QString resultado;
    try {
        switch (c) {
        case Municipio: {
            salida_(QStringLiteral("Servicio Codificar Municipio: ") + url(config::claveMunic));
            const QString r = munic().codificarMunicipio(v_.municipio).codigoMunicipio;
            resultado = r == v_.M4 ? QStringLiteral("OK") : errorRespuesta(r, v_.M4);
            break;
        }
        case Normalizar: {
            salida_(QStringLiteral("Servicio Normalizar dirección postal: ") + url(config::claveQlon));
            // The literal sent is "CALLE " + S + " 000001", and the normalised street literal in
            // the reply must equal SN.
            const QString r = qlon().quelonceApp(QStringLiteral("CALLE ") + v_.S + QStringLiteral(" 000001")).literalVia;
            resultado = r == v_.SN ? QStringLiteral("OK") : errorRespuesta(r, v_.SN);
            break;
        }
        case Vias: {
            salida_(QStringLiteral("Servicio codificar vía. ") + url(config::claveVia));
            const QString r = via().codificarViaV2(v_.M3, QStringLiteral("CALLE"), v_.S, QStringLiteral("3"),
                                                   QStringLiteral("KOVA_CALLES"), QStringLiteral("-1"))
                                  .codigoVia;
            resultado = r == v_.C1 ? QStringLiteral("OK") : errorRespuesta(r, v_.C1);
            break;
        }
        case Varianteros: {
            salida_(QStringLiteral("Servicio lista de Varianteros: ") + url(config::claveVarian));
            const ResListaVarianteros l = varian().listarVarianteros();
            // An empty list or a null first entry becomes an error, so the catch below reports it
            // instead of the code dereferencing null.
            if (l.listaVarianteros.isEmpty() || !l.listaVarianteros.first())
                throw ErrorQuelon(QStringLiteral("El servicio no devuelve ningún variantero"));
            const QString r = l.listaVarianteros.first()->descVariantero;
            resultado = r == QLatin1String("General") ? QStringLiteral("OK")
                                                      : errorRespuesta(r, QStringLiteral("General"));
            break;
        }
        case UnEst: {
            salida_(QStringLiteral("Unidades estadísticas: ") + url(config::claveUnest));
            const QString r =
                unest().codificarCapas(v_.M3, v_.C2, QString(), v_.N2, QString(), QStringLiteral("1,2")).resulCodif;
            resultado = r == v_.U ? QStringLiteral("OK") : errorRespuesta(r, v_.U);
            break;
        }
        case ListaUnest: {
            salida_(QStringLiteral("Lista de U. Estadísticas: ") + url(config::claveUnest));
            // There is no expected value here: the check passes if the first layer has any
            // non-empty description.
            const ListaCapasBean l = unest().listaCapas(QStringLiteral("2007"));
            if (l.listaCapas.isEmpty() || !l.listaCapas.first())
                throw ErrorQuelon(QStringLiteral("El servicio no devuelve ninguna capa"));
            resultado = !l.listaCapas.first()->descCapa.isEmpty()
                            ? QStringLiteral("OK")
                            : QStringLiteral("Error en la respuesta. No devuelve descripción de capa");
            break;
        }
        case Coord: {
            salida_(QStringLiteral("Servicio asignar coordenadas: ") + url(config::claveNumero));
            const QString r =
                numero().codificarNumero(v_.C3, QStringLiteral("1"), QString(), QStringLiteral("N"),
                                         QStringLiteral("etrs89"))
                    .x;
            // Only the x coordinate is compared, and unlike errorRespuesta the mismatch line omits
            // the received value.
            resultado = r == v_.X1 ? QStringLiteral("OK")
                                   : QStringLiteral("Error en la respuesta. Debería devolver: ") + v_.X1;
            break;
        }
        }
    } catch (const ErrorQuelon &e) {
        resultado = QStringLiteral("ERROR: ") + e.mensaje();
    }
    salida_(resultado);
    // Only an exact "OK" counts as success; mismatch and ERROR lines both return false.
    return resultado == QLatin1String("OK");
}

void PruebaServicios::cargas(const QSet<Carga> &marcadas)
{
    // Load tests run in this fixed order; unlike comprobar, no failure count is returned, and
    // errors appear only as output lines.
    for (Carga c : {CodviaLote, CoordLote, CodviaVarias, CoordVarias})
        if (marcadas.contains(c))
            cargaUna(c);
}

void PruebaServicios::cargaUna(Carga c)
{
    QElapsedTimer reloj;
    reloj.start();
    // Batch tests are framed by start and end timestamps, while one-by-one tests use the separator
    // and a single total-time line.
    const bool lote = c == CodviaLote || c == CoordLote;
    if (lote) {
        salida_(QStringLiteral("-----------------------------------------------------------"));
        salida_(QStringLiteral("Inicio del proceso por lotes: ") + ahora());
    } else {
        salida_(separador());
    }
    try {
        switch (c) {
        case CodviaLote: {
            salida_(QStringLiteral("Servicio codificar vía por lotes: ") + url(config::claveVia));
            ListaViasBean lista;
            ViaBean b;
            b.cmun = v_.M3;
            b.tipoVia = QStringLiteral("CALLE");
            b.literalVia = v_.S.toUpper();
            b.tipoCodif = QStringLiteral("3");
            b.diccionario = QStringLiteral("KOVA_CALLES");
            // The same bean is appended 100 times. The batch reply is not inspected, so only
            // errors thrown by the call are reported.
            for (int i = 0; i < 100; ++i)
                lista.listaVias << b;
            via().codificarListaViasV2(lista, QStringLiteral("-1"));
            break;
        }
        case CoordLote: {
            salida_(QStringLiteral("Servicio asignar coordenadas por lotes: ") + url(config::claveNumero));
            ListaNumerosBean lista;
            for (int i = 0; i < 100; ++i) {
                NumeroBean b;
                b.codigoVia = v_.C2;
                // claveFich carries the index 0 to 99, making each element distinct. Each reply
                // element whose mensajeError differs from the success text is reported by its
                // position.
                b.claveFich = QString::number(i);
                b.tipoNumero = QStringLiteral("N");
                b.numero = v_.N2;
                b.calificador = QStringLiteral("");
                lista.listaNumeros << b;
            }
            const Lista<ResCodificarNumero> r = numero().codificarListaNumeros(lista);
            for (qsizetype i = 0; i < r.size(); ++i) {
                // A null reply element is reported with an empty message.
                const QString mensaje = r[i] ? r[i]->mensajeError : QString();
                if (mensaje != QString::fromUtf8("Codificación correcta"))
                    salida_(QStringLiteral("Error en elemento [%1]: ").arg(i) + mensaje);
            }
            break;
        }
        case CodviaVarias:
            salida_(QStringLiteral("Servicio codificar vía. ") + url(config::claveVia));
            // Each of the 100 calls is a separate request through the same client; a thrown error
            // ends the loop at that k, and the remaining calls are skipped.
            for (int k = 1; k <= 100; ++k) {
                const QString r = via().codificarViaV2(v_.M3, QStringLiteral("CALLE"), v_.S, QStringLiteral("3"),
                                                       QStringLiteral("KOVA_CALLES"), QStringLiteral("-1"))
                                      .codigoVia;
                salida_(r == v_.C1 ? QString(QString::number(k) + QStringLiteral(" - OK - ") + horaActual())
                                   : errorRespuesta(r, v_.C1));
            }
            break;
        case CoordVarias:
            salida_(QStringLiteral("Servicio asignar coordenadas: ") + url(config::claveNumero));
            for (int k = 1; k <= 100; ++k) {
                // This uses C2 and N2 with the four-parameter overload and no projection, so the
                // expected value is X2, not X1.
                const QString r = numero().codificarNumero(v_.C2, v_.N2, QString(), QStringLiteral("N")).x;
                salida_(r == v_.X2 ? QString(QString::number(k) + QStringLiteral(" - OK - ") + horaActual())
                                   : QString(QStringLiteral("Error en la respuesta. Debería devolver: ") + v_.X2));
            }
            break;
        }
    } catch (const ErrorQuelon &e) {
        salida_(QStringLiteral("ERROR: ") + e.mensaje());
    }
    // The closing lines are printed even after an error, so the time shown covers the calls made
    // up to the failure.
    if (lote) {
        salida_(QStringLiteral("Fin del proceso por lotes: ") + ahora());
        salida_(QStringLiteral("Tiempo de proceso : ") + duracion(reloj.elapsed()));
    } else {
        salida_(QStringLiteral("Fin del proceso uno a uno. Tiempo Total: ") + duracion(reloj.elapsed()));
    }
}

} // namespace quelon
