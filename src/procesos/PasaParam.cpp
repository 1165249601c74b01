/*
 * Gives name-based access to the string fields of TPasaParam and builds a plain-text summary of
 * the chosen process. items() is a static table of name, label and pointer to member; buscar scans
 * it, and etiqueta, valor and fijar read a label, read a field or write a field through the entry
 * found. construirResumen picks a title and a set of names by process code and lets a local
 * Resumen format each one from those lookups. Small helpers turn button indexes, labels and batch
 * sizes into values, and controlesGuardados lists stored control names with their kind.
 */
#include "procesos/PasaParam.h"

namespace quelon {

// Built once on first call; every name is distinct, so a lookup finds at most one entry, while
// several labels repeat and the two variantero entries have empty labels.
const QList<TPasaParam::Item> &TPasaParam::items()
{
    using P = TPasaParam;
    static const QList<Item> lista{
        {"codigoProceso", "Proceso a ejecutar", &P::codigoProceso},
        {"colLitMunicipio", "Columna con literales de municipio", &P::colLitMunicipio},
        {"crearCodMun4", "Código de municipio a 4 dígitos", &P::crearCodMun4},
        {"crearLitMunNorm", "Literal de municipio normalizado", &P::crearLitMunNorm},
        {"colCodMun3", "Columna con Código de municipio a 3 dígitos", &P::colCodMun3},
        {"colCodMun4", "Columna con Código de municipio a 4 dígitos", &P::colCodMun4},
        {"colLitMunNorm", "Columna con Literal de municipio normalizado", &P::colLitMunNorm},
        {"dirUnaColumna", "Normalizar dirección postal en una columna", &P::dirUnaColumna},
        {"dirVariasColumnas", "Normalizar dirección postal en varias columnas", &P::dirVariasColumnas},
        {"colDireccion", "Columna de la dirección postal", &P::colDireccion},
        {"colTipoViaEnt", "Columna que contenga tipo de vía", &P::colTipoViaEnt},
        {"colLitViaEnt", "Columna que contenga literal de vía", &P::colLitViaEnt},
        {"colTipoNumEnt", "Columna que contenga tipo de numeración", &P::colTipoNumEnt},
        {"colNumeroEnt", "Columna que contenga número o km", &P::colNumeroEnt},
        {"colOtrosEnt", "Columna que contenga otros datos", &P::colOtrosEnt},
        {"colTipoViaSal", "Columna que contenga tipo de vía de salida", &P::colTipoViaSal},
        {"colLitCalleSal", "Columna que contenga literal de calle de salida", &P::colLitCalleSal},
        {"colTipoNumSal", "Columna que contenga tipo de numeración de salida", &P::colTipoNumSal},
        {"colNumeroSal", "Columna que contenga número o km de salida", &P::colNumeroSal},
        {"colLitCompletoSal", "Columna que contenga literal completo de salida", &P::colLitCompletoSal},
        {"colOtrosSal", "Columna que contenga otros datos de salida", &P::colOtrosSal},
        {"colCalificadorSal", "Columna que contenga el calificador de salida", &P::colCalificadorSal},
        {"colTipoVia", "Columna que contenga tipo de vía", &P::colTipoVia},
        {"colLiteralVia", "Columna que contenga literal de vía", &P::colLiteralVia},
        {"colTipoViaCod", "Columna con tipo de vía codificado", &P::colTipoViaCod},
        {"colLiteralViaCod", "Columna con literal de vía codificado", &P::colLiteralViaCod},
        {"colCodigoVia", "Columna con código de vía codificado", &P::colCodigoVia},
        {"colMetodo", "Columna con el método de codificación", &P::colMetodo},
        {"colMunicipio", "Columna con código de municipio a tres digitos", &P::colMunicipio},
        {"ueColCodMun", "Columna que contenga Código de municipio", &P::ueColCodMun},
        {"ueColCodVia", "Columna que contenga código de vía", &P::ueColCodVia},
        {"ueColNumero", "Columna que contenga número o km", &P::ueColNumero},
        {"ueColTipoNum", "Columna que contenga tipo de numeración", &P::ueColTipoNum},
        {"ueColCalificador", "Columna que contenga calificador", &P::ueColCalificador},
        {"coColCodVia", "Columna con código de vía codificado", &P::coColCodVia},
        {"coColTipoNum", "Columna que contenga el tipo de numeración", &P::coColTipoNum},
        {"coColNumero", "Columna que contenga número o km de salida", &P::coColNumero},
        {"coColCalificador", "Columna que contenga calificador", &P::coColCalificador},
        {"coColX", "Columna que contenga coordenada x de salida", &P::coColX},
        {"coColY", "Columna que contenga coordenada y de salida", &P::coColY},
        {"codigoVarianteroSel", "", &P::codigoVarianteroSel},
        {"nombreVarianteroSel", "", &P::nombreVarianteroSel},
    };
    return lista;
}

namespace {

// Linear, case-sensitive search; the returned pointer refers to the static list and stays valid
// for the rest of the program, and an unknown name yields nullptr.
const TPasaParam::Item *buscar(const QString &nombre)
{
    for (const auto &i : TPasaParam::items())
        if (nombre == QLatin1String(i.nombre))
            return &i;
    return nullptr;
}

} // namespace

// Unknown names give an empty label; the UTF-8 conversion keeps the accented letters of the table.
QString TPasaParam::etiqueta(const QString &nombre)
{
    const Item *i = buscar(nombre);
    return i ? QString::fromUtf8(i->etiqueta) : QString();
}

QString TPasaParam::valor(const QString &nombre) const
{
    // Unknown names read as an empty string, the same as an empty field.
    const Item *i = buscar(nombre);
    return i ? this->*(i->campo) : QString();
}

void TPasaParam::fijar(const QString &nombre, const QString &valor)
{
    // An unknown name is ignored without any signal.
    if (const Item *i = buscar(nombre))
        this->*(i->campo) = valor;
}

QString nivelCodificacion(int botonMarcado)
{
    // Maps a button index 0–3 to "0"–"3"; anything else, such as -1 or 4, gives an empty string.
    return botonMarcado >= 0 && botonMarcado <= 3 ? QString::number(botonMarcado) : QString();
}

QString codigoVariantero(const QString &etiqueta, bool unRegistro)
{
    // Returns "-1" for an empty label, otherwise the trimmed text up to its first space: "12
    // Nombre" gives "12", while "12" with no space gives an empty string. With unRegistro false
    // only a truly empty label gives "-1"; "  " trims to empty, finds no space and returns an
    // empty string instead.
    const QString limpia = etiqueta.trimmed();
    if (unRegistro ? limpia.isEmpty() : etiqueta.isEmpty())
        return QStringLiteral("-1");
    const qsizetype blanco = limpia.indexOf(QLatin1Char(' '));
    return blanco < 0 ? QString() : limpia.left(blanco);
}

bool porLotes(int tamanoLote)
{
    // True for any size other than 0 and 1, negatives included: 1 gives false, while 50 and -1
    // give true.
    return tamanoLote != 0 && tamanoLote != 1;
}

namespace {

// Collects summary lines while keeping a reference to the TPasaParam, so it must not outlive it;
// construirResumen uses it only locally.
class Resumen {
public:
    explicit Resumen(const TPasaParam &p) : p_(p) {}

