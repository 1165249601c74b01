// Ventanas de progreso, de espera y de errores, de verdad y sin pantalla.

#include "app/aplicacionQuelon.h"
#include "app/cuadroMensaje.h"
#include "app/dialogoFichero.h"
#include "app/formMostrarErrores.h"
#include "app/formProcesando.h"
#include "app/formContador.h"
#include "app/interfazVentanas.h"
#include "base/errorQuelon.h"

#include <QLabel>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

using namespace quelon;

namespace {

// Lector de RTF justo para lo que escribimos: texto, escapes, \uN?, \par y
// \line; los grupos de cabecera ({\fonttbl ...}) se saltan.
QString leerRtf(const QByteArray &rtf)
{
    // nivel is the brace depth and nivelSaltado the depth of the group being skipped, or -1 when
    // none is; plain characters reach the text only at depth 1 with nothing skipped, so the outer
    // {\rtf1 ...} group is the only one read.
    QString texto;
    int nivel = 0, nivelSaltado = -1;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            ++nivel;
            // Any group opened inside the outer one starts a skip; groups nested in an already
            // skipped one leave nivelSaltado unchanged, so the skip lasts until its own closing
            // brace.
            if (nivelSaltado < 0 && nivel > 1)
                nivelSaltado = nivel;
        } else if (c == '}') {
            // Only the brace that closes the skipped group ends the skip, checked before the depth
            // drops.
            if (nivel == nivelSaltado)
                nivelSaltado = -1;
            --nivel;
        } else if (c == '\r' || c == '\n') {
        } else if (c == '\\') {
            const char s = rtf[++i];
            // Escaped backslashes and braces are literal text, not control words or group
            // delimiters.
            if (s == '\\' || s == '{' || s == '}') {
                if (nivelSaltado < 0)
                    texto += QLatin1Char(s);
                continue;
            }
            QByteArray palabra;
            while (i < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i])))
                palabra += rtf[i++];
            QByteArray numero;
            while (i < rtf.size() && (rtf[i] == '-' || std::isdigit(static_cast<unsigned char>(rtf[i]))))
                numero += rtf[i++];
            // When the delimiter is a space, i stays on it and the loop's ++i consumes it; any
            // other character is stepped back onto so the next iteration reads it.
            if (i < rtf.size() && rtf[i] != ' ')
                --i;   // el delimitador no era un espacio: se queda
            if (nivelSaltado >= 0)
                continue;
            if (palabra == "u") {
                texto += QChar(static_cast<char16_t>(numero.toInt()));
                // Whichever delimiter case applied, this ++i puts i on the single fallback
                // character and the loop's ++i passes over it.
                ++i;   // el carácter de sustitución (\uc1)
            } else if (palabra == "par" || palabra == "line") {
                texto += QLatin1Char('\n');
            } else if (palabra == "tab") {
                texto += QLatin1Char('\t');
            }
        } else if (nivelSaltado < 0 && nivel == 1) {
            texto += QLatin1Char(c);
        }
    }
    // Unbalanced braces return a marker instead of partial text, so the comparison in the test
    // fails visibly.
    return nivel == 0 ? texto : QStringLiteral("<llaves desparejadas>");
}

// Collects the live top-level widgets of type T, used to count how many of a kind of window exist.
template <class T> QList<T *> ventanasDe()
{
    QList<T *> r;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *v = qobject_cast<T *>(w))
            r << v;
    return r;
}

// Para el fin del programa antes de que llegue a la aplicación de pruebas.
class TragarSalida : public QObject {
public:
    // Returning true for Quit stops its delivery, so the test application keeps running; every
    // other event passes through.
    bool eventFilter(QObject *, QEvent *e) override { return e->type() == QEvent::Quit; }
};

} // namespace

class PruebaVentanasProceso : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // The samples carry RTF braces, backslashes, quotes, CR LF pairs, a tab, accented letters, the
    // euro sign and a character outside the BMP, so saving must escape all of them.
    const QStringList erroresEjemplo{
        QStringLiteral("Municipio «Añón de Moncayo» sin código {1}"),
        QStringLiteral("SQLERROR: update [temporal1] set [x]=\"C:\\datos\\a\""),
        QStringLiteral("Error en el proceso\r\n\r\nselect 1\tfin"),
        QStringLiteral("Calle 𝔸 ÑANDÚ €"),
    };

