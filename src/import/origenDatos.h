#pragma once

// Orígenes de datos de la importación: una tabla de dBase, una hoja de
// Excel o de Calc, una tabla de Access, un fichero de texto delimitado
// (CSV) o una tabla de una fuente ODBC (Oracle u otra). Todos dan lo mismo:
// las definiciones de sus campos y las filas, una a una, sin cargar la tabla
// entera en memoria.

#include "import/origenCsv.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace quelon {

enum class TipoCampo {
    TextoVariable,  // texto de longitud n
    TextoFijo,      // texto de longitud fija n
    Memo,           // texto sin longitud declarada
    Entero16,
    Entero32,
    Entero64,
    Logico,
    Doble,
    Decimal,        // moneda o decimal exacto
    Fecha,
    FechaHora,
    Hora,
    Binario,
};

struct DefinicionCampo {
    QString nombre;
    TipoCampo tipo = TipoCampo::TextoVariable;
    int longitud = 0;   // caracteres de los textos (0 si no se declara)
    int decimales = 0;
};

// Un origen abierto. Los valores de cada fila llegan con su tipo:
// QString, qint64, double, bool, QDate, QDateTime, QTime o QByteArray;
// un QVariant nulo es un valor vacío.
// Un valor de una fila sin pasar por QVariant: un origen grande (dBase) da
// así los números y los textos ya en UTF-8, que se copian tal cual. El texto
// vale hasta que se pide la fila siguiente.
struct Celda {
    enum class Clase { Nulo, Entero, Doble, Utf8, Variante };
    Clase clase = Clase::Nulo;
    qint64 entero = 0;
    double doble = 0;
    QByteArrayView utf8;
    QVariant variante;   // Variante: cualquier otro valor, como en siguiente()
};

class OrigenDatos {
public:
    virtual ~OrigenDatos() = default;
    virtual const QList<DefinicionCampo> &campos() const = 0;
    // "dBase", "Excel", "Access", "CSV" u "Oracle": el nombre de los textos de espera.
    virtual QString nombreFuente() const = 0;
    // Lo que el usuario debe saber antes de importar (p. ej. un campo memo
    // cuyo contenido no se puede leer). Vacío casi siempre.
    virtual QStringList avisos() const { return {}; }
    // Total de filas si se conoce sin recorrerlas; -1 si no.
    virtual qint64 totalFilas() const { return -1; }
    // Lee la fila siguiente en `fila` (un valor por campo). false al final.
    // Lanza ErrorQuelon si el fichero está dañado.
    virtual bool siguiente(QVariantList &fila) = 0;
    // La misma fila en celdas; por defecto, los valores de siguiente().
    virtual bool siguienteCeldas(std::vector<Celda> &fila);

private:
    QVariantList variantes_;
};

enum class TipoOrigen { DBase, Excel, Access, Oracle, Csv };

struct DescripcionOrigen {
    TipoOrigen tipo = TipoOrigen::DBase;
    QString archivo;          // .dbf, .xls/.xlsx/.ods, .mdb/.accdb, .csv/.tsv/.txt
    QString hoja;             // hoja del libro (Excel)
    QString tabla;            // tabla de Access u ODBC
    QString codificacion;     // dBase: la elegida manda; vacío: la que marca el fichero, o CP1252
    QString cadenaConexion;   // ODBC; nunca se guarda ni se registra
    FormatoCsv csv;           // separador, comillas, codificación y cabecera de un CSV
};

// Abre el origen y lee sus definiciones de campos. Lanza ErrorQuelon con un
// mensaje claro si no se puede abrir, no es del formato esperado o tiene más
// columnas de las que caben en un proyecto.
std::unique_ptr<OrigenDatos> abrirOrigen(const DescripcionOrigen &origen);

// Columnas que puede traer un origen: SQLite admite 2.000 por tabla y el
// proyecto necesita sitio para las de estado y las de resultados.
inline constexpr int columnasMaximasOrigen = 1900;

inline constexpr const char *textoImportacionInterrumpida = "Importación interrumpida: no se ha creado el proyecto.";

// Listas para que el usuario elija en vez de escribir.
QStringList listarHojas(const QString &libro);
// La hoja que se propone de un libro: la preferida si la tiene (sin
// distinguir mayúsculas), si no "Hoja1", si no la primera. Se devuelve
// escrita como en el libro; vacío si el libro no tiene hojas.
inline constexpr const char *hojaPorDefecto = "Hoja1";
QString hojaPropuesta(const QStringList &hojas, const QString &preferida = QLatin1String(hojaPorDefecto));
QStringList listarTablasAccess(const QString &archivo);
QStringList listarTablasOdbc(const QString &cadenaConexion);

// Codificaciones que se pueden elegir para un dBase sin marca.
QStringList codificacionesDbase();
inline constexpr const char *codificacionDbasePorDefecto = "CP1252";

// Cadena de conexión ODBC de la página "Oracle" a partir de la base de datos
// (nombre de servicio), el usuario y la contraseña. El controlador ODBC es
// el de la clave [importacion] controladorOracle del INI.
QString cadenaConexionOracle(const QString &baseDatos, const QString &usuario, const QString &password);
QString controladorOdbcOracle();
// Valor listo para una cadena ODBC: entre llaves cuando lleva ; { } o blancos en los extremos.
QString valorOdbc(const QString &valor);
// La cadena con el valor de PWD/Password tapado, para mostrarla o registrarla.
QString ocultarPassword(const QString &cadenaConexion);
// Un mensaje del controlador sin la contraseña de la cadena (por si la repite).
QString quitarPasswordDeMensaje(const QString &mensaje, const QString &cadenaConexion);

} // namespace quelon
