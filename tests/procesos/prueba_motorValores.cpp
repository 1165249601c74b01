// El motor común de los procesos contra un servicio guionizado por HTTP: una
// tabla de casos (claves de 1 a 5 columnas con nulos, vacíos, comillas,
// corchetes, acentos y un blanco final; de una en una y por lotes; lotes que
// vuelven cortos o fallan; resultados en otro orden, repetidos, con una
// clave ajena o con otros datos, de otra operación o no válidos; cancelar
// mientras se junta un lote; una escritura que no alcanza filas; fallos
// sobre lo ya codificado). Tras cada caso se comprueban las dos tablas,
// temporal1 y la de trabajo, fila a fila, y la lista de errores.

#include "base/configQuelon.h"
#include "base/errorQuelon.h"
#include "comun/interfazPrueba.h"
#include "procesos/motorValores.h"
#include "servidorPrueba.h"
#include "services/beans.h"
#include "services/codecSoap.h"
#include "services/contratos.h"
#include "services/transporteSoap.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "store/utilQuelon.h"

#include <QtTest>

#include <algorithm>
#include <numeric>

using namespace quelon;
using namespace quelon::procesos;
using prueba::PeticionHttp;
using prueba::RespuestaHttp;
using prueba::ServidorPrueba;

namespace {

const QStringList columnasClave{"K1", "K2", "K3", "K4", "K5"};
constexpr int estadoPrevioManual = 2;

// Lo que viaja por una clave: sus valores limpios unidos por "|".
QString literalDe(const Clave &clave)
{
    QStringList partes;
    for (const QVariant &v : clave)
        partes << limpiarTexto(v.toString());
    return partes.join(QLatin1Char('|'));
}

const soap::DefServicio &servicioVia()
{
    return *soap::servicio(QStringLiteral("CodificadorVia"));
}

// Un proceso de prueba sobre CodificadorVia: el literal de la clave va en
// literalVia (y por lotes, la posición en claveFich); la respuesta da S1 =
// codigoVia y S2 = literalViaOfi, o estado 2 si su tipoCodif es "E"; otro
// tipoCodif que "1" no es válido.
class ProcesoPrueba : public Proceso {
public:
    ProcesoPrueba(DefinicionMotor d, QString url) : Proceso(std::move(d)), url_(std::move(url)) {}

    void crearCliente(std::shared_ptr<soap::TransporteSoap> t, InterfazUsuario &) override { transporte_ = t; }
    std::optional<Desenlace> sinLlamada(const Clave &, const QString &) override
    {
        if (++vistas == cancelarAlVer)
            ui->contador_.cancelarTras = 0;
        return std::nullopt;
    }
    std::unique_ptr<soap::LlamadaEnCurso> empezar(const Clave &clave, const QString &) override
    {
        return transporte_->empezar(url_, *servicioVia().operacion(QStringLiteral("codificarViaV2"), 6),
                                    {QString(), QString(), literalDe(clave), QStringLiteral("1"),
                                     QStringLiteral("KOVA_CALLES"), QStringLiteral("-1")});
    }
    Desenlace recoger(soap::LlamadaEnCurso &llamada, const Clave &) override
    {
        return desenlace(desdeValor<ResCodificarVia>(llamada.resultado()));
    }
    std::unique_ptr<soap::LlamadaEnCurso> empezarLote(const QList<Clave> &claves, int) override
    {
        ListaViasBean lista;
        for (qsizetype j = 0; j < claves.size(); ++j) {
            ViaBean v;
            v.literalVia = literalDe(claves.at(j));
            v.claveFich = claveLote(j);
            lista.listaVias << v;
        }
        return transporte_->empezar(url_, *servicioVia().operacion(QStringLiteral("codificarListaViasV2"), 2),
                                    {aValor(lista), QStringLiteral("-1")});
    }
    QList<std::optional<ResultadoLote>> recogerLote(soap::LlamadaEnCurso &llamada, const QList<Clave> &) override
    {
        QList<std::optional<ResultadoLote>> d;
        for (const auto &r : listaDesdeValor<ResCodificarVia>(llamada.resultado())) {
            if (r)
                d << ResultadoLote{r->claveFich, {r->literalVia}, [r = *r](const Clave &) { return desenlace(r); }};
            else
                d << std::nullopt;
        }
        return d;
    }
    QStringList ecoPeticion(const Clave &clave) const override { return {literalDe(clave)}; }
    QString mensajeFinal(const BalanceEjecucion &r) const override
    {
        return QStringLiteral("Fin: %1 procesados").arg(r.procesados);
    }

