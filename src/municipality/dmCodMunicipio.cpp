#include "municipality/dmCodMunicipio.h"

#include "procesos/PasaParam.h"
#include "base/configQuelon.h"
#include "base/interfazUsuario.h"
#include "base/registroActividad.h"
#include "services/errorServicio.h"
#include "services/munic_web_service.h"
#include "store/dialectoSQL.h"
#include "store/dmQuelon.h"
#include "base/errorQuelon.h"
#include "store/utilQuelon.h"

namespace quelon {

QStringList ColumnasMunicipio::agrupacion() const
{
    QStringList l{entrada};
    for (const QString &c : {cod3, cod4, literal})
        if (!c.isEmpty())
            l << c;
    return l;
}

ColumnasMunicipio columnasMunicipio(const TPasaParam &p)
{
    return {p.colLitMunicipio, p.colCodMun3, p.colCodMun4, p.colLitMunNorm};
}

QString sentenciaTempMunis(const ColumnasMunicipio &columnas)
{
    const QString l = sql::ids(columnas.agrupacion());
    return QStringLiteral("select %1, [__EstadoMunic], count(*) as _frecuencia from temporal1 "
                          "group by %1, [__EstadoMunic] order by count(*) desc")
        .arg(l);
}

void construirTempMunis(TDataQuelon &datos, const ColumnasMunicipio &columnas)
{
    if (existeTabla(QStringLiteral("tempMunis"), datos.motor()))
        datos.ejecutarSQL(QStringLiteral("drop table tempMunis"));
    {
        EsperaVisible espera(QStringLiteral("Generando tabla ..."));
        datos.ejecutarSQL(sql::crearTablaDesdeSelect(QStringLiteral("tempMunis"), sentenciaTempMunis(columnas)));
    }
    // En temporal1 el índice lleva solo la columna de entrada, la de la
    // condición de cada actualización: con las salidas dentro, cada respuesta
    // escrita movería todas sus filas dentro del índice (2,5 veces más lento
    // con un millón de registros).
    datos.crearIndice(QStringLiteral("temporal1"), QStringLiteral("munic_idx"), false, {columnas.entrada});
    datos.crearIndice(QStringLiteral("tempMunis"), QStringLiteral("munic_idx"), false, columnas.agrupacion());
}

QString ResumenMunicipios::mensajeFinal() const
{
    return QString::asprintf("Fin de la codificación de municipios\r\rRegistros procesados: %lld \r\r"
                             "Registros codificados: %lld \r\rRegistros erroneos: %lld \r"
                             "Registros sin codificar: %lld \r\rTiempo de proceso ",
                             procesados, codificados, erroneos, sinCodificar) +
           formatearDuracion(procesados, milisegundos);
}

TdmCodmun::TdmCodmun(TDataQuelon &datos, ColumnasMunicipio columnas)
    : datos_(datos), columnas_(std::move(columnas))
{
    reloj_.start();
    crearCliente();
    // Las filas de un literal están repartidas por toda temporal1 y cada
    // segundo se confirma lo escrito. Con la caché corta de SQLite y el
    // volcado del diario cada 1000 páginas, casi todo el tiempo se iría en
    // releer y reescribir las mismas páginas. Durante la ejecución: caché
    // amplia (solo se ocupa lo que se usa) y volcado cada 100.000 páginas;
    // al terminar se vuelca el diario y se devuelven los valores de antes.
    MotorBD &motor = datos_.motor();
    cacheAnterior_ = motor.valor(QStringLiteral("PRAGMA cache_size")).toLongLong();
    volcadoAnterior_ = motor.valor(QStringLiteral("PRAGMA wal_autocheckpoint")).toLongLong();
    motor.valor(QStringLiteral("PRAGMA cache_size=-262144"));
    motor.valor(QStringLiteral("PRAGMA wal_autocheckpoint=100000"));
}

TdmCodmun::~TdmCodmun()
{
    // Nada de esto afecta a los datos ya confirmados: un fallo se ignora.
    try {
        MotorBD &motor = datos_.motor();
        motor.valor(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(volcadoAnterior_));
        motor.valor(QStringLiteral("PRAGMA cache_size=%1").arg(cacheAnterior_));
        motor.valor(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    } catch (const ErrorQuelon &) {
    }
}

void TdmCodmun::crearCliente()
{
    const QString clave = QLatin1String(config::claveMunic);
    const QString direccion = config::ini().leer(QLatin1String(config::seccionWsdl), clave);
    if (direccion.isEmpty())
        interfaz().mostrarMensaje(QStringLiteral("Falta la variable \"caminowsdl_munic\" de la sección "
                                                 "\"caminowsdl\" en el fichero INI"));
    cliente_ = crearProxyCodificadorMunicipio(false, direccion, soap::transporteConvenio());
}

void TdmCodmun::recorrer(const QStringList &literales, qint64 maximo)
{
    Contador &contador = interfaz().contador();
    // Las respuestas se confirman en grupos de un segundo: una caída pierde
    // como mucho ese segundo y el fichero queda sano.
    EscrituraAgrupada escritura(datos_.motor());
    const qint64 n = std::min<qint64>(literales.size(), maximo);
    Peticion actual = n > 0 ? pedir(literales.at(0)) : Peticion{};
    for (qint64 i = 0; i < n; ++i) {
        // Una petición ya enviada que no se recoge se corta al destruirla.
        if (contador.cancelado()) {
            resumen_.cancelado = true;
            break;
        }
        ++resumen_.procesados;
        contador.avanzar(1);
        if (!codificarLiteralMunicipio(actual, i + 1 < n ? &literales.at(i + 1) : nullptr)) {
            --resumen_.procesados;   // el registro queda como si no se hubiera llegado a él
            resumen_.cancelado = true;
            break;
        }
        escritura.puntoDeConfirmacion();
    }
}

ResumenMunicipios TdmCodmun::codificarTodos()
{
    const qint64 total = datos_.consultarEntero(QStringLiteral("Select count(*) from TempMunis"));
    // Se leen antes los literales: las escrituras no deben cruzarse con un
    // cursor abierto sobre la misma tabla. El orden de la tabla es el de
    // frecuencia descendente; sin "order by rowid" SQLite leería del índice
    // munic_idx, que cubre la columna, en orden alfabético, y los literales
    // frecuentes quedarían repartidos por toda la ejecución.
    QStringList literales;
    literales.reserve(total);
    QSqlQuery q = datos_.motor().consultar(
        QStringLiteral("SELECT tempMunis.%1 from tempMunis order by rowid").arg(sql::id(columnas_.entrada)));
    while (q.next())
        literales << q.value(0).toString();
    q.finish();

    Contador &contador = interfaz().contador();
    contador.iniciarContador(total);
    contador.permitirCancelar(true);
    contador.ponerMensaje(QStringLiteral("Codificando municipios"));
    contador.mostrarContador();
    recorrer(literales, literales.size());
    contador.ocultarContador();
    resumen_.milisegundos = reloj_.elapsed();
    return resumen_;
}

ResumenMunicipios TdmCodmun::codificarFilas(const QStringList &literales, qint64 n)
{
    Contador &contador = interfaz().contador();
    contador.iniciarContador(n);
    contador.permitirCancelar(true);
    contador.ponerMensaje(QStringLiteral("Codificando municipios"));
    if (n > 1)
        contador.mostrarContador();
    recorrer(literales, n);
    contador.ocultarContador();
    resumen_.milisegundos = reloj_.elapsed();
    return resumen_;
}

TdmCodmun::Peticion TdmCodmun::pedir(const QString &literal)
{
    Peticion p{literal, nullptr};
    const QString limpio = limpiarTexto(literal.trimmed());
    if (!limpio.isEmpty()) {
        escribirLog(QStringLiteral("codificarMunicipio: ") + limpio);
        p.llamada = cliente_->empezarCodificarMunicipio(limpio);
    }
    return p;
}

bool TdmCodmun::codificarLiteralMunicipio(Peticion &peticion, const QString *siguiente)
{
    const std::optional<Contestacion> contestacion = recoger(peticion);
    if (!contestacion)
        return false;
    const QString literal = peticion.literal;
    // La petición del literal siguiente sale antes de escribir esta
    // respuesta: mientras el servicio contesta, se escribe.
    peticion = siguiente ? pedir(*siguiente) : Peticion{};
    escribirContestacion(literal, *contestacion);
    return true;
}

std::optional<TdmCodmun::Contestacion> TdmCodmun::recoger(Peticion &peticion)
{
    Contestacion c;
    if (!peticion.llamada)
        return c;   // vacío tras limpiar: sus filas quedan sin estado
    c.conLlamada = true;
    try {
        c.resultado = cliente_->recogerCodificarMunicipio(*peticion.llamada);
        escribirLog(QStringLiteral("Respuesta: %1 códigos, %2 %3")
                        .arg(c.resultado->numeroCodigosDevueltos)
                        .arg(c.resultado->codigoMunicipio, c.resultado->literalCodificado));
    } catch (const soap::ErrorServicio &e) {
        if (e.cancelado())
            return std::nullopt;
        escribirLog(QStringLiteral("Error del servicio: ") + e.mensaje());
        if (e.clase() == soap::ErrorServicio::Clase::Transporte || e.clase() == soap::ErrorServicio::Clase::TiempoAgotado)
            ++resumen_.fallosConexion;
    }
    return c;
}

void TdmCodmun::escribirContestacion(const QString &literal, const Contestacion &c)
{
    if (!c.conLlamada)
        return;
    try {
        // Se cuenta tras escribir: si la escritura falla, el registro ya
        // cuenta como erróneo una sola vez, por ese fallo.
        if (!c.resultado) {
            escribirEstadoMunicipio(estadoErroneo, literal);
            ++resumen_.erroneos;
        } else if (c.resultado->numeroCodigosDevueltos == 1 && !c.resultado->codigoMunicipio.isEmpty()) {
            escribirMunicipioCodificado(*c.resultado, literal);
            ++resumen_.codificados;
        } else {
            escribirEstadoMunicipio(estadoSinCodificar, literal);
            ++resumen_.sinCodificar;
        }
    } catch (const ErrorQuelon &e) {
        ++resumen_.erroneos;
        resumen_.errores << QStringLiteral("Error %1: %2").arg(resumen_.erroneos).arg(e.mensaje());
    }
}

void TdmCodmun::escribirMunicipioCodificado(const ResCodificarMunicipio &resultado, const QString &literal)
{
    const QString codigo = resultado.codigoMunicipio;
    escribir(estadoCodificado, {codigo.left(3), codigo, resultado.literalCodificado}, literal);
}

void TdmCodmun::escribirEstadoMunicipio(int estado, const QString &literal)
{
    escribir(estado, {QString(QLatin1String("")), QString(QLatin1String("")), QString(QLatin1String(""))}, literal);
}

void TdmCodmun::prepararActualizaciones()
{
    // "set [__EstadoMunic]=?, [C3]=?, ... where [IN]=?", solo con las salidas
    // asignadas. Se preparan una vez por ejecución: se ejecutan dos por literal.
    QString set = QStringLiteral(" set [__EstadoMunic]=?");
    for (const QString &columna : {columnas_.cod3, columnas_.cod4, columnas_.literal})
        if (!columna.isEmpty())
            set += QStringLiteral(", %1=?").arg(sql::id(columna));
    // La condición lleva el literal tal como está guardado: así alcanza a
    // todas sus filas aunque tenga blancos a los lados.
    const QString where = QStringLiteral(" where %1=?").arg(sql::id(columnas_.entrada));
    for (Actualizacion *a : {&actualizarTempMunis_, &actualizarTemporal1_}) {
        a->texto = (a == &actualizarTempMunis_ ? QStringLiteral("Update TempMunis") : QStringLiteral("Update Temporal1")) +
                   set + where;
        a->consulta = datos_.motor().preparar(a->texto);
    }
    preparadas_ = true;
}

void TdmCodmun::escribir(int estado, const std::array<QString, 3> &salidas, const QString &literal)
{
    if (!preparadas_)
        prepararActualizaciones();
    QVariantList parametros{estado};
    const QString *columnas[] = {&columnas_.cod3, &columnas_.cod4, &columnas_.literal};
    for (int i = 0; i < 3; ++i)
        if (!columnas[i]->isEmpty())
            parametros << salidas.at(i);
    parametros << literal;
    actualizar(actualizarTempMunis_, parametros);
    actualizar(actualizarTemporal1_, parametros);
}

void TdmCodmun::actualizar(Actualizacion &a, const QVariantList &parametros)
{
    try {
        for (int i = 0; i < parametros.size(); ++i)
            a.consulta.bindValue(i, parametros.at(i));
        MotorBD::ejecutarPreparada(a.consulta);
        if (a.consulta.numRowsAffected() == 0)
            throw ErrorQuelon(QStringLiteral("El update tiene 0 RowsAffecteds"));
    } catch (const ErrorQuelon &e) {
        const QString texto = sql::textoConParametros(a.texto, parametros);
        escribirLog(QStringLiteral("SQLERROR: ") + texto);
        throw ErrorQuelon(QStringLiteral("Error de sql \r") + texto + QStringLiteral("\r") + e.mensaje());
    }
}

namespace {

ResumenMunicipios alTerminar(ResumenMunicipios r)
{
    if (!r.errores.isEmpty())
        interfaz().mostrarErrores(r.errores);
    return r;
}

} // namespace

ResumenMunicipios codificarMunicipiosTodos(TDataQuelon &datos, const ColumnasMunicipio &columnas)
{
    TdmCodmun motor(datos, columnas);
    ResumenMunicipios r = motor.codificarTodos();
    interfaz().mostrarMensaje(r.mensajeFinal());
    return alTerminar(std::move(r));
}

ResumenMunicipios codificarMunicipiosFilas(TDataQuelon &datos, const ColumnasMunicipio &columnas,
                                           const QStringList &literales, qint64 n)
{
    TdmCodmun motor(datos, columnas);
    return alTerminar(motor.codificarFilas(literales, n));
}

QStringList partirListaCandidatos(const QString &lista)
{
    QStringList elementos;
    qsizetype i = 0;
    const qsizetype n = lista.size();
    while (i < n) {
        while (i < n && (lista.at(i) == QLatin1Char(' ') || lista.at(i) == QLatin1Char(',')))
            ++i;
        if (i >= n)
            break;
        QString elemento;
        if (lista.at(i) == QLatin1Char('"')) {
            const qsizetype cierre = lista.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype fin = cierre < 0 ? n : cierre;
            elemento = lista.mid(i + 1, fin - i - 1);
            i = fin + 1;
        } else {
            const qsizetype inicio = i;
            while (i < n && lista.at(i) != QLatin1Char(',') && lista.at(i) != QLatin1Char(' '))
                ++i;
            elemento = lista.mid(inicio, i - inicio);
        }
        elementos << elemento;
    }
    return elementos;
}

QList<CandidatoMunicipio> candidatosMunicipio(const ResCodificarMunicipio &r)
{
    QList<CandidatoMunicipio> lista;
    if (r.numeroCodigosDevueltos == 1) {
        if (r.correcto)
            lista.append({r.codigoMunicipio, r.literalCodificado});
        else
            lista.append({r.codigosMunicipio, r.literalesCodificados});
    } else if (r.numeroCodigosDevueltos >= 2) {
        const QStringList codigos = partirListaCandidatos(r.codigosMunicipio);
        const QStringList nombres = partirListaCandidatos(r.literalesCodificados);
        for (qsizetype i = 0; i < codigos.size(); ++i)
            lista.append({codigos.at(i), nombres.value(i)});
    }
    return lista;
}

void asignarMunicipioElegido(TDataQuelon &datos, const ColumnasMunicipio &columnas, const QString &literalEntrada,
                             const CandidatoMunicipio &candidato)
{
    QStringList asignaciones;
    QVariantList valores;
    const std::pair<QString, QString> salidas[] = {{columnas.cod3, candidato.codigo.left(3)},
                                                   {columnas.cod4, candidato.codigo},
                                                   {columnas.literal, quitarComillas(candidato.literal)}};
    for (const auto &[columna, valor] : salidas) {
        if (columna.isEmpty())
            continue;
        asignaciones << QStringLiteral(" %1=?").arg(sql::id(columna));
        valores << valor.trimmed();
    }
    const QString where = QStringLiteral(" where  %1=?").arg(sql::id(columnas.entrada));
    const QString asignar = asignaciones.join(QLatin1Char(','));
    datos.ejecutarSQL(QStringLiteral("update temporal1 set [__estadoMunic]=2, ") + asignar + where,
                      QVariantList(valores) << literalEntrada);
    if (!asignar.isEmpty())
        datos.ejecutarSQL(QStringLiteral("update tempMunis set ") + asignar + where,
                          QVariantList(valores) << literalEntrada);
}

} // namespace quelon
