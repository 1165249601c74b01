#include "procesos/motorValores.h"

#include "base/configQuelon.h"
#include "base/errorQuelon.h"
#include "base/registroActividad.h"
#include "procesos/descripcionProceso.h"
#include "procesos/escrituraValores.h"
#include "procesos/ultimaEjecucion.h"
#include "services/transporteSoap.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "store/motorBD.h"
#include "store/utilQuelon.h"

#include <QElapsedTimer>
#include <QSqlQuery>

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <utility>

namespace quelon::procesos {

namespace {

QString nombreClase(soap::ErrorServicio::Clase c)
{
    using C = soap::ErrorServicio::Clase;
    switch (c) {
    case C::Transporte:
        return QStringLiteral("sin conexión");
    case C::TiempoAgotado:
        return QStringLiteral("tiempo de espera agotado");
    case C::Http:
        return QStringLiteral("error HTTP");
    case C::Fallo:
        return QStringLiteral("error del servicio");
    case C::Respuesta:
        return QStringLiteral("respuesta ilegible");
    case C::NoValida:
        return QStringLiteral("respuesta no válida");
    case C::Cancelado:
        return QStringLiteral("cancelada");
    case C::NoAdmitido:
        return QStringLiteral("no admitida");
    }
    return {};
}

// Una clave con los registros de temporal1 que la tienen.
struct ClaveLeida {
    Clave clave;
    qint64 registros = 1;
};

// Las claves de una ejecución, una tras otra.
class FuenteClaves {
public:
    virtual ~FuenteClaves() = default;
    virtual std::optional<ClaveLeida> siguiente() = 0;
};

// Las filas de la rejilla desde la actual: hasta n. Sin mensaje final, sus
// registros no se cuentan.
class ClavesDeLista : public FuenteClaves {
public:
    ClavesDeLista(const QList<Clave> &claves, qint64 n) : claves_(claves), n_(std::min<qint64>(n, claves.size())) {}
    std::optional<ClaveLeida> siguiente() override
    {
        if (i_ >= n_)
            return std::nullopt;
        return ClaveLeida{claves_.at(i_++)};
    }

private:
    const QList<Clave> &claves_;
    qint64 n_, i_ = 0;
};

// La tabla de trabajo leída por tramos en el orden en que se construyó, de
// la clave más frecuente a la menos ("order by rowid": si no, SQLite podría
// leer de un índice que cubre las columnas, en orden alfabético, y las claves
// frecuentes quedarían repartidas por toda la ejecución). Por tramos para que
// la memoria no crezca con las claves y ningún cursor quede abierto sobre la
// tabla mientras se escribe en ella.
class ClavesDeTabla : public FuenteClaves {
public:
    ClavesDeTabla(MotorBD &motor, const DefinicionMotor &d, const QString &condicion, const QVariantList &parametros)
        : motor_(motor), parametros_(parametros)
    {
        QStringList columnas;
        for (const ColumnaClave &c : d.clave)
            columnas << c.nombre;
        columnas_ = int(columnas.size());
        columnas << d.columnaFrecuencia;
        const QString filtro = condicion.isEmpty() ? QString() : QStringLiteral(" and (%1)").arg(condicion);
        select_ = QStringLiteral("select rowid, %1 from %2 where rowid > ?%3 order by rowid limit %4")
                      .arg(sql::ids(columnas), sql::id(d.tablaTrabajo), filtro)
                      .arg(tamanoTramo);
        total_ = motor_.valor(QStringLiteral("select count(*) from %1%2")
                                  .arg(sql::id(d.tablaTrabajo),
                                       condicion.isEmpty() ? QString() : QStringLiteral(" where (%1)").arg(condicion)),
                              parametros_)
                     .toLongLong();
    }
    qint64 total() const { return total_; }
    std::optional<ClaveLeida> siguiente() override
    {
        if (i_ >= tramo_.size()) {
            if (agotada_)
                return std::nullopt;
            leerTramo();
            if (tramo_.isEmpty())
                return std::nullopt;
        }
        return tramo_.at(i_++);
    }

private:
    static constexpr int tamanoTramo = 10000;

