/*
 * Runs quelon-lote as a separate process for tests and builds the projects and input files those
 * runs use. A Lote is bound to one working folder: lanzar starts the child there with TMPDIR set
 * to folder/tmp and "--ini folder/quelon.ini" placed before the caller's arguments, optionally
 * capping file size inside the child. esperar collects the exit code and output, killing the child
 * on timeout, and ejecutar chains the two and frees the process. The free functions create a
 * sample project, read a count from one, and generate hostile input files with a Python script.
 */
#include "loteEnPrueba.h"

#include "comun/utilPrueba.h"
#include "store/dialectoSQL.h"
#include "store/motorBD.h"

#include <QDir>
#include <QProcessEnvironment>

#include <sys/resource.h>

namespace quelon::prueba {

Lote::Lote(const QString &carpeta) : carpeta_(carpeta)
{
    // Created up front so the TMPDIR handed to every child already exists.
    QDir(carpeta_).mkpath(QStringLiteral("tmp"));
}

QProcess *Lote::lanzar(const QStringList &argumentos, QObject *dueno) const
{
    auto *p = new QProcess(dueno);
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("TMPDIR"), temporales());
    p->setProcessEnvironment(entorno);
    p->setWorkingDirectory(carpeta_);
    // The modifier runs in the child before exec, so only quelon-lote gets the limit; soft and
    // hard are both the byte count, and 0 installs nothing.
    if (limiteFicheros_ > 0)
        p->setChildProcessModifier([l = rlim_t(limiteFicheros_)] {
            const rlimit r{l, l};
            ::setrlimit(RLIMIT_FSIZE, &r);
        });
    p->start(ejecutable(QStringLiteral("quelon-lote")), QStringList{QStringLiteral("--ini"), ruta(QStringLiteral("quelon.ini"))} +
                                                            argumentos);
    // Waits for the start so callers can use processId right away, for example to send a signal.
    p->waitForStarted();
    return p;
}

SalidaLote Lote::esperar(QProcess *p, int esperaMs)
{
    SalidaLote s;
    // Uno que ya terminó (esperado girando el bucle de eventos) no se espera.
    if (p->state() != QProcess::NotRunning && !p->waitForFinished(esperaMs)) {
        // On timeout the child is killed and estado stays at -1.
        p->kill();
        p->waitForFinished();
    } else if (p->exitStatus() == QProcess::NormalExit) {
        s.estado = p->exitCode();
    }
    s.salida = QString::fromUtf8(p->readAllStandardOutput());
    s.errores = QString::fromUtf8(p->readAllStandardError());
    return s;
}

SalidaLote Lote::ejecutar(const QStringList &argumentos, int esperaMs) const
{
    QProcess *p = lanzar(argumentos, nullptr);
    const SalidaLote s = esperar(p, esperaMs);
    // Created without a parent, so it is deleted here once the output is read.
    delete p;
    return s;
}

QString Lote::ruta(const QString &relativa) const
{
    return QDir(carpeta_).filePath(relativa);
}

QString Lote::temporales() const
{
    return ruta(QStringLiteral("tmp"));
}

QStringList Lote::restos() const
{
    // The trailing * also matches names with extra suffixes; Dirs and Hidden include the hidden
    // folders of exports.
    QStringList r = QDir(carpeta_).entryList({QStringLiteral("*.importando*"), QStringLiteral("*.exportando*"),
                                              QStringLiteral("*.copiando*")},
                                             QDir::Files | QDir::Dirs | QDir::Hidden);
    // Every file left in tmp counts, with no name filter.
    r += QDir(temporales()).entryList(QDir::Files | QDir::Hidden);
    return r;
}

void crearProyectoMunicipios(const QString &ruta, int filas)
{
    MotorBD m(QStringLiteral("crear"));
    m.abrir(ruta);
    m.ejecutar(QStringLiteral("create table temporal1 (MUNI %1, C3 %2, __estadoCalle INTEGER, __estadoMunic INTEGER, "
                              "__estadoNorma INTEGER, __estadoCoord INTEGER, __estadoUnEst INTEGER, "
                              "_clavepri INTEGER PRIMARY KEY)")
                   .arg(sql::tipoTexto(60), sql::tipoTexto(3)));
    // One transaction for all inserts.
    m.empezarTransaccion();
    QSqlQuery ins = m.preparar(QStringLiteral("insert into temporal1 (MUNI) values (?)"));
    for (int i = 0; i < filas; ++i) {
        // Only MUNI is bound, so every other column starts null; filas = 3 gives "Lugar 0", "Lugar
        // 1", "Lugar 2".
        ins.addBindValue(QStringLiteral("Lugar %1").arg(i));
        MotorBD::ejecutarPreparada(ins);
    }
    m.confirmar();
    m.ejecutar(QStringLiteral("create table parametros (nombre TEXT(50), valor TEXT(50), tipo TEXT(2))"));
}

qint64 contar(const QString &proyecto, const QString &select)
{
    MotorBD m(QStringLiteral("contar"));
    m.abrir(proyecto, MotorBD::Modo::Lectura);
    return m.valor(select).toLongLong();
}

bool generarHostiles(const QString &carpeta, const QStringList &casos)
{
    return QProcess::execute(QStringLiteral("python3"), QStringList{QStringLiteral(FICHEROS_HOSTILES), carpeta} + casos) == 0;
}

QString ficheroHostil(const QString &carpeta, const QString &caso)
{
    // The extension is the case name up to its first '-': "dbf-cp1252" gives "dbf-cp1252.dbf", and
    // "csv" gives "csv.csv".
    return QDir(carpeta).filePath(caso + QLatin1Char('.') + caso.section(QLatin1Char('-'), 0, 0));
}

} // namespace quelon::prueba
