#pragma once

// Mitad de ventanas de un proceso: sus páginas del asistente y el enlace de
// sus controles con sus parámetros. Cada proceso la da de alta en sus propios
// ficheros con un RegistroPaginas; la mitad del núcleo es su descripción.

#include "procesos/parametrosProceso.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <variant>

namespace quelon {

class BloqueoComandos;
class ContextoAsistente;
class RejillaResultados;

// Lo que recibe el alta desde la pestaña "Codificar posibles": la fila actual
// de la tabla de trabajo (sus claves) y el candidato elegido.
struct AltaPosible {
    QWidget *padre;
    BloqueoComandos &bloqueo;
    QVariantList claves;
    QStringList candidato;
};

struct PaginaAsistente {
    const char *nombre;
    QString titulo;
    QWidget *widget;
};

class PaginasProceso {
public:
    virtual ~PaginasProceso() = default;
    virtual QString codigo() const = 0;
    // Nombre de objeto de su botón en la página de procesos.
    virtual const char *nombreOpcion() const = 0;
    virtual QList<PaginaAsistente> crearPaginas(ContextoAsistente &ctx) = 0;
    virtual QString primeraPagina() const = 0;
    // Lleva a los parámetros lo que muestran los controles.
    virtual void leerControles(ParametrosProceso &p) const = 0;
    // Pone los parámetros en los controles, en el orden de sus filas
    // guardadas y como si el usuario los cambiara.
    virtual void aplicar(const ParametrosProceso &p) const = 0;
    // Botón de alta del candidato en la pestaña "Codificar posibles" (el de
    // varianteros en calles). true si el usuario lo aceptó y la fila debe
    // codificarse de nuevo.
    virtual bool conAltaPosible() const { return false; }
    virtual bool altaPosible(const AltaPosible &) { return false; }
    // Botón propio del proceso en el panel de la rejilla, visible solo en su
    // resumen (el de coordenadas tecleadas a mano); nulo si no tiene.
    virtual QWidget *crearBotonPanel(RejillaResultados &, ContextoAsistente &, QWidget *) { return nullptr; }
};

namespace detalle {
QString textoControl(const QWidget *w);
void ponerTextoControl(QWidget *w, const QString &texto);
// Marca o desmarca, aunque el botón sea de un grupo exclusivo.
void marcar(QAbstractButton *b, bool marcar);
} // namespace detalle

// Enlaces de los controles de unas páginas con los campos de P.
template <class P>
class EnlacesControles {
public:
    void texto(QLineEdit *cuadro, QString P::*campo) { textos_.append({cuadro, campo}); }
    void texto(QLabel *etiqueta, QString P::*campo) { textos_.append({etiqueta, campo}); }
    void boton(QAbstractButton *boton, bool P::*campo) { botones_.append({boton, campo}); }

    void leer(P &p) const
    {
        for (const auto &[w, campo] : textos_)
            p.*campo = detalle::textoControl(w);
        for (const auto &[b, campo] : botones_)
            p.*campo = b->isChecked();
    }

    void aplicar(const P &p) const
    {
        for (const CampoGuardado<P> &c : P::campos()) {
            if (auto texto = std::get_if<QString P::*>(&c.campo)) {
                for (const auto &[w, campo] : textos_)
                    if (campo == *texto)
                        detalle::ponerTextoControl(w, p.*campo);
            } else {
                for (const auto &[b, campo] : botones_)
                    if (campo == std::get<bool P::*>(c.campo))
                        detalle::marcar(b, p.*campo);
            }
        }
    }

private:
    QList<std::pair<QWidget *, QString P::*>> textos_;
    QList<std::pair<QAbstractButton *, bool P::*>> botones_;
};

// Base de la mitad de ventanas de un proceso con parámetros P.
template <class P>
class PaginasCon : public PaginasProceso {
public:
    void leerControles(ParametrosProceso &p) const override { enlaces_.leer(dynamic_cast<P &>(p)); }
    void aplicar(const ParametrosProceso &p) const override
    {
        // Sobre una copia: aplicar un control puede cambiar otro (desmarcar
        // una casilla vacía su cuadro) y los campos deben quedar como venían.
        const P copia = dynamic_cast<const P &>(p);
        enlaces_.aplicar(copia);
    }

protected:
    EnlacesControles<P> &enlaces() { return enlaces_; }

private:
    EnlacesControles<P> enlaces_;
};

using FabricaPaginas = std::function<std::unique_ptr<PaginasProceso>()>;
// Las mitades de ventanas registradas (una fábrica por proceso).
const QList<FabricaPaginas> &fabricasPaginas();
void registrarPaginas(FabricaPaginas fabrica);

template <class T>
struct RegistroPaginas {
    RegistroPaginas() { registrarPaginas([] { return std::make_unique<T>(); }); }
};

} // namespace quelon