    void leerTramo()
    {
        tramo_.clear();
        i_ = 0;
        QSqlQuery q = motor_.consultar(select_, QVariantList{ultima_} + parametros_);
        while (q.next()) {
            ultima_ = q.value(0).toLongLong();
            ClaveLeida c;
            c.clave.reserve(columnas_);
            for (int j = 1; j <= columnas_; ++j)
                c.clave << q.value(j);
            c.registros = q.value(columnas_ + 1).toLongLong();
            tramo_ << c;
        }
        agotada_ = tramo_.size() < tamanoTramo;
    }

    MotorBD &motor_;
    QVariantList parametros_;
    QString select_;
    int columnas_ = 0;
    qint64 total_ = 0, ultima_ = std::numeric_limits<qint64>::min();
    QList<ClaveLeida> tramo_;
    qsizetype i_ = 0;
    bool agotada_ = false;
};

} // namespace

QString conRegistros(qint64 valores, qint64 registros)
{
    return QStringLiteral("%1 (valores distintos), %2 registros").arg(valores).arg(registros);
}

QString lineasCuentas(const BalanceEjecucion &r)
{
    return QStringLiteral("Registros procesados: %1 \n\nRegistros codificados: %2 \nRegistros erróneos: %3 \n"
                          "Registros sin codificar: %4 \n\n")
        .arg(conRegistros(r.procesados, r.registros.procesados), conRegistros(r.codificados, r.registros.codificados),
             conRegistros(r.erroneos, r.registros.erroneos), conRegistros(r.sinCodificar, r.registros.sinCodificar));
}

QString textoFinal(const QString &titulo, const QString &cuentas, const BalanceEjecucion &r)
{
    return titulo + QStringLiteral("\n\n") + cuentas + QStringLiteral("Tiempo de proceso ") +
           formatearDuracion(r.procesados, r.milisegundos);
}

std::optional<Desenlace> Proceso::sinLlamada(const Clave &, const QString &)
{
    return std::nullopt;
}

std::unique_ptr<soap::LlamadaEnCurso> Proceso::empezarLote(const QList<Clave> &, int)
{
    throw ErrorQuelon(QStringLiteral("Este proceso no trabaja por lotes"));
}

QList<std::optional<ResultadoLote>> Proceso::recogerLote(soap::LlamadaEnCurso &, const QList<Clave> &)
{
    throw ErrorQuelon(QStringLiteral("Este proceso no trabaja por lotes"));
}

QStringList Proceso::ecoPeticion(const Clave &) const
{
    return {};
}

Desenlace Proceso::fallo(const Clave &, const soap::ErrorServicio *)
{
    Escritura e{estadoFallo, {}};
    for (qsizetype i = 0; i < d_.salidas.size(); ++i)
        e.salidas << QVariant(QStringLiteral(""));
    return {Cuenta::Erroneo, e, true, {}};
}

int peticionesEnVuelo()
{
    const QString valor =
        config::ini().leer(QLatin1String(soap::seccionServicios), QLatin1String(clavePeticiones)).trimmed();
    if (valor.isEmpty())
        return peticionesPorDefecto;
    bool ok = false;
    const int n = valor.toInt(&ok);
    if (!ok || n < 1 || n > peticionesMaximas)
        throw ErrorQuelon(QStringLiteral("La clave %1 de la sección [%2] de la configuración debe ser un número "
                                         "de 1 a %3 (peticiones en vuelo), no \"%4\"")
                              .arg(QLatin1String(clavePeticiones), QLatin1String(soap::seccionServicios))
                              .arg(peticionesMaximas)
                              .arg(valor));
    return n;
}

void construirTablaTrabajo(TDataQuelon &datos, const DefinicionMotor &d)
{
    // La tabla sale de temporal1: antes le llegan las respuestas que dejó
    // anotadas una ejecución que no acabó.
    aplicarRespuestasPendientes(datos.motor());
    if (existeTabla(d.tablaTrabajo, datos.motor()))
        datos.ejecutarSQL(QStringLiteral("drop table ") + sql::id(d.tablaTrabajo));
    {
        EsperaVisible espera(QStringLiteral("Generando tabla ..."));
        datos.ejecutarSQL(sql::crearTablaDesdeSelect(d.tablaTrabajo, d.sentenciaTabla));
    }
    datos.crearIndice(d.tablaTrabajo, d.nombreIndice, d.indiceTrabajo, terminosIndice(d, d.indiceTrabajo));
}

void reagruparTablaTrabajo(TDataQuelon &datos, const DefinicionMotor &d)
{
    // La tabla de trabajo resume temporal1 y ha recibido las mismas
    // respuestas: reagruparla da lo mismo que hacerla de nuevo desde
    // temporal1, sin recorrer sus millones de filas otra vez.
    MotorBD &motor = datos.motor();
    const QString nueva = d.tablaTrabajo + QStringLiteral("_reagrupada");
    QStringList columnas, grupo;
    for (const QString &c : motor.nombresColumnas(d.tablaTrabajo)) {
        if (c.compare(d.columnaFrecuencia, Qt::CaseInsensitive) == 0) {
            columnas << QStringLiteral("sum(%1) as %1").arg(sql::id(c));
        } else {
            columnas << sql::id(c);
            grupo << sql::id(c);
        }
    }
    // De la más frecuente a la menos y, a igual frecuencia, en el orden de antes.
    const QString select = QStringLiteral("select %1 from %2 group by %3 order by sum(%4) desc, min(rowid)")
                               .arg(columnas.join(", "), sql::id(d.tablaTrabajo), grupo.join(", "),
                                    sql::id(d.columnaFrecuencia));
    motor.enUnaTransaccion([&] {
        motor.ejecutar(sql::borrarTablaSiExiste(nueva));
        motor.ejecutar(sql::crearTablaDesdeSelect(nueva, select));
        motor.ejecutar(QStringLiteral("drop table ") + sql::id(d.tablaTrabajo));
        motor.ejecutar(QStringLiteral("alter table %1 rename to %2").arg(sql::id(nueva), sql::id(d.tablaTrabajo)));
    });
    datos.crearIndice(d.tablaTrabajo, d.nombreIndice, d.indiceTrabajo, terminosIndice(d, d.indiceTrabajo));
}

// ---- Una ejecución ----

namespace {

// Hasta n peticiones en vuelo: mientras ninguna llamada falle, las
// siguientes salen antes de recoger la actual, así el servicio prepara unas
// mientras aquí se lee otra (y con un servicio lejano se solapan las esperas
// de la red). Tras un fallo se recogen las que ya estaban en vuelo y luego va
// una cada vez hasta el final: la pregunta de seguir se hace sin ninguna
// petición en vuelo, y un servicio que no admitiera varias conexiones
// fallaría unas pocas peticiones, no casi todas.
template <class Peticion>
class EnVuelo {
public:
    // enviar da la petición siguiente ya enviada, o nada al acabar.
    EnVuelo(int maximo, std::function<std::optional<Peticion>()> enviar)
        : maximo_(std::size_t(std::max(1, maximo))), enviar_(std::move(enviar))
    {
        otra();
    }

