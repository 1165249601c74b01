// Ventana principal: rejilla de datos y ficheros de proyecto (abrir, guardar,
// guardar como, compactar, reabrir).

#include "app/configQuelon.h"
#include "app/cuadroMensaje.h"
#include "app/dialogoFichero.h"
#include "app/fPrinci.h"
#include "app/registroActividad.h"
#include "store/dialectoSQL.h"
#include "store/dmQuelon.h"
#include "store/errorQuelon.h"
#include "store/ficheroProyecto.h"
#include "store/utilQuelon.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace quelon {

namespace {

const QString filtroProyecto = QStringLiteral("Quelon, qln (*.qln)");

} // namespace

void TFormPrincipal::crearRejilla()
{
    QWidget *general = pageControlGrid_->widget(0);
    auto *caja = new QVBoxLayout(general);
    caja->setContentsMargins(0, 0, 0, 0);
    dbGridDatos_ = new QTableView(general);
    dbGridDatos_->setObjectName(QStringLiteral("dbGridDatos"));
    dbGridDatos_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbGridDatos_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    modeloDatos_ = new QSqlQueryModel(this);
    dbGridDatos_->setModel(modeloDatos_);
    caja->addWidget(dbGridDatos_);
}

void TFormPrincipal::conectarComandos()
{
    auto conectar = [this](const char *nombre, void (TFormPrincipal::*orden)()) {
        connect(accion(QLatin1String(nombre)), &QAction::triggered, this, [this, orden] { protegido([&] { (this->*orden)(); }); });
    };
    conectar("MnImportarTabla", &TFormPrincipal::nuevoProyecto);
    conectar("MnAbrirProyecto", &TFormPrincipal::comandoAbrirProyecto);
    conectar("MnGuardar", &TFormPrincipal::comandoGuardar);
    conectar("MnGuardarComo", &TFormPrincipal::comandoGuardarComo);
    conectar("MnCompactar", &TFormPrincipal::comandoCompactar);
    conectar("MnExportarExcel", &TFormPrincipal::exportarExcel);
    conectar("MnExportarAccess", &TFormPrincipal::exportarAccess);
    conectar("MnExportarDbase", &TFormPrincipal::exportarDbase);
    if (QAction *reabrir = findChild<QAction *>(QStringLiteral("BtReabrir")))
        connect(reabrir, &QAction::triggered, this, [this] { protegido([this] { comandoReabrir(); }); });
}

void TFormPrincipal::cerrarRejilla()
{
    modeloDatos_->clear();
    tablaRejilla_.clear();
}

void TFormPrincipal::abrirRejilla(const QString &tabla)
{
    cerrarRejilla();
    if (tabla.isEmpty())
        return;
    MotorBD &motor = TDataQuelon::instancia().motor();
    modeloDatos_->setQuery(QStringLiteral("select * from ") + sql::id(tabla), motor.bd());
    if (modeloDatos_->lastError().isValid())
        throw ErrorQuelon(modeloDatos_->lastError().text());
    tablaRejilla_ = tabla;
    labRegistros_->setText(QString::number(TDataQuelon::instancia().consultarEntero(
        QStringLiteral("select count(*) from ") + sql::id(tabla))));
    ajustarColumnas(true);
}

void TFormPrincipal::ajustarColumnas(bool ocultar)
{
    const int ancho = fontMetrics().averageCharWidth() * 15 + 8;
    const QSqlRecord registro = modeloDatos_->record();
    for (int i = 0; i < registro.count(); ++i) {
        dbGridDatos_->setColumnWidth(i, ancho);
        dbGridDatos_->setColumnHidden(i, ocultar && registro.fieldName(i).startsWith(QLatin1String("__")));
    }
}

