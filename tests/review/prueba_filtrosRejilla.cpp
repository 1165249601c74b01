// Listas de filtro y orden de la rejilla en cada proceso: la sentencia que
// se ejecuta, sus valores enlazados y las filas que lista, sobre tablas de
// trabajo pequeñas y con el panel y la rejilla reales.

#include "app/cuadroMensaje.h"
#include "comun/ventanasPrueba.h"
#include "location/procesoCoordenadas.h"
#include "location/procesoUnidades.h"
#include "municipality/procesoMunicipio.h"
#include "normalization/procesoNormalizacion.h"
#include "procesos/descripcionProceso.h"
#include "procesos/recuentoEstados.h"
#include "review/listasFiltro.h"
#include "review/panelCodificar.h"
#include "review/rejillaResultados.h"
#include "store/dataQuelon.h"
#include "streets/procesoCalles.h"

#include <QColor>
#include <QAbstractItemView>
#include <QComboBox>
#include <QRegularExpression>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QtTest>

using namespace quelon;

namespace {

// Tablas de trabajo: la primera columna, ID, nombra la fila.
const char *const tablas[] = {
    "create table tempMunis (ID TEXT, MUN TEXT, COD3 TEXT, __EstadoMunic INTEGER)",
    "insert into tempMunis values ('a', 'Alba', '001', 1), ('b', 'Bea', null, 2), ('c', 'Cea', '', 999)",
    "create table tempNorma (ID TEXT, TV_S TEXT, LV_S TEXT, TN_S TEXT, __EstadoNorma INTEGER, _dircompleta TEXT, "
    "_frecuencia INTEGER)",
    "insert into tempNorma values ('d1', 'CL', 'MAYOR', '', 1, 'b', 5), ('d2', '', '', '', 999, 'a', 1), "
    "('d3', 'AV', '', 'N', null, 'c', 9)",
    "create table tempCalles (ID TEXT, MUNI TEXT, TIPO TEXT, VIA TEXT, \"TIPO COD\" TEXT, CODVIA TEXT, METODO TEXT, "
    "__EstadoCalle INTEGER, _freq INTEGER)",
    "insert into tempCalles values ('mayor', '001', 'CL', 'MAYOR', 'CL', '00010', '0', 1, 3), "
    "('sol', '001', 'AV', 'SOL', 'O''X', null, '', 999, 7), ('luna', '002', 'CL', 'LUNA', 'CL', '', '', 2, 1), "
    "('manual', '002', 'PZ', 'MANUAL', 'PZ', '00099', 'M', 2, 2)",
    "create table tempCoord (ID TEXT, CV TEXT, X DOUBLE, Y DOUBLE, __EstadoCoord INTEGER, _freq INTEGER)",
    "insert into tempCoord values ('v1', '1', 1.5, 2.5, 1, 1), ('v2', '2', null, 3, 999, 5), ('v0', '0', 4, 0, 2, 3)",
    "create table tempUnEst (ID TEXT, CV TEXT, NUM TEXT, __EstadoUnEst INTEGER, _freq INTEGER)",
    "insert into tempUnEst values ('b2', 'b', '2', 3, 1), ('a9', 'a', '9', 2, 4), ('a1', 'a', '1', 1, 2)",
    // Registros para el resumen de estados de calles: el método en minúscula
    // y con blancos vale lo mismo; el de un registro sin procesar no cuenta.
    "create table temporal1 (METODO TEXT, __estadoCalle INTEGER, __estadoMunic INTEGER)",
    "insert into temporal1 (METODO, __estadoCalle) values ('0', 1), (' 0', 1), ('m', 2), ('', 2), (null, 999), "
    "('3', null), (null, null)",
};

// Columnas asignadas de cada proceso, como las dejarían sus páginas.
std::unique_ptr<ParametrosProceso> parametros(const DescripcionProceso &d, bool conTipoCodificado = true)
{
    // Builds the parameter object for one process and fills in the column names used by the tables
    // in the list above. The dynamic_cast chain picks the branch for the process's concrete
    // parameter type, and only that branch runs. A type not listed here comes back with nothing
    // assigned.
    auto p = d.nuevosParametros();
    if (auto *m = dynamic_cast<ParametrosMunicipio *>(p.get())) {
        m->colLitMunicipio = QStringLiteral("MUN");
        m->colCodMun3 = QStringLiteral("COD3");
    } else if (auto *n = dynamic_cast<ParametrosNormalizacion *>(p.get())) {
        n->colTipoViaSal = QStringLiteral("TV_S");
        n->colLitCalleSal = QStringLiteral("LV_S");
        n->colTipoNumSal = QStringLiteral("TN_S");
    } else if (auto *c = dynamic_cast<ParametrosCalles *>(p.get())) {
        c->colMunicipio = QStringLiteral("MUNI");
        c->colTipoVia = QStringLiteral("TIPO");
        c->colLiteralVia = QStringLiteral("VIA");
        // Passing false leaves the coded street-type column empty. tipoDeViaSinColumna uses this
        // to check that the street-type filter reports the missing column instead of building a
        // query. Note the space in "TIPO COD": the expected SQL writes it as [TIPO COD].
        c->colTipoViaCod = conTipoCodificado ? QStringLiteral("TIPO COD") : QString();
        c->colCodigoVia = QStringLiteral("CODVIA");
        c->colMetodo = QStringLiteral("METODO");
    } else if (auto *x = dynamic_cast<ParametrosCoordenadas *>(p.get())) {
        x->coColCodVia = QStringLiteral("CV");
        x->coColX = QStringLiteral("X");
        x->coColY = QStringLiteral("Y");
    } else if (auto *u = dynamic_cast<ParametrosUnidades *>(p.get())) {
        u->ueColCodVia = QStringLiteral("CV");
        u->ueColNumero = QStringLiteral("NUM");
    }
    return p;
}

// Collects the item texts of a combo box in index order, so a QCOMPARE against it checks both the
// entries and their order.
QStringList textos(const QComboBox *c)
{
    QStringList r;
    for (int i = 0; i < c->count(); ++i)
        r << c->itemText(i);
    return r;
}

} // namespace

