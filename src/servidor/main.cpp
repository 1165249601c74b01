// quelon-servicios: los seis servicios web sobre la región de prueba.
//   quelon-servicios --generar DIR [--semilla N] [--registros N] [--municipios N] [--vias N] [--erratas P]
//                    [--sospechosas N]
//   quelon-servicios --datos DIR [--puerto N] [opciones de fallos]

#include "base/configQuelon.h"
#include "servidor/motorVeloria.h"
#include "servidor/muestraVeloria.h"
#include "servidor/regionVeloria.h"
#include "servidor/serviciosSoap.h"
#include "servidor/visorTornelo.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>

using namespace quelon::servidor;

namespace {

// One stream per descriptor, created on first use and shared by every caller; text may stay
// buffered until a flush or program exit.
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// Printed to stderr whenever parsing fails or the command line does not name exactly one of
// --generar and --datos.
const char *ayuda =
    "Uso:\n"
    "  quelon-servicios --generar DIR [--semilla N] [--registros N] [--municipios N] [--vias N]\n"
    "                   [--erratas P] [--sospechosas N]\n"
    "      Escribe en DIR los datos de referencia de la Comunidad de Veloria y las tablas\n"
    "      de muestra muestra.dbf y muestra.xlsx (5000 registros por defecto) con verdad.csv.\n"
    "      --erratas: porcentaje de municipios de la muestra tecleados con una errata (6).\n"
    "      --sospechosas: N portales urbanos con coordenadas erróneas a propósito (lejos de su\n"
    "      vía, X a 0 o fuera de la región), listados en sospechosas.tsv (0).\n"
    "  quelon-servicios --datos DIR [--puerto N] [--espera-cabeceras MS] [--espera-inactiva MS] [fallos]\n"
    "      Sirve los seis servicios en 127.0.0.1 (puerto 8180 por defecto) hasta que se detiene,\n"
    "      y en /tornelo_web/ un visor del callejero que resalta la vía o el municipio buscados.\n"
    "      Una petición que no llega entera en --espera-cabeceras (10000 ms) se contesta 408 y se\n"
    "      cierra; una conexión sin peticiones se cierra a los --espera-inactiva (30000 ms).\n"
    "      Fallos a petición (porcentajes de 0 a 100):\n"
    "        --latencia MS --variacion MS   retraso añadido a cada respuesta, más un azar de hasta MS\n"
    "        --fallos P                     respuestas HTTP 500 con un Fault\n"
    "        --cortes P                     conexiones cerradas sin respuesta\n"
    "        --cortas P                     matrices de respuesta con menos elementos\n"
    "        --tipo-e P                     vías contestadas con tipo \"E\"\n"
    "        --lentas P [--lentitud MS]     respuestas más lentas que el tiempo de espera\n"
    "                                       del cliente (65000 ms por defecto)\n"
    "        --semilla-fallos N             semilla de la elección de las peticiones que fallan\n";

// Parsed command line: each option mapped to its raw text value, with the first parsing problem in
// error, which stays empty on success.
struct Argumentos {
    QHash<QString, QString> valores;
    QString error;
};

// Every accepted option takes exactly one value. Parsing starts after the program name and stops
// at the first unknown word or at an option with nothing after it. A repeated option keeps its
// last value. For example, "--datos d --puerto" gives the error for the missing value of --puerto.
Argumentos leerArgumentos(const QStringList &lista)
{
    static const QStringList conValor = {
        QStringLiteral("--generar"), QStringLiteral("--semilla"), QStringLiteral("--registros"), QStringLiteral("--municipios"),
        QStringLiteral("--vias"), QStringLiteral("--datos"), QStringLiteral("--puerto"), QStringLiteral("--latencia"),
        QStringLiteral("--variacion"), QStringLiteral("--fallos"), QStringLiteral("--cortes"), QStringLiteral("--cortas"),
        QStringLiteral("--tipo-e"), QStringLiteral("--lentas"), QStringLiteral("--lentitud"), QStringLiteral("--semilla-fallos"),
        QStringLiteral("--erratas"), QStringLiteral("--sospechosas"), QStringLiteral("--espera-cabeceras"),
        QStringLiteral("--espera-inactiva")};
    Argumentos a;
    for (int i = 1; i < lista.size(); ++i) {
        if (!conValor.contains(lista[i])) {
            a.error = QStringLiteral("Opción desconocida: %1").arg(lista[i]);
            break;
        }
        if (i + 1 >= lista.size()) {
            a.error = QStringLiteral("Falta el valor de %1").arg(lista[i]);
            break;
        }
        // The value is taken verbatim even if it looks like an option: "--datos --puerto" stores
        // "--puerto" as the folder.
        a.valores.insert(lista[i], lista[i + 1]);
        ++i;
    }
    return a;
}

// Leaves valor untouched and succeeds when the option is absent, so the caller's initial value
// acts as the default. A present value must parse as an integer within minimo..maximo; otherwise
// the allowed range is printed and false is returned. For example, "--vias 1" fails against
// 2..2000.
bool entero(const Argumentos &a, const char *opcion, qint64 minimo, qint64 maximo, qint64 &valor)
{
    const QString nombre = QString::fromLatin1(opcion);
    if (!a.valores.contains(nombre))
        return true;
    bool ok = false;
    const qint64 v = a.valores.value(nombre).toLongLong(&ok);
    if (!ok || v < minimo || v > maximo) {
        err() << QStringLiteral("%1 debe ser un número entre %2 y %3\n").arg(nombre).arg(minimo).arg(maximo);
        return false;
    }
    valor = v;
    return true;
}

// Exit codes: 2 for an invalid option, 1 for a folder or data error, 0 after writing everything.
int generar(const Argumentos &a)
{
    // The typo-rate default is scaled by 100 and rounded so it is validated as a whole percentage
    // like the option; it is divided back by 100 for the generator.
    qint64 semilla = 1, registros = 5000, municipios = 14, vias = 30, erratas = qRound64(erratasPorDefecto * 100),
           sospechosas = 0;
    // Short-circuits at the first invalid option, so only that one is reported and nothing is
    // created.
    if (!entero(a, "--semilla", 0, std::numeric_limits<qint64>::max(), semilla) || !entero(a, "--registros", 0, 1000000, registros)
        || !entero(a, "--municipios", 1, 999, municipios) || !entero(a, "--vias", 2, 2000, vias)
        || !entero(a, "--erratas", 0, 100, erratas) || !entero(a, "--sospechosas", 0, 10000, sospechosas))
        return 2;
    const QString carpeta = a.valores.value(QStringLiteral("--generar"));
    // mkpath also creates missing parent folders and succeeds if the folder already exists.
    if (!QDir().mkpath(carpeta)) {
        err() << QStringLiteral("No se puede crear la carpeta %1\n").arg(carpeta);
        return 1;
    }
    OpcionesGeneracion o;
    o.semilla = quint64(semilla);
    o.municipios = int(municipios);
    o.vias = int(vias);
    Region region = generarRegion(o);
    // Runs on the region before it is saved and before the sample is generated from it.
    if (sospechosas > 0)
        if (const QString e = plantarSospechosas(region, int(sospechosas), o.semilla, carpeta); !e.isEmpty()) {
            err() << e << '\n';
            return 1;
        }
    if (const QString e = guardarRegion(region, carpeta); !e.isEmpty()) {
        err() << e << '\n';
        return 1;
    }
    GeneradorMuestra generador(region, o.semilla, erratas / 100.0);
    EscritorMuestra escritor;
    QString e = escritor.abrir(carpeta);
    // Only an error from abrir stops this loop; in that case no record is written.
    for (qint64 i = 0; e.isEmpty() && i < registros; ++i)
        escritor.escribir(generador.siguiente());
    // cerrar runs even when abrir failed, but its error counts only if there was none before, so
    // the first error is the one reported.
    if (const QString alCerrar = escritor.cerrar(); e.isEmpty())
        e = alCerrar;
    if (!e.isEmpty()) {
        err() << e << '\n';
        return 1;
    }
    const QDir dir(carpeta);
    out() << QStringLiteral("Comunidad de Veloria: %1 municipios, %2 vías, %3 portales; %4 registros de muestra en %5\n")
                 .arg(region.municipios.size()).arg(region.vias.size()).arg(region.portales.size()).arg(registros)
                 .arg(QDir::toNativeSeparators(dir.absolutePath()));
    return 0;
}

// Same rules as entero with a 0..100 range; valor stays unchanged when the option is absent.
bool porcentaje(const Argumentos &a, const char *opcion, double &valor)
{
    qint64 v = 0;
    if (!entero(a, opcion, 0, 100, v))
        return false;
    valor = double(v);
    return true;
}

int servir(const Argumentos &a)
{
    qint64 puerto = quelon::config::puertoPorDefecto, latencia = 0, variacion = 0, lentitud = 65000, semilla = 1;
    qint64 esperaCabeceras = ServidorHttp::esperaCabecerasPorDefecto, esperaInactiva = ServidorHttp::esperaInactivaPorDefecto;
    OpcionesFallos f;
    // Every option is validated before any data is read; the first invalid one ends with exit code
    // 2.
    if (!entero(a, "--espera-cabeceras", 100, 3600000, esperaCabeceras) || !entero(a, "--espera-inactiva", 100, 3600000, esperaInactiva)
        || !entero(a, "--puerto", 1, 65535, puerto) || !entero(a, "--latencia", 0, 600000, latencia)
        || !entero(a, "--variacion", 0, 600000, variacion) || !entero(a, "--lentitud", 0, 3600000, lentitud)
        || !entero(a, "--semilla-fallos", 0, std::numeric_limits<qint64>::max(), semilla) || !porcentaje(a, "--fallos", f.fallos)
        || !porcentaje(a, "--cortes", f.cortes) || !porcentaje(a, "--cortas", f.cortas) || !porcentaje(a, "--tipo-e", f.tipoE)
        || !porcentaje(a, "--lentas", f.lentas))
        return 2;
    // These int conversions cannot overflow, since every validated range ends at or below 3600000.
    f.latenciaMs = int(latencia);
    f.variacionMs = int(variacion);
    f.lentitudMs = int(lentitud);
    f.semilla = quint64(semilla);

    const QString carpeta = a.valores.value(QStringLiteral("--datos"));
    Region region;
    // After a read error, the command that would generate data in the same folder is suggested.
    if (const QString e = leerRegion(carpeta, region); !e.isEmpty()) {
        err() << e << '\n' << QStringLiteral("Genere los datos con: quelon-servicios --generar %1\n").arg(carpeta);
        return 1;
    }
    // region is moved into the engine below, so its counts are taken and the viewer is built while
    // it still holds the data.
    const int municipios = int(region.municipios.size()), vias = int(region.vias.size());
    const VisorTornelo visor(region);
    MotorVeloria motor(std::move(region), carpeta);
    ServiciosSoap servicios(motor, f);
    // Requests whose path belongs to the viewer go to it and all others go to the SOAP services.
    // The lambda captures locals by reference, and they stay alive because the event loop runs
    // inside this function.
    ServidorHttp servidor([&servicios, &visor](const PeticionHttp &p) {
        return VisorTornelo::esRutaVisor(p.ruta) ? visor.atender(p) : servicios.atender(p);
    });
    servidor.fijarEsperas(int(esperaCabeceras), int(esperaInactiva));
    // Listens only on the loopback interface.
    if (!servidor.listen(QHostAddress::LocalHost, quint16(puerto))) {
        err() << QStringLiteral("No se puede escuchar en 127.0.0.1:%1: %2\n").arg(puerto).arg(servidor.errorString());
        return 1;
    }
    out() << QStringLiteral("Servicios de la Comunidad de Veloria (%1 municipios, %2 vías) en http://127.0.0.1:%3/quelon2/services/\n")
                 .arg(municipios).arg(vias).arg(puerto);
    // Flushed so the ready line appears before the event loop blocks, for instance when stdout is
    // a pipe.
    out().flush();
    // Blocks serving requests until the application quits; its result becomes the exit code.
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Argumentos a = leerArgumentos(app.arguments());
    // The equality holds when both modes or neither are given, which, like a parse error, prints
    // the help and exits with 2.
    if (!a.error.isEmpty() || a.valores.contains(QStringLiteral("--generar")) == a.valores.contains(QStringLiteral("--datos"))) {
        if (!a.error.isEmpty())
            err() << a.error << '\n';
        err() << ayuda;
        return 2;
    }
    if (a.valores.contains(QStringLiteral("--generar")))
        return generar(a);
    return servir(a);
}
