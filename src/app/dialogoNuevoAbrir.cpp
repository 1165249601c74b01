/*
 * Builds the start dialog that asks whether to create or open a project, shows the six web-service
 * addresses from the INI, a log checkbox, and the executable's version and date. The constructor
 * lays out the widgets and then calls alActivar. alActivar first runs prepararIni, then fills the
 * labels, title and log box from the INI and preselects an option. showEvent refreshes the version
 * and date on every show, and accept writes the log choice back to the INI. The test button only
 * emits probarServiciosPedido, so whoever creates the dialog must connect it to something.
 */
#include "app/dialogoNuevoAbrir.h"

#include "base/configQuelon.h"
#include "app/botonesDialogo.h"
#include "app/cuadroMensaje.h"
#include "app/dialogoFichero.h"
#include "app/formPrincipal.h"
#include "version.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quelon {

TdialogoNuevoAbrir::TdialogoNuevoAbrir(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogoNuevoAbrir"));
    auto *caja = new QVBoxLayout(this);
    caja->setContentsMargins(16, 14, 16, 12);
    caja->setSpacing(8);
    setMinimumWidth(540);

    auto *grupo = new QGroupBox(QStringLiteral("Proyecto"), this);
    grupo->setObjectName(QStringLiteral("rgNuevoAbrir"));
    auto *cajaGrupo = new QHBoxLayout(grupo);
    rbNuevo_ = new QRadioButton(QStringLiteral("Nuevo Proyecto"), grupo);
    rbNuevo_->setObjectName(QStringLiteral("rbNuevoProyecto"));
    rbAbrir_ = new QRadioButton(QStringLiteral("Abrir Proyecto"), grupo);
    rbAbrir_->setObjectName(QStringLiteral("rbAbrirProyecto"));
    cajaGrupo->addWidget(rbNuevo_);
    cajaGrupo->addSpacing(24);
    cajaGrupo->addWidget(rbAbrir_);
    cajaGrupo->addStretch(1);
    caja->addWidget(grupo);

    chLog_ = new QCheckBox(this);
    chLog_->setObjectName(QStringLiteral("ChLog"));
    caja->addWidget(chLog_);
    caja->addSpacing(4);

    auto *servicios = new QGroupBox(QStringLiteral("Web Services actuales para el cliente Quelon"), this);
    auto *cajaServicios = new QVBoxLayout(servicios);
    cajaServicios->setSpacing(3);
    // Six labels, one per entry of the claves array in alActivar. That loop indexes claves by
    // label position, so the number of labels made here must not exceed the array's six entries.
    for (int i = 1; i <= 6; ++i) {
        auto *l = new QLabel(servicios);
        l->setObjectName(QStringLiteral("LbWs%1").arg(i));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        cajaServicios->addWidget(l);
        lbWs_ << l;
    }
    cajaServicios->addSpacing(6);
    auto *probar = new QPushButton(QStringLiteral("Probar Servicios Web"), servicios);
    probar->setObjectName(QStringLiteral("BtProbarServicios"));
    probar->setToolTip(QStringLiteral("Comprobar el funcionamiento de los Servicios Web"));
    // Push buttons in a QDialog become the default button while they have focus. Turning that off
    // keeps Enter going to the accept button instead of starting the service test.
    probar->setAutoDefault(false);
    connect(probar, &QPushButton::clicked, this, &TdialogoNuevoAbrir::probarServiciosPedido);
    cajaServicios->addWidget(probar, 0, Qt::AlignLeft);
    caja->addWidget(servicios);

    // Versión y fecha del ejecutable, discretas, en una línea.
    lbVersion_ = new QLabel(this);
    lbVersion_->setObjectName(QStringLiteral("lbVersion"));
    lbFechaEjecutable_ = new QLabel(this);
    lbFechaEjecutable_->setObjectName(QStringLiteral("lbFechaEjecutable"));
    auto *pie = new QHBoxLayout;
    for (QLabel *l : {lbVersion_, lbFechaEjecutable_}) {
        l->setForegroundRole(QPalette::PlaceholderText);
        pie->addWidget(l);
    }
    // The stretch sits between the two labels, so the version stays at the left edge and the
    // executable date is pushed to the right.
    pie->insertStretch(1, 1);
    caja->addLayout(pie);

    caja->addWidget(botonesAceptarCancelar(this));

    // Runs from the constructor, so the INI check and all texts are in place before the first
    // show.
    alActivar();
}

bool TdialogoNuevoAbrir::nuevoProyecto() const
{
    return rbNuevo_->isChecked();
}

bool TdialogoNuevoAbrir::prepararIni(QWidget *padre)
{
    bool ok = true;
    // The short-circuit means creation is only tried when the INI is missing. The message only
    // appears when that creation fails.
    if (!config::ini().existe() && !config::crearIniPorDefecto()) {
        CuadroMensaje::informar(padre, QStringLiteral(
            "El archivo de inicialización no existe, ejecute la aplicación en una sesión de administrador o "
            "descargue el archivo ini de la web de Quelon a la carpeta de la aplicación"));
        // The quit is queued, so this function still returns false and the caller keeps running
        // until control goes back to the event loop.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        ok = false;
    }
    // Runs even when the INI could not be created.
    config::actualizarDirecciones();
    return ok;
}

void TdialogoNuevoAbrir::alActivar()
{
    // The result is ignored here: on failure the quit is already queued.
    prepararIni(this);
    FicheroIni ini = config::ini();
    // Las seis direcciones, también la de los varianteros.
    const char *claves[] = {config::claveMunic, config::claveQlon,   config::claveVia,
                            config::claveUnest, config::claveNumero, config::claveVarian};
    for (int i = 0; i < lbWs_.size(); ++i)
        lbWs_[i]->setText(ini.leer(QLatin1String(config::seccionWsdl), QLatin1String(claves[i])));
    // The log flag defaults to "N". Only "S" or "s" ticks the box below; any other value leaves it
    // unticked.
    const QString hacer = ini.leer(QStringLiteral("log"), QStringLiteral("hacer"), QStringLiteral("N"));
    const QString fichero = ini.leer(QStringLiteral("log"), QStringLiteral("fichero"), config::rutaLogPorDefecto());
    setWindowTitle(config::sistemaETRS89() ? QStringLiteral("Quelon2 (ETRS89)") : QStringLiteral("Quelon (ED50)"));
    chLog_->setChecked(hacer == QLatin1String("S") || hacer == QLatin1String("s"));
    chLog_->setText(QStringLiteral("Generar fichero log en ") + fichero);
    // Sin ningún proyecto donde se abriría el diálogo (la primera vez), lo
    // que toca es crear uno.
    const bool hayProyectos =
        !QDir(DialogoFichero::carpetaInicial()).entryList({QStringLiteral("*.qln")}, QDir::Files).isEmpty();
    (hayProyectos ? rbAbrir_ : rbNuevo_)->setChecked(true);
}

void TdialogoNuevoAbrir::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    lbVersion_->setText(QStringLiteral("Versión ") + QStringLiteral(QUELON_VERSION));
    lbFechaEjecutable_->setText(QStringLiteral("Fecha del ejecutable: ") +
                                fechaCorta(QCoreApplication::applicationFilePath()));
}

void TdialogoNuevoAbrir::accept()
{
    // Stores "S" or "N" under [log] hacer, the same values alActivar reads back. Cancel never
    // reaches this, so the INI keeps its previous value.
    config::ini().escribir(QStringLiteral("log"), QStringLiteral("hacer"),
                           chLog_->isChecked() ? QStringLiteral("S") : QStringLiteral("N"));
    QDialog::accept();
}

} // namespace quelon
