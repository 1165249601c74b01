// Cliente directo del banco de localización: pide a los servicios las
// coordenadas (codificarListaNumeros) y las unidades de todas las capas
// (codificarListaCapas) de cada dirección de la entrada, por lotes, con los
// clientes SOAP del programa, y escribe lo que contestan como una tabla CSV
// igual que la exportación de un proyecto codificado.
//   banco-localizacion ENTRADA SERVIDOR [--ed50] [--lote N] [--solo coordenadas|unidades]
// ENTRADA.csv: ID,CODVIA,TIPONUM,NUMERO,CALIF (sin comillas). ENTRADA.qln:
// un proyecto con las columnas ID, CODVIA, TNUM, NUM2 y CAL2 del banco de
// lotes; sus direcciones distintas se leen dentro del tiempo medido, como
// las lee el proceso.
// Salida: ID,CODVIA,Coord_X,Coord_Y,SU_<campo><aa>... por la salida estándar;
// "direcciones=N lotes=M segundos=S" por la de errores.

#include "base/errorQuelon.h"
#include "store/motorBD.h"
#include "services/codificadorNumero.h"
#include "services/transporteSoap.h"
#include "services/asignarUnidadesTerritoriales.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

using namespace quelon;

namespace {

struct Direccion {
    QString id, via, tipo, numero, calificador;
};

QList<Direccion> leerProyecto(const QString &ruta)
{
    MotorBD motor(QStringLiteral("banco"));
    motor.abrir(ruta, MotorBD::Modo::Lectura);
    QSqlQuery q = motor.consultar(QStringLiteral("select min(ID), CODVIA, TNUM, NUM2, CAL2 from temporal1 "
                                                 "group by CODVIA, TNUM, NUM2, CAL2"));
    QList<Direccion> l;
    while (q.next())
        l.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                  q.value(4).toString()});
    return l;
}

QList<Direccion> leerEntrada(const QString &ruta)
{
    if (ruta.endsWith(QLatin1String(".qln")))
        return leerProyecto(ruta);
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw ErrorQuelon(QStringLiteral("No se puede leer %1").arg(ruta));
    QList<Direccion> l;
    f.readLine();   // cabecera
    while (!f.atEnd()) {
        const QStringList c = QString::fromUtf8(f.readLine()).trimmed().split(QLatin1Char(','));
        if (c.size() == 5)
            l.append({c[0], c[1], c[2], c[3], c[4]});
    }
    return l;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList a = app.arguments();
    const bool ed50 = a.removeAll(QStringLiteral("--ed50")) > 0;
    int lote = 100;
    if (const qsizetype i = a.indexOf(QStringLiteral("--lote")); i > 0 && i + 1 < a.size()) {
        lote = std::max(1, a.at(i + 1).toInt());
        a.remove(i, 2);
    }
    // Un solo servicio, para compararlo con la orden de quelon-lote que lo usa.
    QString solo;
    if (const qsizetype i = a.indexOf(QStringLiteral("--solo")); i > 0 && i + 1 < a.size()) {
        solo = a.at(i + 1);
        a.remove(i, 2);
    }
    const bool conNumeros = solo != QLatin1String("unidades"), conCapas = solo != QLatin1String("coordenadas");
    if (a.size() != 3) {
        QTextStream(stderr) << "Uso: banco-localizacion ENTRADA.csv|ENTRADA.qln SERVIDOR [--ed50] [--lote N] [--solo coordenadas|unidades]\n";
        return 2;
    }
    QTextStream out(stdout);
    try {
        QElapsedTimer reloj;
        reloj.start();
        const QList<Direccion> direcciones = leerEntrada(a.at(1));
        const QString servidor = a.at(2);
        auto numeros = crearProxyCodificadorNumero(false, servidor + QStringLiteral("/quelon2/services/CodificadorNumero"),
                                                   soap::transporteConvenio());
        auto unidades = crearProxyAsignarUnidadesTerritoriales(
            false, servidor + QStringLiteral("/quelon2/services/AsignarUnidadesTerritoriales"), soap::transporteConvenio());
        QStringList codigos, campos;
        for (const auto &capa : unidades->listaCapas(QString()).listaCapas)
            if (capa) {
                codigos << QString::number(capa->codigoCapa);
                campos << QStringLiteral("SU_") + capa->nombreCampoCapa + capa->anno.mid(2, 2);
            }
        out << "ID,CODVIA,Coord_X,Coord_Y," << campos.join(QLatin1Char(',')) << '\n';
        qint64 lotes = 0;
        for (qsizetype inicio = 0; inicio < direcciones.size(); inicio += lote) {
            const QList<Direccion> parte = direcciones.mid(inicio, lote);
            ListaNumerosBean pedidoNumeros;
            ListaFiltroCapasBean pedidoCapas;
            for (qsizetype i = 0; i < parte.size(); ++i) {
                const Direccion &d = parte.at(i);
                NumeroBean n;
                n.codigoVia = d.via;
                n.claveFich = QString::number(i);
                n.tipoNumero = d.tipo;
                n.numero = d.numero;
                n.calificador = d.calificador;
                n.proyeccion = ed50 ? QStringLiteral("ED50") : QStringLiteral("ETRS89");
                pedidoNumeros.listaNumeros.append(n);
                FiltroCapasBean c;
                c.cmun = d.via.left(3);
                c.cvia = d.via;
                c.TNumero = d.tipo;
                c.numero = d.numero;
                c.calif = d.calificador;
                c.capasAcodif = codigos.join(QLatin1Char(','));
                c.claveFich = QString::number(i);
                pedidoCapas.listaFiltroCapas.append(c);
            }
            const Lista<ResCodificarNumero> rn =
                conNumeros ? numeros->codificarListaNumeros(pedidoNumeros) : Lista<ResCodificarNumero>();
            const Lista<ResCodificarCapa> rc =
                conCapas ? unidades->codificarListaCapas(pedidoCapas) : Lista<ResCodificarCapa>();
            ++lotes;
            for (qsizetype i = 0; i < parte.size(); ++i) {
                const bool hayNumero = i < rn.size() && rn.at(i);
                const bool hayCapas = i < rc.size() && rc.at(i);
                QStringList zonas = hayCapas ? QString(rc.at(i)->resulCodif).remove(QLatin1Char('#')).split(QLatin1Char(','))
                                             : QStringList();
                zonas.resize(campos.size());
                out << parte.at(i).id << ',' << parte.at(i).via << ',' << (hayNumero ? rn.at(i)->x : QString()) << ','
                    << (hayNumero ? rn.at(i)->y : QString()) << ',' << zonas.join(QLatin1Char(',')) << '\n';
            }
        }
        QTextStream(stderr) << QStringLiteral("direcciones=%1 lotes=%2 segundos=%3\n")
                                   .arg(direcciones.size())
                                   .arg(lotes)
                                   .arg(reloj.elapsed() / 1000.0, 0, 'f', 2);
    } catch (const ErrorQuelon &e) {
        QTextStream(stderr) << e.mensaje() << '\n';
        return 1;
    }
    return 0;
}