private Q_SLOTS:
    void initTestCase()
    {
        // The Spanish locale gives "." as the thousands separator checked in labels such as
        // "10.000".
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        // In script mode message boxes and file dialogs take the answers preset with
        // fijarSiguienteRespuesta, and shown texts are recorded for textosMostrados.
        CuadroMensaje::modoGuion(true);
        DialogoFichero::modoGuion(true);
    }

    // Each test starts with an empty record of shown texts, so the counts it checks are only its
    // own.
    void init() { CuadroMensaje::olvidarTextos(); }

    void cancelarPreguntaYSoloSiCancela()
    {
        TFormContador c;
        c.iniciarContador(10);
        auto *boton = c.findChild<QPushButton *>("BtCancela");
        // The cancel button stays hidden until permitirCancelar turns it on.
        QVERIFY(boton->isHidden());
        c.permitirCancelar(true);
        c.mostrarContador();
        QVERIFY(boton->isVisible());

        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::No);
        boton->click();
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{"¿Desea cancelar este proceso?"});
        // Answering No to the confirmation leaves the process running, even after a further
        // advance.
        QVERIFY(!c.cancelado());
        c.avanzar(1);
        QVERIFY(!c.cancelado());

        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Yes);
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        // The key goes through the window system, so the window must be exposed first.
        QTest::keyClick(c.windowHandle(), Qt::Key_Escape);   // Escape hace lo mismo
        // Two confirmations in all: the one answered No and this one answered Yes.
        QCOMPARE(CuadroMensaje::textosMostrados().size(), 2);
        QVERIFY(c.cancelado());
        // La siguiente ejecución empieza sin cancelar.
        c.iniciarContador(5);
        QVERIFY(!c.cancelado());
    }

    void etiquetasConLosTextosDelCalculo()
    {
        TFormContador c;
        c.iniciarContador(10000);
        c.ponerMensaje("Codificando municipios");
        c.mostrarContador();
        for (int i = 0; i < 5; ++i)
            c.avanzar(1);
        auto texto = [&c](const char *nombre) { return c.findChild<QLabel *>(nombre)->text(); };
        QCOMPARE(texto("lbMensaje"), QString("Codificando municipios"));
        QVERIFY(c.findChild<QLabel *>("lbMensaje")->font().bold());
        // Count and total use the locale's grouping.
        QCOMPARE(texto("lbRegistros"), QString("5 / 10.000"));
        QCOMPARE(texto("lbTiempoEstimado"), c.calculo().tiempoEstimado());
        QCOMPARE(texto("lbTiempoProceso"), c.calculo().tiempoProceso());
        QCOMPARE(texto("lbRegistrosMinuto"), c.calculo().registrosMinuto());
        auto *barra = c.findChild<QProgressBar *>("ProgressBar1");
        QCOMPARE(barra->maximum(), 10000);
        QCOMPARE(barra->value(), c.calculo().posicionBarra());

        c.avanzar(500);   // un lote siempre refresca
        QCOMPARE(texto("lbRegistros"), QString("505 / 10.000"));
        QCOMPARE(barra->value(), 505);
        // Once the count passes the total, labels and bar keep their last values.
        c.avanzar(20000);   // pasado el total ya no cambia nada
        QCOMPARE(texto("lbRegistros"), QString("505 / 10.000"));
        QCOMPARE(barra->value(), 505);

        // A total of zero is treated as one, so the bar's maximum is never zero, and no estimate
        // is shown.
        c.iniciarContador(0);
        QCOMPARE(barra->maximum(), 1);
        QCOMPARE(texto("lbRegistros"), QString("0 / 1"));
        QVERIFY(texto("lbTiempoEstimado").isEmpty());
    }

    void ventanaFijaEncimaYColocada()
    {
        TFormContador c;
        QCOMPARE(c.windowTitle(), QString("Procesando ..."));
        QVERIFY(c.windowFlags() & Qt::WindowStaysOnTopHint);
        // The window has a fixed size, and toggling the cancel button must not resize it.
        QCOMPARE(c.minimumSize(), c.maximumSize());
        const QSize antes = c.size();
        c.permitirCancelar(true);
        c.permitirCancelar(false);
        QCOMPARE(c.size(), antes);

        c.mostrarContador();
        const QRect zona = QGuiApplication::primaryScreen()->availableGeometry();
        // Centrada en horizontal y arriba a un quinto del hueco libre (el
        // marco de la ventana puede mover unos píxeles la cuenta).
        const QRect marco = c.frameGeometry();
        // Expected left is the screen's left plus half the spare width: with 1920 available and a
        // 400-pixel frame, that is 760; top uses a fifth of the spare height, so 1080 and 200 give
        // 176, each within 4 pixels.
        QVERIFY(qAbs(marco.left() - (zona.left() + (zona.width() - marco.width()) / 2)) <= 4);
        QVERIFY(qAbs(marco.top() - (zona.top() + (zona.height() - marco.height()) / 5)) <= 4);
    }

    void cerrarConLaCruzSoloOculta()
    {
        TFormContador c;
        c.iniciarContador(3);
        c.mostrarContador();
        c.avanzar(1);
        // close succeeds but only hides the window; the count is not cancelled and keeps accepting
        // advances, giving "2 / 3".
        QVERIFY(c.close());
        QVERIFY(c.isHidden());
        QVERIFY(!c.cancelado());
        c.avanzar(1);
        QCOMPARE(c.findChild<QLabel *>("lbRegistros")->text(), QString("2 / 3"));
    }

    void cancelarConUnDialogoModalAbierto()
    {
        TFormContador c;
        QDialog asistente;
        bool cancelado = false;
        // The timer fires inside the modal dialog's exec loop, so the counter is shown and clicked
        // while the dialog is modal.
        QTimer::singleShot(0, &asistente, [&] {
            c.iniciarContador(10);
            c.permitirCancelar(true);
            c.mostrarContador();
            QVERIFY(QTest::qWaitForWindowExposed(&c));
            CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Yes);
            auto *boton = c.findChild<QPushButton *>("BtCancela");
            // Por el sistema de ventanas, como un usuario: ahí se aplica el bloqueo modal.
            QTest::mouseClick(c.windowHandle(), Qt::LeftButton, {}, boton->mapTo(&c, boton->rect().center()));
            c.avanzar(1);
            cancelado = c.cancelado();
            c.ocultarContador();
            // Rejecting the dialog ends exec so the test can check the flag captured inside the
            // loop.
            asistente.reject();
        });
        asistente.exec();
        QVERIFY(cancelado);
    }

    void finDelProgramaCancela()
    {
        TragarSalida tragar;
        qApp->installEventFilter(&tragar);   // antes: la ventana lo ve primero
        TFormContador c;
        c.iniciarContador(3);
        QVERIFY(!c.cancelado());
        QEvent salir(QEvent::Quit);
        // sendEvent delivers the Quit synchronously through the application's filters, so the flag
        // can be checked right after.
        QCoreApplication::sendEvent(qApp, &salir);
        QVERIFY(c.cancelado());
        qApp->removeEventFilter(&tragar);
    }

    void unaSolaVentanaDeEspera()
    {
        // Hiding when no window exists does nothing and creates none.
        mostrarProcesando(false, QString());   // sin ventana: nada
        QVERIFY(!TFormProcesando::actual());
        mostrarProcesando(true, "Creando índices");
        // A second call reuses the one window and only replaces its description.
        mostrarProcesando(true, "Construyendo tabla de trabajo");
        QCOMPARE(ventanasDe<TFormProcesando>().size(), 1);
        TFormProcesando *v = TFormProcesando::actual();
        QVERIFY(v && v->isVisible());
        QCOMPARE(v->windowTitle(), QString("Procesando ..."));
        QCOMPARE(v->descripcion(), QString("Construyendo tabla de trabajo"));
        // Hiding destroys the window: none remains among the top-level widgets.
        mostrarProcesando(false, QString());
        QVERIFY(!TFormProcesando::actual());
        QCOMPARE(ventanasDe<TFormProcesando>().size(), 0);
    }

    void guardarErrores_data()
    {
        QTest::addColumn<QString>("elegido");
        QTest::addColumn<QString>("escrito");
        // A name without extension gets ".rtf"; ".txt" is kept in either case; "errores.rtf" is
        // written as "errores.rtf.rtf".
        QTest::newRow("sin extensión") << "errores" << "errores.rtf";
        QTest::newRow("txt") << "errores.txt" << "errores.txt";
        QTest::newRow("TXT") << "errores.TXT" << "errores.TXT";
        QTest::newRow("rtf") << "errores.rtf" << "errores.rtf.rtf";
    }

    void guardarErrores()
    {
        QFETCH(QString, elegido);
        QFETCH(QString, escrito);
        QTemporaryDir carpeta;
        TFormMostrarErrores v;
        v.ponerLineas(erroresEjemplo);
        DialogoFichero::fijarSiguienteRespuesta(carpeta.filePath(elegido));
        v.findChild<QPushButton *>("BtGuardar")->click();
        // Exactly one file is created, with the expected name.
        QCOMPARE(QDir(carpeta.path()).entryList(QDir::Files), QStringList{escrito});
        QFile f(carpeta.filePath(escrito));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray rtf = f.readAll();
        QVERIFY(rtf.startsWith("{\\rtf1\\ansi"));
        for (char c : rtf)
            QVERIFY2(static_cast<unsigned char>(c) < 0x80, "el RTF es ASCII de 7 bits");
        QString esperado = erroresEjemplo.join('\n');
        // Each CR LF pair in the samples becomes one line break after the round trip, and every
        // line ends with a break, hence the final '\n'.
        esperado.replace("\r\n", "\n");
        QCOMPARE(leerRtf(rtf), esperado + '\n');
        // A successful save shows no message.
        QVERIFY(CuadroMensaje::textosMostrados().isEmpty());
    }

    void guardarCanceladoOFallido()
    {
        TFormMostrarErrores v;
        v.ponerLineas(erroresEjemplo);
        // An empty path stands for a cancelled dialog: nothing is written and nothing is shown.
        DialogoFichero::fijarSiguienteRespuesta(QString());   // cancelar
        v.guardar();
        QVERIFY(CuadroMensaje::textosMostrados().isEmpty());
        DialogoFichero::fijarSiguienteRespuesta(dir.filePath("no/existe/errores"));
        v.guardar();
        QCOMPARE(CuadroMensaje::textosMostrados().size(), 1);
        // Writing into a missing folder shows one message naming the path with ".rtf" already
        // added.
        QVERIFY(CuadroMensaje::textosMostrados().first().contains(dir.filePath("no/existe/errores.rtf")));
    }

    void guardarSobreUnoExistentePregunta()
    {
        QTemporaryDir carpeta;
        const QString ruta = carpeta.filePath("errores.rtf");
        QFile previo(ruta);
        QVERIFY(previo.open(QIODevice::WriteOnly));
        previo.write("anterior");
        previo.close();
        TFormMostrarErrores v;
        v.ponerLineas(erroresEjemplo);

        DialogoFichero::fijarSiguienteRespuesta(carpeta.filePath("errores"));
        // Answering No to the overwrite question leaves the old content untouched.
        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::No);
        v.guardar();
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{"El fichero " + ruta + " ya existe. ¿Desea reemplazarlo?"});
        QVERIFY(previo.open(QIODevice::ReadOnly));
        QCOMPARE(previo.readAll(), QByteArray("anterior"));
        previo.close();

        DialogoFichero::fijarSiguienteRespuesta(carpeta.filePath("errores"));
        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Yes);
        // Answering Yes replaces it with RTF.
        v.guardar();
        QVERIFY(previo.open(QIODevice::ReadOnly));
        QVERIFY(previo.readAll().startsWith("{\\rtf1"));
    }

    void imprimirSinImpresoraVaAPdf()
    {
        // The PDF path is only tested when no default printer exists.
        if (!QPrinterInfo::defaultPrinter().isNull())
            QSKIP("este equipo tiene impresora: no se imprime en papel en una prueba");
        TFormMostrarErrores v;
        v.ponerLineas(erroresEjemplo);
        DialogoFichero::fijarSiguienteRespuesta(dir.filePath("errores"));
        v.findChild<QPushButton *>("BtImprimir")->click();
        QFile pdf(dir.filePath("errores.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // More than 1000 bytes is a coarse check that the document has content.
        QVERIFY(pdf.size() > 1000);
        const QByteArray contenido = pdf.readAll();
        QVERIFY(contenido.startsWith("%PDF-"));
        // El documento se titula "Errores del proceso" (UTF-16 en el PDF).
        QStringEncoder utf16(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
        QVERIFY(contenido.contains(QByteArray(utf16.encode(QStringLiteral("Errores del proceso")))));
        QVERIFY(CuadroMensaje::textosMostrados().isEmpty());
    }

    void errorNoAtendidoVaAlCuadroGeneral()
    {
        QWidget ventana;
        auto *boton = new QPushButton("Compactar", &ventana);
        // The exception leaves the slot uncaught; the AplicacionQuelon built in main turns it into
        // a message with the error's text unchanged.
        connect(boton, &QPushButton::clicked, this, [] { throw ErrorQuelon("Error en el proceso\r\n\r\nvacuum"); });
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        QTest::mouseClick(ventana.windowHandle(), Qt::LeftButton, {}, boton->geometry().center());
        QCOMPARE(CuadroMensaje::textosMostrados(), QStringList{"Error en el proceso\r\n\r\nvacuum"});
        // El bucle sigue: otro clic vuelve a llegar.
        QTest::mouseClick(ventana.windowHandle(), Qt::LeftButton, {}, boton->geometry().center());
        // The event loop survives the exception, so a second click raises and shows a second
        // message.
        QCOMPARE(CuadroMensaje::textosMostrados().size(), 2);
    }

    void interfazDeVentanas()
    {
        InterfazVentanas ventanas;
        // Constructing InterfazVentanas makes it the object that interfaz() returns.
        QCOMPARE(&interfaz(), &ventanas);
        // The counter behind the interface is the window's own TFormContador.
        QCOMPARE(&interfaz().contador(), static_cast<Contador *>(&ventanas.formContador()));

        CuadroMensaje::fijarSiguienteRespuesta(QMessageBox::Yes);
        QVERIFY(interfaz().confirmar("¿Seguro?"));
        interfaz().mostrarMensaje("Proceso terminado");
        QCOMPARE(CuadroMensaje::textosMostrados(), (QStringList{"¿Seguro?", "Proceso terminado"}));

        // La lista de errores es modal y se destruye al cerrarla.
        QStringList vistas;
        QString titulo;
        // mostrarErrores blocks in its modal loop, so the timer callback reads and closes the
        // window from inside that loop.
        QTimer::singleShot(0, this, [&] {
            auto lista = ventanasDe<TFormMostrarErrores>();
            QCOMPARE(lista.size(), 1);
            titulo = lista.first()->windowTitle();
            vistas = lista.first()->lineas();
            lista.first()->findChild<QPushButton *>("BtSalir")->click();
        });
        interfaz().mostrarErrores({"uno", "dos"});
        QCOMPARE(titulo, QString("Quelon - Errores de proceso"));
        QCOMPARE(vistas, (QStringList{"uno", "dos"}));
        QCOMPARE(ventanasDe<TFormMostrarErrores>().size(), 0);
    }
};

// Con la aplicación del programa, que atiende los errores no capturados.
int main(int argc, char **argv)
{
    // The program's own application class is used instead of QTEST_MAIN so that uncaught errors go
    // to its message box.
    AplicacionQuelon app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    PruebaVentanasProceso prueba;
    return QTest::qExec(&prueba, argc, argv);
}
#include "prueba_ventanasProceso.moc"
