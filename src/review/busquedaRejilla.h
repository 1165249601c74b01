#pragma once

// Lo que comparten "Buscar y reemplazar" y "Buscar": la lista de columnas y
// las órdenes Buscar y Buscar siguiente sobre la rejilla.

#include <QString>

class QBoxLayout;
class QComboBox;
class QPushButton;
class QStatusBar;
class QWidget;

namespace quelon {

class RejillaRevision;

// Piezas comunes de los dos diálogos: la fila "Columna a buscar" (CbCampos),
// un botón que no se dispara con Intro y la barra de estado.
QComboBox *filaColumnas(QBoxLayout *caja, QWidget *padre, const QString &etiqueta);
QPushButton *botonDialogo(const QString &texto, const char *nombre, QWidget *padre, const QString &ayuda = {});
QStatusBar *barraEstado(QWidget *padre);

// Columnas de la rejilla que se pueden buscar, en su orden.
void llenarColumnas(QComboBox *campos, const RejillaRevision &rejilla);

// Busca el literal en la columna desde la fila actual (o desde la siguiente)
// y deja la rejilla en la fila encontrada o, si no hay ninguna, en la última.
// Los avisos de columna o literal vacíos paran la búsqueda sin moverla.
void buscarEnRejilla(QWidget *dialogo, RejillaRevision &rejilla, const QString &columna, const QString &literal,
                     bool ignorarMayusculas, bool siguiente, QStatusBar *estado);

} // namespace quelon
