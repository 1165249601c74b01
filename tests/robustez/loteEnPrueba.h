#pragma once

// quelon-lote como lo usa una persona: un proceso aparte con su INI, su
// carpeta de trabajo y su carpeta temporal, del que se mira el estado de
// salida, lo que escribe y los ficheros que deja.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace quelon::prueba {

struct SalidaLote {
    int estado = -1;            // -1 si murió por una señal o no terminó
    QString salida, errores;
    QString texto() const { return salida + errores; }
};

class Lote {
public:
    // `carpeta`: la de trabajo; su INI es carpeta/quelon.ini y su carpeta
    // temporal (TMPDIR) carpeta/tmp.
    explicit Lote(const QString &carpeta);

    SalidaLote ejecutar(const QStringList &argumentos, int esperaMs = 120000) const;
    // Lo arranca y lo deja en marcha.
    QProcess *lanzar(const QStringList &argumentos, QObject *dueno) const;
    static SalidaLote esperar(QProcess *p, int esperaMs = 120000);

    // Tamaño máximo de fichero (RLIMIT_FSIZE, como `ulimit -f`) de los
    // siguientes quelon-lote: un disco lleno sin llenar ningún disco. 0: sin límite.
    void limitarFicheros(qint64 bytes) { limiteFicheros_ = bytes; }

    QString ruta(const QString &relativa) const;
    QString temporales() const;
    // Ficheros a medias que no deben quedar: *.importando, *.exportando*
    // (también las carpetas ocultas de las exportaciones), *.copiando y los
    // temporales de la importación de hojas.
    QStringList restos() const;

private:
    QString carpeta_;
    qint64 limiteFicheros_ = 0;
};

// Un proyecto como lo deja una importación, con `filas` nombres distintos de
// municipio en MUNI y la columna de salida C3.
void crearProyectoMunicipios(const QString &ruta, int filas);

// El número que da `select` en el proyecto, abierto solo para leer.
qint64 contar(const QString &proyecto, const QString &select);

// Escribe los casos de ficherosHostiles.py en la carpeta (CASO.ext). false si falla.
bool generarHostiles(const QString &carpeta, const QStringList &casos);
QString ficheroHostil(const QString &carpeta, const QString &caso);

} // namespace quelon::prueba
