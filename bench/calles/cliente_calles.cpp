// Cliente desnudo del banco de calles: manda al servicio las mismas calles
// distintas que el motor (agrupadas como tempCalles, con los mismos valores
// enviados), por lotes con el mismo cliente SOAP, y no escribe nada.
//   banco-calles PROYECTO.qln URL_SERVICIO LOTE [MUNICIPIO TIPO NOMBRE]
// Imprime: calles=N lotes=M codificadas=C segundos=S

#include "base/errorQuelon.h"
#include "services/codificadorVia.h"
#include "store/dialectoSQL.h"
#include "store/motorBD.h"
#include "store/utilQuelon.h"
#include "streets/motorCalles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

using namespace quelon;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 4) {
        QTextStream(stderr) << "Uso: banco-calles PROYECTO.qln URL_SERVICIO LOTE [MUNICIPIO TIPO NOMBRE]\n";
        return 2;
    }
    const int lote = a.at(3).toInt();
    const QString mun = sql::id(a.value(4, QStringLiteral("nuva_cmun3")));
    const QString tipo = sql::id(a.value(5, QStringLiteral("TIPOVIA")));
    const QString nombre = sql::id(a.value(6, QStringLiteral("NOMBREVIA")));
    try {
        MotorBD motor(QStringLiteral("banco"));
        motor.abrir(a.at(1));
        QElapsedTimer reloj;
        reloj.start();
        // Lectura incluida en el tiempo: el motor también la hace.
        QList<ViaBean> calles;
        QSqlQuery q = motor.consultar(QStringLiteral("select %1, %2, %3 from temporal1 where %3 is not null and %3 <> '' "
                                                     "group by %1, %2, %3, [__EstadoCalle]")
                                          .arg(mun, tipo, nombre));
        while (q.next()) {
            ViaBean v;
            v.cmun = rellenarMunicipio(q.value(0).toString());
            v.tipoVia = normalizarLiteral(q.value(1).toString());
            v.literalVia = limpiarTexto(q.value(2).toString());
            v.tipoCodif = QStringLiteral("3");
            v.diccionario = QStringLiteral("KOVA_CALLES");
            calles << v;
        }
        q.finish();
        motor.cerrar();
        auto cliente = crearProxyCodificadorVia(false, a.at(2), soap::transporteConvenio());
        qint64 lotes = 0, codificadas = 0;
        for (qsizetype i = 0; i < calles.size(); i += lote) {
            ListaViasBean lista;
            for (qsizetype j = i; j < std::min(calles.size(), i + lote); ++j)
                lista.listaVias << calles.at(j);
            ++lotes;
            try {
                for (const auto &r : cliente->codificarListaViasV2(lista, QStringLiteral("-1")))
                    codificadas += r && !contadorNivel(r->tipoCodif).isEmpty();
            } catch (const ErrorQuelon &) {
            }
        }
        QTextStream(stdout) << QStringLiteral("calles=%1 lotes=%2 codificadas=%3 segundos=%4\n")
                                   .arg(calles.size())
                                   .arg(lotes)
                                   .arg(codificadas)
                                   .arg(reloj.elapsed() / 1000.0, 0, 'f', 2);
    } catch (const ErrorQuelon &e) {
        QTextStream(stderr) << e.mensaje() << '\n';
        return 1;
    }
    return 0;
}
