#pragma once

// Página de resumen (desde la que se ejecuta el proceso) y página de
// registros relacionados.

#include <QStringList>
#include <QVariantList>
#include <QWidget>

class QCheckBox;
class QPushButton;
class QPlainTextEdit;
class QSpinBox;
class QSqlQueryModel;
class QTableView;

namespace quelon {

class GraficoEstados;

class PaginaResumen : public QWidget {
    Q_OBJECT
public:
    explicit PaginaResumen(QWidget *padre = nullptr);

    void ponerResumen(const QStringList &lineas);
    void limpiarResumen();
    // Registros de "Procesar registros" y tamaño de lote.
    int bloque() const;
    QSpinBox *spinEdLotes() const { return lotes_; }
    // La casilla "solo en blanco" del proceso, oculta si no tiene; su estado.
    void ponerCasillaEnBlanco(const QString &nombre, const QString &texto);
    bool soloEnBlanco() const;
    // Registros por estado y por método tras la última ejecución.
    GraficoEstados *grafico() const { return grafico_; }
    // El botón del proceso que borra la codificación de la fila actual
    // (oculto si el nombre está vacío).
    void ponerBotonLimpiar(const QString &nombre, const QString &texto, const QString &ayuda);

Q_SIGNALS:
    void procesarUnaFila();
    void limpiarFila();
    void procesarVariasFilas();
    void procesarTodasFilas();
    void anterior();

private:
    QPlainTextEdit *resumen_;
    QSpinBox *bloque_;
    QSpinBox *lotes_;
    QCheckBox *enBlanco_;
    GraficoEstados *grafico_;
    QPushButton *limpiar_;
};

// Registros de temporal1 con los valores de la fila actual de la tabla de trabajo.
class PaginaRelacionados : public QWidget {
    Q_OBJECT
public:
    explicit PaginaRelacionados(QWidget *padre = nullptr);

    // Filas de temporal1 cuyas columnas tienen esos valores. Lanza ErrorQuelon.
    void mostrar(const QStringList &columnas, const QVariantList &valores);
    void cerrar();
    // Vuelve a leer los mismos registros y se queda en la misma fila.
    void refrescar();
    QSqlQueryModel *modelo() const { return modelo_; }
    QTableView *rejilla() const { return rejilla_; }
    // _clavepri del registro actual; nulo si no hay ninguno.
    QVariant clavePrimariaActual() const;
    // "Asignar Código Vía a Registro Relacionado": a la vista solo mientras
    // hay candidatos en la pestaña "Codificar posibles".
    void mostrarAsignar(bool mostrar);

Q_SIGNALS:
    void asignar();

private:
    void irA(int fila);

    QTableView *rejilla_;
    QSqlQueryModel *modelo_;
    QPushButton *asignar_;
    QStringList columnas_;
    QVariantList valores_;
};

} // namespace quelon