    // La petición que toca recoger; vacío al acabar.
    std::optional<Peticion> siguiente(bool adelantar)
    {
        while (adelantar && abierto_ && cola_.size() < maximo_)
            otra();
        if (cola_.empty())
            return std::nullopt;
        Peticion p = std::move(cola_.front());
        cola_.pop_front();
        return p;
    }
    // Tras recoger una: si no queda ninguna en vuelo, sale la siguiente.
    void reponer()
    {
        if (cola_.empty())
            otra();
    }
    // No sale ninguna más; las que están en vuelo se recogen igual.
    void parar() { abierto_ = false; }
    bool algunaEnVuelo() const { return !cola_.empty(); }

private:
    void otra()
    {
        if (!abierto_)
            return;
        if (std::optional<Peticion> p = enviar_())
            cola_.push_back(std::move(*p));
        else
            abierto_ = false;
    }

    std::size_t maximo_;
    std::function<std::optional<Peticion>()> enviar_;
    std::deque<Peticion> cola_;
    bool abierto_ = true;
};

soap::ErrorServicio noCasan(const QString &detalle)
{
    return soap::respuestaNoValida(QStringLiteral("los resultados del lote no casan con sus peticiones, ") + detalle);
}

// Para cada petición de un lote, la posición de su resultado (-1: no lo
// tiene). Por la clave que traen los resultados si alguno la trae (todos
// deben traer entonces una clave distinta de una petición); si no, por
// posición. Lanza ErrorServicio si no casan uno a uno.
QList<qsizetype> emparejar(const QList<std::optional<ResultadoLote>> &resultados, qsizetype peticiones)
{
    QList<qsizetype> posicion(peticiones, -1);
    const bool conClave = std::any_of(resultados.begin(), resultados.end(), [](const auto &r) {
        return r && !r->clave.trimmed().isEmpty();
    });
    if (!conClave) {
        if (resultados.size() > peticiones)
            throw noCasan(QStringLiteral("%1 resultados para %2 peticiones").arg(resultados.size()).arg(peticiones));
        for (qsizetype i = 0; i < resultados.size(); ++i)
            if (resultados.at(i))
                posicion[i] = i;
        return posicion;
    }
    for (qsizetype i = 0; i < resultados.size(); ++i) {
        if (!resultados.at(i))
            continue;
        const QString clave = resultados.at(i)->clave.trimmed();
        bool numero = false;
        const qsizetype j = clave.toLongLong(&numero);
        if (!numero || j < 0 || j >= peticiones || claveLote(j) != clave)
            throw noCasan(QStringLiteral("la clave \"%1\" no es de ninguna petición").arg(clave.left(40)));
        if (posicion.at(j) >= 0)
            throw noCasan(QStringLiteral("la clave \"%1\" viene repetida").arg(clave));
        posicion[j] = i;
    }
    return posicion;
}

// Los campos que devuelve cada resultado son los de su petición (los que
// no devuelve no se comprueban). Lanza ErrorServicio si alguno no lo es.
void comprobarEcos(const Proceso &p, const QList<Clave> &claves,
                   const QList<std::optional<ResultadoLote>> &resultados, const QList<qsizetype> &posicion)
{
    for (qsizetype j = 0; j < claves.size(); ++j) {
        if (posicion.at(j) < 0)
            continue;
        const QStringList &eco = resultados.at(posicion.at(j))->eco;
        const QStringList pedido = p.ecoPeticion(claves.at(j));
        for (qsizetype k = 0; k < eco.size() && k < pedido.size(); ++k) {
            const QString devuelto = eco.at(k).trimmed();
            if (!devuelto.isEmpty() && devuelto.compare(pedido.at(k).trimmed(), Qt::CaseInsensitive) != 0)
                throw noCasan(QStringLiteral("la petición %1 pidió \"%2\" y su resultado trae \"%3\"")
                                  .arg(claveLote(j), pedido.at(k).trimmed(), devuelto.left(80)));
        }
    }
}

} // namespace

class MotorValores::Ejecucion {
public:
    Ejecucion(TDataQuelon &datos, Proceso &proceso, InterfazUsuario &ui);
    ~Ejecucion();