// Each test slot runs on a database file and a window that init builds again from scratch, so the
// tests share no rows, widgets or recorded messages.
class PruebaFiltrosRejilla : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Owns the open database. init and cleanupTestCase reset it only after the widgets are gone.
    std::unique_ptr<TDataQuelon> datos;
    // Owns the panel, the grid and the lists as Qt children. Resetting it deletes all three, so
    // the raw pointers below point to nothing after a reset until init sets them again.
    std::unique_ptr<QWidget> ventana;
    PanelCodificar *panel = nullptr;
    RejillaResultados *rejilla = nullptr;
    ListasFiltro *listas = nullptr;

    // Opens the process's work table in the grid before loading the lists. The lists are loaded
    // with the column names from parametros, so their filters and orders refer to columns that
    // exist in that table.
    void cargar(const QString &codigo, bool conTipoCodificado = true)
    {
        const DescripcionProceso *d = proceso(codigo);
        QVERIFY(d);
        rejilla->abrir(d->tablaTrabajo());
        listas->cargar(*d, *parametros(*d, conTipoCodificado));
    }

    // Chooses a combo item by its text as a user would. An empty text that is not in the list is
    // allowed and leaves the combo untouched; the cases with no order pass "" this way.
    static void elegir(QComboBox *c, const QString &texto)
    {
        const int i = c->findText(texto);
        // The text itself is the failure message, so a missing item names what was looked for.
        QVERIFY2(i >= 0 || texto.isEmpty(), qPrintable(texto));
        if (i < 0)
            return;
        c->setCurrentIndex(i);
        // setCurrentIndex alone does not emit activated, which Qt reserves for user interaction.
        // Emitting it by hand runs whatever is connected to activated, as a real choice would.
        Q_EMIT c->activated(i);
    }

    // Con QUELON_CAPTURAS, la lista desplegada tal como la ve el usuario.
    void capturarLista(QComboBox *lista, const QString &nombre)
    {
        // Captures nothing unless the environment variable is set and the list has items.
        if (qEnvironmentVariableIsEmpty("QUELON_CAPTURAS") || lista->count() == 0)
            return;
        // The popup can only be shown once its window is visible. The 100 ms wait gives it time to
        // paint before the capture.
        ventana->show();
        lista->showPopup();
        QTest::qWait(100);
        // The popup lives in its own top-level window, so that window is captured rather than the
        // main one.
        prueba::capturar(lista->view()->window(), nombre);
        lista->hidePopup();
    }

    QStringList filas() const
    {
        // Moves to row 1<<30 (1073741824), far past any table here, before reading rowCount. The
        // count is then taken after the grid has gone as far down as it can. The loop returns the
        // ID of every row the model reports, in grid order.
        rejilla->irAFila(1 << 30);
        QStringList r;
        for (int i = 0; i < rejilla->modelo()->rowCount(); ++i)
            r << rejilla->valor(i, QStringLiteral("ID")).toString();
        return r;
    }

