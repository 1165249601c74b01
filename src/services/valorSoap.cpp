/*
 * Contract type descriptions and the generic SOAP value. DefTipo flattens a bean's inherited and
 * own properties into one cached list, and an object Valor stores its fields by position in that
 * list inside hijos_. campo and fijarCampo map a name to that position on each call. The scalar
 * readers convert between text, integers and booleans instead of failing.
 */
#include "services/valorSoap.h"

namespace quelon::soap {

const QList<DefPropiedad> &DefTipo::propiedades() const
{
    // Built once on the first call, with the base properties first; later edits to propias or base
    // are not seen.
    if (!preparado_) {
        todas_ = base ? base->propiedades() + propias : propias;
        preparado_ = true;
    }
    return todas_;
}

int DefTipo::indice(const QString &nombrePropiedad) const
{
    const auto &p = propiedades();
    for (int i = 0; i < p.size(); ++i)
        if (p.at(i).nombre == nombrePropiedad)
            return i;
    return -1;
}

Valor Valor::objeto(const DefTipo &tipo)
{
    Valor v;
    v.clase_ = Clase::Objeto;
    v.tipo_ = &tipo;
    // One null child per property, so every field exists before it is set.
    v.hijos_.resize(tipo.propiedades().size());
    return v;
}

Valor Valor::lista(const DefTipo &tipo, std::vector<Valor> elementos)
{
    Valor v;
    v.clase_ = Clase::Lista;
    v.tipo_ = &tipo;
    v.hijos_ = std::move(elementos);
    return v;
}

QString Valor::texto() const
{
    switch (clase_) {
    case Clase::Texto:
        return texto_;
    case Clase::Entero:
        return QString::number(entero_);
    case Clase::Logico:
        return entero_ ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

qint32 Valor::entero() const
{
    // Text is trimmed and parsed: " 42 " gives 42, and non-numeric text such as "abc" gives 0.
    if (clase_ == Clase::Texto)
        return texto_.trimmed().toInt();
    return clase_ == Clase::Entero || clase_ == Clase::Logico ? entero_ : 0;
}

bool Valor::logico() const
{
    if (clase_ == Clase::Texto) {
        const QString t = texto_.trimmed();
        // Only "1" and "true", in any letter case, count as true.
        return t == QLatin1String("1") || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    return (clase_ == Clase::Entero || clase_ == Clase::Logico) && entero_ != 0;
}

const Valor &Valor::campo(const QString &nombre) const
{
    // A shared null, returned by reference for non-objects and unknown names.
    static const Valor nulo;
    if (clase_ != Clase::Objeto)
        return nulo;
    const int i = tipo_->indice(nombre);
    return i < 0 ? nulo : hijos_[size_t(i)];
}

void Valor::fijarCampo(const QString &nombre, Valor v)
{
    if (clase_ != Clase::Objeto)
        return;
    const int i = tipo_->indice(nombre);
    if (i >= 0)
        hijos_[size_t(i)] = std::move(v);
}

} // namespace quelon::soap
