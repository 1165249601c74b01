#pragma once

// Piezas comunes de las páginas del asistente: cuadros de columna con su
// botón de selección, el fondo amarillo de las columnas obligatorias, la
// nota roja y los botones de avance y retroceso.

#include "procesos/descripcionProceso.h"

#include <QList>
#include <QString>
#include <initializer_list>

class QAbstractButton;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace quelon {

class ContextoAsistente;

inline constexpr const char *textoObligatorias = "Las columnas en fondo amarillo son obligatorias";

struct FilaColumna {
    QLabel *etiqueta = nullptr;
    QLineEdit *cuadro = nullptr;
    QToolButton *selector = nullptr;
};

// Cuadro de nombre de columna. Con mayusculas el texto se muestra siempre en
// mayúsculas (también el que se pone desde el programa).
QLineEdit *nuevoCuadroColumna(QWidget *padre, const char *nombre, bool obligatorio, bool mayusculas);
void marcarObligatorio(QLineEdit *cuadro);
QToolButton *nuevoSelector(QWidget *padre, const char *nombre);

// Añade a la rejilla, en la fila dada, la etiqueta (si hay), el cuadro y el selector (si se nombra).
FilaColumna filaColumna(QGridLayout *rejilla, int fila, const QString &etiqueta, const char *nombreCuadro,
                        const char *nombreSelector, bool obligatorio, bool mayusculas, int columna = 0);

// El selector abre el selector de columnas con esa propuesta y deja la
// elección en el cuadro.
void conectarSelector(ContextoAsistente &ctx, QAbstractButton *selector, QLineEdit *cuadro,
                      const QString &propuesta = {}, int ancho = 0);
// Propuesta del selector: la columna por defecto de esa salida.
void conectarSelector(ContextoAsistente &ctx, QAbstractButton *selector, QLineEdit *cuadro,
                      const ColumnaDefecto &propuesta);

// Salida con nombre por defecto para "Crear todas las columnas automáticamente".
struct SalidaDefecto {
    QCheckBox *opcion = nullptr;   // nulo si la salida no es opcional
    FilaColumna fila;
    ColumnaDefecto columna;
};

// La casilla de una salida opcional habilita su cuadro y su selector; con
// vaciar, desmarcarla vacía además el cuadro. Empiezan deshabilitados.
void conectarOpcion(QCheckBox *opcion, const FilaColumna &fila, bool vaciar);
// Marcada, pone los nombres por defecto, marca las opciones y deshabilita
// opciones y selectores; desmarcada, lo deshace dejando los cuadros vacíos.
void conectarColumnasDefecto(QCheckBox *automaticas, const QList<SalidaDefecto> &salidas);
// Crea las columnas por defecto (las que falten). false si alguna falló.
bool crearColumnasDefecto(ContextoAsistente &ctx, const QList<SalidaDefecto> &salidas);

QLabel *notaObligatorias(QWidget *padre);
QLabel *tituloPagina(QWidget *padre, const QString &texto);
QLabel *tituloGrupo(QWidget *padre, const QString &texto);
QPushButton *botonAnterior(QWidget *padre, const char *nombre);
QPushButton *botonSiguiente(QWidget *padre, const char *nombre);
QCheckBox *casillaColumnasDefecto(QWidget *padre, const char *nombre);
// Desmarca las casillas de casillaColumnasDefecto de la página (sus cuadros quedan vacíos).
void desmarcarColumnasDefecto(QWidget *pagina);
// Fila inferior con los botones de retroceso y avance (uno de ellos puede faltar).
QWidget *barraBotones(QWidget *padre, QPushButton *anterior, QPushButton *siguiente);
// Pie de página: espacio libre, la nota de obligatorias (si se pide) y los botones.
void piePagina(QVBoxLayout *caja, QWidget *pagina, QPushButton *anterior, QPushButton *siguiente, bool nota = true);

// Columna obligatoria con el mensaje que se muestra cuando falta.
struct Obligatoria {
    QLineEdit *cuadro;
    const char *mensaje;
};
// Muestra el mensaje de la primera columna vacía, en orden, y devuelve false;
// true si están todas.
bool comprobarObligatorias(QWidget *padre, std::initializer_list<Obligatoria> columnas);

} // namespace quelon
