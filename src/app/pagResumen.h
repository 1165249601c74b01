#pragma once

// Página de resumen (desde la que se ejecuta el proceso) y página de
// registros relacionados.

#include <QStringList>
#include <QVariantList>
#include <QWidget>

class QCheckBox;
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

Q_SIGNALS:
    void procesarUnaFila();
    void procesarVariasFilas();
    void procesarTodasFilas();
    void anterior();

private:
    QPlainTextEdit *resumen_;
    QSpinBox *bloque_;
    QSpinBox *lotes_;
    QCheckBox *enBlanco_;
    GraficoEstados *grafico_;
};

// Registros de temporal1 con los valores de la fila actual de la tabla de trabajo.
class PaginaRelacionados : public QWidget {
    Q_OBJECT
public:
    explicit PaginaRelacionados(QWidget *padre = nullptr);

    // Filas de temporal1 cuyas columnas tienen esos valores. Lanza ErrorQuelon.
    void mostrar(const QStringList &columnas, const QVariantList &valores);
    void cerrar();
    QSqlQueryModel *modelo() const { return modelo_; }

private:
    QTableView *rejilla_;
    QSqlQueryModel *modelo_;
};

} // namespace quelon
