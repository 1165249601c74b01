#pragma once

// Parámetros de un proceso con su tipo (columnas como texto, opciones como
// bool) y su única correspondencia con las filas de la tabla parametros:
// nombre del control, clase ("ed", "ch", "rb", "lb") y valor. Las ventanas y
// quelon-lote guardan y leen los parámetros solo a través de ella.

#include <QList>
#include <QString>
#include <memory>
#include <variant>

namespace quelon {

class TDataQuelon;

// Clase del control tal como se guarda en parametros.tipo.
enum class ClaseControl { Cuadro, Casilla, Opcion, Etiqueta };
QString textoClase(ClaseControl clase);

struct FilaParametro {
    QString nombre, valor, tipo;
};

class ParametrosProceso {
public:
    virtual ~ParametrosProceso() = default;
    virtual std::unique_ptr<ParametrosProceso> copia() const = 0;
    // Filas que guarda, en su orden.
    virtual QList<FilaParametro> filas() const = 0;
    // Toma de las filas las suyas: mismo nombre sin distinguir mayúsculas y
    // una clase que le sirve; las demás no cambian nada.
    virtual void leer(const QList<FilaParametro> &filas) = 0;
    // Vuelve a los valores de un conjunto recién creado.
    virtual void reiniciar() = 0;
};

// Un campo guardado: el nombre de su fila, su clase y el miembro que la lleva.
template <class P>
struct CampoGuardado {
    const char *nombre;
    ClaseControl clase;
    std::variant<QString P::*, bool P::*> campo;
};

namespace detalle {
// Fila de ese nombre (sin distinguir mayúsculas) cuya clase sirve para la
// del campo: "ed" para cuadros, "lb" para etiquetas, "ch" o "rb" para botones.
const FilaParametro *buscarFila(const QList<FilaParametro> &filas, const char *nombre, ClaseControl clase);
QString textoBool(bool valor);
} // namespace detalle

// Base de cada conjunto de parámetros: P declara
// static const QList<CampoGuardado<P>> &campos().
template <class P>
class ParametrosCon : public ParametrosProceso {
public:
    std::unique_ptr<ParametrosProceso> copia() const override
    {
        return std::make_unique<P>(static_cast<const P &>(*this));
    }

    QList<FilaParametro> filas() const override
    {
        const P &p = static_cast<const P &>(*this);
        QList<FilaParametro> lista;
        for (const CampoGuardado<P> &c : P::campos()) {
            QString valor;
            if (auto texto = std::get_if<QString P::*>(&c.campo))
                valor = p.*(*texto);
            else
                valor = detalle::textoBool(p.*std::get<bool P::*>(c.campo));
            lista.append({QLatin1String(c.nombre), valor, textoClase(c.clase)});
        }
        return lista;
    }

    void reiniciar() override { static_cast<P &>(*this) = P(); }

    void leer(const QList<FilaParametro> &filas) override
    {
        P &p = static_cast<P &>(*this);
        for (const CampoGuardado<P> &c : P::campos()) {
            const FilaParametro *f = detalle::buscarFila(filas, c.nombre, c.clase);
            if (!f)
                continue;
            if (auto texto = std::get_if<QString P::*>(&c.campo))
                p.*(*texto) = f->valor;
            else
                p.*std::get<bool P::*>(c.campo) = f->valor == QLatin1String("S");
        }
    }
};

// Valor de la fila de ese nombre (sin distinguir mayúsculas); vacío si no la tiene.
QString valorFila(const ParametrosProceso &p, const QString &nombre);

// Filas de la tabla parametros del proyecto abierto, en el orden de la tabla
// (ninguna si no existe la tabla).
QList<FilaParametro> leerFilasParametros(TDataQuelon &datos);
// Guarda las filas (crea la tabla si falta) en una sola transacción.
void guardarFilasParametros(TDataQuelon &datos, const QList<FilaParametro> &filas);

} // namespace quelon