    void titulo(const char *texto)
    {
        // Title, then a rule of 61 dashes, then a blank line.
        lineas << QString::fromUtf8(texto) << QString(61, QLatin1Char('-')) << QString();
    }
    void texto(const QString &t) { lineas << t; }
    // "etiqueta : valor", solo si el valor no está vacío (o si se pide siempre).
    void item(const char *nombre, bool siempre = false)
    {
        const QString v = p_.valor(QLatin1String(nombre));
        // With siempre set, an empty value still prints, as the label followed by " : " and
        // nothing else.
        if (siempre || !v.isEmpty())
            lineas << TPasaParam::etiqueta(QLatin1String(nombre)) + QStringLiteral(" : ") + v;
    }
    void items(std::initializer_list<const char *> nombres)
    {
        for (const char *n : nombres)
            item(n);
    }
    // La etiqueta de una opción Sí/No cuando está marcada.
    void opcion(const char *nombre)
    {
        // Only the exact value "S" counts as checked; any other text, including "s", prints
        // nothing.
        if (p_.valor(QLatin1String(nombre)) == QLatin1String("S"))
            lineas << TPasaParam::etiqueta(QLatin1String(nombre));
    }

    QStringList lineas;

private:
    const TPasaParam &p_;
};

} // namespace

QStringList construirResumen(const TPasaParam &p, const QString &nivel)
{
    // An unrecognised process code, including an empty one, gives an empty list; nivel is used
    // only by process "3".
    Resumen r(p);
    const QString &proceso = p.codigoProceso;
    if (proceso == QLatin1String("1")) {
        r.titulo("Codificar literal de municipio");
        // The municipality column is printed even when empty, unlike the optional items below.
        r.item("colLitMunicipio", true);
        r.texto({});
        r.texto(QStringLiteral("La/s columna/s de resultado son : "));
        r.texto({});
        if (!p.colCodMun3.isEmpty())
            r.texto(QStringLiteral("Columna con código de municipio a tres dígitos : ") + p.colCodMun3);
        // These two lines depend on the "S" flags rather than on the column, so a set flag with an
        // empty column prints a label with no value after it.
        if (p.crearCodMun4 == QLatin1String("S"))
            r.texto(TPasaParam::etiqueta(QStringLiteral("crearCodMun4")) + QStringLiteral(" : ") + p.colCodMun4);
        if (p.crearLitMunNorm == QLatin1String("S"))
            r.texto(TPasaParam::etiqueta(QStringLiteral("crearLitMunNorm")) + QStringLiteral(" : ") + p.colLitMunNorm);
    } else if (proceso == QLatin1String("2")) {
        r.titulo("Normalizar una dirección postal");
        r.opcion("dirUnaColumna");
        r.opcion("dirVariasColumnas");
        r.items({"colDireccion", "colTipoViaEnt", "colLitViaEnt", "colTipoNumEnt", "colNumeroEnt", "colOtrosEnt",
                 "colTipoViaSal", "colLitCalleSal", "colTipoNumSal", "colNumeroSal", "colCalificadorSal",
                 "colLitCompletoSal", "colOtrosSal"});
    } else if (proceso == QLatin1String("3")) {
        r.titulo("Codificar literal de vía");
        r.items({"colMunicipio", "colTipoVia", "colLiteralVia", "colCodigoVia", "colMetodo"});
        // The variantero line appears only when its code is set, joined to the name by one space.
        if (!p.codigoVarianteroSel.isEmpty())
            r.texto(QStringLiteral("Variantero seleccionado : ") + p.codigoVarianteroSel + QLatin1Char(' ') +
                    p.nombreVarianteroSel);
        // Printed whatever nivel holds, even when it is empty.
        r.texto(QStringLiteral("Método de codificación seleccionado : ") + nivel);
    } else if (proceso == QLatin1String("4")) {
        r.titulo("Asignar coordenadas");
        r.items({"coColCodVia", "coColTipoNum", "coColNumero", "coColCalificador", "coColX", "coColY"});
    } else if (proceso == QLatin1String("5")) {
        r.titulo("Asignar unidades estadísticas");
        r.items({"ueColCodMun", "ueColCodVia", "ueColNumero", "ueColCalificador"});
    }
    return r.lineas;
}

const QList<ControlGuardado> &controlesGuardados()
{
    // Each entry pairs a control object name with a two-letter kind that repeats the name's
    // lowercased prefix, as "EdCCMetCod_sal" with "ed"; built once and returned by reference.
    static const QList<ControlGuardado> lista{
        // Municipio
        {"edCMLitMunEnt", "ed"}, {"chSelCMCodMunCuatro", "ch"}, {"chSelCMLitMunNor", "ch"},
        {"edCMCodMunTres", "ed"}, {"edCMCodMunCuatro", "ed"}, {"edCMLitMunNor", "ed"},
        // Calles
        {"edCCTipVia_ent", "ed"}, {"edCCLitVia_ent", "ed"}, {"edCCTipVia_sal", "ed"}, {"edCCLitVia_sal", "ed"},
        {"edCCCodVia_sal", "ed"}, {"EdCCMetCod_sal", "ed"}, {"chSelCCTipVia_sal", "ch"},
        {"chSelCCLitVia_sal", "ch"}, {"edCCCodMunTres", "ed"}, {"lbVariantero", "lb"},
        // Coordenadas
        {"edACcodvia", "ed"}, {"EdACTipoNum", "ed"}, {"edACnumero", "ed"}, {"edACcalif", "ed"},
        {"edACx", "ed"}, {"edACy", "ed"},
        // Formato de la normalización y certeza de calles
        {"RbNorDirPos1", "rb"}, {"RbNorDirPos2", "rb"},
        {"RbCodMuySegura", "rb"}, {"RbCodSegura", "rb"}, {"RbCod3", "rb"}, {"RbCod4", "rb"},
        // Normalización
        {"EdNorDisPos1_1", "ed"},
        {"EdNorDisPos2_1", "ed"}, {"EdNorDisPos2_2", "ed"}, {"EdNorDisPos2_3", "ed"}, {"EdNorDisPos2_4", "ed"},
        {"EdNorDisPos2_5", "ed"},
        {"EdNorDisPos3_1", "ed"}, {"EdNorDisPos3_2", "ed"}, {"EdNorDisPos3_3", "ed"}, {"EdNorDisPos3_4", "ed"},
        {"EdNorDisPos3_5", "ed"}, {"EdNorDisPos3_6", "ed"}, {"EdNorDisPos3_7", "ed"},
        {"ChNorDisPos3_1", "ch"}, {"ChNorDisPos3_2", "ch"}, {"ChNorDisPos3_3", "ch"}, {"ChNorDisPos3_4", "ch"},
        {"ChNorDisPos3_5", "ch"}, {"ChNorDisPos3_6", "ch"}, {"ChNorDisPos3_7", "ch"},
        // Unidades estadísticas
        {"EdUEcodmun_ent", "ed"}, {"EdUEcodvia_ent", "ed"}, {"EdUENum_ent", "ed"}, {"EdUETipo_Num_ent", "ed"},
        {"EdUECalif_ent", "ed"},
    };
    return lista;
}

} // namespace quelon