bool TFormPrincipal::abrirProyecto(const QString &ruta)
{
    const QString limpia = ruta.trimmed();
    // Se comprueba antes de soltar el proyecto abierto: un fichero dañado o
    // ajeno no debe dejar al usuario sin el que tenía.
    const QString problema = comprobarProyecto(limpia);
    if (!problema.isEmpty()) {
        CuadroMensaje::error(this, problema);
        return false;
    }
    TDataQuelon &datos = TDataQuelon::instancia();
    const QString anterior = datos.motor().abierta() ? datos.motor().ruta() : QString();
    cerrarRejilla();
    datos.motor().cerrar();
    datos.fijarBaseDatos(limpia);
    try {
        datos.abrir();
    } catch (const ErrorQuelon &e) {
        CuadroMensaje::error(this, e.mensaje());
        if (!anterior.isEmpty()) {
            datos.fijarBaseDatos(anterior);
            protegido([&] {
                datos.abrir();
                abrirRejilla(QStringLiteral("temporal1"));
            });
        }
        return false;
    }
    rutaProyecto = limpia;
    abrirRejilla(QStringLiteral("temporal1"));
    pageControlGrid_->setVisible(true);
    pageControlGrid_->setEnabled(true);
    pgSolapas_->setVisible(true);
    pgSolapas_->setEnabled(true);
    proyectoConNombre = true;
    if (existeTabla(QStringLiteral("parametros"), datos.motor()))
        cargarParametros();
    actualizarTitulo();
    escribirLog(QStringLiteral("Proyecto abierto: ") + limpia);
    return true;
}

void TFormPrincipal::comandoAbrirProyecto()
{
    const QString ruta = DialogoFichero::abrir(this, QStringLiteral("Abrir Proyecto"), QStringLiteral("Quelon (*.qln)"));
    if (ruta.isEmpty())
        return;
    if (abrirProyecto(ruta))
        activarComandosProyecto(false);
}

void TFormPrincipal::comandoGuardar()
{
    if (!proyectoConNombre)
        comandoGuardarComo();
    if (proyectoConNombre)
        guardarParametros();
}

void TFormPrincipal::comandoGuardarComo()
{
    TDataQuelon &datos = TDataQuelon::instancia();
    if (!datos.motor().abierta()) {
        CuadroMensaje::informar(this, QStringLiteral("No hay ningún proyecto abierto"));
        return;
    }
    QString destino = DialogoFichero::guardar(this, QStringLiteral("Guardar Proyecto Como"), filtroProyecto);
    if (destino.trimmed().isEmpty())
        return;
    guardarParametros();
    if (QFileInfo(destino).suffix().isEmpty())
        destino += QStringLiteral(".qln");
    const QFileInfo info(destino);
    if (info.exists() &&
        !CuadroMensaje::preguntar(this, QStringLiteral("El fichero ") + destino + QStringLiteral(" ya existe, ¿sobrescribir?")))
        return;
    if (info.exists() && info.canonicalFilePath() == QFileInfo(datos.motor().ruta()).canonicalFilePath())
        return;   // es el mismo proyecto: ya está guardado
    copiarProyecto(datos.motor(), destino);
    proyectoConNombre = true;
    abrirProyecto(destino);
}

void TFormPrincipal::comandoCompactar()
{
    TDataQuelon &datos = TDataQuelon::instancia();
    if (rutaProyecto.isEmpty() || !datos.motor().abierta())
        return;
    // Compactar exige tener el fichero en exclusiva: se suelta la conexión
    // y se vuelve a abrir el proyecto al terminar, haya ido bien o no.
    const QString ruta = rutaProyecto;
    cerrarRejilla();
    datos.motor().cerrar();
    const QString problema = compactarProyecto(ruta);
    if (!problema.isEmpty()) {
        escribirLog(QStringLiteral("No se ha podido compactar ") + ruta + QStringLiteral(": ") + problema);
        CuadroMensaje::error(this, QStringLiteral("No se ha podido compactar la base de datos.\r\n\r\n") + problema);
    }
    abrirProyecto(ruta);
}

void TFormPrincipal::comandoReabrir()
{
    if (!tablaRejilla_.isEmpty())
        abrirRejilla(tablaRejilla_);
}

void TFormPrincipal::nuevoProyecto()
{
    procesoNoDisponible();
}

void TFormPrincipal::exportarExcel()
{
    procesoNoDisponible();
}

void TFormPrincipal::exportarAccess()
{
    procesoNoDisponible();
}

void TFormPrincipal::exportarDbase()
{
    procesoNoDisponible();
}

} // namespace quelon