private Q_SLOTS:
    // Runs before every test. Message boxes are put in script mode and past texts are forgotten,
    // so textosMostrados holds only what this test produced.
    void init()
    {
        CuadroMensaje::modoGuion(true);
        CuadroMensaje::olvidarTextos();
        rejilla = nullptr;
        // The window and its widgets go before the database, then the file at the same path is
        // deleted. Every test therefore starts from the rows in the tables list.
        ventana.reset();
        datos.reset();
        const QString ruta = dir.filePath(QStringLiteral("p.qln"));
        MotorBD::borrarBaseDatos(ruta);
        datos = std::make_unique<TDataQuelon>();
        datos->fijarBaseDatos(ruta);
        datos->abrir();
        // Statements run in list order, so each create comes before its insert.
        for (const char *s : tablas)
            datos->motor().ejecutar(QString::fromUtf8(s));
        ventana = std::make_unique<QWidget>();
        auto *caja = new QVBoxLayout(ventana.get());
        panel = new PanelCodificar(ventana.get());
        rejilla = new RejillaResultados(ventana.get());
        caja->addWidget(panel);
        caja->addWidget(rejilla);
        ventana->resize(900, 260);
        // Created last, once the panel and the grid it links both exist.
        listas = new ListasFiltro(*panel, *rejilla, ventana.get());
    }

    // Same order as init: widgets first, then the database they read from.
    void cleanupTestCase()
    {
        ventana.reset();
        datos.reset();
    }

    // One row per process code, "1" to "5", with the expected filter and order items in order. The
    // two state filters are appended to every process. Coordinates add "Coordenadas sospechosas"
    // after them, and municipalities have no orders at all.
    void listasPorProceso_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QStringList>("filtros");
        QTest::addColumn<QStringList>("ordenes");
        const QStringList porEstado{"Filtrar por estado: llamada fallida (999)", "Filtrar por estado: no encontrado (2)"};
        QTest::newRow("municipios") << "1" << QStringList{"No filtrar registros", "Filtrar no codificados"} + porEstado
                                    << QStringList{};
        QTest::newRow("normalización")
            << "2"
            << QStringList{"No filtrar registros", "Filtrar no normalizados", "Filtrar no tipo de vía",
                           "Filtrar no literal de vía", "Filtrar no número", "Filtrar no procesados",
                           "Filtrar normalizados"} + porEstado
            << QStringList{"Por Dirección completa", "Por frecuencia"};
        QTest::newRow("calles")
            << "3"
            << QStringList{"No filtrar registros", "Filtrar no codificados", "Filtrar registros erróneos",
                           "Filtrar por código de municipio", "Filtrar por tipo de vía",
                           "Filtrar por método 0.- Muy seguro", "Filtrar por método 1.- Seguro",
                           "Filtrar por método 2.- Menos seguro", "Filtrar por método 3.- Poco seguro",
                           "Filtrar por método variantero", "Filtrar por método manual"} + porEstado
            << QStringList{"Por Municipio-Literal de vía-Tipo de vía", "Por frecuencia"};
        QTest::newRow("coordenadas") << "4"
                                     << QStringList{"No filtrar registros", "Filtrar no codificados"} + porEstado +
                                            QStringList{"Coordenadas sospechosas"}
                                     << QStringList{"Por código de vía", "Por frecuencia"};
        QTest::newRow("unidades")
            << "5" << QStringList{"No filtrar registros", "Filtrar asignados parciales", "Filtrar no asignados"} + porEstado
            << QStringList{"Por código de vía", "Por frecuencia"};
    }

    // Cada proceso llena sus listas; al principio no hay orden elegido.
    void listasPorProceso()
    {
        QFETCH(QString, codigo);
        QFETCH(QStringList, filtros);
        QFETCH(QStringList, ordenes);
        // Loads with the full set of columns, then checks the initial state: the first filter is
        // current and no order is chosen (index -1).
        cargar(codigo);
        QCOMPARE(textos(panel->filtros()), filtros);
        QCOMPARE(panel->filtros()->currentText(), QStringLiteral("No filtrar registros"));
        QCOMPARE(textos(panel->ordenes()), ordenes);
        QCOMPARE(panel->ordenes()->currentIndex(), -1);
        // Captures run only when the capture variable is set; the list name carries the process
        // code.
        capturarLista(panel->filtros(), QStringLiteral("listaFiltros") + codigo);
        capturarLista(panel->ordenes(), QStringLiteral("listaOrdenes") + codigo);
    }

    // Each row gives the process, the grid row that is current when the filter is chosen, the
    // filter and order texts, and the SQL the grid must run. It also gives the values bound to its
    // placeholders and the IDs it lists, in order.
    void casos_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<int>("fila");
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QString>("orden");
        QTest::addColumn<QString>("sentencia");
        QTest::addColumn<QVariantList>("enlazados");
        QTest::addColumn<QStringList>("ids");
        // The lambda takes ids before enlazados so the bound values can default to empty. It still
        // pushes them in column order.
        auto caso = [](const char *nombre, const char *codigo, int fila, const char *filtro, const char *orden,
                       const char *sentencia, QStringList ids, QVariantList enlazados = {}) {
            QTest::newRow(nombre) << QString::fromUtf8(codigo) << fila << QString::fromUtf8(filtro)
                                  << QString::fromUtf8(orden) << QString::fromUtf8(sentencia) << enlazados << ids;
        };
        caso("mun sin filtro", "1", 0, "No filtrar registros", "", "select * from [tempMunis] order by rowid", {"a", "b", "c"});
        // Worked case: 'a' has COD3 '001' and drops out, 'b' is null and 'c' is empty, so the
        // result is b, c.
        caso("mun no codificados", "1", 0, "Filtrar no codificados", "",
             "select * from [tempMunis] where [COD3] is null or [COD3] = '' order by rowid", {"b", "c"});
        caso("mun estado 999", "1", 0, "Filtrar por estado: llamada fallida (999)", "",
             "select * from [tempMunis] where [__EstadoMunic] = 999 order by rowid", {"c"});
        caso("mun estado 2", "1", 0, "Filtrar por estado: no encontrado (2)", "",
             "select * from [tempMunis] where [__EstadoMunic] = 2 order by rowid", {"b"});

        // "Not normalized" means state 999, which only d2 has. d3 has a null state and falls under
        // "no procesados" instead.
        caso("norma no normalizados", "2", 0, "Filtrar no normalizados", "",
             "select * from [tempNorma] where [__EstadoNorma] = 999 order by rowid", {"d2"});
        caso("norma no tipo", "2", 0, "Filtrar no tipo de vía", "", "select * from [tempNorma] where [TV_S] = '' order by rowid",
             {"d2"});
        caso("norma no literal", "2", 0, "Filtrar no literal de vía", "",
             "select * from [tempNorma] where [LV_S] = '' order by rowid", {"d2", "d3"});
        // TN_S is '' for d1 and d2, while d3 has 'N'.
        caso("norma no número", "2", 0, "Filtrar no número", "", "select * from [tempNorma] where [TN_S] = '' order by rowid",
             {"d1", "d2"});
        caso("norma no procesados", "2", 0, "Filtrar no procesados", "",
             "select * from [tempNorma] where [__EstadoNorma] is null order by rowid", {"d3"});
        caso("norma normalizados", "2", 0, "Filtrar normalizados", "",
             "select * from [tempNorma] where [__EstadoNorma] = 1 order by rowid", {"d1"});
        // _dircompleta is 'b', 'a', 'c' for d1, d2, d3, so ascending order gives d2, d1, d3. The
        // column is not bracketed in the SQL.
        caso("norma por dirección", "2", 0, "No filtrar registros", "Por Dirección completa",
             "select * from [tempNorma] order by _dircompleta, rowid", {"d2", "d1", "d3"});
        // _frecuencia 5, 1, 9 sorted descending gives d3 (9), d1 (5), d2 (1). rowid breaks ties.
        caso("norma por frecuencia", "2", 0, "No filtrar registros", "Por frecuencia",
             "select * from [tempNorma] order by _frecuencia desc, rowid", {"d3", "d1", "d2"});

        // With no filter and no order, the rows come back in insertion (rowid) order.
        caso("calles orden natural", "3", 0, "No filtrar registros", "", "select * from [tempCalles] order by rowid",
             {"mayor", "sol", "luna", "manual"});
        // Nulo o vacío; la vía asignada a mano (método M) tiene código.
        caso("calles no codificados", "3", 0, "Filtrar no codificados", "",
             "select * from [tempCalles] where [CODVIA] is null or [CODVIA] = '' order by rowid", {"sol", "luna"});
        // Solo 999: el estado 2 (no encontrada) no es un error.
        caso("calles erróneos", "3", 0, "Filtrar registros erróneos", "",
             "select * from [tempCalles] where [__EstadoCalle] = 999 order by rowid", {"sol"});
        // Row 2 is "luna", whose MUNI is '002'. That value is bound to the placeholder, and the
        // rows with MUNI '002' are luna and manual.
        caso("calles municipio de la fila", "3", 2, "Filtrar por código de municipio", "",
             "select * from [tempCalles] where [MUNI] = ? order by rowid", {"luna", "manual"}, {"002"});
        // El valor con comilla va enlazado, no pegado en la sentencia.
        caso("calles tipo de la fila", "3", 1, "Filtrar por tipo de vía", "",
             "select * from [tempCalles] where [TIPO COD] = ? order by rowid", {"sol"}, {"O'X"});
        // Only "mayor" has METODO '0'; the blank methods of sol and luna match no method filter.
        caso("calles método 0", "3", 0, "Filtrar por método 0.- Muy seguro", "",
             "select * from [tempCalles] where [METODO] = '0' order by rowid", {"mayor"});
        // No row has method 'V', so the list is empty. casos then expects the "no record matches"
        // message.
        caso("calles método variantero", "3", 0, "Filtrar por método variantero", "",
             "select * from [tempCalles] where [METODO] = 'V' order by rowid", {});
        caso("calles método manual", "3", 0, "Filtrar por método manual", "",
             "select * from [tempCalles] where [METODO] = 'M' order by rowid", {"manual"});
        // State 2 keeps luna (_freq 1) and manual (_freq 2). Descending frequency puts manual
        // first.
        caso("calles estado 2 por frecuencia", "3", 0, "Filtrar por estado: no encontrado (2)", "Por frecuencia",
             "select * from [tempCalles] where [__EstadoCalle] = 2 order by _freq desc, rowid", {"manual", "luna"});
        // MUNI, then VIA, then TIPO: in '001', MAYOR comes before SOL; in '002', LUNA comes before
        // MANUAL. That happens to match insertion order.
        caso("calles por municipio y vía", "3", 0, "No filtrar registros", "Por Municipio-Literal de vía-Tipo de vía",
             "select * from [tempCalles] order by [MUNI], [VIA], [TIPO], rowid", {"mayor", "sol", "luna", "manual"});

        // v1 has both coordinates set and non-zero. v2 has a null X and v0 has Y = 0, so both are
        // listed.
        caso("coord no codificados", "4", 0, "Filtrar no codificados", "",
             "select * from [tempCoord] where [X] is null or [Y] is null or [Y] = 0 or [X] = 0 order by rowid",
             {"v2", "v0"});
        // CV is text '1', '2', '0', so ascending gives v0, v1, v2.
        caso("coord por código", "4", 0, "No filtrar registros", "Por código de vía",
             "select * from [tempCoord] order by [CV], rowid", {"v0", "v1", "v2"});
        // The filter leaves v2 and v0, and descending _freq orders them 5 then 3.
        caso("coord por frecuencia", "4", 0, "Filtrar no codificados", "Por frecuencia",
             "select * from [tempCoord] where [X] is null or [Y] is null or [Y] = 0 or [X] = 0 "
             "order by _freq desc, rowid",
             {"v2", "v0"});

        caso("unest parciales", "5", 0, "Filtrar asignados parciales", "",
             "select * from [tempUnEst] where [__EstadoUnEst] = 3 order by rowid", {"b2"});
        caso("unest no asignados", "5", 0, "Filtrar no asignados", "",
             "select * from [tempUnEst] where [__EstadoUnEst] = 2 order by rowid", {"a9"});
        // Sorted by CV, then NUM, as text: a/1, a/9, b/2.
        caso("unest por código y número", "5", 0, "No filtrar registros", "Por código de vía",
             "select * from [tempUnEst] order by [CV], [NUM], rowid", {"a1", "a9", "b2"});
        // _freq is 1, 4, 2 for b2, a9, a1, so descending gives a9, a1, b2.
        caso("unest por frecuencia", "5", 0, "No filtrar registros", "Por frecuencia",
             "select * from [tempUnEst] order by _freq desc, rowid", {"a9", "a1", "b2"});
    }

    // La sentencia que abre la rejilla (la misma que usan las búsquedas) y
    // las filas que lista.
    void casos()
    {
        QFETCH(QString, codigo);
        QFETCH(int, fila);
        QFETCH(QString, filtro);
        QFETCH(QString, orden);
        QFETCH(QString, sentencia);
        QFETCH(QVariantList, enlazados);
        QFETCH(QStringList, ids);
        cargar(codigo);
        // The row is made current before choosing, because the filters by municipality or type
        // read their value from the current row.
        rejilla->irAFila(fila);
        // The order is chosen before the filter. An empty order text leaves the order combo
        // unchosen.
        elegir(panel->ordenes(), orden);
        elegir(panel->filtros(), filtro);
        // Checks the query object the grid holds: its SQL text and bound values, then the rows it
        // actually listed.
        QCOMPARE(rejilla->consulta().sentencia, sentencia);
        QCOMPARE(rejilla->consulta().parametros, enlazados);
        QCOMPARE(filas(), ids);
        // Una rejilla vacía tras filtrar lo dice.
        QCOMPARE(CuadroMensaje::textosMostrados(),
                 ids.isEmpty() ? QStringList{"Ningún registro cumple «" + filtro + "»."} : QStringList{});
    }

    // "asignadas" holds name=column pairs as a page's boxes would store them. "coloreadas" holds
    // COLUMN=r,g,b for each column that ends up with a background.
    void colores_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QStringList>("asignadas");
        QTest::addColumn<QStringList>("coloreadas");
        QTest::newRow("municipio: entrada y códigos")
            << "1" << QStringList{"edCMLitMunEnt=MUN", "edCMCodMunTres=COD3"}
            << QStringList{"MUN=39,198,0", "COD3=0,153,0"};
        // The four-digit code box and the name box both point at ID. Only one colour can show, and
        // the expected one is the name's.
        QTest::newRow("municipio: 4 cifras y nombre en la misma columna, manda el nombre")
            << "1" << QStringList{"edCMCodMunCuatro=ID", "edCMLitMunNor=ID"} << QStringList{"ID=204,255,0"};
        // Una columna con entrada y salida: gana la salida, que va después.
        QTest::newRow("normalización: asignada dos veces")
            << "2" << QStringList{"EdNorDisPos1_1=TV_S", "EdNorDisPos3_1=TV_S", "EdNorDisPos3_2=LV_S"}
            << QStringList{"TV_S=51,255,0", "LV_S=102,153,0"};
        // The "Rb" row is a radio-button setting with value S, read alongside the three entry
        // boxes of the same page.
        QTest::newRow("normalización: entradas rosa a magenta")
            << "2" << QStringList{"RbNorDirPos2=S", "EdNorDisPos2_1=TV_S", "EdNorDisPos2_3=TN_S", "EdNorDisPos3_7=LV_S"}
            << QStringList{"TV_S=255,102,255", "TN_S=255,0,255", "LV_S=0,153,0"};
        // Las salidas de calles no se colorean; el nombre se compara sin mayúsculas.
        QTest::newRow("calles: solo entradas")
            << "3"
            << QStringList{"edCCTipVia_ent=tipo", "edCCLitVia_ent=Via", "edCCCodMunTres=MUNI", "edCCCodVia_sal=CODVIA",
                           "EdCCMetCod_sal=METODO"}
            << QStringList{"TIPO=0,204,0", "VIA=51,153,0", "MUNI=102,153,0"};
        QTest::newRow("coordenadas: sin colores") << "4" << QStringList{"edACcodvia=CV"} << QStringList{};
    }

    // Fondo de cada columna de la tabla de trabajo con las columnas
    // asignadas en los cuadros de las páginas.
    void colores()
    {
        QFETCH(QString, codigo);
        QFETCH(QStringList, asignadas);
        QFETCH(QStringList, coloreadas);
        // The grid is opened on the work table, and a fresh parameter object is read from the
        // listed rows instead of using parametros.
        const DescripcionProceso *d = proceso(codigo);
        rejilla->abrir(d->tablaTrabajo());
        auto p = d->nuevosParametros();
        QList<FilaParametro> filasParametros;
        // La clase de cada fila sale del prefijo del nombre ("ed", "rb"...).
        for (const QString &a : asignadas)
            filasParametros << FilaParametro{a.section('=', 0, 0), a.section('=', 1), a.left(2).toLower()};
        p->leer(filasParametros);
        // The process computes the column colours from what was read, and the grid applies them.
        rejilla->fijarColores(d->coloresColumnas(*p));
        QStringList vistas;
        for (int c = 0; c < rejilla->columnas().size(); ++c) {
            // Only row 0 is inspected, because the background is set per column. An invalid
            // variant means that column has no colour.
            const QVariant fondo = rejilla->modelo()->index(0, c).data(Qt::BackgroundRole);
            if (fondo.isValid()) {
                const QColor color = fondo.value<QColor>();
                vistas << QStringLiteral("%1=%2,%3,%4").arg(rejilla->columnas().at(c)).arg(color.red()).arg(color.green())
                              .arg(color.blue());
            }
        }
        // Both lists are sorted, since only the set of coloured columns matters, not their
        // position.
        std::sort(vistas.begin(), vistas.end());
        std::sort(coloreadas.begin(), coloreadas.end());
        QCOMPARE(vistas, coloreadas);
        ventana->show();
        // Runs of non-word characters in the data tag become '_' to build the capture name. For
        // example, "coordenadas: sin colores" becomes "coordenadas_sin_colores".
        prueba::capturar(ventana.get(), QStringLiteral("rejillaColores_") +
                                            QString::fromUtf8(QTest::currentDataTag()).replace(QRegularExpression("\\W+"), "_"));
    }

    // Los reales se ven enteros (las coordenadas, con sus decimales), con la
    // coma del idioma y sin miles, y la columna es tan ancha como lo que se ve.
    void numerosReales()
    {
        // Coord_Y is a real column. Nota is text, one of whose values looks like a number, to show
        // that only real columns are reformatted.
        datos->motor().ejecutar("create table reales (ID integer, Coord_Y real, Nota text)");
        datos->motor().ejecutar("insert into reales values (1, 4478123.123456, 'a'), (2, 451234.56, null), "
                                "(3, 0.5, '4478123.5'), (4, null, 'b')");
        rejilla->abrir(QStringLiteral("reales"));
        QTableView *vista = rejilla->tablaVista();
        // Cast to QStyledItemDelegate so displayText can be called with a chosen locale.
        const auto *delegado = static_cast<const QStyledItemDelegate *>(vista->itemDelegate());
        // The Spanish locale is passed explicitly, so the decimal comma does not depend on the
        // machine's locale.
        const QLocale espanol(QLocale::Spanish, QLocale::Spain);
        QStringList vistos;
        for (int fila = 0; fila < 4; ++fila)
            for (int c = 0; c < 3; ++c)
                vistos << delegado->displayText(rejilla->modelo()->index(fila, c).data(), espanol);
        // Reals use the comma and no thousands separator (4478123,123456). The text '4478123.5'
        // keeps its point, and nulls show as empty.
        QCOMPARE(vistos, (QStringList{"1", "4478123,123456", "a", "2", "451234,56", "", "3", "0,5", "4478123.5", "4",
                                      "", "b"}));
        // Measured with the view's own locale, which is the text the column actually shows. The
        // column must be wider than the longest value, in row 0.
        const QString ancho = delegado->displayText(rejilla->modelo()->index(0, 1).data(), vista->locale());
        QVERIFY(vista->columnWidth(1) > vista->fontMetrics().horizontalAdvance(ancho));
    }

    // Resumen de estados tras una ejecución: registros de temporal1 por
    // estado (999 aparte de 2) y, en calles, por método.
    void resumenDeEstados()
    {
        const DescripcionProceso &d = *proceso(QStringLiteral("3"));
        // Counts over the street process with its usual columns. Worked case on temporal1: states
        // 1, 1, 2, 2, 999, null, null give two unprocessed records, two coded, two not found and
        // one error.
        const RecuentoEstados r = contarEstados(datos->motor(), d, *parametros(d));
        // Turns each group into "label=count", keeping the order the count returned.
        auto textos = [](const QList<CuentaGrupo> &grupos) {
            QStringList t;
            for (const CuentaGrupo &g : grupos)
                t << g.etiqueta + QLatin1Char('=') + QString::number(g.registros);
            return t;
        };
        QCOMPARE(textos(r.porEstado), (QStringList{"sin procesar=2", "1: codificada=2", "2: sin código del servicio=2",
                                                   "999: error=1"}));
        // Only processed records count by method. '0' and ' 0' make two "Muy seguro", and 'm'
        // makes one manual. The '' with state 2 and the null with state 999 make two without a
        // method. '3' and the last row have a null state and are left out.
        QCOMPARE(textos(r.porMetodo), (QStringList{"Sin método=2", "0 Muy seguro=2", "Manual=1"}));
        // The municipality process produces no groups by method.
        QVERIFY(contarEstados(datos->motor(), *proceso(QStringLiteral("1")), *parametros(*proceso(QStringLiteral("1"))))
                    .porMetodo.isEmpty());
    }

    // El filtro por municipio guarda el valor de la fila en que se eligió;
    // un orden elegido después vuelve a aplicar ese mismo filtro.
    void filtroDeLaFilaYOrdenDespues()
    {
        cargar(QStringLiteral("3"));
        // Row 0 is "mayor", with MUNI '001', so the filter keeps mayor and sol.
        rejilla->irAFila(0);
        elegir(panel->filtros(), QStringLiteral("Filtrar por código de municipio"));
        QCOMPARE(filas(), (QStringList{"mayor", "sol"}));
        // Moving to another row before choosing the order must not change the stored value. The
        // filter still binds '001', and descending _freq (7 then 3) gives sol, mayor.
        rejilla->irAFila(1);
        elegir(panel->ordenes(), QStringLiteral("Por frecuencia"));
        QCOMPARE(rejilla->filtro().parametros, QVariantList{"001"});
        QCOMPARE(filas(), (QStringList{"sol", "mayor"}));
        // Refrescar (tras buscar y reemplazar, por ejemplo) conserva filtro y orden.
        rejilla->refrescar();
        QCOMPARE(filas(), (QStringList{"sol", "mayor"}));
    }

    // Un código de municipio en blanco (vacío, blancos o nulo) no casa con
    // "= ?": el filtro lista las filas que también lo tienen en blanco.
    void filtroDeLaFilaEnBlanco()
    {
        // Three rows whose MUNI is empty, null and two spaces. Their other columns are left null.
        datos->motor().ejecutar(QStringLiteral("insert into tempCalles (ID, MUNI) values ('vacio', ''), ('nulo', null), "
                                               "('blancos', '  ')"));
        cargar(QStringLiteral("3"));
        // Rows in order: mayor, sol, luna, manual, vacio, nulo, blancos. Row 5 is "nulo".
        rejilla->irAFila(5);
        elegir(panel->filtros(), QStringLiteral("Filtrar por código de municipio"));
        // All three blank rows are listed together, and no message appears.
        QCOMPARE(filas(), (QStringList{"vacio", "nulo", "blancos"}));
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{});
    }

    // Sin columna de tipo de vía codificado, el filtro lo dice y la rejilla
    // sigue como estaba.
    void tipoDeViaSinColumna()
    {
        // Loads with the coded street-type column left empty.
        cargar(QStringLiteral("3"), false);
        // The first filter leaves only "sol". The second must then fail with one message naming
        // the missing coded-type column, and the grid keeps listing sol.
        elegir(panel->filtros(), QStringLiteral("Filtrar registros erróneos"));
        elegir(panel->filtros(), QStringLiteral("Filtrar por tipo de vía"));
        QCOMPARE(CuadroMensaje::textosMostrados().size(), 1);
        QVERIFY(CuadroMensaje::textosMostrados().first().contains("tipo de vía codificado"));
        QCOMPARE(filas(), QStringList{"sol"});
    }
};

// Creates the application and runs every private slot in turn, with init before each. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(PruebaFiltrosRejilla)
#include "prueba_filtrosRejilla.moc"