    BalanceEjecucion todas(const OpcionesTodas &opciones);
    BalanceEjecucion filas(const QList<Clave> &claves, qint64 n, const QString &literalEditado);

private:
    // Una clave, con su llamada ya enviada o su desenlace sin llamada.
    struct Envio {
        Clave clave;
        qint64 registros;
        std::unique_ptr<soap::LlamadaEnCurso> llamada;
        std::optional<Desenlace> local;
    };
    struct Lote {
        QList<Clave> claves;
        QList<qint64> registros;   // los de cada clave
        std::unique_ptr<soap::LlamadaEnCurso> llamada;
        int numero = 0;
    };

    void empezarContador(qint64 total, const QString &mensaje, bool mostrar);
    BalanceEjecucion terminar();

    void unaAUna(FuenteClaves &claves, const QString &literalEditado);
    Envio enviar(const ClaveLeida &leida, const QString &literalEditado);
    // Vacío si el usuario canceló mientras se esperaba.
    std::optional<Desenlace> recoger(Envio &envio);

    void porLotes(FuenteClaves &claves, int tamano);
    // Junta el lote siguiente y lo envía; las claves que no se envían se
    // escriben al pasar. Vacío al acabar o al cancelar.
    Lote juntarLote(FuenteClaves &claves, int tamano, int &numero);
    QList<Desenlace> recogerLote(Lote &lote);
    // Un lote sin respuesta utilizable: todas sus claves fallan.
    QList<Desenlace> loteFallido(const Lote &lote, const soap::ErrorServicio &e);

