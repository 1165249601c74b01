#include "import/nuevoProyecto.h"

#include "base/interfazUsuario.h"
#include "base/paradaOrdenada.h"
#include "base/registroActividad.h"
#include "store/dialectoSQL.h"
#include "store/dataQuelon.h"
#include "base/errorQuelon.h"
#include "store/motorBD.h"
#include "store/utilQuelon.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <limits>
#include <sqlite3.h>

namespace quelon {

namespace {

qint64 ultimasFilas = 0;

const QString tablaTrabajo = QStringLiteral("temporal1");
const QString columnaClave = QStringLiteral("_clavepri");

// La importación se interrumpe sin más mensajes (ya se han mostrado).
struct ImportacionDetenida {};

// Enlaza un valor de la fila al parámetro i (desde 1) de la inserción. Los
// textos se pasan a UTF-8 en el búfer de la columna, que se reutiliza fila
// tras fila y vive hasta después del sqlite3_step: ni reservas de memoria
// por valor ni conversión dentro de SQLite.
// Un texto vacío se guarda como nulo, venga de donde venga: un dBase
// rellena con blancos la celda que una hoja deja sin valor, y la misma tabla
// debe dar los mismos valores distintos desde cualquier formato.
int enlazar(sqlite3_stmt *st, int i, const QVariant &v, QByteArray &auxiliar)
{
    if (v.isNull())
        return sqlite3_bind_null(st, i);
    switch (v.metaType().id()) {
    case QMetaType::QString: {
        const QString &s = *static_cast<const QString *>(v.constData());
        if (s.isEmpty())
            return sqlite3_bind_null(st, i);
        QStringEncoder utf8(QStringEncoder::Utf8);
        const qsizetype necesario = utf8.requiredSpace(s.size());
        if (auxiliar.size() < necesario)
            auxiliar.resize(necesario);
        char *fin = utf8.appendToBuffer(auxiliar.data(), s);
        return sqlite3_bind_text(st, i, auxiliar.constData(), int(fin - auxiliar.constData()), SQLITE_STATIC);
    }
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return sqlite3_bind_int64(st, i, v.toLongLong());
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        return u > qulonglong(std::numeric_limits<qint64>::max()) ? sqlite3_bind_double(st, i, double(u))
                                                                  : sqlite3_bind_int64(st, i, qint64(u));
    }
    case QMetaType::Bool: return sqlite3_bind_int(st, i, v.toBool() ? 1 : 0);
    case QMetaType::Double:
    case QMetaType::Float: return sqlite3_bind_double(st, i, v.toDouble());
    case QMetaType::QDate: {
        int a = 0, m = 0, d = 0;
        static_cast<const QDate *>(v.constData())->getDate(&a, &m, &d);
        if (a < 1 || a > 9999) {
            auxiliar = v.toString().toUtf8();   // fuera del calendario corriente
            break;
        }
        // AAAA-MM-DD a mano: es el valor más repetido de las tablas grandes.
        char t[10] = {char('0' + a / 1000), char('0' + a / 100 % 10), char('0' + a / 10 % 10), char('0' + a % 10), '-',
                      char('0' + m / 10), char('0' + m % 10), '-', char('0' + d / 10), char('0' + d % 10)};
        return sqlite3_bind_text(st, i, t, 10, SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime: auxiliar = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8(); break;
    case QMetaType::QTime: auxiliar = v.toTime().toString(QStringLiteral("HH:mm:ss")).toUtf8(); break;
    case QMetaType::QByteArray: {
        const QByteArray &b = *static_cast<const QByteArray *>(v.constData());
        return sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_STATIC);
    }
    default: auxiliar = v.toString().toUtf8(); break;
    }
    return sqlite3_bind_text(st, i, auxiliar.constData(), int(auxiliar.size()), SQLITE_TRANSIENT);
}

// Una celda: números y textos UTF-8 tal cual (el texto vive hasta la fila
// siguiente, después del sqlite3_step); lo demás, como un valor.
int enlazarCelda(sqlite3_stmt *st, int i, const Celda &c, QByteArray &auxiliar)
{
    switch (c.clase) {
    case Celda::Clase::Nulo: return sqlite3_bind_null(st, i);
    case Celda::Clase::Entero: return sqlite3_bind_int64(st, i, c.entero);
    case Celda::Clase::Doble: return sqlite3_bind_double(st, i, c.doble);
    case Celda::Clase::Utf8:
        return c.utf8.isEmpty() ? sqlite3_bind_null(st, i)
                                : sqlite3_bind_text(st, i, c.utf8.data(), int(c.utf8.size()), SQLITE_STATIC);
    case Celda::Clase::Variante: break;
    }
    return enlazar(st, i, c.variante, auxiliar);
}

QString errorSqlite(sqlite3 *h)
{
    return textoErrorSqlite(h);
}

bool esColumnaDelSistema(const QString &nombre)
{
    return columnasEstado().contains(nombre, Qt::CaseInsensitive) || nombre.compare(columnaClave, Qt::CaseInsensitive) == 0;
}

// A qué columna de temporal1 va cada campo copiado del origen.
struct Copia {
    QStringList destino;
    std::vector<int> campos;   // índice del campo en la fila del origen
};

// Los campos corrientes van por posición a las columnas de la sentencia.
// Un origen que ya trae columnas de estado (una tabla exportada de otro
// proyecto) conserva sus valores en las de estado del proyecto nuevo; su
// _clavepri se vuelve a numerar.
Copia repartirCampos(const QList<DefinicionCampo> &campos, const QStringList &columnas)
{
    Copia copia;
    for (int i = 0; i < campos.size(); ++i) {
        const QString &nombre = campos.at(i).nombre;
        if (!esColumnaDelSistema(nombre)) {
            copia.campos.push_back(i);
            copia.destino << columnas.value(copia.destino.size());
        }
    }
    if (copia.destino.contains(QString()))
        throw ErrorQuelon(QStringLiteral("La tabla temporal1 tiene %1 columnas y el origen %2 campos: "
                                         "la sentencia debe crear una columna por campo, en su orden.")
                              .arg(columnas.size())
                              .arg(copia.campos.size()));
    for (int i = 0; i < campos.size(); ++i) {
        for (const QString &estado : columnasEstado()) {
            if (campos.at(i).nombre.compare(estado, Qt::CaseInsensitive) == 0) {
                copia.campos.push_back(i);
                copia.destino << estado;
            }
        }
    }
    return copia;
}

// Una inserción preparada, ejecutada fila a fila en una transacción. La
// clave _clavepri se numera aquí mismo para no reescribir la tabla después.
void copiarFilas(MotorBD &motor, OrigenDatos &origen, const Copia &copia)
{
    const QStringList &destino = copia.destino;
    sqlite3 *h = motor.manejador();
    if (!h)
        throw ErrorQuelon(QStringLiteral("La base de trabajo no está abierta"));
    QStringList marcas(destino.size() + 1, QStringLiteral("?"));
    const QString insercion = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4)")
                                  .arg(sql::id(tablaTrabajo), sql::ids(destino), sql::id(columnaClave),
                                       marcas.join(QLatin1Char(',')));
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(h, insercion.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw ErrorQuelon(QStringLiteral("Error en el proceso\r\n\r\n") + insercion + QStringLiteral("\r\n\r\n") + errorSqlite(h));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> liberar(st, sqlite3_finalize);

    const QString fuente = origen.nombreFuente();
    const QString texto = QStringLiteral("Importando registros de ") + fuente;
    const qint64 total = origen.totalFilas();
    const EsperaVisible espera(texto);
    motor.empezarTransaccion();
    std::vector<Celda> fila;
    std::vector<QByteArray> auxiliares(size_t(destino.size()));
    qint64 cuenta = 0;
    while (origen.siguienteCeldas(fila)) {
        comprobarParada(textoImportacionInterrumpida);
        ++cuenta;
        if (cuenta % 100 == 0)
            interfaz().mostrarProcesando(true, total >= 0 ? QStringLiteral("%1 (%2 / %3)").arg(texto).arg(cuenta).arg(total)
                                                          : QStringLiteral("%1 (%2)").arg(texto).arg(cuenta));
        // Un valor que no se puede enlazar (demasiado grande) dejaría el del
        // registro anterior o un nulo: cada enlace se comprueba.
        for (int i = 0; i < destino.size(); ++i)
            if (const int rc = enlazarCelda(st, i + 1, fila[size_t(copia.campos[size_t(i)])], auxiliares[size_t(i)]);
                rc != SQLITE_OK)
                throw ErrorQuelon(QStringLiteral("Error al copiar el registro %1, columna %2: %3")
                                      .arg(cuenta)
                                      .arg(destino.at(i), textoErrorSqlite(rc, QString::fromUtf8(sqlite3_errstr(rc)))));
        if (const int rc = sqlite3_bind_int64(st, int(destino.size()) + 1, cuenta); rc != SQLITE_OK)
            throw ErrorQuelon(QStringLiteral("Error al copiar el registro %1: %2").arg(cuenta).arg(errorSqlite(h)));
        if (sqlite3_step(st) != SQLITE_DONE)
            throw ErrorQuelon(QStringLiteral("Error al copiar el registro %1: %2").arg(cuenta).arg(errorSqlite(h)));
        sqlite3_reset(st);
    }
    motor.confirmar();
    ultimasFilas = cuenta;
}

// Columnas de temporal1 que creó la sentencia, en su orden.
QStringList columnasDeLaSentencia(MotorBD &motor)
{
    QStringList c = motor.nombresColumnas(tablaTrabajo);
    c.removeIf([](const QString &n) {
        return columnasEstado().contains(n, Qt::CaseInsensitive) || n.compare(columnaClave, Qt::CaseInsensitive) == 0;
    });
    return c;
}

// Con temporal1 aún vacía, la rehace con las columnas de estado y con
// _clavepri como clave entera de SQLite (el propio rowid): así no hace falta
// numerar ni indexar después. Si la sentencia del usuario no se presta (por
// ejemplo, lleva restricciones de tabla), se deja como estaba y false.
bool rehacerConColumnasDelSistema(MotorBD &motor)
{
    const QStringList existentes = motor.nombresColumnas(tablaTrabajo);
    for (const QString &c : columnasEstado() + QStringList{columnaClave})
        if (existentes.contains(c, Qt::CaseInsensitive))
            return false;
    if (motor.valor(QStringLiteral("SELECT EXISTS (SELECT 1 FROM temporal1)")).toBool())
        return false;   // la sentencia del usuario ya trajo filas: no se tocan
    const QString original =
        motor.valor(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"), {tablaTrabajo})
            .toString();
    const qsizetype cierre = original.lastIndexOf(QLatin1Char(')'));
    if (cierre < 0)
        return false;
    QString anadidas;
    for (const QString &c : columnasEstado())
        anadidas += QStringLiteral(", %1 %2").arg(sql::id(c), QLatin1String(sql::tipoEntero));
    anadidas += QStringLiteral(", %1 INTEGER PRIMARY KEY").arg(sql::id(columnaClave));
    motor.ejecutar(sql::borrarTablaSiExiste(tablaTrabajo));
    try {
        motor.ejecutar(original.left(cierre) + anadidas + original.mid(cierre));
    } catch (const ErrorQuelon &) {
        motor.ejecutar(original);
        return false;
    }
    return true;
}

void construir(TDataQuelon &datos, const QString &sentencia, OrigenDatos &origen)
{
    MotorBD &motor = datos.motor();
    // El fichero es nuevo y se tira si algo falla: sin diario la carga va
    // mucho más deprisa. Al final vuelve al modo normal.
    motor.consultar(QStringLiteral("PRAGMA journal_mode=OFF"));
    motor.ejecutar(QStringLiteral("PRAGMA synchronous=OFF"));

    datos.crearTablaParametros();
    datos.ejecutarSQL(sql::borrarTablaSiExiste(tablaTrabajo));
    datos.ejecutarSQL(sentencia);
    if (!existeTabla(tablaTrabajo, motor))
        throw ErrorQuelon(QStringLiteral("La sentencia no crea la tabla temporal1:\r\n\r\n") + sentencia);
    const Copia copia = repartirCampos(origen.campos(), columnasDeLaSentencia(motor));
    rehacerConColumnasDelSistema(motor);
    datos.crearColumnasEstado();

    bool conBlancos = false;
    for (const QString &c : motor.nombresColumnas(tablaTrabajo)) {
        if (c.contains(QLatin1Char(' '))) {
            interfaz().mostrarMensaje(mensajeEspaciosEnNombre(c));
            conBlancos = true;
        }
    }
    if (conBlancos)
        throw ImportacionDetenida{};

    if (!motor.nombresColumnas(tablaTrabajo).contains(columnaClave, Qt::CaseInsensitive))
        datos.ejecutarSQL(sql::anadirColumna(tablaTrabajo, columnaClave, QLatin1String(sql::tipoEntero)));
    copiarFilas(motor, origen, copia);
    datos.crearClavePrimaria();

    motor.consultar(QStringLiteral("PRAGMA journal_mode=WAL"));
    motor.ejecutar(QStringLiteral("PRAGMA synchronous=NORMAL"));
}

} // namespace

QString tipoColumna(const DefinicionCampo &campo)
{
    switch (campo.tipo) {
    case TipoCampo::TextoVariable:
    case TipoCampo::TextoFijo:
        return campo.longitud > 0 ? sql::tipoTexto(campo.longitud) : QStringLiteral("TEXT COLLATE NOCASE");
    case TipoCampo::Memo: return QStringLiteral("TEXT COLLATE NOCASE");
    case TipoCampo::Entero16:
    case TipoCampo::Entero32:
    case TipoCampo::Entero64: return QLatin1String(sql::tipoEntero);
    case TipoCampo::Logico: return QStringLiteral("BIT");
    case TipoCampo::Doble:
    case TipoCampo::Decimal: return QLatin1String(sql::tipoDoble);
    case TipoCampo::Fecha:
    case TipoCampo::FechaHora: return QStringLiteral("DATETIME");
    case TipoCampo::Hora: return sql::tipoTexto(8);
    case TipoCampo::Binario: return QStringLiteral("BINARY");
    }
    return QStringLiteral("TEXT COLLATE NOCASE");
}

QString sentenciaCrearTemporal1(const QList<DefinicionCampo> &campos)
{
    QStringList partes;
    for (const DefinicionCampo &c : campos)
        if (!esColumnaDelSistema(c.nombre))
            partes << sql::id(c.nombre) + QLatin1Char(' ') + tipoColumna(c);
    return QStringLiteral("CREATE TABLE temporal1 (") + partes.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString rutaProyectoConExtension(const QString &ruta)
{
    const QString r = ruta.trimmed();
    if (r.isEmpty() || !QFileInfo(r).suffix().isEmpty())
        return r;
    return r + QStringLiteral(".qln");
}

QString mensajeEspaciosEnNombre(const QString &columna)
{
    return QStringLiteral("En la tabla origen el nombre del campo") + QLatin1Char(' ') + QLatin1Char('"') + columna +
           QLatin1Char('"') + QLatin1Char(' ') + QStringLiteral("tiene espacios en blanco y no se puede continuar.") +
           QStringLiteral("\n\n") + QStringLiteral("Quite los espacios en blanco en ") +
           QStringLiteral(" los nombres de los campos de la tabla de origen.");
}

qint64 filasImportadas()
{
    return ultimasFilas;
}

bool nuevoProyecto(const QString &rutaProyecto, const QString &sentencia, OrigenDatos &origen)
{
    TDataQuelon &datos = TDataQuelon::instancia();
    const QString destino = QFileInfo(rutaProyecto.trimmed()).absoluteFilePath();
    const TDataQuelon::Apertura anterior = datos.apertura();
    // Se construye al lado, con otro nombre: el fichero de destino (que
    // puede ser un proyecto valioso) solo se sustituye si todo va bien.
    const QString temporal = destino + QStringLiteral(".importando");
    ultimasFilas = 0;

    auto volverAlAnterior = [&] {
        datos.motor().cerrar();
        MotorBD::borrarBaseDatos(temporal);
        datos.volverA(anterior);
    };

    // El destino queda bloqueado desde ahora: otro programa no puede estar
    // trabajando en él ni empezar a hacerlo mientras se construye el nuevo.
    BloqueoProyecto bloqueo;
    QString error = problemaCarpetaDestino(destino);
    if (error.isEmpty() && bloqueo.tomar(destino) == BloqueoProyecto::Estado::OtroPrograma)
        error = textoAbiertoEnOtroPrograma();
    if (!error.isEmpty()) {
        interfaz().mostrarMensaje(QStringLiteral("No se puede crear el proyecto %1:\n\n%2").arg(destino, error));
        return false;
    }

    for (const QString &aviso : origen.avisos())
        interfaz().mostrarMensaje(aviso);

    MotorBD::borrarBaseDatos(temporal);
    error = MotorBD::crearBaseDatos(temporal);
    if (!error.isEmpty()) {
        interfaz().mostrarMensaje(QStringLiteral("No se puede crear el proyecto %1:\n\n%2").arg(destino, error));
        return false;
    }
    try {
        datos.fijarBaseDatos(temporal);
        datos.abrir();
        construir(datos, sentencia, origen);
    } catch (const ImportacionDetenida &) {
        volverAlAnterior();
        return false;
    } catch (const Interrupcion &) {
        volverAlAnterior();
        throw;
    } catch (const ErrorQuelon &e) {
        volverAlAnterior();
        interfaz().mostrarMensaje(QStringLiteral("No se ha podido abrir la tabla especificada") + QStringLiteral("\n\n") +
                                  e.mensaje());
        return false;
    }
    datos.motor().cerrar();

    if (QFileInfo::exists(destino)) {
        if (!QFile::remove(destino)) {
            volverAlAnterior();
            interfaz().mostrarMensaje(QStringLiteral("El proyecto no se puede sobreescribir"));
            return false;
        }
        MotorBD::borrarBaseDatos(destino);
    }
    if (!QFile::rename(temporal, destino)) {
        volverAlAnterior();
        interfaz().mostrarMensaje(QStringLiteral("No se puede crear el proyecto %1").arg(destino));
        return false;
    }
    datos.adoptarBloqueo(std::move(bloqueo));
    datos.fijarBaseDatos(destino);
    datos.abrir();
    escribirLog(QStringLiteral("Proyecto %1 creado con %2 registros de %3")
                    .arg(destino)
                    .arg(ultimasFilas)
                    .arg(origen.nombreFuente()));
    return true;
}

} // namespace quelon
