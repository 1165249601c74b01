// Codificación de calles contra un CodificadorVia guionizado por HTTP: la
// tabla de casos en los dos modos (comillas y apóstrofos, municipio rellenado
// y cortado, tipo vacío contra nulo y vacío, "v" en minúscula, "E" según el
// modo, sin código), lotes de 100 con 250 calles y su traza, respuesta corta,
// un lote fallido, cancelar mientras se junta un lote, solo en blanco, el
// filtro de la rejilla, literal corregido y limpiar una calle.

#include "base/configQuelon.h"
#include "base/registroActividad.h"
#include "comun/interfazPrueba.h"
#include "comun/servicioGuion.h"
#include "comun/utilPrueba.h"
#include "services/beans.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "store/motorBD.h"
#include "store/utilQuelon.h"
#include "streets/motorCalles.h"

#include <QtTest>

using namespace quelon;

namespace {

// Respuesta guionizada por el literal recibido: tipoCodif y código.
ResCodificarVia contestar(const ViaBean &v)
{
    ResCodificarVia r;
    static_cast<ViaBean &>(r) = v;
    const QString lit = v.literalVia;
    const auto codificada = [&](const char *tipoCodif, const char *codigo) {
        r.tipoCodif = QLatin1String(tipoCodif);
        r.codigoVia = QLatin1String(codigo);
        r.tipoViaOfi = QStringLiteral("CL");
        r.literalViaOfi = lit + QStringLiteral(" OFICIAL");
    };
    if (lit == QLatin1String("MAYOR"))
        codificada("0", "05400001");
    else if (lit == QLatin1String("SOL"))
        codificada("v", "00500002");
    else if (lit == QLatin1String("O DONNELL"))
        codificada("1", "05400003");
    else if (lit == QLatin1String("D'ORS"))
        codificada("2", "05400004");
    else if (lit == QLatin1String("RARO"))
        codificada("Q", "05400005");   // un tipo de codificación que no existe
    else if (lit == QLatin1String("SIN CODIGO"))
        codificada("1", "");
    else if (lit == QLatin1String("ERROR")) {
        r.tipoCodif = QStringLiteral("E");
        r.mensajeError = QStringLiteral("fallo interno");
    } else if (lit.startsWith(QLatin1String("CALLE ")))
        codificada("3", "09900000");
    else
        r.tipoCodif = QStringLiteral("N");
    return r;
}

// Servicio de vías guionizado; guarda cada petición recibida (sus calles).
class ServicioVias {
public:
    ServicioVias()
        : servicio_([this](const soap::Peticion &p) {
              if (p.operacion->nombre == QLatin1String("codificarViaV2")) {
                  ViaBean v;
                  v.cmun = p.argumentos.at(0).texto();
                  v.tipoVia = p.argumentos.at(1).texto();
                  v.literalVia = p.argumentos.at(2).texto();
                  v.tipoCodif = p.argumentos.at(3).texto();
                  v.diccionario = p.argumentos.at(4).texto();
                  peticiones.append({v});
                  variantero = p.argumentos.at(5).texto();
                  return prueba::RespuestaGuion(aValor(contestar(v)));
              }
              QList<ViaBean> lote;
              Lista<ResCodificarVia> resultados;
              for (const auto &v : desdeValor<ListaViasBean>(p.argumentos.at(0)).listaVias) {
                  lote.append(*v);
                  resultados.append(contestar(*v));
              }
              peticiones.append(lote);
              variantero = p.argumentos.at(1).texto();
              if (fallar)
                  return prueba::RespuestaGuion::error(500, "Error interno");
              if (acortar)
                  resultados.removeLast();
              return prueba::RespuestaGuion(aValor(resultados));
          })
    {
    }
    bool escuchar() { return servicio_.escuchar({{"caminowsdl_via", "CodificadorVia"}}); }
    QStringList literales() const
    {
        QStringList l;
        for (const QList<ViaBean> &p : peticiones)
            for (const ViaBean &v : p)
                l << v.literalVia;
        return l;
    }