    prueba::InterfazPrueba *ui = nullptr;
    int cancelarAlVer = -1;   // cancela al ver la clave número n (desde 1)
    int vistas = 0;

private:
    static Desenlace desenlace(const ResCodificarVia &r)
    {
        if (r.tipoCodif != QLatin1String("1") && r.tipoCodif != QLatin1String("E"))
            throw soap::respuestaNoValida(QStringLiteral("tipo de codificación desconocido \"%1\"").arg(r.tipoCodif));
        if (r.tipoCodif == QLatin1String("E"))
            return {Cuenta::SinCodificar, Escritura{2, {QVariant(""), QVariant("")}}, false, {}};
        return {Cuenta::Codificado, Escritura{1, {QVariant(r.codigoVia), QVariant(r.literalViaOfi)}}, false,
                QStringLiteral("metodo ") + r.tipoCodif};
    }

    QString url_;
    std::shared_ptr<soap::TransporteSoap> transporte_;
};

// Una fila de temporal1: su clave, sus salidas y su estado previos.
struct Fila {
    Clave clave;
    QVariant s1, s2, estado;
};

// Cómo contesta el servicio a una petición, aparte de lo normal (por lotes,
// los resultados traen la clave y el literal de su petición).
enum class Alteracion {
    Ninguna,
    OtroOrden,           // los resultados al revés, con su clave: casan por ella
    OtroOrdenSinClave,   // al revés y sin clave: su literal no es el de su posición
    Repetido,            // el último es una copia del primero
    ClaveAjena,          // el primero trae una clave que no es de ninguna petición
    Falta,               // falta el segundo resultado
    OtraOperacion,       // la respuesta es la de otra operación
    TipoDesconocido,     // el segundo resultado (o el único) trae tipoCodif "Z"
    TodosNulos,          // todos los resultados vienen vacíos
};

// La alteración deja sin respuesta utilizable la petición de esa posición.
bool sinRespuestaPor(Alteracion a, qsizetype posicion, qsizetype peticiones)
{
    switch (a) {
    case Alteracion::Ninguna:
    case Alteracion::OtroOrden:
        return false;
    case Alteracion::Falta:
        return posicion == 1;
    case Alteracion::TipoDesconocido:
        return posicion == std::min<qsizetype>(1, peticiones - 1);
    default:
        return true;   // el lote entero falla
    }
}

struct Caso {
    const char *nombre = "";
    int columnas = 1;
    QList<Casar> reglas = {};          // por columna; faltan: VacioEsNulo
    QList<Fila> filas = {};
    int lote = 1;
    QSet<int> lotesQueFallan = {};     // número de petición (desde 1) que contesta HTTP 500
    QHash<int, int> lotesCortos = {};  // número de petición -> resultados que faltan al final
    QHash<int, int> resultadosNil = {};   // número de petición -> posición que vuelve nil
    QHash<int, Alteracion> alteraciones = {};   // número de petición -> cómo contesta
    int cancelarAlVer = -1;
    // Antes de ejecutar, las filas de temporal1 con este K1 pasan a K1 = 'Movida':
    // su escritura en temporal1 no alcanza ninguna fila.
    QString moverClave = {};
    QList<int> tamanosPeticiones = {};  // esperados; vacío: no se comprueba
    int erroresEscritura = 0;           // líneas "Error n: ..." esperadas
    // Comienzo de las líneas de la lista de errores que dan la causa de los
    // fallos; vacío: la de los lotes que fallan, si los hay.
    QStringList fallos = {};
};

const QVariantList valoresRaros{QVariant(),          QStringLiteral(""),     QStringLiteral("O'Donnell \"el\""),
                                QStringLiteral("[Plaza] Mayor"), QStringLiteral("Ñandú Ávila"),
                                QStringLiteral("Mayor "),        QStringLiteral("Mayor")};

// Combinaciones de los valores raros en n columnas; la fila i se repite
// según i para que haya frecuencias distintas.
QList<Fila> filasRaras(int columnas, int distintas)
{
    QList<Fila> filas;
    for (int i = 0; i < distintas; ++i) {
        Clave c;
        for (int j = 0; j < columnas; ++j)
            c << valoresRaros.at((i / (j == 0 ? 1 : 7 * j) + j * 3) % valoresRaros.size());
        for (int r = 0; r <= i % 3; ++r)
            filas.append({c, {}, {}, {}});
    }
    return filas;
}

QList<Fila> filasNumeradas(int n, int columnas = 2)
{
    QList<Fila> filas;
    for (int i = 0; i < n; ++i) {
        Clave c{QStringLiteral("Calle %1").arg(i)};
        for (int j = 1; j < columnas; ++j)
            c << (i % 2 ? QVariant() : QVariant(QStringLiteral("Tipo %1").arg(j)));
        filas.append({c, {}, {}, {}});
    }
    return filas;
}

// Filas ya trabajadas por una ejecución anterior, dos por clave: codificadas
// (1), asignadas a mano (2), con fallo (999) y sin procesar.
QList<Fila> filasYaTrabajadas()
{
    QList<Fila> filas;
    const QVariant previos[] = {1, estadoPrevioManual, 999, QVariant()};
    for (int i = 0; i < 8; ++i) {
        const QVariant &estado = previos[i % 4];
        const bool conSalida = estado == QVariant(1) || estado == QVariant(estadoPrevioManual);
        filas.append({{QStringLiteral("Previa %1").arg(i % 4), i % 2 ? QVariant() : QVariant(QStringLiteral(""))},
                      conSalida ? QVariant(QStringLiteral("prev")) : QVariant(),
                      conSalida ? QVariant(QStringLiteral("prev %1").arg(i % 4)) : QVariant(), estado});
    }
    return filas;
}

const QString noValida =
    QStringLiteral("Llamadas al servicio fallidas (respuesta no válida): 1. Primer error: La respuesta del servicio no "
                   "es válida: ");

QList<Caso> casos()
{
    const QList<Fila> mezcla = filasYaTrabajadas() + filasNumeradas(26);
    const QList<Casar> cincoReglas{Casar::VacioEsNulo, Casar::VacioEsNulo, Casar::VacioEsNulo, Casar::Recortada,
                                   Casar::TresPrimeros};
    return {
        {.nombre = "una columna, de una en una", .columnas = 1, .filas = filasRaras(1, 7)},
        {.nombre = "una columna exacta", .columnas = 1, .reglas = {Casar::Exacta}, .filas = filasRaras(1, 7)},
        {.nombre = "tres columnas, de una en una",
         .columnas = 3,
         .reglas = {Casar::VacioEsNulo, Casar::Recortada},
         .filas = filasRaras(3, 40)},
        {.nombre = "cinco columnas por lotes de 7", .columnas = 5, .reglas = cincoReglas, .filas = filasRaras(5, 60),
         .lote = 7},
        {.nombre = "250 claves en lotes de 100", .columnas = 2, .filas = filasNumeradas(250), .lote = 100,
         .tamanosPeticiones = {100, 100, 50}},
        // Más claves que un tramo de lectura: las del segundo tramo también viajan.
        {.nombre = "10.050 claves en lotes de 1000", .columnas = 1, .filas = filasNumeradas(10050, 1), .lote = 1000,
         .tamanosPeticiones = QList<int>(10, 1000) << 50},
        {.nombre = "lote corto", .columnas = 2, .filas = filasNumeradas(250), .lote = 100, .lotesCortos = {{2, 7}},
         .tamanosPeticiones = {100, 100, 50}, .fallos = {"Respuestas que faltan en los lotes: 7 (en 1 lotes)"}},
        {.nombre = "lote con un resultado nil", .columnas = 2, .filas = filasNumeradas(30), .lote = 10,
         .resultadosNil = {{2, 4}}, .tamanosPeticiones = {10, 10, 10},
         .fallos = {"Respuestas que faltan en los lotes: 1 (en 1 lotes)"}},
        {.nombre = "lote que falla", .columnas = 2, .filas = filasNumeradas(250), .lote = 100, .lotesQueFallan = {2},
         .tamanosPeticiones = {100, 100, 50}},
        {.nombre = "cancelar mientras se junta un lote", .columnas = 2, .filas = filasNumeradas(250), .lote = 100,
         .cancelarAlVer = 130, .tamanosPeticiones = {100, 30}},
        {.nombre = "escritura sin filas", .columnas = 2, .filas = filasNumeradas(5), .moverClave = "Calle 3",
         .tamanosPeticiones = {1, 1, 1, 1, 1}, .erroresEscritura = 1},
        {.nombre = "fallo de una en una sobre lo ya trabajado", .columnas = 2, .filas = filasYaTrabajadas(),
         .lotesQueFallan = {1, 2, 3, 4}},
        {.nombre = "lote que falla sobre lo ya trabajado", .columnas = 2, .filas = filasYaTrabajadas(), .lote = 3,
         .lotesQueFallan = {1, 2}},
        // Resultados que no son uno por petición, o que no son de la suya, en
        // el primer lote, que lleva las claves ya trabajadas.
        {.nombre = "lote con los resultados en otro orden", .columnas = 2, .filas = mezcla, .lote = 10,
         .alteraciones = {{1, Alteracion::OtroOrden}}},
        {.nombre = "lote en otro orden sin claves", .columnas = 2, .filas = mezcla, .lote = 10,
         .alteraciones = {{1, Alteracion::OtroOrdenSinClave}},
         .fallos = {noValida + "los resultados del lote no casan con sus peticiones, la petición 0 pidió \""}},
        {.nombre = "lote con un resultado repetido", .columnas = 2, .filas = mezcla, .lote = 10,
         .alteraciones = {{1, Alteracion::Repetido}},
         .fallos = {noValida + "los resultados del lote no casan con sus peticiones, la clave \"0\" viene repetida"}},
        {.nombre = "lote con una clave ajena", .columnas = 2, .filas = mezcla, .lote = 10,
         .alteraciones = {{1, Alteracion::ClaveAjena}},
         .fallos = {noValida + "los resultados del lote no casan con sus peticiones, la clave \"999\" no es de "
                               "ninguna petición"}},
        {.nombre = "lote al que falta un resultado", .columnas = 2, .filas = mezcla, .lote = 10,
         .alteraciones = {{1, Alteracion::Falta}}, .fallos = {"Respuestas que faltan en los lotes: 1 (en 1 lotes)"}},
        {.nombre = "lote con la respuesta de otra operación", .columnas = 2, .filas = mezcla, .lote = 10,
         .alteraciones = {{1, Alteracion::OtraOperacion}},
         .fallos = {noValida + "es de otra operación, codificarViaV2Response (se esperaba "
                               "codificarListaViasV2Response)"}},
        {.nombre = "lote con un tipo de codificación desconocido", .columnas = 2, .filas = mezcla,
         .lote = 10, .alteraciones = {{1, Alteracion::TipoDesconocido}},
         .fallos = {"Resultados de los lotes no válidos: 1. Primer error: La respuesta del servicio no es válida: "
                    "tipo de codificación desconocido \"Z\""}},
        {.nombre = "lote con todos los resultados vacíos", .columnas = 2, .filas = mezcla, .lote = 10,
         .alteraciones = {{1, Alteracion::TodosNulos}},
         .fallos = {"Respuestas que faltan en los lotes: 10 (en 1 lotes)"}},
        {.nombre = "de una en una, respuestas no válidas", .columnas = 2,
         .filas = filasYaTrabajadas() + filasNumeradas(2),
         .alteraciones = {{1, Alteracion::TipoDesconocido}, {4, Alteracion::OtraOperacion}},
         .fallos = {"Llamadas al servicio fallidas (respuesta no válida): 2. Primer error: La respuesta del servicio "
                    "no es válida: tipo de codificación desconocido \"Z\""}},
        {.nombre = "lotes que no casan sobre lo ya trabajado", .columnas = 2, .filas = filasYaTrabajadas(), .lote = 2,
         .alteraciones = {{1, Alteracion::ClaveAjena}, {2, Alteracion::OtroOrdenSinClave}},
         .fallos = {QString(noValida).replace(": 1.", ": 2.") +
                    "los resultados del lote no casan con sus peticiones, la clave \"999\""}},
        {.nombre = "lotes vacíos sobre lo ya trabajado", .columnas = 2, .filas = filasYaTrabajadas(), .lote = 3,
         .alteraciones = {{1, Alteracion::TodosNulos}, {2, Alteracion::TodosNulos}},
         .fallos = {"Respuestas que faltan en los lotes: 4 (en 2 lotes)"}},
    };
}

} // namespace

