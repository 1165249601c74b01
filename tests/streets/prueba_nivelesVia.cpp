// Los niveles de certeza de quelon-servicios por HTTP, con el cliente del
// programa: cada ejemplo de los textos de ayuda de los niveles, lo que cada
// nivel no admite, partículas y acentos, dos o más vías sin código y las
// variantes de un variantero marcadas "V" (el General va siempre con el
// elegido). De una en una y, con los mismos casos, en un solo lote.

#include "comun/serviciosLocales.h"
#include "servidor/regionVeloria.h"
#include "servidor/textoVeloria.h"
#include "services/transporteSoap.h"
#include "services/codificadorVia.h"

#include <QtTest>

using namespace quelon;

namespace {

struct Caso {
    const char *nombre;
    QString nivel, tipo, literal, variantero;
    QString metodo;     // tipoCodif esperado
    QString codigo;     // código de vía esperado; vacío, sin código
};

QStringList palabrasOrdenadas(const QString &literal)
{
    QStringList p = servidor::palabrasSignificativas(literal);
    p.sort();
    return p;
}

} // namespace

class PruebaNivelesVia : public QObject {
    Q_OBJECT
    prueba::ServiciosLocales servicios_;
    servidor::Region region_;
    QString capital_;
    std::shared_ptr<CodificadorVia> cliente_;
    QList<Caso> casos_;

    QString codigoDe(const QString &tipo, const QString &nombre) const
    {
        for (const servidor::Via &v : region_.vias)
            if (v.cmun3 == capital_ && v.tipo == tipo && v.nombre == nombre)
                return v.codigo;
        qFatal("La capital no tiene la vía %s %s", qPrintable(tipo), qPrintable(nombre));
    }

    // Una variante del variantero dado que solo él (y no una vía de su
    // municipio por sus palabras) lleva a una sola vía.
    const servidor::Variante &varianteUnica(int variantero) const
    {
        for (const servidor::Variante &v : region_.variantes) {
            if (v.variantero != variantero)
                continue;
            const QStringList palabras = palabrasOrdenadas(v.literal);
            const auto misma = [&](const QString &cmun3, const QString &literal) {
                return cmun3 == v.cmun3 && palabrasOrdenadas(literal) == palabras;
            };
            const bool repetida = std::count_if(region_.variantes.begin(), region_.variantes.end(), [&](const auto &o) {
                                      return misma(o.cmun3, o.literal);
                                  }) > 1;
            const bool esVia = std::any_of(region_.vias.begin(), region_.vias.end(),
                                           [&](const servidor::Via &o) { return misma(o.cmun3, o.nombre); });
            if (!repetida && !esVia)
                return v;
        }
        qFatal("No hay una variante útil del variantero %d", variantero);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(servicios_.arrancar({}, {"--registros", "20"}));
        QCOMPARE(servidor::leerRegion(servicios_.datos(), region_), QString());
        capital_ = region_.municipios.first().cmun3;
        cliente_ = crearProxyCodificadorVia(false, servicios_.servidor() + "/quelon2/services/CodificadorVia",
                                            soap::transporteConvenio());

        const QString vergara = codigoDe("CALLE", "PRÍNCIPE DE VERGARA");
        const QString charquillo = codigoDe("CMNO", "CHARQUILLO");
        const QString andres = codigoDe("PLAZA", "DON ANTONIO DE ANDRÉS");
        const QString mejias = codigoDe("CALLE", "ANTONIO MEJÍAS BIENVENIDA");
        const QString villamalea = codigoDe("CALLE", "VILLAMALEA");
        const QString versalles = codigoDe("URB", "NUEVO VERSALLES");
        const QString isidro = codigoDe("CALLE", "SAN ISIDRO LABRADOR");
        const QString sol = codigoDe("CALLE", "DEL SOL");
        const servidor::Variante &general = varianteUnica(1);
        const servidor::Variante &padron = varianteUnica(2);
        casos_ = {
            // Nivel 0: mismas palabras, mismo número y mismo tipo.
            {"0 ejemplo", "0", "Calle", "Principe Vergara", "-1", "0", vergara},
            {"0 partículas y acentos", "0", "CL", "príncipe de la VERGARA", "-1", "0", vergara},
            {"0 exige el tipo", "0", "Camin", "Charquillo", "-1", "N", {}},
            {"0 sin tipo no codifica", "0", "", "Principe Vergara", "-1", "N", {}},
            {"0 no admite palabras de más", "0", "Plaza", "Antonio Andrés", "-1", "N", {}},
            {"0 el tipo deshace la duda", "0", "Calle", "Sol", "-1", "0", sol},
            // Nivel 1: el tipo no hace falta; antes prueba el 0.
            {"1 ejemplo", "1", "Camin", "Charquillo", "-1", "1", charquillo},
            {"1 prueba antes el 0", "1", "Calle", "Principe Vergara", "-1", "0", vergara},
            {"1 dos vías sin código", "1", "", "Sol", "-1", "N", {}},
            {"1 no busca por raíz", "1", "Calle", "Antonio Mejia Bienvenida", "-1", "N", {}},
            // Nivel 2: palabras de más (2A), raíces (2B), parecido fonético (2C).
            {"2A ejemplo", "2", "Plaza", "Antonio Andres", "-1", "2", andres},
            {"2B ejemplo", "2", "Calle", "Antonio Mejia Bienvenida", "-1", "2", mejias},
            {"2C ejemplo", "2", "Calle", "villaralea", "-1", "2", villamalea},
            {"2C sin tipo", "2", "", "villaralea", "-1", "2", villamalea},
            {"2 dos vías sin código", "2", "", "Sol", "-1", "N", {}},
            {"2 no busca por raíz sin tipo", "2", "", "Nueva Versalles", "-1", "N", {}},
            {"2 no admite una palabra distinta", "2", "Calle", "Alberge San Isidro", "-1", "N", {}},
            // Nivel 3: raíces sin tipo (3A), una palabra distinta con tipo (3B).
            {"3A ejemplo", "3", "", "Nueva Versalles", "-1", "3", versalles},
            {"3B ejemplo", "3", "Calle", "Alberge San Isidro", "-1", "3", isidro},
            {"3 prueba antes el 0", "3", "CALLE", "PRINCIPE DE VERGARA", "-1", "0", vergara},
            {"3 dos vías sin código", "3", "", "del Sol", "-1", "N", {}},
            {"3 nada parecido", "3", "Calle", "Zzyzx Qwerty", "-1", "N", {}},
            // Varianteros: solo con el suyo; el General va con cualquiera.
            {"variante sin variantero", "0", general.tipo, general.literal, "-1", "N", {}},
            {"variante del General", "0", general.tipo, general.literal, "1", "V", general.codigoVia},
            {"General con otro variantero", "0", general.tipo, general.literal.toLower(), "3", "V", general.codigoVia},
            {"variante de su variantero", "1", padron.tipo, padron.literal, "2", "V", padron.codigoVia},
            {"variante de otro variantero", "1", padron.tipo, padron.literal, "3", "N", {}},
        };
    }

