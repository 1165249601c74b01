// Lógica de los servicios locales sobre una región pequeña: dígito de
// control, municipios, normalización, niveles de codificación de vías,
// varianteros, coordenadas y capas.

#include "servidor/motorVeloria.h"
#include "servidor/regionVeloria.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace quelon::servidor;

// Exercises MotorVeloria directly, without HTTP, on a region generated with a fixed seed so that
// names and codes are reproducible. Slots run in declaration order and share region_, the data
// folder and the engine, so variants added in one slot are visible in later ones.
class PruebaMotorVeloria : public QObject {
    Q_OBJECT

    Region region_;
    // Three-digit code of the first generated municipality, used as the municipality of most via
    // requests.
    QString capital_;
    // Temporary folder that holds the saved region and receives the engine's new variant records;
    // it is removed with the test object.
    QTemporaryDir carpeta_;
    // Built in initTestCase after the region is saved, so every later slot uses the same engine.
    std::unique_ptr<MotorVeloria> motor_;

    // Linear search for a via of the capital by its official name; returns an empty code when
    // there is none.
    QString codigoDe(const QString &nombreVia) const
    {
        for (const Via &v : region_.vias)
            if (v.cmun3 == capital_ && v.nombre == nombreVia)
                return v.codigo;
        return {};
    }

private Q_SLOTS:
    // Seed 7 with 8 municipalities and 12 vias; the names, indexes and codes expected in later
    // slots depend on these values.
    void initTestCase()
    {
        OpcionesGeneracion o;
        o.semilla = 7;
        o.municipios = 8;
        o.vias = 12;
        region_ = generarRegion(o);
        capital_ = region_.municipios.first().cmun3;
        // guardarRegion returns an empty string on success, and otherwise a message that QCOMPARE
        // prints.
        QCOMPARE(guardarRegion(region_, carpeta_.path()), QString());
        motor_ = std::make_unique<MotorVeloria>(region_, carpeta_.path());
    }

    // Each row gives a province code, a three-digit municipality code and the expected control
    // digit.
    void digitoControl_data()
    {
        QTest::addColumn<QString>("provincia");
        QTest::addColumn<QString>("municipio");
        QTest::addColumn<int>("digito");
        QTest::newRow("Madrid") << "28" << "079" << 6;
        QTest::newRow("06113") << "06" << "113" << 4;
        QTest::newRow("06124") << "06" << "124" << 7;
    }
    void digitoControl()
    {
        QFETCH(QString, provincia);
        QFETCH(QString, municipio);
        QFETCH(int, digito);
        QCOMPARE(digitoControlMunicipio(provincia, municipio), digito);
    }

