#include "procesos/motorValores.h"

#include "base/errorQuelon.h"
#include "base/registroActividad.h"
#include "services/transporteSoap.h"
#include "store/dialectoSQL.h"
#include "store/dmQuelon.h"
#include "store/motorBD.h"
#include "store/sentenciaNativa.h"
#include "store/utilQuelon.h"

#include <QElapsedTimer>
#include <QSqlQuery>

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quelon::procesos {

namespace {

constexpr int estadoFallo = 999;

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
    case C::Cancelado:
        return QStringLiteral("cancelada");
    case C::NoAdmitido:
        return QStringLiteral("no admitida");
    }
    return {};
}

// Vacío o nulo casa con las dos formas: Jet y los ficheros de origen
// guardan indistintamente un texto vacío o un nulo.
QString vacioONulo(const QString &columna, bool recortada)
{
    return QStringLiteral("(%1 = '' or %2 is null)").arg(recortada ? QStringLiteral("trim(%1)").arg(columna) : columna,
                                                         columna);
}

// El valor que se enlaza por una columna de la clave según su regla; sin
// valor, la parte casa con el nulo (o con el vacío) y no lleva "?".
std::optional<QVariant> valorCondicion(Casar regla, const QVariant &valor)
{
    switch (regla) {
    case Casar::Exacta:
        if (valor.isNull())
            return std::nullopt;
        return valor;
    case Casar::VacioEsNulo:
        if (valor.isNull() || valor.toString().isEmpty())
            return std::nullopt;
        return valor;
    case Casar::Recortada:
    case Casar::TresPrimeros: {
        const QString recortado = valor.toString().trimmed();
        if (recortado.isEmpty())
            return std::nullopt;
        return regla == Casar::TresPrimeros ? recortado.left(3) : recortado;
    }
    }
    return valor;
}

// Lo que se compara con el valor enlazado: la columna o una expresión sobre
// ella. Los índices de la tabla llevan esa misma expresión para que la
// búsqueda use el índice entero.
QString expresionComparada(const QString &columna, Casar regla)
{
    switch (regla) {
    case Casar::Exacta:
    case Casar::VacioEsNulo:
        return columna;
    case Casar::Recortada:
    case Casar::TresPrimeros:
        // Las funciones pierden la intercalación de la columna: NOCASE la
        // recupera, como comparaba Jet.
        return (regla == Casar::TresPrimeros ? QStringLiteral("substr(%1, 1, 3)") : QStringLiteral("trim(%1)"))
                   .arg(columna) +
               QStringLiteral(" collate nocase");
    }
    return columna;
}

QString parteCondicion(const QString &columna, Casar regla, bool conValor)
{
    if (conValor)
        return expresionComparada(columna, regla) + QStringLiteral(" = ?");
    switch (regla) {
    case Casar::Exacta:
        return columna + QStringLiteral(" is null");
    case Casar::VacioEsNulo:
        return vacioONulo(columna, false);
    case Casar::Recortada:
    case Casar::TresPrimeros:
        return vacioONulo(columna, true);
    }
    return {};
}

// Los términos del índice por esas columnas: las de la clave, con la
// expresión de su regla; por lotes, si tiene una propia, la de los lotes,
// que es donde se escriben muchas claves seguidas.
QStringList terminosIndice(const DescripcionProceso &d, const QStringList &columnas)
{
    QStringList terminos;
    for (const QString &columna : columnas) {
        Casar regla = Casar::Exacta;
        for (const ColumnaClave &c : d.clave)
            if (c.nombre.compare(columna, Qt::CaseInsensitive) == 0)
                regla = c.casarEnLote.value_or(c.casar);
        terminos << expresionComparada(sql::id(columna), regla);
    }
    return terminos;
}

// Las formas en que casa una columna de la clave. Un vacío que casa con ''
// y con nulo da dos, y no un "or" dentro de la condición: con el "or" SQLite
// solo usa el índice hasta esa columna y recorre, por ejemplo, todas las
// calles del municipio.
QStringList formasColumna(const QString &columna, Casar regla, bool conValor)
{
    if (regla == Casar::VacioEsNulo && !conValor)
        return {columna + QStringLiteral(" = ''"), columna + QStringLiteral(" is null")};
    return {parteCondicion(columna, regla, conValor)};
}