class PruebaMotorValores : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<TDataQuelon> datos;
    prueba::InterfazPrueba ui;

    // Lo que recibió el servicio: el literal de cada clave, por petición.
    QList<QStringList> recibidas;
    QHash<QString, int> peticionDe;   // literal -> petición (desde 1)

    void crearProyecto(const Caso &caso, const QString &nombre)
    {
        const QString ruta = dir.filePath(QString(nombre).replace(' ', '_') + ".qln");
        QFile::remove(ruta);
        QCOMPARE(crearBaseDatos(ruta), QString());
        datos->fijarBaseDatos(ruta);
        datos->abrir();
        QStringList defs;
        for (const QString &k : columnasClave)
            defs << k + " " + sql::tipoTexto(60);
        datos->ejecutarSQL(QStringLiteral("create table temporal1 (%1, S1 %2, S2 %3)")
                               .arg(defs.join(", "), sql::tipoTexto(10), sql::tipoTexto(200)));
        datos->crearColumnasEstado();
        datos->crearClavePrimaria();
        const QString insertar = QStringLiteral("insert into temporal1 (%1, S1, S2, __estadoCalle) values (%2)")
                                     .arg(columnasClave.mid(0, caso.columnas).join(", "),
                                          QStringList(caso.columnas + 3, QStringLiteral("?")).join(", "));
        datos->motor().empezarTransaccion();
        for (const Fila &f : caso.filas)
            datos->ejecutarSQL(insertar, QVariantList(f.clave) << f.s1 << f.s2 << f.estado);
        datos->motor().confirmar();
    }

    static DefinicionMotor definicion(const Caso &caso)
    {
        DefinicionMotor d;
        d.tablaTrabajo = QStringLiteral("tempPrueba");
        d.columnaEstado = QStringLiteral("__estadoCalle");
        for (int j = 0; j < caso.columnas; ++j)
            d.clave.append({columnasClave.at(j), caso.reglas.value(j, Casar::VacioEsNulo), {}});
        d.salidas = QStringList{"S1", "S2"};
        const QString grupo = sql::ids(columnasClave.mid(0, caso.columnas) + QStringList{"S1", "S2", "__estadoCalle"});
        d.sentenciaTabla =
            QStringLiteral("select %1, count(*) as _freq from temporal1 group by %1 order by count(*) desc").arg(grupo);
        d.nombreIndice = QStringLiteral("prueba_idx");
        d.indiceTrabajo = columnasClave.mid(0, caso.columnas);
        d.mensajeTodas = d.mensajeFilas = QStringLiteral("Probando");
        return d;
    }

    RespuestaHttp responder(const Caso &caso, const PeticionHttp &p)
    {
        const soap::Peticion pet = soap::decodificarPeticion(servicioVia(), p.cuerpo, p.cabeceras.value("content-type"));
        QStringList literales;
        const bool enLote = pet.operacion->nombre == QLatin1String("codificarListaViasV2");
        if (enLote) {
            for (const auto &v : desdeValor<ListaViasBean>(pet.argumentos.at(0)).listaVias)
                literales << v->literalVia;
        } else {
            literales << pet.argumentos.at(2).texto();
        }
        recibidas << literales;
        const int numero = int(recibidas.size());
        for (const QString &l : literales)
            peticionDe.insert(l, numero);
        if (caso.lotesQueFallan.contains(numero))
            return {500, soap::codificarFallo(QStringLiteral("soapenv:Server"), QStringLiteral("Fallo guionizado"))};
        const Alteracion alteracion = caso.alteraciones.value(numero, Alteracion::Ninguna);
        if (alteracion == Alteracion::OtraOperacion) {
            const soap::DefOperacion &otra =
                enLote ? *servicioVia().operacion(QStringLiteral("codificarViaV2"), 6)
                       : *servicioVia().operacion(QStringLiteral("codificarListaViasV2"), 2);
            return {200, soap::codificarRespuesta(otra, enLote ? aValor(ResCodificarVia{})
                                                               : aValor(Lista<ResCodificarVia>{ResCodificarVia{}}))};
        }
        Lista<ResCodificarVia> resultados;
        for (const QString &l : literales) {
            ResCodificarVia r;
            r.claveFich = claveLote(resultados.size());
            r.literalVia = l;
            r.codigoVia = QString::number(l.size());
            r.literalViaOfi = l;
            r.tipoCodif = QStringLiteral("1");
            resultados << r;
        }
        alterar(alteracion, resultados);
        resultados.resize(resultados.size() - caso.lotesCortos.value(numero, 0));
        if (caso.resultadosNil.contains(numero))
            resultados[caso.resultadosNil.value(numero)].reset();
        return {200, enLote ? soap::codificarRespuesta(*pet.operacion, aValor(resultados))
                            : soap::codificarRespuesta(*pet.operacion, aValor(*resultados.at(0)))};
    }

    static void alterar(Alteracion a, Lista<ResCodificarVia> &resultados)
    {
        switch (a) {
        case Alteracion::OtroOrden:
            std::reverse(resultados.begin(), resultados.end());
            break;
        case Alteracion::OtroOrdenSinClave:
            std::reverse(resultados.begin(), resultados.end());
            for (auto &r : resultados)
                r->claveFich.clear();
            break;
        case Alteracion::Repetido:
            resultados.last() = resultados.first();
            break;
        case Alteracion::ClaveAjena:
            resultados.first()->claveFich = QStringLiteral("999");
            break;
        case Alteracion::Falta:
            resultados.removeAt(1);
            break;
        case Alteracion::TipoDesconocido:
            resultados[std::min<qsizetype>(1, resultados.size() - 1)]->tipoCodif = QStringLiteral("Z");
            break;
        case Alteracion::TodosNulos:
            for (auto &r : resultados)
                r.reset();
            break;
        case Alteracion::Ninguna:
        case Alteracion::OtraOperacion:
            break;
        }
    }

    // La petición de esa posición se quedó sin respuesta utilizable.
    bool sinRespuesta(const Caso &caso, int numero, qsizetype posicion) const
    {
        const qsizetype enviadas = recibidas.at(numero - 1).size();
        return caso.lotesQueFallan.contains(numero) ||
               posicion >= enviadas - caso.lotesCortos.value(numero, 0) ||
               caso.resultadosNil.value(numero, -1) == posicion ||
               sinRespuestaPor(caso.alteraciones.value(numero, Alteracion::Ninguna), posicion, enviadas);
    }

    // Una llamada falla si ninguna de sus peticiones tuvo respuesta utilizable.
    qint64 llamadasFallidas(const Caso &caso) const
    {
        qint64 fallidas = 0;
        for (int numero = 1; numero <= recibidas.size(); ++numero) {
            bool alguna = false;
            for (qsizetype j = 0; j < recibidas.at(numero - 1).size(); ++j)
                alguna = alguna || !sinRespuesta(caso, numero, j);
            fallidas += alguna ? 0 : 1;
        }
        return fallidas;
    }

    // Qué debe quedar en una fila, a partir de lo que tenía y de lo que el
    // servicio recibió y contestó.
    Fila esperada(const Caso &caso, const Fila &previa) const
    {
        const QString literal = literalDe(previa.clave);
        const int numero = peticionDe.value(literal, 0);
        if (numero == 0)
            return previa;   // nunca se envió
        if (!sinRespuesta(caso, numero, recibidas.at(numero - 1).indexOf(literal)))
            return {previa.clave, QString::number(literal.size()), literal, 1};
        // Un fallo no toca lo que ya tenía respuesta.
        if (!previa.estado.isNull() && previa.estado.toInt() != 999)
            return previa;
        return {previa.clave, QStringLiteral(""), QStringLiteral(""), 999};
    }

    // Las filas de la tabla en orden, con su clave, S1, S2 y estado.
    QList<Fila> leerFilas(const Caso &caso, const QString &tabla)
    {
        QList<Fila> filas;
        QSqlQuery q = datos->motor().consultar(QStringLiteral("select %1, S1, S2, __estadoCalle from %2 order by rowid")
                                                   .arg(sql::ids(columnasClave.mid(0, caso.columnas)), tabla));
        while (q.next()) {
            Fila f;
            for (int j = 0; j < caso.columnas; ++j)
                f.clave << q.value(j);
            f.s1 = q.value(caso.columnas);
            f.s2 = q.value(caso.columnas + 1);
            f.estado = q.value(caso.columnas + 2);
            filas << f;
        }
        return filas;
    }

    static bool igual(const QVariant &a, const QVariant &b)
    {
        return a.isNull() == b.isNull() && a.toString() == b.toString();
    }

    void comprobarTabla(const Caso &caso, const QString &tabla, const QList<Fila> &previas)
    {
        const QList<Fila> ahora = leerFilas(caso, tabla);
        QCOMPARE(ahora.size(), previas.size());
        QVERIFY(!ahora.isEmpty());
        for (qsizetype i = 0; i < ahora.size(); ++i) {
            const Fila e = esperada(caso, previas.at(i));
            const Fila &f = ahora.at(i);
            const QString donde = QStringLiteral("%1, fila %2 [%3]: estado %4 S1 %5 S2 %6; se esperaba %7 %8 %9")
                                      .arg(tabla)
                                      .arg(i)
                                      .arg(literalDe(f.clave), f.estado.toString(), f.s1.toString(), f.s2.toString(),
                                           e.estado.toString(), e.s1.toString(), e.s2.toString());
            QVERIFY2(igual(f.estado, e.estado) && igual(f.s1, e.s1) && igual(f.s2, e.s2), qPrintable(donde));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        config::fijarRutaIni(dir.filePath("quelon.ini"));
        QVERIFY(config::crearIniPorDefecto());
        datos = std::make_unique<TDataQuelon>();
    }

    void tablaDeCasos_data()
    {
        QTest::addColumn<int>("indice");
        // Con una transacción abierta en la conexión del proyecto el motor
        // escribe en ella y no en su hilo: la misma tabla, por los dos caminos.
        QTest::addColumn<bool>("conTransaccion");
        // [servicios] peticiones: las que el servicio llega a tener a la vez.
        QTest::addColumn<int>("enVuelo");
        const QList<Caso> c = casos();
        for (int i = 0; i < c.size(); ++i) {
            QTest::newRow(c.at(i).nombre) << i << false << 2;
            QTest::addRow("%s, con una transacción abierta", c.at(i).nombre) << i << true << 2;
            QTest::addRow("%s, una en vuelo", c.at(i).nombre) << i << false << 1;
            QTest::addRow("%s, ocho en vuelo", c.at(i).nombre) << i << false << 8;
        }
    }
    void tablaDeCasos()
    {
        QFETCH(int, indice);
        QFETCH(bool, conTransaccion);
        QFETCH(int, enVuelo);
        const Caso caso = casos().at(indice);
        recibidas.clear();
        peticionDe.clear();
        ui.errores.clear();
        ui.mensajes.clear();
        ui.contador_.cancelarTras = -1;
        config::ini().escribir("servicios", "peticiones", QString::number(enVuelo));

        // Cada respuesta se hace esperar: las peticiones en vuelo coinciden en el servicio.
        ServidorPrueba srv([&](const PeticionHttp &p) {
            RespuestaHttp r = responder(caso, p);
            r.retardoMs = 20;
            return r;
        });
        crearProyecto(caso, QString::fromUtf8(QTest::currentDataTag()));
        ProcesoPrueba proceso(definicion(caso), srv.url());
        proceso.ui = &ui;
        proceso.cancelarAlVer = caso.cancelarAlVer;
        construirTablaTrabajo(*datos, proceso.definicion());
        if (!caso.moverClave.isEmpty())
            datos->ejecutarSQL("update temporal1 set K1 = 'Movida' where K1 = ?", {caso.moverClave});
        const qint64 claves = datos->consultarEntero("select count(*) from tempPrueba");
        const QList<Fila> previasTemporal1 = leerFilas(caso, "temporal1");
        const QList<Fila> previasTrabajo = leerFilas(caso, "tempPrueba");

        if (conTransaccion)
            datos->motor().empezarTransaccion();
        const BalanceEjecucion r = procesarTodas(*datos, proceso, {caso.lote, {}}, ui);
        if (conTransaccion)
            datos->motor().confirmar();
        ui.contador_.cancelarTras = -1;

        // Cada clave viaja una vez, de una en una o en lotes del tamaño pedido.
        // Con varias en vuelo, cada una por su conexión, pueden llegar en otro orden.
        QList<int> tamanos;
        for (const QStringList &l : std::as_const(recibidas))
            tamanos << int(l.size());
        if (!caso.tamanosPeticiones.isEmpty()) {
            QList<int> esperados = caso.tamanosPeticiones;
            std::sort(esperados.begin(), esperados.end());
            std::sort(tamanos.begin(), tamanos.end());
            QCOMPARE(tamanos, esperados);
        }
        const int enviadas = std::accumulate(tamanos.begin(), tamanos.end(), 0);
        QCOMPARE(qint64(enviadas), r.procesados);
        if (caso.cancelarAlVer < 0) {
            QCOMPARE(r.procesados, claves);
            QVERIFY(!r.cancelado);
        } else {
            QCOMPARE(r.procesados, qint64(caso.cancelarAlVer));
            QVERIFY(r.cancelado);
        }
        for (const QStringList &l : std::as_const(recibidas))
            QVERIFY(caso.lote == 1 ? l.size() == 1 : l.size() <= caso.lote);
        // Antes de recoger la primera salen tantas como caben en vuelo, nunca más.
        QCOMPARE(srv.simultaneasMaximas(), std::min(enVuelo, int(recibidas.size())));

        comprobarTabla(caso, QStringLiteral("temporal1"), previasTemporal1);
        comprobarTabla(caso, QStringLiteral("tempPrueba"), previasTrabajo);

        // Las cuentas cuadran; las causas de los fallos, una línea por clase.
        QCOMPARE(r.codificados + r.erroneos + r.sinCodificar, r.procesados);
        QCOMPARE(r.llamadas, qint64(recibidas.size()));
        QCOMPARE(r.llamadasFallidas, llamadasFallidas(caso));
        // Sin ninguna llamada bien, quelon-lote acaba con error.
        QCOMPARE(r.ningunaLlamadaBien(), !recibidas.isEmpty() && llamadasFallidas(caso) == recibidas.size());
        QStringList lineasError, lineasFallo;
        for (const QString &l : std::as_const(ui.errores))
            (l.startsWith("Error ") ? lineasError : lineasFallo) << l;
        QCOMPARE(lineasError.size(), caso.erroresEscritura);
        for (const QString &l : lineasError)
            QVERIFY2(l.startsWith("Error 1: Error de sql \n") && l.endsWith("El update tiene 0 RowsAffecteds"),
                     qPrintable(l));
        // La causa de los fallos, una vez.
        QStringList fallos = caso.fallos;
        if (!caso.lotesQueFallan.isEmpty())
            fallos << QStringLiteral("Llamadas al servicio fallidas (error del servicio): %1. Primer error: Fallo "
                                     "guionizado")
                          .arg(caso.lotesQueFallan.size());
        QCOMPARE(lineasFallo.size(), fallos.size());
        for (qsizetype i = 0; i < fallos.size(); ++i)
            QVERIFY2(lineasFallo.at(i).startsWith(fallos.at(i)), qPrintable(lineasFallo.at(i)));
        // Un solo mensaje: las cifras, tras cómo acabó si no acabó bien.
        const QString fin = QStringLiteral("Fin: %1 procesados").arg(r.procesados);
        QCOMPARE(ui.mensajes.size(), 1);
        QVERIFY2(ui.mensajes[0] == fin || ui.mensajes[0].endsWith(QStringLiteral("\n\n") + fin),
                 qPrintable(ui.mensajes[0]));
        QVERIFY(ui.preguntas.isEmpty());
        QCOMPARE(datos->motor().comprobarIntegridad(), QString("ok"));
    }

    void fallosPreguntanSinPeticionEnVuelo_data()
    {
        QTest::addColumn<int>("lote");
        QTest::addColumn<int>("enVuelo");
        for (int enVuelo : {1, 2, 8}) {
            QTest::addRow("de una en una, %d en vuelo", enVuelo) << 1 << enVuelo;
            QTest::addRow("por lotes, %d en vuelo", enVuelo) << 4 << enVuelo;
        }
    }
    // Van peticiones adelantadas mientras ninguna llamada falle; tras un
    // fallo se recogen las que estaban en vuelo y sale una cada vez. Tras
    // cinco fallidas seguidas se pregunta si seguir sin ninguna petición en
    // vuelo, y al responder No no sale ninguna más.
    void fallosPreguntanSinPeticionEnVuelo()
    {
        QFETCH(int, lote);
        QFETCH(int, enVuelo);
        Caso caso{.nombre = "", .columnas = 2, .filas = filasNumeradas(60), .lote = lote};
        for (int i = 2; i <= 15; ++i)
            caso.lotesQueFallan << i;
        recibidas.clear();
        peticionDe.clear();
        ui.preguntas.clear();
        ui.respuestas.clear();
        config::ini().escribir("servicios", "peticiones", QString::number(enVuelo));
        ServidorPrueba srv([&](const PeticionHttp &p) { return responder(caso, p); });
        crearProyecto(caso, QStringLiteral("fallidos %1 %2").arg(lote).arg(enVuelo));
        ProcesoPrueba proceso(definicion(caso), srv.url());
        proceso.ui = &ui;
        construirTablaTrabajo(*datos, proceso.definicion());

        const BalanceEjecucion r = procesarTodas(*datos, proceso, {caso.lote, {}}, ui);
        QCOMPARE(ui.preguntas.size(), 1);
        QVERIFY(r.servicioSinRespuesta);
        // La buena y las fallidas: cinco, o las que estaban en vuelo si eran más.
        const int fallidas = std::max(fallosSeguidosParaPreguntar, enVuelo);
        QCOMPARE(recibidas.size(), 1 + fallidas);
        QCOMPARE(r.llamadas, qint64(1 + fallidas));
        QCOMPARE(r.procesados, (1 + fallidas) * lote);
        QCOMPARE(r.llamadasFallidas, fallidas);
    }

    void peticionesDeLaConfiguracion_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<int>("esperadas");   // 0: no vale
        QTest::newRow("sin la clave") << "" << peticionesPorDefecto;
        QTest::newRow("una") << "1" << 1;
        QTest::newRow("ocho, con blancos") << " 8 " << 8;
        QTest::newRow("cero") << "0" << 0;
        QTest::newRow("nueve") << "9" << 0;
        QTest::newRow("negativa") << "-2" << 0;
        QTest::newRow("texto") << "dos" << 0;
    }
    // Un valor fuera de 1 a 8 para la ejecución antes de enviar nada, con un
    // mensaje que nombra la clave y lo que vale.
    void peticionesDeLaConfiguracion()
    {
        QFETCH(QString, valor);
        QFETCH(int, esperadas);
        config::ini().escribir("servicios", "peticiones", valor);
        if (esperadas > 0) {
            QCOMPARE(peticionesEnVuelo(), esperadas);
            return;
        }
        Caso caso{.nombre = "", .columnas = 2, .filas = filasNumeradas(5)};
        recibidas.clear();
        ServidorPrueba srv([&](const PeticionHttp &p) { return responder(caso, p); });
        crearProyecto(caso, QStringLiteral("peticiones %1").arg(QTest::currentDataTag()));
        ProcesoPrueba proceso(definicion(caso), srv.url());
        construirTablaTrabajo(*datos, proceso.definicion());
        try {
            procesarTodas(*datos, proceso, {}, ui);
            QFAIL("se esperaba un error de configuración");
        } catch (const ErrorQuelon &e) {
            QCOMPARE(e.mensaje(), QStringLiteral("La clave peticiones de la sección [servicios] de la configuración "
                                                 "debe ser un número de 1 a 8 (peticiones en vuelo), no \"%1\"")
                                      .arg(valor.trimmed()));
        }
        QVERIFY(recibidas.isEmpty());
        config::ini().escribir("servicios", "peticiones", "");
    }
};

QTEST_GUILESS_MAIN(PruebaMotorValores)
#include "prueba_motorValores.moc"