    void deUnaEnUna_data()
    {
        QTest::addColumn<int>("i");
        for (int i = 0; i < casos_.size(); ++i)
            QTest::newRow(casos_.at(i).nombre) << i;
    }
    void deUnaEnUna()
    {
        QFETCH(int, i);
        const Caso &c = casos_.at(i);
        const ResCodificarVia r = cliente_->codificarViaV2(capital_, c.tipo, c.literal, c.nivel, "KOVA_CALLES", c.variantero);
        QCOMPARE(r.tipoCodif, c.metodo);
        QCOMPARE(r.codigoVia, c.codigo);
        QCOMPARE(r.cmun, capital_);
        if (!c.codigo.isEmpty()) {
            const servidor::Via &v = region_.vias.at(region_.viaPorCodigo.value(c.codigo));
            QCOMPARE(r.tipoViaOfi, v.tipo);
            QCOMPARE(r.literalViaOfi, v.nombre);
        }
    }

    // Los casos sin variantero en un solo lote: cada respuesta en su sitio.
    void enUnLote()
    {
        ListaViasBean lista;
        QList<const Caso *> enviados;
        for (const Caso &c : std::as_const(casos_))
            if (c.variantero == QLatin1String("-1")) {
                ViaBean v;
                v.cmun = capital_;
                v.tipoVia = c.tipo;
                v.literalVia = c.literal;
                v.tipoCodif = c.nivel;
                v.diccionario = QStringLiteral("KOVA_CALLES");
                lista.listaVias << v;
                enviados << &c;
            }
        const Lista<ResCodificarVia> r = cliente_->codificarListaViasV2(lista, "-1");
        QCOMPARE(r.size(), enviados.size());
        for (qsizetype j = 0; j < r.size(); ++j) {
            QVERIFY2(r.at(j), enviados.at(j)->nombre);
            QCOMPARE(r.at(j)->tipoCodif, enviados.at(j)->metodo);
            QCOMPARE(r.at(j)->codigoVia, enviados.at(j)->codigo);
        }
    }
};

QTEST_GUILESS_MAIN(PruebaNivelesVia)
#include "prueba_nivelesVia.moc"