// Las combinaciones de las formas de cada columna, cada una unida con "and".
QStringList combinaciones(const QList<QStringList> &columnas)
{
    QStringList r{QString()};
    for (const QStringList &formas : columnas) {
        QStringList siguiente;
        for (const QString &parcial : std::as_const(r))
            for (const QString &f : formas)
                siguiente << (parcial.isEmpty() ? f : parcial + QStringLiteral(" and ") + f);
        r = siguiente;
    }
    return r;
}

// Las claves de una ejecución, una tras otra.
class FuenteClaves {
public:
    virtual ~FuenteClaves() = default;
    virtual std::optional<Clave> siguiente() = 0;
};

// Las filas de la rejilla desde la actual: hasta n.
class ClavesDeLista : public FuenteClaves {
public:
    ClavesDeLista(const QList<Clave> &claves, qint64 n) : claves_(claves), n_(std::min<qint64>(n, claves.size())) {}
    std::optional<Clave> siguiente() override
    {
        if (i_ >= n_)
            return std::nullopt;
        return claves_.at(i_++);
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
    ClavesDeTabla(MotorBD &motor, const DescripcionProceso &d, const QString &condicion, const QVariantList &parametros)
        : motor_(motor), parametros_(parametros)
    {
        QStringList columnas;
        for (const ColumnaClave &c : d.clave)
            columnas << c.nombre;
        columnas_ = int(columnas.size());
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
    std::optional<Clave> siguiente() override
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
            Clave c;
            c.reserve(columnas_);
            for (int j = 1; j <= columnas_; ++j)
                c << q.value(j);
            tramo_ << c;
        }
        agotada_ = tramo_.size() < tamanoTramo;
    }

    MotorBD &motor_;
    QVariantList parametros_;
    QString select_;
    int columnas_ = 0;
    qint64 total_ = 0, ultima_ = std::numeric_limits<qint64>::min();
    QList<Clave> tramo_;
    qsizetype i_ = 0;
    bool agotada_ = false;
};

} // namespace

std::optional<Desenlace> Proceso::sinLlamada(const Clave &, const QString &)
{
    return std::nullopt;
}

std::unique_ptr<soap::LlamadaEnCurso> Proceso::empezarLote(const QList<Clave> &, int)
{
    throw ErrorQuelon(QStringLiteral("Este proceso no trabaja por lotes"));
}

QList<std::optional<Desenlace>> Proceso::recogerLote(soap::LlamadaEnCurso &, const QList<Clave> &)
{
    throw ErrorQuelon(QStringLiteral("Este proceso no trabaja por lotes"));
}

Desenlace Proceso::fallo(const Clave &, const soap::ErrorServicio *)
{
    Escritura e{estadoFallo, {}};
    for (qsizetype i = 0; i < d_.salidas.size(); ++i)
        e.salidas << QVariant(QStringLiteral(""));
    return {Cuenta::Erroneo, e, true, {}};
}

void construirTablaTrabajo(TDataQuelon &datos, const DescripcionProceso &d)
{
    if (existeTabla(d.tablaTrabajo, datos.motor()))
        datos.ejecutarSQL(QStringLiteral("drop table ") + sql::id(d.tablaTrabajo));
    {
        EsperaVisible espera(QStringLiteral("Generando tabla ..."));
        datos.ejecutarSQL(sql::crearTablaDesdeSelect(d.tablaTrabajo, d.sentenciaTabla));
    }
    datos.crearIndice(QStringLiteral("temporal1"), d.nombreIndice, d.indiceTemporal1,
                      terminosIndice(d, d.indiceTemporal1));
    datos.crearIndice(d.tablaTrabajo, d.nombreIndice, d.indiceTrabajo, terminosIndice(d, d.indiceTrabajo));
}

// ---- Una ejecución ----

class MotorValores::Ejecucion {
public:
    Ejecucion(TDataQuelon &datos, Proceso &proceso, InterfazUsuario &ui);
    ~Ejecucion();