    // Every cmun4 must be cmun3 followed by the control digit computed for province 53.
    void municipios()
    {
        for (const Municipio &m : region_.municipios) {
            QCOMPARE(m.cmun4.left(3), m.cmun3);
            QCOMPARE(m.cmun4.right(1).toInt(), digitoControlMunicipio(QStringLiteral("53"), m.cmun3));
        }
        // Exacto, sin distinguir mayúsculas ni acentos.
        const ResultadoMunicipio sm = motor_->codificarMunicipio(QStringLiteral("san martin de VELORIA"));
        QCOMPARE(sm.numero, 1);
        QVERIFY(sm.correcto);
        QCOMPARE(sm.literal, QStringLiteral("SAN MARTÍN DE VELORIA"));
        QCOMPARE(sm.codigo, region_.municipios[1].cmun4);
        // Ambiguo: listas separadas por comas, nombres entre comillas.
        const ResultadoMunicipio vn = motor_->codificarMunicipio(QStringLiteral("Villanueva"));
        // Two matches: not correct and no single code, with both codes and both names listed in
        // region order.
        QCOMPARE(vn.numero, 2);
        QVERIFY(!vn.correcto);
        QVERIFY(vn.codigo.isEmpty());
        QCOMPARE(vn.codigos, region_.municipios[2].cmun4 + "," + region_.municipios[3].cmun4);
        QCOMPARE(vn.literales, QStringLiteral("\"VILLANUEVA DEL ARCE\",\"VILLANUEVA DE LA SIERRA\""));
        // Veloria es un municipio, aunque la palabra esté en otros nombres.
        QCOMPARE(motor_->codificarMunicipio(QStringLiteral("VELORIA")).numero, 1);
        QCOMPARE(motor_->codificarMunicipio(QStringLiteral("Almunia de Veloria, La")).numero, 0); // solo hay 8 municipios
        // A second region with 14 municipalities, for names the small region does not have.
        OpcionesGeneracion catorce;
        catorce.municipios = 14;
        catorce.vias = 2;
        // Built with an empty folder path, since these checks never add variants.
        const MotorVeloria grande(generarRegion(catorce), QString());
        const ResultadoMunicipio almunia = grande.codificarMunicipio(QStringLiteral("Almunia de Veloria, La"));
        QVERIFY(almunia.correcto);
        QCOMPARE(almunia.literal, QStringLiteral("LA ALMUNIA DE VELORIA"));
        // Looking up the first three digits of the returned code gives the same municipality, so a
        // numeric code is accepted as input.
        QCOMPARE(grande.codificarMunicipio(almunia.codigo.left(3)).codigo, almunia.codigo);
        QCOMPARE(grande.codificarMunicipio(QStringLiteral("Veloria")).numero, 1);
        // Accents in the official name are ignored, so the unaccented input finds municipality 5.
        QCOMPARE(motor_->codificarMunicipio(QStringLiteral("Torrealba del Rio")).codigo, region_.municipios[5].cmun4);
        // Una errata: no se codifica, pero el municipio sale como posible.
        const ResultadoMunicipio errata = motor_->codificarMunicipio(QStringLiteral("Torrelaba"));
        QVERIFY(errata.codigo.isEmpty());
        // A misspelt name gets no code, but municipality 4 still appears among the possible codes.
        QVERIFY(errata.codigos.contains(region_.municipios[4].cmun4));
        QCOMPARE(motor_->codificarMunicipio(QStringLiteral("Madrid")).numero, 0);
        // An unknown name and an empty string both give zero matches.
        QCOMPARE(motor_->codificarMunicipio(QString()).numero, 0);
    }

