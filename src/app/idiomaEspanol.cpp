#include "app/idiomaEspanol.h"

#include <QApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace quelon {

namespace {

// Textos de Qt 6 que qtbase_es no trae: el tipo de las entradas que no son
// ficheros en el diálogo de ficheros (el contexto cambió de nombre en Qt 6).
class TextosQtQueFaltan : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *contexto, const char *texto, const char *, int) const override
    {
        static const QHash<QByteArray, QString> tipos{{"Folder", QStringLiteral("Carpeta")},
                                                      {"Drive", QStringLiteral("Unidad")},
                                                      {"File", QStringLiteral("Fichero")},
                                                      {"Shortcut", QStringLiteral("Acceso directo")},
                                                      {"Unknown", QStringLiteral("Desconocido")}};
        if (qstrcmp(contexto, "QAbstractFileIconProvider") != 0)
            return {};
        return tipos.value(QByteArray(texto));
    }
};

} // namespace

void ponerEspanol(QApplication &app)
{
    // Con la configuración regional por defecto, y no la del sistema, se
    // elige la traducción: así vale también con LANG=C.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    auto *qtbase = new QTranslator(&app);
    if (qtbase->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtbase);
    else
        qWarning("No se encuentra qtbase_es.qm (paquete qt6-translations-l10n): los textos de Qt saldrán en inglés");
    QApplication::installTranslator(new TextosQtQueFaltan(&app));
}

} // namespace quelon