    ResumenProceso todas(const OpcionesTodas &opciones);
    ResumenProceso filas(const QList<Clave> &claves, qint64 n, const QString &literalEditado);

private:
    // Una clave, con su llamada ya enviada o su desenlace sin llamada.
    struct Envio {
        Clave clave;
        std::unique_ptr<soap::LlamadaEnCurso> llamada;
        std::optional<Desenlace> local;
    };
    struct Lote {
        QList<Clave> claves;
        std::unique_ptr<soap::LlamadaEnCurso> llamada;
    };

    void empezarContador(qint64 total, const QString &mensaje, bool mostrar);
    ResumenProceso terminar();

    void unaAUna(FuenteClaves &claves, const QString &literalEditado);
    Envio enviar(const Clave &clave, const QString &literalEditado);
    // Vacío si el usuario canceló mientras se esperaba.
    std::optional<Desenlace> recoger(Envio &envio);

    void porLotes(FuenteClaves &claves, int tamano);
    // Junta el lote siguiente y lo envía; las claves que no se envían se
    // escriben al pasar. Vacío al acabar o al cancelar.
    Lote juntarLote(FuenteClaves &claves, int tamano, int &numero);
    QList<Desenlace> recogerLote(Lote &lote);

    void anotarFallo(const soap::ErrorServicio &e);
    // Tras varias llamadas fallidas seguidas pregunta si seguir; false: parar.
    bool seguirTrasFallos();

    void aplicar(const Clave &clave, const Desenlace &d, bool enLote);
    // Un error de la clave: cuenta como errónea y va a la lista de errores.
    void anotarError(const QString &mensaje);
    void contar(const Desenlace &d);
    // Una actualización de la clave en esa tabla; lanza si falla o no cambia
    // ninguna fila.
    void escribir(const QString &tabla, const Clave &clave, const Escritura &e, bool soloSinRespuesta, bool enLote);
    static Casar reglaDe(const ColumnaClave &c, bool enLote);

    // Sentencia preparada para una forma de actualización, con el texto de
    // su condición para contar las filas de la clave.
    struct Actualizacion {
        QString texto, condicion;
        int repeticionesClave = 1;   // veces que la condición lleva los valores de la clave
        std::unique_ptr<SentenciaNativa> sentencia;   // se prepara al usarla
        // Escritura aplazada: las filas de la clave y la de una fila.
        QString seleccion, porFila;
        std::unique_ptr<SentenciaNativa> sentenciaSeleccion, sentenciaPorFila;
    };
    Actualizacion &actualizacion(const std::string &forma, const QString &tabla, const Escritura &e,
                                 bool soloSinRespuesta, bool enLote);

    // Las filas de temporal1 de una clave están repartidas por toda la
    // tabla. Se buscan al momento (solo en el índice, y con ellas los errores
    // de la clave), pero se escriben por grupos en el orden de la tabla: cada
    // página se lee y se escribe una vez por grupo, y basta una caché
    // pequeña. El grupo juntado en un plazo de confirmación se escribe a
    // tramos en el plazo siguiente, mientras el servicio contesta, y se
    // confirma al acabar este: una caída pierde como mucho dos plazos.
    void aplazar(Actualizacion &a, qsizetype primerValorClave);
    // Escribe hasta n filas del grupo que se está escribiendo.
    void escribirFilas(std::size_t n);
    // Termina el grupo que se está escribiendo y empieza con el juntado.
    void pasarGrupo();
    void volcarPendientes();
    void confirmarSiToca(EscrituraAgrupada &escritura);
    struct VolcadoAlSalir {
        Ejecucion &e;
        ~VolcadoAlSalir() { e.volcarPendientes(); }
    };
    struct EscrituraPendiente {
        Actualizacion *actualizacion;
        QVariantList valores;   // los del "set", en su orden
    };
    struct FilaPendiente {
        qint64 fila;
        qsizetype escritura;   // en GrupoFilas::escrituras
    };
    struct GrupoFilas {
        QList<EscrituraPendiente> escrituras;
        std::vector<FilaPendiente> filas;
        std::size_t hechas = 0;
    };
    // Tope de filas de un grupo: la memoria no crece con los registros.
    static constexpr std::size_t maximoFilasPendientes = 200000;
    // Filas escritas tras cada llamada, por clave enviada: poco más de lo
    // que tarda el servicio en contestar la siguiente.
    static constexpr std::size_t filasPorClave = 512;

