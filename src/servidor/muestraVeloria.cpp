#include "servidor/muestraVeloria.h"

#include "servidor/textoVeloria.h"

#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>

#include <shapefil.h>
#include <xlsxwriter.h>

namespace quelon::servidor {

namespace {

QString sinAcentos(const QString &t)
{
    QString r;
    for (QChar c : t) {
        if (c.unicode() != u'ñ' && c.unicode() != u'Ñ' && c.decompositionTag() == QChar::Canonical)
            c = c.decomposition().at(0);
        r += c;
    }
    return r;
}

QString nombrePropio(const QString &t)
{
    QString r = t.toLower();
    bool inicio = true;
    for (QChar &c : r) {
        if (inicio && c.isLetter())
            c = c.toUpper();
        inicio = c == QLatin1Char(' ');
    }
    return r;
}

// Una errata: una letra cambiada de sitio, perdida o repetida.
QString errata(Azar &azar, const QString &t)
{
    if (t.size() < 5)
        return t;
    QString r = t;
    const int i = azar.entero(1, int(r.size()) - 2);
    if (!r.at(i).isLetter() || !r.at(i + 1).isLetter())
        return r;
    switch (azar.entero(0, 2)) {
    case 0: std::swap(r[i], r[i + 1]); break;
    case 1: r.remove(i, 1); break;
    default: r.insert(i, r.at(i)); break;
    }
    return r;
}

// Cómo escribe la gente un texto: mayúsculas, minúsculas, sin acentos.
QString comoSeTeclea(Azar &azar, const QString &t)
{
    QString r = t;
    const int forma = azar.entero(0, 9);
    if (forma < 4)
        r = nombrePropio(r);
    else if (forma < 6)
        r = r.toLower();
    if (azar.probabilidad(0.35))
        r = sinAcentos(r);
    if (azar.probabilidad(0.06))
        r = errata(azar, r);
    return r;
}

QString tipoTecleado(Azar &azar, const QString &codigo)
{
    for (const TipoVia &t : tiposVia())
        if (t.codigo == codigo) {
            const int forma = azar.entero(0, 9);
            if (forma < 4)
                return t.nombre;
            if (forma < 6)
                return codigo;
            QString f = azar.elegir(t.formas);
            return f == QLatin1String("C") ? QStringLiteral("C/") : f;
        }
    return codigo;
}

QString restoTecleado(Azar &azar)
{
    static const QStringList restos = {
        QStringLiteral("1º A"), QStringLiteral("2º B"), QStringLiteral("3º IZQ"), QStringLiteral("BAJO"),
        QStringLiteral("PISO 4 PTA 2"), QStringLiteral("ESC A 1º DCHA"), QStringLiteral("LOCAL"), QStringLiteral("ÁTICO"),
        QStringLiteral("PORTAL 2, 5º C"), QStringLiteral("ENTLO"), QStringLiteral("2ºD"), QStringLiteral("BAJO B")};
    return azar.probabilidad(0.45) ? azar.elegir(restos) : QString();
}

struct DireccionAjena {
    const char *municipio, *tipo, *nombre, *numero;
};

const QList<DireccionAjena> &direccionesAjenas()
{
    static const QList<DireccionAjena> d = {
        {"Madrid", "Calle", "Alcalá", "45"},  {"Sevilla", "Avda", "de la Constitución", "12"},
        {"Zaragoza", "Paseo", "Independencia", "8"}, {"Valencia", "C/", "Colón", "60"},
        {"Bilbao", "Gran Vía", "Don Diego López de Haro", "3"}, {"Oviedo", "Calle", "Uría", "21"},
    };
    return d;
}

} // namespace

QList<RegistroMuestra> generarMuestra(const Region &region, quint64 semilla, int registros)
{
    Azar azar(semilla ^ 0x5EED5EED5EEDULL);
    QList<RegistroMuestra> r;
    r.reserve(registros);
    // La capital concentra casi la mitad de los registros, como en la realidad.
    QList<int> portalesCapital, otros;
    for (int i = 0; i < region.portales.size(); ++i)
        (region.vias[region.portales[i].via].cmun3 == region.municipios.first().cmun3 ? portalesCapital : otros).append(i);
    if (otros.isEmpty())
        otros = portalesCapital;
    for (int id = 1; id <= registros; ++id) {
        RegistroMuestra m;
        m.id = id;
        if (azar.probabilidad(0.01)) {
            const DireccionAjena &a = direccionesAjenas().at(azar.entero(0, int(direccionesAjenas().size()) - 1));
            m.municipio = QString::fromUtf8(a.municipio);
            m.tipoVia = QString::fromUtf8(a.tipo);
            m.nombreVia = QString::fromUtf8(a.nombre);
            m.numero = QString::fromUtf8(a.numero);
            m.direccion = m.tipoVia + QLatin1Char(' ') + m.nombreVia + QStringLiteral(", ") + m.numero;
            r.append(m);
            continue;
        }
        const QList<int> &origen = azar.probabilidad(0.45) || otros.isEmpty() ? portalesCapital : otros;
        const Portal &p = region.portales[azar.elegir(origen)];
        const Via &v = region.vias[p.via];
        const Municipio &mu = region.municipios[region.municipioPorCodigo.value(v.cmun3)];
        m.cmun3 = mu.cmun3;
        m.cmun4 = mu.cmun4;
        m.codigoVia = v.codigo;
        m.x = QString::number(p.x, 'f', 2);
        m.y = QString::number(p.y, 'f', 2);

        m.municipio = comoSeTeclea(azar, mu.nombre);
        if (azar.probabilidad(0.03)) // solo una palabra del nombre: ambiguo a veces
            m.municipio = palabrasSignificativas(mu.nombre).last();
        if (azar.probabilidad(0.02))
            m.municipio.clear();

        m.tipoVia = azar.probabilidad(0.12) ? QString() : tipoTecleado(azar, v.tipo);
        QString nombre = v.nombre;
        if (azar.probabilidad(0.2)) { // sin partículas: "Principe Vergara"
            QStringList sin;
            for (const QString &w : nombre.split(QLatin1Char(' ')))
                if (!esParticula(plegar(w)))
                    sin.append(w);
            nombre = sin.join(QLatin1Char(' '));
        }
        if (azar.probabilidad(0.04))
            nombre += azar.probabilidad(0.5) ? QStringLiteral(" ESQUINA") : QStringLiteral(" (CENTRO)");
        m.nombreVia = comoSeTeclea(azar, nombre);

        QString kilometro;
        if (p.tipo == QLatin1Char('K')) {
            m.numero = QString::number(p.numero);
            kilometro = QStringLiteral("KM ") + m.numero;
        } else if (azar.probabilidad(0.02)) {
            m.numero = QStringLiteral("S/N");
        } else {
            m.numero = QString::number(p.numero);
        }
        m.calificador = p.calificador;
        QString numeroEscrito = kilometro.isEmpty() ? m.numero : kilometro;
        if (!m.calificador.isEmpty()) {
            if (m.calificador.size() == 1 && azar.probabilidad(0.6))
                numeroEscrito += m.calificador; // "12B"
            else
                numeroEscrito += QLatin1Char(' ') + (azar.probabilidad(0.3) ? m.calificador.toLower() : m.calificador);
        }
        m.resto = restoTecleado(azar);
        QString dir = m.tipoVia.isEmpty() ? m.nombreVia : m.tipoVia + QLatin1Char(' ') + m.nombreVia;
        dir += (azar.probabilidad(0.5) ? QStringLiteral(", ") : QStringLiteral(" ")) + numeroEscrito;
        if (!m.resto.isEmpty())
            dir += (azar.probabilidad(0.5) ? QStringLiteral(", ") : QStringLiteral(" ")) + m.resto;
        m.direccion = dir;
        if (azar.probabilidad(0.01))
            m.numero.clear();
        if (azar.probabilidad(0.005))
            m.direccion.clear();
        r.append(m);
    }
    return r;
}

QString escribirMuestraDbf(const QList<RegistroMuestra> &registros, const QString &ruta)
{
    QFile::remove(ruta);
    // Página de códigos ANSI (Windows-1252), la de los dBase de oficina.
    DBFHandle dbf = DBFCreateEx(QFile::encodeName(ruta).constData(), "LDID/87");
    if (!dbf)
        return QStringLiteral("No se puede crear %1").arg(ruta);
    // Los nombres de campo de dBase tienen 10 caracteres como mucho.
    struct Campo { const char *nombre; int ancho; };
    const Campo campos[] = {{"MUNICIPIO", 50}, {"DIRECCION", 120}, {"TIPOVIA", 15}, {"NOMBREVIA", 80},
                            {"NUMERO", 10}, {"CALIFICADO", 10}, {"RESTO", 40}};
    bool ok = DBFAddField(dbf, "ID", FTInteger, 9, 0) >= 0;
    for (const Campo &c : campos)
        ok = ok && DBFAddField(dbf, c.nombre, FTString, c.ancho, 0) >= 0;
    QStringEncoder latin1(QStringConverter::Latin1);
    for (int i = 0; ok && i < registros.size(); ++i) {
        const RegistroMuestra &m = registros[i];
        ok = DBFWriteIntegerAttribute(dbf, i, 0, m.id);
        const QString valores[] = {m.municipio, m.direccion, m.tipoVia, m.nombreVia, m.numero, m.calificador, m.resto};
        for (int c = 0; ok && c < 7; ++c) {
            if (valores[c].isEmpty())
                ok = DBFWriteNULLAttribute(dbf, i, c + 1);
            else
                ok = DBFWriteStringAttribute(dbf, i, c + 1, QByteArray(latin1(valores[c])).constData());
        }
    }
    DBFClose(dbf);
    return ok ? QString() : QStringLiteral("No se pudo escribir %1").arg(ruta);
}

QString escribirMuestraXlsx(const QList<RegistroMuestra> &registros, const QString &ruta)
{
    const QByteArray nombre = QFile::encodeName(ruta);
    lxw_workbook *libro = workbook_new(nombre.constData());
    if (!libro)
        return QStringLiteral("No se puede crear %1").arg(ruta);
    // Fecha fija: la misma semilla da el mismo fichero.
    lxw_doc_properties propiedades = {};
    char titulo[] = "Muestra de direcciones de la Comunidad de Veloria";
    propiedades.title = titulo;
    propiedades.created = 1704067200; // 2024-01-01
    workbook_set_properties(libro, &propiedades);
    lxw_worksheet *hoja = workbook_add_worksheet(libro, "muestra");
    const char *cabecera[] = {"ID", "MUNICIPIO", "DIRECCION", "TIPOVIA", "NOMBREVIA", "NUMERO", "CALIFICADOR", "RESTO"};
    for (int c = 0; c < 8; ++c)
        worksheet_write_string(hoja, 0, lxw_col_t(c), cabecera[c], nullptr);
    for (int i = 0; i < registros.size(); ++i) {
        const RegistroMuestra &m = registros[i];
        const lxw_row_t fila = lxw_row_t(i + 1);
        worksheet_write_number(hoja, fila, 0, m.id, nullptr);
        const QString valores[] = {m.municipio, m.direccion, m.tipoVia, m.nombreVia, m.numero, m.calificador, m.resto};
        for (int c = 0; c < 7; ++c)
            if (!valores[c].isEmpty())
                worksheet_write_string(hoja, fila, lxw_col_t(c + 1), valores[c].toUtf8().constData(), nullptr);
    }
    const lxw_error e = workbook_close(libro);
    return e == LXW_NO_ERROR ? QString() : QStringLiteral("No se pudo escribir %1: %2").arg(ruta, QString::fromUtf8(lxw_strerror(e)));
}

QString escribirVerdad(const QList<RegistroMuestra> &registros, const QString &ruta)
{
    QSaveFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return QStringLiteral("No se puede escribir %1: %2").arg(ruta, f.errorString());
    QByteArray datos = "ID,CMUN3,CMUN4,CODVIA,X,Y\n";
    for (const RegistroMuestra &m : registros)
        datos += QStringLiteral("%1,%2,%3,%4,%5,%6\n").arg(m.id).arg(m.cmun3, m.cmun4, m.codigoVia, m.x, m.y).toUtf8();
    f.write(datos);
    return f.commit() ? QString() : QStringLiteral("No se puede escribir %1: %2").arg(ruta, f.errorString());
}

} // namespace quelon::servidor