    void anotarFallo(const soap::ErrorServicio &e);
    void anotarResultadoNoValido(const soap::ErrorServicio &e);
    // Tras varias llamadas fallidas seguidas pregunta si seguir; false: parar.
    bool seguirTrasFallos();

    TDataQuelon &datos_;
    Proceso &p_;
    const DefinicionMotor &d_;
    InterfazUsuario &ui_;
    BalanceEjecucion r_;
    QElapsedTimer reloj_;
    std::shared_ptr<soap::TransporteSoap> transporte_;
    // Escribe y cuenta los desenlaces; se crea al empezar.
    std::unique_ptr<Escritor> escritor_;
    // Por lotes, una petición enviada se recoge y se escribe aunque se
    // cancele: la cancelación solo deja de juntar claves.
    bool cortarLlamadas_ = true;
    int fallosSeguidos_ = 0;
    int enVuelo_ = peticionesPorDefecto;
};

MotorValores::Ejecucion::Ejecucion(TDataQuelon &datos, Proceso &proceso, InterfazUsuario &ui)
    : datos_(datos), p_(proceso), d_(proceso.definicion()), ui_(ui), enVuelo_(peticionesEnVuelo())
{
    reloj_.start();
    transporte_ = soap::transporteConvenio();
    transporte_->fijarCancelacion([this] { return cortarLlamadas_ && ui_.contador().cancelado(); });
    p_.crearCliente(transporte_, ui_);
    escritor_ = crearEscritor(datos_, d_);
}

MotorValores::Ejecucion::~Ejecucion()
{
    // El cliente del proceso puede sobrevivir a la ejecución: sin ella no
    // queda a quién preguntar por la cancelación.
    transporte_->fijarCancelacion({});
    escritor_.reset();
    // Se vacía el diario en el fichero. No afecta a los datos ya
    // confirmados: un fallo se ignora.
    try {
        datos_.motor().valor(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    } catch (const ErrorQuelon &) {
    }
}

void MotorValores::Ejecucion::empezarContador(qint64 total, const QString &mensaje, bool mostrar)
{
    Contador &c = ui_.contador();
    c.iniciarContador(total);
    c.permitirCancelar(true);
    c.ponerMensaje(mensaje);
    if (mostrar)
        c.mostrarContador();
}

BalanceEjecucion MotorValores::Ejecucion::terminar()
{
    const CuentaEscritura cuenta = escritor_->terminar();
    ui_.contador().ocultarContador();
    if (!cuenta.falloGuardar.isEmpty()) {
        // Lo que se cuenta es lo que quedó guardado.
        r_.falloGuardar = cuenta.falloGuardar;
        r_.procesados = cuenta.aplicadas;
    }
    r_.codificados = cuenta.codificados;
    r_.erroneos = cuenta.erroneos;
    r_.sinCodificar = cuenta.sinCodificar;
    r_.enBlanco = cuenta.enBlanco;
    r_.registros = {r_.registros.procesados, cuenta.registros.codificados, cuenta.registros.erroneos,
                    cuenta.registros.sinCodificar, cuenta.registros.enBlanco};
    r_.contadores = cuenta.contadores;
    r_.contadoresRegistros = cuenta.contadoresRegistros;
    r_.errores = p_.avisos() + cuenta.errores;
    r_.milisegundos = reloj_.elapsed();
    // La causa de las llamadas fallidas, una vez por clase y no por registro.
    for (const FallosLlamada &f : std::as_const(r_.fallos))
        r_.errores << QStringLiteral("Llamadas al servicio fallidas (%1): %2. Primer error: %3")
                          .arg(nombreClase(f.clase))
                          .arg(f.veces)
                          .arg(f.primerError);
    if (r_.resultadosNoValidos)
        r_.errores << QStringLiteral("Resultados de los lotes no válidos: %1. Primer error: %2")
                          .arg(r_.resultadosNoValidos->veces)
                          .arg(r_.resultadosNoValidos->primerError);
    if (r_.respuestasQueFaltan > 0)
        r_.errores << QStringLiteral("Respuestas que faltan en los lotes: %1 (en %2 lotes)")
                          .arg(r_.respuestasQueFaltan)
                          .arg(r_.lotesCortos);
    return r_;
}

BalanceEjecucion MotorValores::Ejecucion::todas(const OpcionesTodas &opciones)
{
    ClavesDeTabla claves(datos_.motor(), d_, opciones.condicion, opciones.parametros);
    empezarContador(claves.total(), d_.mensajeTodas, true);
    if (opciones.lote > 1)
        porLotes(claves, opciones.lote);
    else
        unaAUna(claves, {});
    // Las respuestas pasan a temporal1: con millones de registros, unos
    // segundos que ya no se pueden cancelar.
    Contador &c = ui_.contador();
    c.permitirCancelar(false);
    c.ponerMensaje(QStringLiteral("Guardando las respuestas en el proyecto ..."));
    c.avanzar(0);
    BalanceEjecucion r = terminar();
    if (d_.reagruparTrasTodas && r.falloGuardar.isEmpty())
        reagruparTablaTrabajo(datos_, d_);
    return r;
}

BalanceEjecucion MotorValores::Ejecucion::filas(const QList<Clave> &claves, qint64 n, const QString &literalEditado)
{
    empezarContador(n, d_.mensajeFilas, n > 1);
    ClavesDeLista lista(claves, n);
    unaAUna(lista, literalEditado);
    return terminar();
}

// ---- De una en una: varias peticiones en vuelo, escritas en su orden ----

MotorValores::Ejecucion::Envio MotorValores::Ejecucion::enviar(const ClaveLeida &leida, const QString &literalEditado)
{
    Envio e{leida.clave, leida.registros, nullptr, p_.sinLlamada(leida.clave, literalEditado)};
    if (!e.local)
        e.llamada = p_.empezar(leida.clave, literalEditado);
    return e;
}

std::optional<Desenlace> MotorValores::Ejecucion::recoger(Envio &envio)
{
    if (envio.local)
        return envio.local;
    ++r_.llamadas;
    try {
        Desenlace d = p_.recoger(*envio.llamada, envio.clave);
        fallosSeguidos_ = 0;
        return d;
    } catch (const soap::ErrorServicio &e) {
        if (e.cancelado()) {
            --r_.llamadas;
            return std::nullopt;
        }
        anotarFallo(e);
        return p_.fallo(envio.clave, &e);
    } catch (const ErrorQuelon &e) {
        // Una respuesta que el proceso no sabe tratar es una llamada fallida.
        const soap::ErrorServicio noValida(soap::ErrorServicio::Clase::NoValida, e.mensaje());
        anotarFallo(noValida);
        return p_.fallo(envio.clave, &noValida);
    }
}

void MotorValores::Ejecucion::unaAUna(FuenteClaves &claves, const QString &literalEditado)
{
    Contador &contador = ui_.contador();
    cortarLlamadas_ = true;
    EnVuelo<Envio> peticiones(enVuelo_, [&]() -> std::optional<Envio> {
        if (escritor_->parado())
            return std::nullopt;
        if (std::optional<ClaveLeida> clave = claves.siguiente())
            return enviar(*clave, literalEditado);
        return std::nullopt;
    });
    while (std::optional<Envio> actual = peticiones.siguiente(r_.llamadasFallidas == 0)) {
        // Una petición ya enviada que no se recoge se corta al destruirla.
        if (contador.cancelado()) {
            r_.cancelado = true;
            break;
        }
        ++r_.procesados;
        contador.avanzar(1);
        std::optional<Desenlace> desenlace = recoger(*actual);
        if (!desenlace) {
            --r_.procesados;   // la clave queda como si no se hubiera llegado a ella
            r_.cancelado = true;
            break;
        }
        r_.registros.procesados += actual->registros;
        desenlace->registros = actual->registros;
        // La pregunta espera a que no quede ninguna en vuelo.
        if (!peticiones.algunaEnVuelo() && !seguirTrasFallos())
            peticiones.parar();
        peticiones.reponer();
        escritor_->aplicar(std::move(actual->clave), std::move(*desenlace), false);
        // No se pudo guardar: seguir llamando daría respuestas que se pierden.
        if (escritor_->parado())
            break;
    }
}

// ---- Por lotes: varios lotes en vuelo, escritos en su orden ----

MotorValores::Ejecucion::Lote MotorValores::Ejecucion::juntarLote(FuenteClaves &claves, int tamano, int &numero)
{
    Contador &contador = ui_.contador();
    Lote lote;
    qint64 tomadas = 0;
    while (lote.claves.size() < tamano && !escritor_->parado()) {
        if (contador.cancelado()) {
            r_.cancelado = true;
            break;
        }
        std::optional<ClaveLeida> leida = claves.siguiente();
        if (!leida)
            break;
        ++r_.procesados;
        r_.registros.procesados += leida->registros;
        ++tomadas;
        if (std::optional<Desenlace> local = p_.sinLlamada(leida->clave, {})) {
            local->registros = leida->registros;
            escritor_->aplicar(std::move(leida->clave), std::move(*local), true);
        } else {
            lote.claves << std::move(leida->clave);
            lote.registros << leida->registros;
        }
    }
    // Lo juntado se envía también tras cancelar.
    if (!lote.claves.isEmpty()) {
        lote.numero = ++numero;
        lote.llamada = p_.empezarLote(lote.claves, lote.numero);
    }
    if (tomadas > 0)
        contador.avanzar(tomadas);
    return lote;
}

QList<Desenlace> MotorValores::Ejecucion::recogerLote(Lote &lote)
{
    ++r_.llamadas;
    QList<std::optional<ResultadoLote>> resultados;
    QList<qsizetype> posicion;
    try {
        resultados = p_.recogerLote(*lote.llamada, lote.claves);
        posicion = emparejar(resultados, lote.claves.size());
        comprobarEcos(p_, lote.claves, resultados, posicion);
    } catch (const soap::ErrorServicio &e) {
        return loteFallido(lote, e);
    } catch (const ErrorQuelon &e) {
        // Una respuesta que el proceso no sabe tratar: el lote entero falla.
        return loteFallido(lote, soap::ErrorServicio(soap::ErrorServicio::Clase::NoValida, e.mensaje()));
    }
    QList<Desenlace> desenlaces;
    qint64 faltan = 0;
    bool algunoValido = false;
    for (qsizetype j = 0; j < lote.claves.size(); ++j) {
        const Clave &clave = lote.claves.at(j);
        if (posicion.at(j) < 0) {
            ++faltan;
            desenlaces << p_.fallo(clave, nullptr);
            continue;
        }
        try {
            desenlaces << resultados.at(posicion.at(j))->desenlace(clave);
            algunoValido = true;
        } catch (const soap::ErrorServicio &e) {
            anotarResultadoNoValido(e);
            desenlaces << p_.fallo(clave, nullptr);
        }
    }
    if (faltan > 0) {
        escribirLog(QStringLiteral("Lote %1: faltan %2 de %3 respuestas")
                        .arg(lote.numero)
                        .arg(faltan)
                        .arg(lote.claves.size()));
        r_.respuestasQueFaltan += faltan;
        ++r_.lotesCortos;
    }
    // Un lote sin ningún resultado utilizable cuenta como una llamada fallida.
    if (algunoValido) {
        fallosSeguidos_ = 0;
    } else {
        ++r_.llamadasFallidas;
        ++fallosSeguidos_;
    }
    return desenlaces;
}

QList<Desenlace> MotorValores::Ejecucion::loteFallido(const Lote &lote, const soap::ErrorServicio &e)
{
    anotarFallo(e);
    QList<Desenlace> desenlaces;
    for (const Clave &clave : lote.claves)
        desenlaces << p_.fallo(clave, &e);
    return desenlaces;
}

void MotorValores::Ejecucion::porLotes(FuenteClaves &claves, int tamano)
{
    cortarLlamadas_ = false;
    int numero = 0;
    EnVuelo<Lote> lotes(enVuelo_, [&]() -> std::optional<Lote> {
        if (r_.cancelado)
            return std::nullopt;
        Lote lote = juntarLote(claves, tamano, numero);
        if (!lote.llamada)
            return std::nullopt;
        return lote;
    });
    while (std::optional<Lote> actual = lotes.siguiente(r_.llamadasFallidas == 0)) {
        const QList<Desenlace> desenlaces = recogerLote(*actual);
        if (!lotes.algunaEnVuelo() && !seguirTrasFallos())
            lotes.parar();
        lotes.reponer();
        for (qsizetype j = 0; j < actual->claves.size() && !escritor_->parado(); ++j) {
            Desenlace d = desenlaces.at(j);
            d.registros = actual->registros.at(j);
            escritor_->aplicar(actual->claves.at(j), std::move(d), true);
        }
        if (escritor_->parado())
            break;
    }
}

// ---- Fallos de las llamadas ----

void MotorValores::Ejecucion::anotarFallo(const soap::ErrorServicio &e)
{
    using C = soap::ErrorServicio::Clase;
    escribirLog(QStringLiteral("Error del servicio: ") + e.mensaje());
    ++r_.llamadasFallidas;
    ++fallosSeguidos_;
    if (e.clase() == C::Transporte || e.clase() == C::TiempoAgotado)
        ++r_.fallosConexion;
    for (FallosLlamada &f : r_.fallos) {
        if (f.clase == e.clase()) {
            ++f.veces;
            return;
        }
    }
    r_.fallos.append({e.clase(), 1, e.mensaje()});
}

void MotorValores::Ejecucion::anotarResultadoNoValido(const soap::ErrorServicio &e)
{
    escribirLog(QStringLiteral("Resultado no válido: ") + e.mensaje());
    if (!r_.resultadosNoValidos)
        r_.resultadosNoValidos = FallosLlamada{e.clase(), 0, e.mensaje()};
    ++r_.resultadosNoValidos->veces;
}

bool MotorValores::Ejecucion::seguirTrasFallos()
{
    if (fallosSeguidos_ < fallosSeguidosParaPreguntar)
        return true;
    fallosSeguidos_ = 0;
    if (ui_.confirmarSinServicio(QString::fromUtf8(preguntaSinServicio)))
        return true;
    r_.servicioSinRespuesta = true;
    return false;
}

// ---- Fachada ----

MotorValores::MotorValores(TDataQuelon &datos, Proceso &proceso, InterfazUsuario &ui)
    : e_(std::make_unique<Ejecucion>(datos, proceso, ui))
{
}

MotorValores::~MotorValores() = default;

BalanceEjecucion MotorValores::ejecutarTodas(const OpcionesTodas &opciones)
{
    return e_->todas(opciones);
}

BalanceEjecucion MotorValores::ejecutarFilas(const QList<Clave> &claves, qint64 n, const QString &literalEditado)
{
    return e_->filas(claves, n, literalEditado);
}

BalanceEjecucion procesarTodas(TDataQuelon &datos, Proceso &proceso, const OpcionesTodas &opciones, InterfazUsuario &ui)
{
    BalanceEjecucion r;
    {
        MotorValores motor(datos, proceso, ui);
        r = motor.ejecutarTodas(opciones);
    }
    guardarUltimaEjecucion(datos, proceso.definicion().columnaEstado, r);
    // Un solo mensaje dice cómo acabó y con qué cifras.
    const QString comoAcabo = desenlace(resultadoDe(r));
    ui.mostrarMensaje(comoAcabo.isEmpty() ? proceso.mensajeFinal(r)
                                          : comoAcabo + QStringLiteral("\n\n") + proceso.mensajeFinal(r));
    if (!r.errores.isEmpty())
        ui.mostrarErrores(r.errores);
    return r;
}

BalanceEjecucion procesarFilas(TDataQuelon &datos, Proceso &proceso, const QList<Clave> &claves, qint64 n,
                             const QString &literalEditado, InterfazUsuario &ui)
{
    BalanceEjecucion r;
    {
        MotorValores motor(datos, proceso, ui);
        r = motor.ejecutarFilas(claves, n, literalEditado);
    }
    if (!r.errores.isEmpty())
        ui.mostrarErrores(r.errores);
    return r;
}

} // namespace quelon::procesos