    TDataQuelon &datos_;
    Proceso &p_;
    const DescripcionProceso &d_;
    InterfazUsuario &ui_;
    ResumenProceso r_;
    QElapsedTimer reloj_;
    std::unordered_map<std::string, Actualizacion> actualizaciones_;
    QVariantList valores_;   // los de la escritura en curso, sin pedir memoria cada vez
    GrupoFilas juntando_, escribiendo_;
    std::shared_ptr<soap::TransporteSoap> transporte_;
    // Por lotes, una petición enviada se recoge y se escribe aunque se
    // cancele: la cancelación solo deja de juntar claves.
    bool cortarLlamadas_ = true;
    int fallosSeguidos_ = 0;
    qint64 cacheAnterior_ = 0, volcadoAnterior_ = 1000;
};

MotorValores::Ejecucion::Ejecucion(TDataQuelon &datos, Proceso &proceso, InterfazUsuario &ui)
    : datos_(datos), p_(proceso), d_(proceso.descripcion()), ui_(ui)
{
    reloj_.start();
    transporte_ = soap::transporteConvenio();
    transporte_->fijarCancelacion([this] { return cortarLlamadas_ && ui_.contador().cancelado(); });
    p_.crearCliente(transporte_, ui_);
    // Las escrituras de temporal1 van en el orden de la tabla (ver aplazar),
    // pero las búsquedas de las claves recorren el índice entero: una caché
    // de 16 MB guarda sus páginas sin que la memoria crezca con los
    // registros. El diario se vuelca cada 100.000 páginas y no cada 1000;
    // al terminar se vuelca y se devuelven los valores de antes.
    MotorBD &motor = datos_.motor();
    cacheAnterior_ = motor.valor(QStringLiteral("PRAGMA cache_size")).toLongLong();
    volcadoAnterior_ = motor.valor(QStringLiteral("PRAGMA wal_autocheckpoint")).toLongLong();
    motor.valor(QStringLiteral("PRAGMA cache_size=-16384"));
    motor.valor(QStringLiteral("PRAGMA wal_autocheckpoint=100000"));
}