    QList<QList<ViaBean>> peticiones;
    QString variantero;
    bool acortar = false;   // quita el último resultado de cada lote
    bool fallar = false;    // los lotes contestan HTTP 500

private:
    prueba::ServicioGuion servicio_;
};

struct Fila {
    QVariant mun, tipo, nombre, codigo;
};

const ColumnasCalle columnas{"MUN", "TIPO", "NOMBRE", "TPOFI", "LITOFI", "CODVIA", "MET"};

void crearProyecto(TDataQuelon &datos, const QString &ruta, const QList<Fila> &filas)
{
    datos.motor().cerrar();
    QFile::remove(ruta);
    QCOMPARE(crearBaseDatos(ruta), QString());
    datos.fijarBaseDatos(ruta);
    datos.abrir();
    datos.ejecutarSQL(QStringLiteral("create table temporal1 (MUN %1, TIPO %2, NOMBRE %3, CODVIA %4, TPOFI %2, "
                                     "LITOFI %3, MET %5)")
                          .arg(sql::tipoTexto(10), sql::tipoTexto(5), sql::tipoTexto(50), sql::tipoTexto(8),
                               sql::tipoTexto(1)));
    datos.motor().empezarTransaccion();
    for (const Fila &f : filas)
        datos.ejecutarSQL(QStringLiteral("insert into temporal1 (MUN, TIPO, NOMBRE, CODVIA) values (?, ?, ?, ?)"),
                          {f.mun, f.tipo, f.nombre, f.codigo});
    datos.motor().confirmar();
    datos.crearColumnasEstado();
    datos.crearClavePrimaria();
    construirTempCalles(datos, columnas);
}

// Estado, código y método de cada fila de la tabla, en su orden (un nulo
// como QVariant() para compararlo con los esperados).
QList<QVariantList> salidas(TDataQuelon &datos, const QString &tabla = QStringLiteral("temporal1"))
{
    QList<QVariantList> filas = prueba::filasConsulta(
        datos.motor(), QStringLiteral("select __EstadoCalle, CODVIA, MET from %1 order by %2")
                           .arg(tabla, tabla == QLatin1String("temporal1") ? QStringLiteral("_clavepri")
                                                                          : QStringLiteral("rowid")));
    for (QVariantList &f : filas)
        for (QVariant &v : f)
            if (v.isNull())
                v = QVariant();
    return filas;
}

// Cancela en la consulta número n: el motor consulta antes de tomar cada
// calle de un lote, así se cancela a mitad de juntar uno.
class InterfazCancelar : public prueba::InterfazPrueba {
public:
    explicit InterfazCancelar(int n) : contador_(n) {}
    Contador &contador() override { return contador_; }

private:
    struct ContadorCancelar : prueba::ContadorPrueba {
        explicit ContadorCancelar(int n) : enConsulta(n) {}
        bool cancelado() override { return ++consultas >= enConsulta; }
        int enConsulta, consultas = 0;
    } contador_;
};

procesos::Clave claveDe(const Fila &f)
{
    return {f.mun, f.tipo, f.nombre};
}

} // namespace

class PruebaCodVia : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<ServicioVias> servicio;
    std::unique_ptr<TDataQuelon> datos;
    prueba::InterfazPrueba ui;
    const OpcionesVia nivel3{QStringLiteral("3"), {}};

    OpcionesViasTodas todas(int lote, bool soloEnBlanco = false) const
    {
        OpcionesViasTodas o;
        static_cast<OpcionesVia &>(o) = nivel3;
        o.lote = lote;
        o.porLotes = lote > 1;
        o.soloEnBlanco = soloEnBlanco;
        return o;
    }