    // Each row is an address line and the six fields normalizar must return; an empty string marks
    // a field left blank.
    void normalizacion_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QStringList>("partes"); // tipo, literal, tipo número, número, calificador, otros
        // In this row, C/ becomes CALLE, 12 is the number, and the floor text after it goes to
        // otros datos.
        QTest::newRow("barra y piso") << "C/ Mayor, 12 2º B" << QStringList{"CALLE", "MAYOR", "N", "12", "", "2º B"};
        QTest::newRow("abreviatura con punto y bis") << "Avda. de la Constitución 5 bis"
                                                     << QStringList{"AVDA", "DE LA CONSTITUCIÓN", "N", "5", "BIS", ""};
        QTest::newRow("letra pegada") << "calle mayor 12B" << QStringList{"CALLE", "MAYOR", "N", "12", "B", ""};
        QTest::newRow("letra suelta") << "PZA DEL SOL 3 A 1º IZQ" << QStringList{"PLAZA", "DEL SOL", "N", "3", "A", "1º IZQ"};
        QTest::newRow("kilómetro") << "CTRA DE TORREALBA KM 12" << QStringList{"CTRA", "DE TORREALBA", "K", "12", "", ""};
        QTest::newRow("sin número") << "plaza mayor s/n" << QStringList{"PLAZA", "MAYOR", "N", "S/N", "", ""};
        QTest::newRow("sin tipo") << "Mayor 7" << QStringList{"", "MAYOR", "N", "7", "", ""};
        // Leading zeros are dropped: 000001 becomes 1.
        QTest::newRow("seis cifras") << "CALLE VILLAMALEA 000001" << QStringList{"CALLE", "VILLAMALEA", "N", "1", "", ""};
        QTest::newRow("abreviatura del nombre") << "C/ STA ANA 4" << QStringList{"CALLE", "SANTA ANA", "N", "4", "", ""};
        QTest::newRow("paréntesis") << "Glorieta San Roque (centro), 27" << QStringList{"GTA", "SAN ROQUE", "N", "27", "", "(CENTRO)"};
        QTest::newRow("tipo por su código") << "CSTA DEL CARMEN 3" << QStringList{"CSTA", "DEL CARMEN", "N", "3", "", ""};
        // The second number of a range is not a number field; it is kept in otros datos with its
        // dash.
        QTest::newRow("intervalo de números") << "Calle Mayor 12-14" << QStringList{"CALLE", "MAYOR", "N", "12", "", "-14"};
        QTest::newRow("bis pegado") << "Calle Mayor 5bis 2ºA" << QStringList{"CALLE", "MAYOR", "N", "5", "BIS", "2ºA"};
        // Only the integer part of a kilometre is kept: 3,5 gives 3, and the decimals appear in no
        // field.
        QTest::newRow("decimales del kilómetro") << "Ctra de Torrealba km 3,5" << QStringList{"CTRA", "DE TORREALBA", "K", "3", "", ""};
        QTest::newRow("solo nombre") << "Calle Mayor" << QStringList{"CALLE", "MAYOR", "", "", "", ""};
        QTest::newRow("kilómetro y piso tras coma") << "CTRA torrealba, KM 13, 2º B"
                                                    << QStringList{"CTRA", "TORREALBA", "K", "13", "", "2º B"};
        // SN inside the via name stays in the literal instead of being read as a missing number.
        QTest::newRow("SN de San en el nombre") << "CARRETERA de sn martín KM 1 2ºD"
                                                << QStringList{"CTRA", "DE SN MARTÍN", "K", "1", "", "2ºD"};
    }
    void normalizacion()
    {
        QFETCH(QString, entrada);
        QFETCH(QStringList, partes);
        const DireccionNormalizada d = motor_->normalizar(entrada);
        // All six fields are compared as one list, so a failure shows every field.
        QCOMPARE((QStringList{d.tipoVia, d.literalVia, d.tipoNumero, d.numero, d.calificador, d.otrosDatos}), partes);
    }

    // Un caso por nivel y submétodo, con el ejemplo de su texto de ayuda.
    void nivelesVia_data()
    {
        QTest::addColumn<QString>("nivel");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QString>("metodo");   // tipoCodif esperado
        QTest::addColumn<QString>("submetodo"); // en literalMetodo
        QTest::addColumn<QString>("via");      // nombre oficial; vacío si no se codifica
        QTest::newRow("0: Calle Principe Vergara") << "0" << "Calle" << "Principe Vergara" << "0" << "Método 0" << "PRÍNCIPE DE VERGARA";
        QTest::newRow("0: partículas y acentos") << "0" << "CL" << "príncipe de la vergara" << "0" << "Método 0" << "PRÍNCIPE DE VERGARA";
        QTest::newRow("0: exige el tipo") << "0" << "Camin" << "Charquillo" << "N" << "" << "";
        QTest::newRow("1: Camin Charquillo") << "1" << "Camin" << "Charquillo" << "1" << "Método 1" << "CHARQUILLO";
        QTest::newRow("1: ambigua sin tipo") << "1" << "" << "Sol" << "N" << "Método 1" << "";
        QTest::newRow("1: no admite palabras de más") << "1" << "Plaza" << "Antonio Andrés" << "N" << "" << "";
        QTest::newRow("2A: Plaza Antonio Andrés") << "2" << "Plaza" << "Antonio Andrés" << "2" << "2A" << "DON ANTONIO DE ANDRÉS";
        QTest::newRow("2B: Calle Antonio Mejia Bienvenida") << "2" << "Calle" << "Antonio Mejia Bienvenida" << "2" << "2B" << "ANTONIO MEJÍAS BIENVENIDA";
        QTest::newRow("2C: Calle villaralea") << "2" << "Calle" << "villaralea" << "2" << "2C" << "VILLAMALEA";
        QTest::newRow("2: no busca por raíz sin tipo") << "2" << "" << "Nueva Versalles" << "N" << "" << "";
        QTest::newRow("3A: Nueva Versalles") << "3" << "" << "Nueva Versalles" << "3" << "3A" << "NUEVO VERSALLES";
        QTest::newRow("3B: Calle Alberge San Isidro") << "3" << "Calle" << "Alberge San Isidro" << "3" << "3B" << "SAN ISIDRO LABRADOR";
        QTest::newRow("2: no admite una palabra distinta") << "2" << "Calle" << "Alberge San Isidro" << "N" << "" << "";
        QTest::newRow("tipo dentro del literal") << "0" << "" << "Urbanización Nuevo Versalles" << "0" << "Método 0" << "NUEVO VERSALLES";
        QTest::newRow("nivel no válido") << "7" << "Calle" << "Villamalea" << "E" << "" << "";
    }
    // Codes a via of the capital at one level and checks the method letter, the sub-method text
    // and the official name found.
    void nivelesVia()
    {
        QFETCH(QString, nivel);
        QFETCH(QString, tipo);
        QFETCH(QString, literal);
        QFETCH(QString, metodo);
        QFETCH(QString, submetodo);
        QFETCH(QString, via);
        // The fifth field is the variant-list code; -1 means no list is used.
        const ResultadoVia r = motor_->codificarVia({capital_, tipo, literal, nivel, QStringLiteral("-1")});
        QCOMPARE(r.tipoCodif, metodo);
        QVERIFY2(r.literalMetodo.contains(submetodo), qPrintable(r.literalMetodo));
        // r.via is an index into region_.vias and is negative when nothing was coded; in that case
        // an empty name is expected.
        QCOMPARE(r.via >= 0 ? region_.vias[r.via].nombre : QString(), via);
        if (!via.isEmpty())
            QCOMPARE(r.mensaje, QStringLiteral("Codificación correcta"));
        // Only the ambiguous Sol row must report at least two possible vias.
        if (r.via < 0 && metodo == QLatin1String("N") && literal == QLatin1String("Sol"))
            QVERIFY(r.posibles >= 2);
    }

    // The municipality may be given as cmun3, as cmun4, or as province plus cmun3; all three forms
    // must code at level 0.
    void municipioDeLaPeticion()
    {
        // 3, 4 o 5 cifras; un municipio inexistente no se codifica.
        const QString cinco = QStringLiteral("53") + capital_;
        for (const QString &cmun : {capital_, region_.municipios.first().cmun4, cinco})
            QCOMPARE(motor_->codificarVia({cmun, "CALLE", "VILLAMALEA", "0", "-1"}).tipoCodif, QStringLiteral("0"));
        // 999 is not a generated municipality, so the via is not coded and the message names the
        // cause.
        const ResultadoVia r = motor_->codificarVia({QStringLiteral("999"), "CALLE", "VILLAMALEA", "0", "-1"});
        QCOMPARE(r.tipoCodif, QStringLiteral("N"));
        QVERIFY(r.mensaje.startsWith(QStringLiteral("Municipio inexistente")));
    }

    // Adds variants with altaVariante and checks that they code only under their own list, are
    // written to the folder and survive a restart.
    void varianteros()
    {
        const QString vergara = codigoDe(QStringLiteral("PRÍNCIPE DE VERGARA"));
        const PeticionVia sinVariantero{capital_, "CALLE", "Vergarita", "0", "-1"};
        QCOMPARE(motor_->codificarVia(sinVariantero).tipoCodif, QStringLiteral("N"));
        // Clave equivocada, vía de otro municipio, y alta correcta.
        ResultadoAlta a = motor_->altaVariante("2", capital_, "CALLE", "Vergarita", vergara, "ana", "MALA");
        QVERIFY(!a.claveCorrecta && !a.inserccionCorrecta);
        // The key is right, but the via belongs to the capital and not to municipality 1, so
        // viaCodiCorrecto is false.
        a = motor_->altaVariante("2", region_.municipios[1].cmun3, "CALLE", "Vergarita", vergara, "ana", "PADRON-53");
        QVERIFY(a.claveCorrecta && !a.viaCodiCorrecto && !a.inserccionCorrecta);
        // A four-character municipality code and a key with surrounding spaces are both accepted.
        a = motor_->altaVariante("2", capital_ + "9", "CALLE", "Vergarita", vergara, "ana", " PADRON-53 ");
        QVERIFY(a.claveCorrecta && a.viaCodiCorrecto && a.inserccionCorrecta && !a.existeRegistro);
        // The same literal in another case is reported as an existing record and is not inserted
        // again.
        a = motor_->altaVariante("2", capital_, "CALLE", "VERGARITA", vergara, "ana", "PADRON-53");
        QVERIFY(a.existeRegistro && !a.inserccionCorrecta);
        // Solo con ese variantero (o el General, que va siempre con él).
        PeticionVia conVariantero = sinVariantero;
        conVariantero.codVariantero = QStringLiteral("2");
        const ResultadoVia v = motor_->codificarVia(conVariantero);
        QCOMPARE(v.tipoCodif, QStringLiteral("V"));
        QCOMPARE(region_.vias[v.via].codigo, vergara);
        // List 3 does not see the variants of list 2.
        conVariantero.codVariantero = QStringLiteral("3");
        QCOMPARE(motor_->codificarVia(conVariantero).tipoCodif, QStringLiteral("N"));
        // El alta queda en la carpeta y la recoge una región leída de nuevo.
        Region leida;
        QCOMPARE(leerRegion(carpeta_.path(), leida), QString());
        // region_ is the test's own copy, which the alta leaves unchanged. The folder read back
        // has exactly one more variant.
        QCOMPARE(leida.variantes.size(), region_.variantes.size() + 1);
        QCOMPARE(leida.variantes.last().literal, QStringLiteral("Vergarita"));
        QCOMPARE(leida.variantes.last().usuario, QStringLiteral("ana"));

        // Sin columna de tipo, con el tipo dentro del literal: la variante
        // casa con la misma petición que la dio de alta.
        a = motor_->altaVariante("2", capital_, "", "AVDA Vergarona", vergara, "ana", "PADRON-53");
        QVERIFY(a.inserccionCorrecta);
        const PeticionVia tipoEnLiteral{capital_, "", "AVDA Vergarona", "0", "2"};
        QCOMPARE(motor_->codificarVia(tipoEnLiteral).tipoCodif, QStringLiteral("V"));
        // Un servicio que arranca de nuevo con la carpeta tiene las dos altas.
        Region otra;
        QCOMPARE(leerRegion(carpeta_.path(), otra), QString());
        // A new engine over a region read from the folder must code both altas under list 2. At
        // this point conVariantero still names list 3, so the first check expects N.
        const MotorVeloria reiniciado(otra, carpeta_.path());
        QCOMPARE(reiniciado.codificarVia(conVariantero).tipoCodif, QStringLiteral("N"));
        conVariantero.codVariantero = QStringLiteral("2");
        QCOMPARE(reiniciado.codificarVia(conVariantero).tipoCodif, QStringLiteral("V"));
        QCOMPARE(reiniciado.codificarVia(tipoEnLiteral).tipoCodif, QStringLiteral("V"));
    }

    // At most the requested number of candidates, ordered by non-increasing score; the misspelt
    // name must rank the intended via first.
    void candidatas()
    {
        const QList<Candidata> c = motor_->viasPosibles(capital_, "CALLE", "Principe Bergara", 5);
        QVERIFY(!c.isEmpty());
        QCOMPARE(region_.vias[c.first().via].nombre, QStringLiteral("PRÍNCIPE DE VERGARA"));
        for (qsizetype i = 1; i < c.size(); ++i)
            QVERIFY(c[i - 1].score >= c[i].score);
        QVERIFY(c.size() <= 5);
        // Sin municipio se busca en toda la región.
        QVERIFY(!motor_->viasPosibles(QString(), QString(), "Villamalea", 50).isEmpty());
    }

    // Takes the first portal of a known via and checks its coordinates in each projection against
    // the stored values.
    void coordenadas()
    {
        const QString via = codigoDe(QStringLiteral("VILLAMALEA"));
        const int iv = region_.viaPorCodigo.value(via);
        const Portal &p = region_.portales[region_.portalesDeVia[iv].first()];
        const ResultadoNumero e = motor_->codificarNumero(via, QString::number(p.numero), p.calificador, "N", "etrs89");
        QCOMPARE(e.mensaje, QStringLiteral("Codificación correcta"));
        // ETRS89 output is the stored coordinate printed with two decimals.
        QCOMPARE(e.x, QString::number(p.x, 'f', 2));
        QCOMPARE(e.y, QString::number(p.y, 'f', 2));
        const ResultadoNumero d = motor_->codificarNumero(via, QString::number(p.numero), p.calificador, "N", "ED50");
        // ED50 values are expected about 109.4 above the ETRS89 x and 207.6 above its y, within
        // one unit.
        QVERIFY(qAbs(d.x.toDouble() - p.x - 109.4) < 1);
        QVERIFY(qAbs(d.y.toDouble() - p.y - 207.6) < 1);
        // Sin proyección: ED50. Número escrito con ceros a la izquierda.
        QCOMPARE(motor_->codificarNumero(via, QStringLiteral("%1").arg(p.numero, 6, 10, QLatin1Char('0')), "", "", "").x, d.x);
        // Calificador inexistente: el número sin calificador, con aviso.
        const ResultadoNumero c = motor_->codificarNumero(via, QString::number(p.numero), "TER", "N", "ETRS89");
        QCOMPARE(c.x, e.x);
        QVERIFY(c.mensaje != QStringLiteral("Codificación correcta"));
        // Número que la vía no tiene: sin coordenadas (las del más próximo no son suyas).
        const ResultadoNumero inexistente = motor_->codificarNumero(via, "9999", "", "N", "ETRS89");
        QVERIFY(inexistente.x.isEmpty() && inexistente.y.isEmpty());
        QVERIFY(inexistente.mensaje.startsWith(QStringLiteral("Número inexistente")));
        // A via code not in the region, an S/N number and an unknown projection each give no
        // coordinates.
        QVERIFY(motor_->codificarNumero("99999999", "1", "", "N", "ETRS89").x.isEmpty());
        QVERIFY(motor_->codificarNumero(via, "S/N", "", "N", "ETRS89").x.isEmpty());
        QVERIFY(motor_->codificarNumero(via, "1", "", "N", "UTM31").x.isEmpty());
    }

    void capas()
    {
        // An empty year returns every layer; a year keeps only the layers of that year.
        QCOMPARE(motor_->listaCapas(QString()).size(), region_.capas.size());
        for (const Capa &c : motor_->listaCapas(QStringLiteral("2007")))
            QCOMPARE(c.anno, QStringLiteral("2007"));
        QVERIFY(!motor_->listaCapas(QStringLiteral("2007")).isEmpty());
        // Toda dirección está en una zona de cada capa, con la longitud de la capa.
        for (const Portal &p : region_.portales)
            for (const Capa &c : region_.capas)
                QCOMPARE(region_.codigoZona(c, p).size(), c.longitud);
        const Via &v = region_.vias.first();
        const Portal &p = region_.portales[region_.portalesDeVia[0].first()];
        // The list 1, 2,99 has three entries, so the result has three comma-separated parts, and
        // layer 99 gives an empty one.
        const QString r = motor_->codificarCapas(v.codigo, QString(p.tipo), QString::number(p.numero), p.calificador, "1, 2,99");
        const QStringList partes = r.split(',');
        QCOMPARE(partes.size(), 3);
        QCOMPARE(partes[0], region_.codigoZona(region_.capas[0], p));
        QCOMPARE(partes[1], region_.codigoZona(region_.capas[1], p));
        QVERIFY(partes[2].isEmpty());
        QVERIFY(partes[0].startsWith(partes[1])); // la sección está dentro de su distrito
        // Portal aproximado: "#" tras cada código.
        QVERIFY(motor_->codificarCapas(v.codigo, "N", "9999", "", "1").endsWith('#'));
    }

    // Round trip through a second temporary folder, independent of carpeta_ and the variants added
    // to it.
    void guardarYLeer()
    {
        QTemporaryDir dir;
        QVERIFY(guardarRegion(region_, dir.path()).isEmpty());
        Region leida;
        QCOMPARE(leerRegion(dir.path(), leida), QString());
        QCOMPARE(leida.vias.size(), region_.vias.size());
        QCOMPARE(leida.portales.size(), region_.portales.size());
        QCOMPARE(leida.portales.last().x, region_.portales.last().x);
        QCOMPARE(leida.municipios.first().nombre, region_.municipios.first().nombre);
        // A folder that does not exist must produce an error message.
        QVERIFY(!leerRegion(dir.filePath(QStringLiteral("no-existe")), leida).isEmpty());
    }
};

// Runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(PruebaMotorVeloria)
#include "prueba_motorVeloria.moc"