MotorValores::Ejecucion::~Ejecucion()
{
    // El cliente del proceso puede sobrevivir a la ejecución: sin ella no
    // queda a quién preguntar por la cancelación.
    transporte_->fijarCancelacion({});
    actualizaciones_.clear();
    // Nada de esto afecta a los datos ya confirmados: un fallo se ignora.
    try {
        MotorBD &motor = datos_.motor();
        motor.valor(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(volcadoAnterior_));
        motor.valor(QStringLiteral("PRAGMA cache_size=%1").arg(cacheAnterior_));
        motor.valor(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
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

ResumenProceso MotorValores::Ejecucion::terminar()
{
    ui_.contador().ocultarContador();
    r_.milisegundos = reloj_.elapsed();
    // La causa de las llamadas fallidas, una vez por clase y no por registro.
    for (const FallosLlamada &f : std::as_const(r_.fallos))
        r_.errores << QStringLiteral("Llamadas al servicio fallidas (%1): %2. Primer error: %3")
                          .arg(nombreClase(f.clase))
                          .arg(f.veces)
                          .arg(f.primerError);
    return r_;
}

ResumenProceso MotorValores::Ejecucion::todas(const OpcionesTodas &opciones)
{
    ClavesDeTabla claves(datos_.motor(), d_, opciones.condicion, opciones.parametros);
    empezarContador(claves.total(), d_.mensajeTodas, true);
    if (opciones.lote > 1)
        porLotes(claves, opciones.lote);
    else
        unaAUna(claves, {});
    return terminar();
}

ResumenProceso MotorValores::Ejecucion::filas(const QList<Clave> &claves, qint64 n, const QString &literalEditado)
{
    empezarContador(n, d_.mensajeFilas, n > 1);
    ClavesDeLista lista(claves, n);
    unaAUna(lista, literalEditado);
    return terminar();
}

// ---- De una en una: la petición siguiente sale antes de escribir la actual ----

MotorValores::Ejecucion::Envio MotorValores::Ejecucion::enviar(const Clave &clave, const QString &literalEditado)
{
    Envio e{clave, nullptr, p_.sinLlamada(clave, literalEditado)};
    if (!e.local)
        e.llamada = p_.empezar(clave, literalEditado);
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
        // Una respuesta que el proceso no sabe tratar: errónea, sin escribir.
        anotarError(e.mensaje());
        return Desenlace{};
    }
}

void MotorValores::Ejecucion::unaAUna(FuenteClaves &claves, const QString &literalEditado)
{
    Contador &contador = ui_.contador();
    // Las respuestas se confirman en grupos de un segundo: una caída pierde
    // como mucho ese segundo y el fichero queda sano.
    EscrituraAgrupada escritura(datos_.motor());
    const VolcadoAlSalir volcado(*this);
    cortarLlamadas_ = true;
    std::optional<Clave> clave = claves.siguiente();
    Envio actual = clave ? enviar(*clave, literalEditado) : Envio{};
    while (clave) {
        // Una petición ya enviada que no se recoge se corta al destruirla.
        if (contador.cancelado()) {
            r_.cancelado = true;
            break;
        }
        ++r_.procesados;
        contador.avanzar(1);
        const std::optional<Desenlace> desenlace = recoger(actual);
        if (!desenlace) {
            --r_.procesados;   // la clave queda como si no se hubiera llegado a ella
            r_.cancelado = true;
            break;
        }
        // Se pregunta sin ninguna petición en vuelo: mientras el usuario
        // piensa, ninguna agota su tiempo de espera.
        const bool seguir = seguirTrasFallos();
        std::optional<Clave> siguiente = seguir ? claves.siguiente() : std::nullopt;
        Envio escrita = std::exchange(actual, siguiente ? enviar(*siguiente, literalEditado) : Envio{});
        aplicar(escrita.clave, *desenlace, false);
        confirmarSiToca(escritura);
        escribirFilas(filasPorClave);
        clave = std::move(siguiente);
    }
}

// ---- Por lotes: el lote siguiente sale antes de escribir el actual ----

MotorValores::Ejecucion::Lote MotorValores::Ejecucion::juntarLote(FuenteClaves &claves, int tamano, int &numero)
{
    Contador &contador = ui_.contador();
    Lote lote;
    qint64 tomadas = 0;
    while (lote.claves.size() < tamano) {
        if (contador.cancelado()) {
            r_.cancelado = true;
            break;
        }
        std::optional<Clave> clave = claves.siguiente();
        if (!clave)
            break;
        ++r_.procesados;
        ++tomadas;
        if (const std::optional<Desenlace> local = p_.sinLlamada(*clave, {}))
            aplicar(*clave, *local, true);
        else
            lote.claves << std::move(*clave);
    }
    // Lo juntado se envía también tras cancelar.
    if (!lote.claves.isEmpty())
        lote.llamada = p_.empezarLote(lote.claves, ++numero);
    if (tomadas > 0)
        contador.avanzar(tomadas);
    return lote;
}

QList<Desenlace> MotorValores::Ejecucion::recogerLote(Lote &lote)
{
    ++r_.llamadas;
    QList<Desenlace> desenlaces;
    QList<std::optional<Desenlace>> respuesta;
    try {
        respuesta = p_.recogerLote(*lote.llamada, lote.claves);
        fallosSeguidos_ = 0;
    } catch (const soap::ErrorServicio &e) {
        anotarFallo(e);
        for (const Clave &clave : std::as_const(lote.claves))
            desenlaces << p_.fallo(clave, &e);
        return desenlaces;
    } catch (const ErrorQuelon &e) {
        // Una respuesta que el proceso no sabe tratar: el lote entero es
        // erróneo y no se escribe.
        r_.erroneos += lote.claves.size();
        r_.errores << QStringLiteral("Error %1: %2").arg(r_.erroneos).arg(e.mensaje());
        return QList<Desenlace>(lote.claves.size());
    }
    // Emparejadas por posición: las que faltan no tienen respuesta.
    for (qsizetype j = 0; j < lote.claves.size(); ++j) {
        const std::optional<Desenlace> d = respuesta.value(j);
        desenlaces << (d ? *d : p_.fallo(lote.claves.at(j), nullptr));
    }
    return desenlaces;
}

void MotorValores::Ejecucion::porLotes(FuenteClaves &claves, int tamano)
{
    EscrituraAgrupada escritura(datos_.motor());
    const VolcadoAlSalir volcado(*this);
    cortarLlamadas_ = false;
    int numero = 0;
    Lote actual = juntarLote(claves, tamano, numero);
    while (actual.llamada) {
        const QList<Desenlace> desenlaces = recogerLote(actual);
        const bool seguir = seguirTrasFallos();
        Lote siguiente = seguir && !r_.cancelado ? juntarLote(claves, tamano, numero) : Lote{};
        for (qsizetype j = 0; j < actual.claves.size(); ++j)
            aplicar(actual.claves.at(j), desenlaces.at(j), true);
        confirmarSiToca(escritura);
        escribirFilas(filasPorClave * std::size_t(actual.claves.size()));
        actual = std::move(siguiente);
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

// ---- Escritura ----

void MotorValores::Ejecucion::aplicar(const Clave &clave, const Desenlace &d, bool enLote)
{
    try {
        if (d.escritura) {
            if (!(enLote && d_.lotesSoloTemporal1))
                escribir(d_.tablaTrabajo, clave, *d.escritura, d.soloSinRespuesta, enLote);
            escribir(QStringLiteral("temporal1"), clave, *d.escritura, d.soloSinRespuesta, enLote);
        }
        // Se cuenta tras escribir: si la escritura falla, la clave ya cuenta
        // como errónea una sola vez, por ese fallo.
        contar(d);
    } catch (const ErrorQuelon &e) {
        anotarError(e.mensaje());
    }
}

void MotorValores::Ejecucion::anotarError(const QString &mensaje)
{
    ++r_.erroneos;
    r_.errores << QStringLiteral("Error %1: %2").arg(r_.erroneos).arg(mensaje);
}

void MotorValores::Ejecucion::contar(const Desenlace &d)
{
    switch (d.cuenta) {
    case Cuenta::Ninguna:
        break;
    case Cuenta::Codificado:
        ++r_.codificados;
        break;
    case Cuenta::SinCodificar:
        ++r_.sinCodificar;
        break;
    case Cuenta::EnBlanco:
        ++r_.enBlanco;
        break;
    case Cuenta::Erroneo:
        ++r_.erroneos;
        break;
    }
    if (!d.contador.isEmpty())
        ++r_.contadores[d.contador];
}

void MotorValores::Ejecucion::escribir(const QString &tabla, const Clave &clave, const Escritura &e,
                                       bool soloSinRespuesta, bool enLote)
{
    // La forma de la sentencia (tabla, salidas que se escriben, partes de la
    // clave con valor) elige la preparada; los valores se enlazan aparte.
    // Así cada clave no rehace ni vuelve a preparar el texto.
    std::string forma;
    forma += tabla == d_.tablaTrabajo ? 'w' : 't';
    forma += soloSinRespuesta ? 's' : '-';
    forma += enLote ? 'l' : '-';
    valores_.clear();
    valores_ << e.estado;
    const qsizetype salidas = std::min(e.salidas.size(), d_.salidas.size());
    for (qsizetype j = 0; j < salidas; ++j) {
        forma += e.salidas.at(j) ? '1' : '0';
        if (e.salidas.at(j))
            valores_ << *e.salidas.at(j);
    }
    forma += '|';
    const qsizetype primerValorClave = valores_.size();
    for (qsizetype i = 0; i < d_.clave.size(); ++i) {
        const std::optional<QVariant> v = valorCondicion(reglaDe(d_.clave.at(i), enLote), clave.value(i));
        forma += v ? '1' : '0';
        if (v)
            valores_ << *v;
    }
    Actualizacion &a = actualizacion(forma, tabla, e, soloSinRespuesta, enLote);
    // Cada combinación de la unión lleva sus propios "?" de la clave.
    if (a.repeticionesClave > 1) {
        const QVariantList valoresClave = valores_.mid(primerValorClave);
        for (int i = 1; i < a.repeticionesClave; ++i)
            valores_ += valoresClave;
    }
    try {
        if (tabla != d_.tablaTrabajo) {
            aplazar(a, primerValorClave);
            return;
        }
        if (!a.sentencia)
            a.sentencia = std::make_unique<SentenciaNativa>(datos_.motor(), a.texto);
        for (qsizetype i = 0; i < valores_.size(); ++i)
            a.sentencia->enlazar(int(i) + 1, valores_.at(i));
        if (a.sentencia->ejecutar() > 0)
            return;
        // Sin filas cambiadas por estar todas ya respondidas no es un error;
        // sí lo es que la clave no tenga ninguna fila.
        if (soloSinRespuesta &&
            datos_.motor()
                    .valor(QStringLiteral("select count(*) from %1 where %2").arg(sql::id(tabla), a.condicion),
                           valores_.mid(primerValorClave))
                    .toLongLong() > 0)
            return;
        throw ErrorQuelon(QStringLiteral("El update tiene 0 RowsAffecteds"));
    } catch (const ErrorQuelon &error) {
        const QString conValores = sql::textoConParametros(a.texto, valores_);
        escribirLog(QStringLiteral("SQLERROR: ") + conValores);
        throw ErrorQuelon(QStringLiteral("Error de sql \r") + conValores + QStringLiteral("\r") + error.mensaje());
    }
}

Casar MotorValores::Ejecucion::reglaDe(const ColumnaClave &c, bool enLote)
{
    return enLote && c.casarEnLote ? *c.casarEnLote : c.casar;
}

MotorValores::Ejecucion::Actualizacion &MotorValores::Ejecucion::actualizacion(const std::string &forma,
                                                                               const QString &tabla,
                                                                               const Escritura &e,
                                                                               bool soloSinRespuesta, bool enLote)
{
    auto it = actualizaciones_.find(forma);
    if (it != actualizaciones_.end())
        return it->second;
    const QString estado = sql::id(d_.columnaEstado);
    QString set = estado + QStringLiteral("=?");
    for (qsizetype j = 0; j < e.salidas.size() && j < d_.salidas.size(); ++j)
        if (e.salidas.at(j))
            set += QStringLiteral(", %1=?").arg(sql::id(d_.salidas.at(j)));
    // Tras el '|' de la forma, una marca por columna de la clave: con valor o no.
    const std::string::size_type marcas = forma.find('|') + 1;
    QList<QStringList> formas;
    for (qsizetype i = 0; i < d_.clave.size(); ++i)
        formas << formasColumna(sql::id(d_.clave.at(i).nombre), reglaDe(d_.clave.at(i), enLote),
                                forma.at(marcas + std::string::size_type(i)) == '1');
    const QStringList todas = combinaciones(formas);
    Actualizacion a;
    a.repeticionesClave = int(todas.size());
    // La unión de las filas de cada combinación: así cada una usa el índice entero.
    QStringList selects;
    for (const QString &una : todas)
        selects << QStringLiteral("select rowid from %1 where %2").arg(sql::id(tabla), una);
    a.seleccion = selects.join(QStringLiteral(" union all "));
    a.condicion = todas.size() == 1 ? todas.first() : QStringLiteral("rowid in (%1)").arg(a.seleccion);
    // Un fallo solo alcanza a lo que aún no tiene respuesta.
    const QString sinRespuesta =
        soloSinRespuesta ? QStringLiteral(" and (%1 is null or %1 = %2)").arg(estado).arg(estadoFallo) : QString();
    a.texto = QStringLiteral("Update %1 set %2 where %3").arg(tabla, set, a.condicion) + sinRespuesta;
    a.porFila = QStringLiteral("Update %1 set %2 where rowid = ?").arg(tabla, set) + sinRespuesta;
    return actualizaciones_.emplace(forma, std::move(a)).first->second;
}

void MotorValores::Ejecucion::aplazar(Actualizacion &a, qsizetype primerValorClave)
{
    if (!a.sentenciaSeleccion)
        a.sentenciaSeleccion = std::make_unique<SentenciaNativa>(datos_.motor(), a.seleccion);
    SentenciaNativa &s = *a.sentenciaSeleccion;
    for (qsizetype i = primerValorClave; i < valores_.size(); ++i)
        s.enlazar(int(i - primerValorClave) + 1, valores_.at(i));
    const qsizetype escritura = juntando_.escrituras.size();
    const std::size_t antes = juntando_.filas.size();
    while (s.siguiente())
        juntando_.filas.push_back({s.entero(0), escritura});
    s.reiniciar();
    // Sin filas no hay nada que escribir: es el error de siempre. Con filas
    // ya respondidas que un fallo no toca, no lo es.
    if (juntando_.filas.size() == antes)
        throw ErrorQuelon(QStringLiteral("El update tiene 0 RowsAffecteds"));
    juntando_.escrituras.append({&a, valores_.first(primerValorClave)});
    if (juntando_.filas.size() >= maximoFilasPendientes)
        pasarGrupo();
}

void MotorValores::Ejecucion::escribirFilas(std::size_t n)
{
    GrupoFilas &g = escribiendo_;
    const std::size_t hasta = std::min(g.filas.size(), g.hechas + std::min(n, g.filas.size()));
    for (; g.hechas < hasta; ++g.hechas) {
        const FilaPendiente &f = g.filas.at(g.hechas);
        const EscrituraPendiente &p = g.escrituras.at(f.escritura);
        Actualizacion &a = *p.actualizacion;
        try {
            if (!a.sentenciaPorFila)
                a.sentenciaPorFila = std::make_unique<SentenciaNativa>(datos_.motor(), a.porFila);
            a.sentenciaPorFila->enlazarTodos(p.valores);
            a.sentenciaPorFila->enlazar(int(p.valores.size()) + 1, f.fila);
            a.sentenciaPorFila->ejecutar();
        } catch (const ErrorQuelon &error) {
            const QString conValores = sql::textoConParametros(a.porFila, p.valores + QVariantList{f.fila});
            escribirLog(QStringLiteral("SQLERROR: ") + conValores);
            anotarError(QStringLiteral("Error de sql \r") + conValores + QStringLiteral("\r") + error.mensaje());
        }
    }
}

void MotorValores::Ejecucion::pasarGrupo()
{
    escribirFilas(escribiendo_.filas.size());
    escribiendo_ = std::exchange(juntando_, {});
    // Estable: una fila de dos claves recibe sus escrituras en el orden de
    // las claves, como si se hubieran hecho al momento.
    std::stable_sort(escribiendo_.filas.begin(), escribiendo_.filas.end(),
                     [](const FilaPendiente &x, const FilaPendiente &y) { return x.fila < y.fila; });
}

void MotorValores::Ejecucion::volcarPendientes()
{
    pasarGrupo();
    escribirFilas(escribiendo_.filas.size());
}

void MotorValores::Ejecucion::confirmarSiToca(EscrituraAgrupada &escritura)
{
    if (!escritura.plazoCumplido())
        return;
    escribirFilas(escribiendo_.filas.size());
    escritura.confirmarYa();
    pasarGrupo();
}

// ---- Fachada ----

MotorValores::MotorValores(TDataQuelon &datos, Proceso &proceso, InterfazUsuario &ui)
    : e_(std::make_unique<Ejecucion>(datos, proceso, ui))
{
}

MotorValores::~MotorValores() = default;

ResumenProceso MotorValores::ejecutarTodas(const OpcionesTodas &opciones)
{
    return e_->todas(opciones);
}

ResumenProceso MotorValores::ejecutarFilas(const QList<Clave> &claves, qint64 n, const QString &literalEditado)
{
    return e_->filas(claves, n, literalEditado);
}

ResumenProceso procesarTodas(TDataQuelon &datos, Proceso &proceso, const OpcionesTodas &opciones, InterfazUsuario &ui)
{
    ResumenProceso r;
    {
        MotorValores motor(datos, proceso, ui);
        r = motor.ejecutarTodas(opciones);
    }
    ui.mostrarMensaje(proceso.mensajeFinal(r));
    if (!r.errores.isEmpty())
        ui.mostrarErrores(r.errores);
    return r;
}

ResumenProceso procesarFilas(TDataQuelon &datos, Proceso &proceso, const QList<Clave> &claves, qint64 n,
                             const QString &literalEditado, InterfazUsuario &ui)
{
    ResumenProceso r;
    {
        MotorValores motor(datos, proceso, ui);
        r = motor.ejecutarFilas(claves, n, literalEditado);
    }
    if (!r.errores.isEmpty())
        ui.mostrarErrores(r.errores);
    return r;
}

} // namespace quelon::procesos