private Q_SLOTS:
    void initTestCase()
    {
        config::fijarRutaIni(dir.filePath("quelon.ini"));
        QVERIFY(config::crearIniPorDefecto());
        servicio = std::make_unique<ServicioVias>();
        QVERIFY(servicio->escuchar());
        datos = std::make_unique<TDataQuelon>();
    }
    void init()
    {
        ui.mensajes.clear();
        ui.errores.clear();
        ui.contador_.cancelarTras = -1;
        servicio->peticiones.clear();
        servicio->acortar = false;
        servicio->fallar = false;
    }

    void casos_data()
    {
        QTest::addColumn<int>("lote");
        QTest::newRow("de una en una") << 1;
        QTest::newRow("por lotes") << 3;
    }
    void casos()
    {
        QFETCH(int, lote);
        const bool porLotes = lote > 1;
        struct Caso {
            Fila fila;
            QVariant estado;   // esperado; nulo: la fila no se toca
            const char *codigo, *metodo;
            const char *cmunEnviado;   // nulo: no se envía
        };
        const QList<Caso> casos{
            {{"54", "CL", "MAYOR", {}}, 1, "05400001", "0", "054"},
            {{"54", "CL", "MAYOR", {}}, 1, "05400001", "0", nullptr},            // la misma calle, un solo envío
            {{"5", QVariant(), "SOL", {}}, 1, "00500002", "v", "005"},            // "v" minúscula, tipo nulo
            {{"5", "", "SOL", {}}, 1, "00500002", "v", "005"},                    // tipo vacío casa nulo y vacío
            {{"05412", "AV", "O\"DONNELL", {}}, 1, "05400003", "1", "054"},      // comillas; municipio cortado
            {{"54", "CL'", "D'ORS", {}}, 1, "05400004", "2", "054"},              // apóstrofos
            {{"54", "CL", "ERROR", {}}, 999, "", " ", "054"},                   // "E": un fallo
            {{"54", "CL", "NADA", "X"}, 2, "", " ", "054"},                       // sin código: se vacía
            {{"54", "CL", "", "Y"}, QVariant(), "Y", "", nullptr},                // sin literal: no se envía
        };
        QList<Fila> filas;
        for (const Caso &c : casos)
            filas << c.fila;
        crearProyecto(*datos, dir.filePath("casos.qln"), filas);

        const BalanceVias r = codificarViasTodas(*datos, columnas, todas(lote), ui);

        const QList<QVariantList> t1 = salidas(*datos);
        for (qsizetype i = 0; i < casos.size(); ++i) {
            const Caso &c = casos.at(i);
            QCOMPARE(t1.at(i).at(0), c.estado.isNull() ? QVariant() : QVariant(c.estado.toLongLong()));
            QCOMPARE(t1.at(i).at(1).toString(), QString::fromUtf8(c.codigo));
            QCOMPARE(t1.at(i).at(2).toString(), QString::fromUtf8(c.metodo));
        }
        QStringList cmunEsperados, cmunEnviados;
        for (const Caso &c : casos)
            if (c.cmunEnviado)
                cmunEsperados << QString::fromUtf8(c.cmunEnviado);
        for (const auto &p : servicio->peticiones)
            for (const ViaBean &v : p) {
                cmunEnviados << v.cmun;
                QCOMPARE(v.tipoCodif, QStringLiteral("3"));
                QCOMPARE(v.diccionario, QStringLiteral("KOVA_CALLES"));
            }
        cmunEsperados.sort();
        cmunEnviados.sort();
        QCOMPARE(cmunEnviados, cmunEsperados);
        QVERIFY(servicio->literales().contains(QStringLiteral("O DONNELL")));
        QCOMPARE(servicio->variantero, QStringLiteral("-1"));

        // Seis calles enviadas con código (SOL dos veces: nulo y vacío son grupos distintos).
        QCOMPARE(r.procesados, 7);
        QCOMPARE(r.codificados, 5);
        QCOMPARE(r.erroneos, 1);
        QCOMPARE(r.sinCodificar, 1);
        QCOMPARE(r.porNivel(0), 1);
        QCOMPARE(r.porNivel(1), 1);
        QCOMPARE(r.porNivel(2), 1);
        QCOMPARE(r.porVariantero(), 2);
        QCOMPARE(ui.mensajes.size(), 1);
        const QString &fin = ui.mensajes.first();
        // Las calles distintas y, al lado, sus registros (MAYOR está dos veces).
        QVERIFY(fin.startsWith("Fin de la codificación de vías\n\nRegistros procesados: 7 (valores distintos), 8 registros "
                               "\n\nRegistros codificados: 5 (valores distintos), 6 registros \n"));
        QCOMPARE(fin.contains("Registros codificados por variantero: 2 (valores distintos), 2 registros \n"), !porLotes);
        QVERIFY(fin.contains("Tiempo de proceso "));
        if (!porLotes) {
            // De una en una también se escribe tempCalles.
            const QList<QVariantList> tc = prueba::filasConsulta(
                datos->motor(), "select __EstadoCalle, CODVIA, MET from tempCalles where NOMBRE = 'MAYOR'");
            QCOMPARE(tc, (QList<QVariantList>{{1, "05400001", "0"}}));
        }
    }

    // 250 calles por lotes de 100: tres peticiones de 100, 100 y 50. Una
    // respuesta corta deja en 999 la última calle de cada lote y lo dice.
    void lotesDe100()
    {
        QList<Fila> filas;
        for (int i = 0; i < 250; ++i)
            filas.append({"99", "CL", QStringLiteral("CALLE %1").arg(i, 3, 10, QLatin1Char('0')), {}});
        crearProyecto(*datos, dir.filePath("lotes.qln"), filas);
        const QString log = dir.filePath("lotes.log");
        config::ini().escribir("log", "hacer", "S");
        config::ini().escribir("log", "fichero", log);
        reiniciarLog();
        const BalanceVias r = codificarViasTodas(*datos, columnas, todas(100), ui);
        config::ini().escribir("log", "hacer", "N");
        reiniciarLog();
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(f.readAll());
        for (int n = 1; n <= 3; ++n)
            QVERIFY(texto.contains(QStringLiteral(" Procesando Lote %1 por el método 3 Variantero: \r\n").arg(n)));
        QVERIFY(!texto.contains(QStringLiteral("Procesando Lote 4")));
        // El tipo de cada calle del lote, relleno a cinco caracteres.
        QVERIFY(texto.contains(QStringLiteral(" Munic: 099 TipoVia: CL    LitVia: CALLE 249\r\n")));
        QCOMPARE(texto.count(QStringLiteral("WebService Ok")), 3);
        QList<int> tamanos;
        for (const auto &p : servicio->peticiones)
            tamanos << int(p.size());
        QCOMPARE(tamanos, (QList<int>{100, 100, 50}));
        QCOMPARE(r.codificados, 250);
        QCOMPARE(r.porNivel(3), 250);

        init();
        servicio->acortar = true;
        crearProyecto(*datos, dir.filePath("cortos.qln"), filas);
        const BalanceVias c = codificarViasTodas(*datos, columnas, todas(100), ui);
        QCOMPARE(c.codificados, 247);
        QCOMPARE(c.erroneos, 3);
        const QList<QVariantList> errones = prueba::filasConsulta(
            datos->motor(), "select NOMBRE from temporal1 where __EstadoCalle = 999 order by NOMBRE");
        QCOMPARE(errones, (QList<QVariantList>{{"CALLE 099"}, {"CALLE 199"}, {"CALLE 249"}}));
        // Las que faltan, una línea para toda la ejecución.
        QCOMPARE(ui.errores, QStringList{"Respuestas que faltan en los lotes: 3 (en 3 lotes)"});
    }

    // Cancelar mientras se junta el segundo lote: lo juntado se envía y se escribe.
    void cancelarAlJuntar()
    {
        QList<Fila> filas;
        for (int i = 0; i < 30; ++i)
            filas.append({"99", "CL", QStringLiteral("CALLE %1").arg(i, 3, 10, QLatin1Char('0')), {}});
        crearProyecto(*datos, dir.filePath("cancelar.qln"), filas);
        InterfazCancelar cancelar(10);
        const BalanceVias r = codificarViasTodas(*datos, columnas, todas(7), cancelar);
        QVERIFY(r.cancelado);
        QCOMPARE(r.procesados, 9);
        QList<int> tamanos;
        for (const auto &p : servicio->peticiones)
            tamanos << int(p.size());
        QCOMPARE(tamanos, (QList<int>{7, 2}));
        QCOMPARE(datos->motor().valor("select count(*) from temporal1 where __EstadoCalle = 1").toLongLong(), 9);
    }

    void soloEnBlanco_data()
    {
        casos_data();
    }
    void soloEnBlanco()
    {
        QFETCH(int, lote);
        crearProyecto(*datos, dir.filePath("blanco.qln"),
                      {{"54", "CL", "MAYOR", {}}, {"5", "CL", "SOL", "YA"}, {"5", "CL", "NADA", ""}});
        const BalanceVias r = codificarViasTodas(*datos, columnas, todas(lote, true), ui);
        QStringList enviados = servicio->literales();
        enviados.sort();
        QCOMPARE(enviados, (QStringList{"MAYOR", "NADA"}));
        QCOMPARE(r.procesados, 2);
        QCOMPARE(salidas(*datos).at(1), (QVariantList{QVariant(), "YA", QVariant()}));
    }

    // Un registro con el literal corregido: viaja el corregido y se escribe
    // en las filas de la calle tal como está guardada. Después se limpia.
    void literalEditadoYLimpiar()
    {
        const Fila nada{"54", QVariant(), "NADA", {}};
        crearProyecto(*datos, dir.filePath("editado.qln"), {nada, {"54", "", "NADA", {}}, {"54", "CL", "MAYOR", {}}});
        const BalanceVias r = codificarViasFilas(*datos, columnas, nivel3, {claveDe(nada)}, 1, "  MAYOR ", ui);
        QCOMPARE(r.codificados, 1);
        QCOMPARE(servicio->literales(), QStringList{"MAYOR"});
        QCOMPARE(ui.mensajes, QStringList());   // sin resumen en las filas
        const QList<QVariantList> esperadas{{1, "05400001", "0"}, {1, "05400001", "0"}, {QVariant(), QVariant(), QVariant()}};
        QCOMPARE(salidas(*datos), esperadas);
        // tempCalles va por municipio y literal: MAYOR y las dos filas de NADA.
        QCOMPARE(salidas(*datos, "tempCalles"), (QList<QVariantList>{esperadas.at(2), esperadas.at(0), esperadas.at(0)}));

        limpiarCodificacionVia(*datos, columnas, claveDe(nada));
        const QVariantList limpia{QVariant(), "", " "};
        QCOMPARE(salidas(*datos).mid(0, 2), (QList<QVariantList>{limpia, limpia}));
        QCOMPARE(salidas(*datos, "tempCalles").mid(1), (QList<QVariantList>{limpia, limpia}));
        QVERIFY(ui.errores.isEmpty());
    }

    // El filtro de la rejilla limita la ejecución por lotes, con sus valores
    // enlazados; de una en una se codifican todas las calles.
    void filtroSoloPorLotes_data()
    {
        QTest::addColumn<int>("lote");
        QTest::addColumn<QStringList>("enviados");
        QTest::newRow("de una en una") << 1 << QStringList{"MAYOR", "NADA", "SOL"};
        QTest::newRow("por lotes") << 3 << QStringList{"MAYOR", "NADA"};
    }
    void filtroSoloPorLotes()
    {
        QFETCH(int, lote);
        QFETCH(QStringList, enviados);
        crearProyecto(*datos, dir.filePath("filtro.qln"),
                      {{"54", "CL", "MAYOR", {}}, {"5", "CL", "SOL", {}}, {"54'", "CL", "NADA", {}}});
        OpcionesViasTodas o = todas(lote);
        o.condicionFiltro = QStringLiteral("MUN = ? or MUN = ?");
        o.parametrosFiltro = {QStringLiteral("54"), QStringLiteral("54'")};
        codificarViasTodas(*datos, columnas, o, ui);
        QStringList l = servicio->literales();
        l.sort();
        QCOMPARE(l, enviados);
    }

    // Un lote que falla entero: sus calles quedan en 999 y cuentan una vez
    // como erróneas, sin borrar lo que otra fila de la calle ya tenía.
    void loteFallido()
    {
        crearProyecto(*datos, dir.filePath("fallido.qln"),
                      {{"54", "CL", "MAYOR", {}}, {"54", "CL", "NADA", {}}, {"54", "CL", "NADA", "05499999"}});
        datos->ejecutarSQL("update temporal1 set __EstadoCalle = 2, MET = 'M' where CODVIA = '05499999'");
        servicio->fallar = true;
        const BalanceVias r = codificarViasTodas(*datos, columnas, todas(5), ui);
        QCOMPARE(servicio->peticiones.size(), 1);
        QCOMPARE(r.procesados, 3);
        QCOMPARE(r.erroneos, 3);
        QCOMPARE(r.codificados, 0);
        QCOMPARE(salidas(*datos), (QList<QVariantList>{{999, "", " "}, {999, "", " "}, {2, "05499999", "M"}}));
        QVERIFY2(!ui.errores.isEmpty() && ui.errores.last().contains("500"), qPrintable(ui.errores.join('|')));
    }

    // Sin escribir en la base (GrabarEnAccess=N): por lotes nada cambia, el
    // resumen no cuenta ninguna calle como codificada y la lista de errores
    // lo avisa.
    void sinGrabar()
    {
        config::ini().escribir("BD", "GrabarEnAccess", "N");
        crearProyecto(*datos, dir.filePath("sin.qln"), {{"54", "CL", "MAYOR", {}}, {"54", "CL", "NADA", "X"}});
        const BalanceVias r = codificarViasTodas(*datos, columnas, todas(5), ui);
        config::ini().escribir("BD", "GrabarEnAccess", "S");
        QCOMPARE(r.codificados, 0);
        QCOMPARE(r.porNivel(0), 0);
        QCOMPARE(ui.errores, QStringList{QString::fromUtf8(avisoSinGrabar)});
        QCOMPARE(salidas(*datos), (QList<QVariantList>{{QVariant(), QVariant(), QVariant()}, {QVariant(), "X", QVariant()}}));
    }

    // Respuestas que no cumplen el contrato (un tipo de codificación que no
    // existe, una calle codificada sin código) no sustituyen a nada: 999 donde
    // no había respuesta, lo codificado sigue y la causa va una vez a la lista.
    void respuestasNoValidas_data()
    {
        QTest::addColumn<int>("lote");
        QTest::newRow("de una en una") << 1;
        QTest::newRow("por lotes") << 3;
    }
    void respuestasNoValidas()
    {
        QFETCH(int, lote);
        crearProyecto(*datos, dir.filePath("novalidas.qln"),
                      {{"54", "CL", "MAYOR", {}}, {"54", "CL", "RARO", {}}, {"54", "CL", "RARO", "05499999"},
                       {"54", "CL", "SIN CODIGO", {}}});
        datos->ejecutarSQL("update temporal1 set __EstadoCalle = 1, MET = '0' where CODVIA = '05499999'");
        construirTempCalles(*datos, columnas);
        const BalanceVias r = codificarViasTodas(*datos, columnas, todas(lote), ui);
        QCOMPARE(salidas(*datos), (QList<QVariantList>{
                                      {1, "05400001", "0"}, {999, "", " "}, {1, "05499999", "0"}, {999, "", " "}}));
        QCOMPARE(r.codificados, 1);
        QCOMPARE(r.erroneos, 3);   // RARO va dos veces: sus dos filas de tempCalles
        QCOMPARE(ui.errores.size(), 1);
        QVERIFY2(ui.errores.first().contains("Primer error: La respuesta del servicio no es válida: tipo de "
                                             "codificación desconocido \"Q\""),
                 qPrintable(ui.errores.first()));
    }
};

QTEST_GUILESS_MAIN(PruebaCodVia)
#include "prueba_codVia.moc"
