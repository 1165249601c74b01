#include "store/dataQuelon.h"

#include "base/configQuelon.h"
#include "base/interfazUsuario.h"
#include "base/registroActividad.h"
#include "store/dialectoSQL.h"
#include "base/errorQuelon.h"
#include "store/ficheroProyecto.h"
#include "store/respuestasPendientes.h"
#include "store/utilQuelon.h"

#include <QFileInfo>


namespace quelon {

namespace {
TDataQuelon *unico = nullptr;
}

TDataQuelon::TDataQuelon()
{
    unico = this;
    fijarBaseDatos(config::rutaBaseDatosPorDefecto());
}

TDataQuelon &TDataQuelon::instancia()
{
    Q_ASSERT(unico);
    return *unico;
}

void TDataQuelon::fijarBaseDatos(const QString &ruta)
{
    rutaBase_ = ruta.trimmed();
    lectura_ = false;
    otroPrograma_ = false;
}

void TDataQuelon::abrir()
{
    if (motor_.abierta() && motor_.ruta() == rutaBase_)
        return;
    motor_.abrir(rutaBase_, lectura_ ? MotorBD::Modo::Lectura : MotorBD::Modo::Escritura);
    if (otroPrograma_)
        motor_.fijarMotivoSoloLectura(textoAbiertoEnOtroPrograma());
}

namespace {

void aplicarPendientesAlAbrir(MotorBD &motor)
{
    // Una ejecución que no acabó (una caída) dejó respuestas anotadas: llegan
    // ya a temporal1. Si no se puede (disco lleno), el proyecto se abre igual
    // y se intenta de nuevo al empezar la siguiente ejecución.
    try {
        aplicarRespuestasPendientes(motor);
    } catch (const ErrorQuelon &e) {
        escribirLog(QStringLiteral("No se han podido llevar las respuestas pendientes a temporal1: ") + e.mensaje());
    }
}

// Quien abre el proyecto solo para leerlo (exportar, ver sus cifras) lee
// también las respuestas anotadas: si ningún otro programa lo tiene
// abierto, llegan antes a temporal1 con una conexión y un bloqueo de un
// momento.
void aplicarPendientesAntesDeLeer(const QString &ruta)
{
    try {
        {
            MotorBD lectura(QStringLiteral("pendientes-lectura"));
            lectura.abrir(ruta, MotorBD::Modo::Lectura);
            if (!hayRespuestasPendientes(lectura))
                return;
        }
        BloqueoProyecto bloqueo;
        if (bloqueo.tomar(ruta) != BloqueoProyecto::Estado::Tomado)
            return;
        MotorBD motor(QStringLiteral("pendientes"));
        motor.abrir(ruta);
        aplicarPendientesAlAbrir(motor);
    } catch (const ErrorQuelon &) {
        // Se lee lo que hay: leer no debe fallar por esto.
    }
}

} // namespace

void TDataQuelon::abrirProyecto(const QString &ruta, Acceso acceso)
{
    const QString limpia = ruta.trimmed();
    // Se comprueba sin escribir nada: abrir para escribir un fichero que no
    // es un proyecto (uno vacío, otra base de datos) lo convertiría en uno.
    const QString problema = comprobarProyecto(limpia);
    if (!problema.isEmpty())
        throw ErrorQuelon(problema);
    if (acceso == Acceso::Lectura)
        aplicarPendientesAntesDeLeer(limpia);
    BloqueoProyecto nuevo;
    bool otroPrograma = false, soloLeer = acceso == Acceso::Lectura;
    if (acceso != Acceso::Lectura) {
        switch (nuevo.tomar(limpia)) {
        case BloqueoProyecto::Estado::Tomado:
        case BloqueoProyecto::Estado::YaEsNuestro: break;
        case BloqueoProyecto::Estado::OtroPrograma:
            if (acceso == Acceso::Escritura)
                throw ErrorQuelon(textoAbiertoEnOtroPrograma());
            otroPrograma = soloLeer = true;
            break;
        case BloqueoProyecto::Estado::SinPermiso:
            // Sin permiso en la carpeta nadie puede escribir en el proyecto.
            if (acceso == Acceso::Escritura)
                throw ErrorQuelon(QStringLiteral("El proyecto %1 no se puede modificar: %2")
                                      .arg(limpia, problemaCarpetaDestino(limpia)));
            soloLeer = true;
            break;
        }
    }
    const Apertura anterior = apertura();
    motor_.cerrar();
    rutaBase_ = limpia;
    lectura_ = soloLeer;
    otroPrograma_ = otroPrograma;
    try {
        abrir();
    } catch (const ErrorQuelon &) {
        volverA(anterior);
        throw;
    }
    // El bloqueo del proyecto anterior se suelta ahora que el nuevo está abierto.
    if (nuevo.tomado())
        bloqueo_ = std::move(nuevo);
    else if (mismoFichero(bloqueo_.ruta(), limpia))
        bloqueo_.renovar();
    else
        bloqueo_.soltar();
    if (!soloLeer)
        aplicarPendientesAlAbrir(motor_);
}


void TDataQuelon::adoptarBloqueo(BloqueoProyecto &&bloqueo)
{
    if (bloqueo.tomado()) {
        bloqueo_ = std::move(bloqueo);
        bloqueo_.renovar();
    }
}

TDataQuelon::Apertura TDataQuelon::apertura() const
{
    return {rutaBase_, motor_.abierta(), lectura_, otroPrograma_};
}

void TDataQuelon::volverA(const Apertura &a)
{
    motor_.cerrar();
    rutaBase_ = a.ruta;
    lectura_ = a.lectura;
    otroPrograma_ = a.otroPrograma;
    if (!a.abierta)
        return;
    try {
        abrir();
    } catch (const ErrorQuelon &) {
        // Ya no se puede abrir: queda sin base abierta.
    }
}

int TDataQuelon::ejecutarSQL(const QString &sentencia, const QVariantList &parametros)
{
    try {
        return motor_.ejecutar(sentencia, parametros);
    } catch (const ErrorQuelon &e) {
        throw ErrorQuelon(QLatin1String("Error en el proceso\r\n\r\n") + sentencia +
                          QLatin1String("\r\n\r\n") + e.mensaje());
    }
}

qint64 TDataQuelon::consultarEntero(const QString &select, const QVariantList &parametros)
{
    return motor_.valor(select, parametros).toLongLong();
}

void TDataQuelon::crearTablaParametros()
{
    ejecutarSQL(sql::borrarTablaSiExiste(QStringLiteral("parametros")));
    ejecutarSQL(QStringLiteral("create table parametros (nombre TEXT(50) COLLATE NOCASE, valor TEXT(50), tipo TEXT(2))"));
}

void TDataQuelon::guardarParametro(const QString &nombre, const QString &valor, const QString &tipo)
{
    const bool existe = motor_.valor(QStringLiteral("select count(*) from parametros where nombre=?"), {nombre}).toInt() > 0;
    if (existe)
        ejecutarSQL(QStringLiteral("update parametros set valor=? where nombre=?"), {valor, nombre});
    else
        ejecutarSQL(QStringLiteral("insert into parametros values(?, ?, ?)"), {nombre, valor, tipo});
}

QList<TDataQuelon::Parametro> TDataQuelon::leerParametros()
{
    QList<Parametro> lista;
    QSqlQuery q = motor_.consultar(QStringLiteral("select nombre, valor, tipo from parametros order by rowid"));
    while (q.next())
        lista.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return lista;
}

void TDataQuelon::crearColumnasEstado()
{
    const QStringList existentes = motor_.nombresColumnas(QStringLiteral("temporal1"));
    for (const QString &c : columnasEstado()) {
        if (existentes.contains(c, Qt::CaseInsensitive))
            continue;
        try {
            ejecutarSQL(sql::anadirColumna(QStringLiteral("temporal1"), c, QLatin1String(sql::tipoEntero)));
        } catch (const ErrorQuelon &) {
            // Como en el original: una columna que no se puede añadir se deja como está.
        }
    }
}

void TDataQuelon::crearClavePrimaria()
{
    // SQLite no añade columnas autoincrementales con ALTER TABLE: la clave se
    // rellena con el rowid y un disparador numera las filas que lleguen después.
    try {
        // La importación crea _clavepri como clave entera de la tabla (el
        // rowid): ya es única y se numera sola.
        if (motor_.valor(QStringLiteral("SELECT pk FROM pragma_table_info('temporal1') WHERE name = '_clavepri' COLLATE NOCASE"))
                .toInt() > 0)
            return;
        if (!motor_.nombresColumnas(QStringLiteral("temporal1")).contains(QStringLiteral("_clavepri"), Qt::CaseInsensitive))
            ejecutarSQL(sql::anadirColumna(QStringLiteral("temporal1"), QStringLiteral("_clavepri"), QLatin1String(sql::tipoEntero)));
        ejecutarSQL(QStringLiteral("UPDATE temporal1 SET _clavepri = rowid WHERE _clavepri IS NULL"));
        ejecutarSQL(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS [_clavepri_IDX] ON temporal1 (_clavepri)"));
        ejecutarSQL(QStringLiteral(
            "CREATE TRIGGER IF NOT EXISTS [temporal1_clavepri_nueva] AFTER INSERT ON temporal1 "
            "WHEN new._clavepri IS NULL BEGIN "
            "UPDATE temporal1 SET _clavepri = (SELECT coalesce(max(_clavepri), 0) + 1 FROM temporal1) "
            "WHERE rowid = new.rowid; END"));
    } catch (const ErrorQuelon &) {
        // Fallos ignorados: repetir la operación sobre la misma tabla es inocuo.
    }
}

void TDataQuelon::crearIndice(const QString &tabla, const QString &indice, bool unico, const QStringList &columnas)
{
    crearIndiceSql(tabla, indice, unico, columnas, sql::ids(columnas));
}

void TDataQuelon::crearIndice(const QString &tabla, const QString &indice, const QStringList &columnas,
                              const QStringList &terminos)
{
    crearIndiceSql(tabla, indice, false, columnas, terminos.join(QLatin1String(", ")));
}

void TDataQuelon::crearIndiceSql(const QString &tabla, const QString &indice, bool unico,
                                 const QStringList &columnas, const QString &terminos)
{
    const QString nombre = sql::nombreIndice(tabla, indice);
    const EsperaVisible espera(QStringLiteral("Creando indice por ") + columnas.join(QLatin1String(", ")) +
                               QStringLiteral(" en la tabla ") + tabla);
    ejecutarSQL(QStringLiteral("DROP INDEX IF EXISTS ") + sql::id(nombre));
    ejecutarSQL(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                    .arg(unico ? QStringLiteral("UNIQUE ") : QString(), sql::id(nombre), sql::id(tabla), terminos));
}

} // namespace quelon
