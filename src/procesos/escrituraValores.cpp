#include "procesos/escrituraValores.h"

#include "base/errorQuelon.h"
#include "base/registroActividad.h"
#include "store/dialectoSQL.h"
#include "store/motorBD.h"
#include "store/respuestasPendientes.h"
#include "store/sentenciaNativa.h"

#include <algorithm>

namespace quelon::procesos {

namespace {

// Un fallo que impide seguir guardando: no es de una clave sino de la ejecución.
class ErrorGuardar : public ErrorQuelon {
public:
    using ErrorQuelon::ErrorQuelon;
};

// Vacío o nulo casa con las dos formas: Jet y los ficheros de origen
// guardan indistintamente un texto vacío o un nulo.
QString vacioONulo(const QString &columna, bool recortada)
{
    return QStringLiteral("(%1 = '' or %2 is null)").arg(recortada ? QStringLiteral("trim(%1)").arg(columna) : columna,
                                                         columna);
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

// La nota de una clave anotada: cómo se contó, para descontarla si su
// respuesta no llega a ninguna fila.
const QChar separadorCuenta(0x1f);

QString notaCuenta(const Desenlace &d)
{
    return QString::number(int(d.cuenta)) + separadorCuenta + QString::number(d.registros) + separadorCuenta +
           d.contador;
}

Casar reglaDe(const ColumnaClave &c, bool enLote)
{
    return enLote && c.casarEnLote ? *c.casarEnLote : c.casar;
}

} // namespace

QStringList terminosIndice(const DefinicionMotor &d, const QStringList &columnas)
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

FilasVigiladas filasDeClave(const DefinicionMotor &d, const QString &tabla, const Clave &clave)
{
    FilasVigiladas f{tabla, QStringList{d.columnaEstado} + d.salidas, {}, {}};
    QStringList partes;
    for (qsizetype i = 0; i < d.clave.size(); ++i) {
        const Casar regla = d.clave.at(i).casar;
        const std::optional<QVariant> valor = valorCasado(regla, clave.value(i));
        partes << parteCondicion(sql::id(d.clave.at(i).nombre), regla, valor.has_value());
        if (valor)
            f.parametros << *valor;
    }
    f.condicion = partes.join(QStringLiteral(" and "));
    return f;
}

// Sentencia preparada para una forma de actualización de la tabla de
// trabajo, con el texto de su condición para contar las filas de la clave.
struct EscrituraValores::Actualizacion {
    QString texto, condicion;
    int repeticionesClave = 1;   // veces que la condición lleva los valores de la clave
    std::unique_ptr<SentenciaNativa> sentencia;   // se prepara al usarla
};

EscrituraValores::EscrituraValores(MotorBD &motor, const DefinicionMotor &d) : motor_(motor), d_(d)
{
    // Las búsquedas de las claves recorren los índices de la tabla de
    // trabajo y de las respuestas anotadas: una caché de 16 MB guarda sus
    // páginas sin que la memoria crezca con los registros. El diario se
    // vuelca cada 100.000 páginas y no cada 1000; al terminar se devuelven
    // los valores de antes.
    cacheAnterior_ = motor_.valor(QStringLiteral("PRAGMA cache_size")).toLongLong();
    volcadoAnterior_ = motor_.valor(QStringLiteral("PRAGMA wal_autocheckpoint")).toLongLong();
    motor_.valor(QStringLiteral("PRAGMA cache_size=-16384"));
    motor_.valor(QStringLiteral("PRAGMA wal_autocheckpoint=100000"));
    agrupada_ = std::make_unique<EscrituraAgrupada>(motor_);
}

EscrituraValores::~EscrituraValores()
{
    // Sin terminar (una excepción): lo anotado se confirma y se lleva a
    // temporal1 igual, son respuestas ya recibidas. Si no se puede, queda
    // anotado para la próxima vez que se abra el proyecto.
    agrupada_.reset();
    if (!parado() && pendientes_) {
        try {
            pendientes_->aplicar();
        } catch (const ErrorQuelon &e) {
            escribirLog(QStringLiteral("No se han podido llevar las respuestas a temporal1: ") + e.mensaje());
        }
    }
    pendientes_.reset();
    actualizaciones_.clear();
    // Nada de esto afecta a los datos ya confirmados: un fallo se ignora.
    try {
        motor_.valor(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(volcadoAnterior_));
        motor_.valor(QStringLiteral("PRAGMA cache_size=%1").arg(cacheAnterior_));
    } catch (const ErrorQuelon &) {
    }
}

void EscrituraValores::aplicar(Clave clave, Desenlace desenlace, bool enLote)
{
    if (parado())
        return;
    try {
        if (desenlace.escritura) {
            const Escritura &e = *desenlace.escritura;
            if (!(enLote && d_.reagruparTrasTodas))
                escribirTrabajo(clave, e, desenlace.soloSinRespuesta, enLote);
            anotar(clave, desenlace, enLote);
        }
        // Se cuenta tras escribir: si la escritura falla, la clave ya cuenta
        // como errónea una sola vez, por ese fallo.
        contar(desenlace);
    } catch (const ErrorGuardar &e) {
        abandonar(e.mensaje());
        return;
    } catch (const ErrorQuelon &e) {
        anotarError(e.mensaje(), desenlace.registros);
    }
    ++cuenta_.aplicadas;
}

void EscrituraValores::anotarError(const QString &mensaje, qint64 registros)
{
    ++cuenta_.erroneos;
    cuenta_.registros.erroneos += registros;
    cuenta_.errores << QStringLiteral("Error %1: %2").arg(cuenta_.erroneos).arg(mensaje);
}

void EscrituraValores::contar(const Desenlace &d, int signo)
{
    const qint64 registros = signo * d.registros;
    switch (d.cuenta) {
    case Cuenta::Ninguna:
        break;
    case Cuenta::Codificado:
        cuenta_.codificados += signo;
        cuenta_.registros.codificados += registros;
        break;
    case Cuenta::SinCodificar:
        cuenta_.sinCodificar += signo;
        cuenta_.registros.sinCodificar += registros;
        break;
    case Cuenta::EnBlanco:
        cuenta_.enBlanco += signo;
        cuenta_.registros.enBlanco += registros;
        break;
    case Cuenta::Erroneo:
        cuenta_.erroneos += signo;
        cuenta_.registros.erroneos += registros;
        break;
    }
    if (!d.contador.isEmpty()) {
        cuenta_.contadores[d.contador] += signo;
        cuenta_.contadoresRegistros[d.contador] += registros;
    }
}

CuentaEscritura EscrituraValores::terminar()
{
    if (!parado())
        guardar(true);
    if (!parado())
        aplicarPendientes();
    if (!parado())
        return cuenta_;
    CuentaEscritura c = confirmada_;
    c.falloGuardar = falloGuardar_;
    return c;
}

void EscrituraValores::confirmarSiToca()
{
    if (!parado() && agrupada_->plazoCumplido())
        guardar(false);
}

void EscrituraValores::guardar(bool ultima)
{
    try {
        if (ultima)
            agrupada_->confirmarFinal();
        else
            agrupada_->confirmarYa();
        confirmada_ = cuenta_;
    } catch (const ErrorQuelon &e) {
        abandonar(e.mensaje());
    }
}

void EscrituraValores::aplicarPendientes()
{
    if (!pendientes_)
        return;
    try {
        const QList<RespuestaSinFilas> sinFilas = pendientes_->aplicar();
        pendientes_.reset();
        for (const RespuestaSinFilas &s : sinFilas)
            for (const QString &nota : s.notas)
                descontarSinFilas(s.clave, nota);
    } catch (const ErrorQuelon &e) {
        // Lo confirmado sigue anotado en el proyecto: llegará a temporal1 al
        // abrirlo de nuevo o en la próxima ejecución.
        escribirLog(QStringLiteral("No se ha podido guardar en el proyecto: ") + e.mensaje());
        falloGuardar_ = e.mensaje();
        pendientes_.reset();
    }
}

void EscrituraValores::abandonar(const QString &causa)
{
    escribirLog(QStringLiteral("No se ha podido guardar en el proyecto: ") + causa);
    falloGuardar_ = causa;
    pendientes_.reset();
    agrupada_->abandonar();
}

void EscrituraValores::descontarSinFilas(const Clave &clave, const QString &nota)
{
    // Se contó al anotarla; no llegó a ninguna fila: cuenta como errónea,
    // como cuando se escribía cada clave al momento.
    const QStringList partes = nota.split(separadorCuenta);
    if (partes.size() != 3)
        return;
    Desenlace d;
    d.cuenta = Cuenta(partes.at(0).toInt());
    d.registros = partes.at(1).toLongLong();
    d.contador = partes.at(2);
    contar(d, -1);
    const FilasVigiladas filas = filasDeClave(d_, QStringLiteral("temporal1"), clave);
    const QString sentencia =
        QStringLiteral("Update temporal1 set %1 where %2").arg(sql::id(d_.columnaEstado), filas.condicion);
    anotarError(QStringLiteral("Error de sql \n") + sql::textoConParametros(sentencia, filas.parametros) +
                    QStringLiteral("\nEl update tiene 0 RowsAffecteds"),
                d.registros);
}

int EscrituraValores::restoPlazo() const
{
    return agrupada_->restoPlazo();
}

void EscrituraValores::anotar(const Clave &clave, const Desenlace &desenlace, bool enLote)
{
    const Escritura &e = *desenlace.escritura;
    try {
        // Una ejecución va toda de una en una o toda por lotes: la regla de
        // la clave es la de su primera respuesta.
        if (!pendientes_) {
            DestinoRespuestas destino{d_.columnaEstado, d_.salidas, {}};
            for (const ColumnaClave &c : d_.clave)
                destino.clave.append({c.nombre, reglaDe(c, enLote)});
            // Por lotes, la tabla de trabajo no se escribe al paso: recibe
            // las respuestas al acabar, como temporal1.
            if (enLote && d_.reagruparTrasTodas)
                destino.tablaTrabajo = d_.tablaTrabajo;
            pendientes_ = std::make_unique<RespuestasPendientes>(motor_, std::move(destino));
        }
        pendientes_->anotar(clave, e.estado, e.salidas, desenlace.soloSinRespuesta, notaCuenta(desenlace));
    } catch (const ErrorQuelon &error) {
        // Las respuestas se anotan en una tabla propia: si no se puede, no
        // es cosa de la clave sino del fichero.
        throw ErrorGuardar(error.mensaje());
    }
}

void EscrituraValores::escribirTrabajo(const Clave &clave, const Escritura &e, bool soloSinRespuesta, bool enLote)
{
    // La forma de la sentencia (salidas que se escriben, partes de la clave
    // con valor) elige la preparada; los valores se enlazan aparte. Así cada
    // clave no rehace ni vuelve a preparar el texto.
    std::string forma;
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
        const std::optional<QVariant> v = valorCasado(reglaDe(d_.clave.at(i), enLote), clave.value(i));
        forma += v ? '1' : '0';
        if (v)
            valores_ << *v;
    }
    Actualizacion &a = actualizacion(forma, e, soloSinRespuesta, enLote);
    // Cada combinación de la unión lleva sus propios "?" de la clave.
    if (a.repeticionesClave > 1) {
        const QVariantList valoresClave = valores_.mid(primerValorClave);
        for (int i = 1; i < a.repeticionesClave; ++i)
            valores_ += valoresClave;
    }
    try {
        if (!a.sentencia)
            a.sentencia = std::make_unique<SentenciaNativa>(motor_, a.texto);
        for (qsizetype i = 0; i < valores_.size(); ++i)
            a.sentencia->enlazar(int(i) + 1, valores_.at(i));
        if (a.sentencia->ejecutar() > 0)
            return;
        // Sin filas cambiadas por estar todas ya respondidas no es un error;
        // sí lo es que la clave no tenga ninguna fila.
        if (soloSinRespuesta &&
            motor_.valor(QStringLiteral("select count(*) from %1 where %2").arg(sql::id(d_.tablaTrabajo), a.condicion),
                         valores_.mid(primerValorClave))
                    .toLongLong() > 0)
            return;
        throw ErrorQuelon(QStringLiteral("El update tiene 0 RowsAffecteds"));
    } catch (const ErrorGuardar &) {
        throw;
    } catch (const ErrorQuelon &error) {
        if (motor_.falloGrave())
            throw ErrorGuardar(error.mensaje());
        const QString conValores = sql::textoConParametros(a.texto, valores_);
        escribirLog(QStringLiteral("SQLERROR: ") + conValores);
        throw ErrorQuelon(QStringLiteral("Error de sql \n") + conValores + QStringLiteral("\n") + error.mensaje());
    }
}

EscrituraValores::Actualizacion &EscrituraValores::actualizacion(const std::string &forma, const Escritura &e,
                                                                 bool soloSinRespuesta, bool enLote)
{
    auto it = actualizaciones_.find(forma);
    if (it != actualizaciones_.end())
        return *it->second;
    const QString tabla = sql::id(d_.tablaTrabajo);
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
    auto a = std::make_unique<Actualizacion>();
    a->repeticionesClave = int(todas.size());
    // La unión de las filas de cada combinación: así cada una usa el índice entero.
    QStringList selects;
    for (const QString &una : todas)
        selects << QStringLiteral("select rowid from %1 where %2").arg(tabla, una);
    a->condicion = todas.size() == 1 ? todas.first()
                                     : QStringLiteral("rowid in (%1)").arg(selects.join(QStringLiteral(" union all ")));
    // Un fallo solo alcanza a lo que aún no tiene respuesta.
    const QString sinRespuesta =
        soloSinRespuesta ? QStringLiteral(" and (%1 is null or %1 = %2)").arg(estado).arg(estadoFallo) : QString();
    a->texto = QStringLiteral("Update %1 set %2 where %3").arg(tabla, set, a->condicion) + sinRespuesta;
    return *actualizaciones_.emplace(forma, std::move(a)).first->second;
}

} // namespace quelon::procesos
