// Órdenes de quelon-lote que ejecutan un proceso sobre todos los registros
// (codificar-municipios, ...): una por cada proceso que la describe, con las
// columnas de las opciones o con las guardadas en el proyecto.

#include "base/errorQuelon.h"
#include "lote/abrirProyectoLote.h"
#include "lote/comandosLote.h"
#include "procesos/descripcionProceso.h"
#include "procesos/motorValores.h"
#include "procesos/validarColumnas.h"
#include "store/dialectoSQL.h"
#include "store/columnasNuevas.h"
#include "store/dataQuelon.h"

#include <QFileInfo>

namespace quelon::lote {

namespace {

// Parámetros del proceso: los de las opciones si se da alguna; si no, los
// guardados en el proyecto (por las ventanas o por la orden anterior), con
// las entradas vacías propuestas como en las ventanas.
std::unique_ptr<ParametrosProceso> parametrosDeLaOrden(const DescripcionProceso &d, const Opciones &op,
                                                        TDataQuelon &datos)
{
    std::unique_ptr<ParametrosProceso> p = d.nuevosParametros();
    QList<FilaParametro> filas;
    for (const OpcionLote &o : d.opcionesLote()) {
        if (!op.tiene(o.opcion))
            continue;
        filas.append({o.filaCuadro, op.valor(o.opcion), textoClase(ClaseControl::Cuadro)});
        if (!o.filaOpcion.isEmpty())
            filas.append({o.filaOpcion, QStringLiteral("S"), textoClase(ClaseControl::Casilla)});
    }
    if (!filas.isEmpty()) {
        p->leer(filas);
        return p;
    }
    const QList<FilaParametro> guardadas = leerFilasParametros(datos);
    p->leer(guardadas);
    proponerEntradas(d, *p, guardadas, datos.motor().nombresColumnas(QStringLiteral("temporal1")));
    return p;
}

// Filas de los botones de opción del proceso (formas excluyentes).
QStringList botonesDeOpcion(const DescripcionProceso &d)
{
    QStringList botones;
    for (const FilaParametro &f : d.nuevosParametros()->filas())
        if (f.tipo == textoClase(ClaseControl::Opcion))
            botones << f.nombre;
    return botones;
}

// Dos opciones que marcan botones de opción distintos eligen formas
// excluyentes (normalizar: --direccion, una columna; --tipo y --nombre,
// varias): juntas no se sabría cuál vale. Devuelve el mensaje, o vacío.
QString opcionesExcluyentes(const DescripcionProceso &d, const Opciones &op)
{
    const QStringList botones = botonesDeOpcion(d);
    const QList<OpcionLote> opciones = d.opcionesLote();
    const OpcionLote *primera = nullptr;
    for (const OpcionLote &o : opciones) {
        if (!op.tiene(o.opcion) || !botones.contains(o.filaOpcion, Qt::CaseInsensitive))
            continue;
        if (!primera)
            primera = &o;
        else if (primera->filaOpcion.compare(o.filaOpcion, Qt::CaseInsensitive) != 0)
            return QStringLiteral("Las opciones %1 y %2 no se pueden usar juntas").arg(primera->opcion, o.opcion);
    }
    return {};
}

// Crea en temporal1 las columnas por defecto que falten.
void crearColumnasDefecto(const DescripcionProceso &d, TDataQuelon &datos, const QStringList &existentes)
{
    for (const ColumnaDefecto &c : d.columnasDefecto()) {
        // Los nombres de columna no distinguen mayúsculas (las ventanas los guardan en mayúsculas).
        if (existentes.contains(c.nombre, Qt::CaseInsensitive))
            continue;
        if (c.ancho > 0)
            anadirColumnaTexto(datos, QStringLiteral("temporal1"), c.nombre, c.ancho);
        else
            anadirColumnaDoble(datos, QStringLiteral("temporal1"), c.nombre);
    }
}

bool esColumnaDefecto(const DescripcionProceso &d, const QString &columna)
{
    const QList<ColumnaDefecto> defecto = d.columnasDefecto();
    return std::any_of(defecto.begin(), defecto.end(), [&](const ColumnaDefecto &c) { return c.nombre.compare(columna, Qt::CaseInsensitive) == 0; });
}

bool tieneColumnaDefecto(const DescripcionProceso &d, const OpcionLote &o)
{
    const QList<ColumnaDefecto> defecto = d.columnasDefecto();
    return std::any_of(defecto.begin(), defecto.end(), [&](const ColumnaDefecto &c) {
        return c.filaCuadro.compare(o.filaCuadro, Qt::CaseInsensitive) == 0;
    });
}

// El aviso de una columna obligatoria que falta, con la opción que la da:
// la primera cuya columna, puesta, quita ese aviso. Sin cambiar de forma
// (normalizar: una columna o varias), que cambiaría el aviso sin darla.
QString avisoObligatoria(const DescripcionProceso &d, const ParametrosProceso &p, const QString &falta, bool crear)
{
    const QStringList botones = botonesDeOpcion(d);
    for (const OpcionLote &o : d.opcionesLote()) {
        std::unique_ptr<ParametrosProceso> prueba = d.nuevosParametros();
        prueba->leer(p.filas());
        QList<FilaParametro> filas{{o.filaCuadro, QStringLiteral("COLUMNA"), textoClase(ClaseControl::Cuadro)}};
        if (!o.filaOpcion.isEmpty() && !botones.contains(o.filaOpcion, Qt::CaseInsensitive))
            filas.append({o.filaOpcion, QStringLiteral("S"), textoClase(ClaseControl::Casilla)});
        prueba->leer(filas);
        if (d.faltaObligatoria(*prueba) == falta)
            continue;
        QString aviso = QStringLiteral("%1: indique %2 COLUMNA").arg(falta, o.opcion);
        if (!crear && tieneColumnaDefecto(d, o))
            aviso += QStringLiteral(" o añada --crear-columnas");
        return aviso;
    }
    return falta;
}

int ejecutar(const DescripcionProceso &d, const QStringList &argumentos)
{
    QStringList conValor, banderas{QStringLiteral("--crear-columnas")};
    for (const OpcionLote &o : d.opcionesLote())
        conValor << o.opcion;
    for (const OpcionEjecucionLote &o : d.opcionesEjecucionLote())
        (o.conValor() ? conValor : banderas) << o.opcion;
    const Opciones op(argumentos, conValor, banderas);
    if (!op.valido() || op.posicionales().size() != 1) {
        escribirError(op.valido() ? QStringLiteral("Indique un proyecto") : op.error());
        return 2;
    }
    if (const QString excluyentes = opcionesExcluyentes(d, op); !excluyentes.isEmpty()) {
        escribirError(excluyentes);
        return 2;
    }
    const QString proyecto = op.posicionales().first();
    if (!QFileInfo::exists(proyecto)) {
        escribirError(QStringLiteral("No existe el proyecto %1").arg(proyecto));
        return 2;
    }
    abrirProyectoExistente(proyecto, TDataQuelon::Acceso::Escritura);
    TDataQuelon &datos = TDataQuelon::instancia();

    std::unique_ptr<ParametrosProceso> p = parametrosDeLaOrden(d, op, datos);
    const bool crear = op.tiene(QStringLiteral("--crear-columnas"));
    if (crear)
        asignarColumnasDefecto(d, *p);
    // Primero se comprueba todo y después se cambia: un error no debe dejar
    // columnas añadidas.
    if (const QString falta = d.faltaObligatoria(*p); !falta.isEmpty()) {
        escribirError(avisoObligatoria(d, *p, falta, crear));
        return 2;
    }
    const QStringList existentes = datos.motor().nombresColumnas(QStringLiteral("temporal1"));
    for (const QString &col : d.columnasEntrada(*p) + d.columnasSalida(datos, *p)) {
        if (!existentes.contains(col, Qt::CaseInsensitive) && !(crear && esColumnaDefecto(d, col))) {
            QString aviso = QStringLiteral("No existe la columna %1 en temporal1").arg(col);
            if (esColumnaDefecto(d, col))
                aviso += QStringLiteral(": añada --crear-columnas para crearla");
            escribirError(aviso);
            return 2;
        }
    }
    if (const QString problema = problemaAntesDePreparar(d, datos, *p, crear); !problema.isEmpty()) {
        escribirError(problema);
        return 2;
    }

    PeticionTodas peticion;
    QMap<QString, QString> ejecucion;
    for (const OpcionEjecucionLote &o : d.opcionesEjecucionLote())
        if (op.tiene(o.opcion))
            ejecucion.insert(o.opcion, o.conValor() ? op.valor(o.opcion) : QStringLiteral("S"));
    try {
        d.aplicarOpcionesLote(datos, *p, peticion, ejecucion);
        procesos::peticionesEnVuelo();   // una configuración no válida se dice antes de cambiar nada
    } catch (const ErrorQuelon &e) {
        escribirError(e.mensaje());
        return 2;
    }

    // Las columnas nuevas, la tabla de trabajo y las columnas usadas van
    // juntas: si algo falla (un proyecto dañado), el proyecto queda como
    // estaba. Guardadas, la siguiente orden y las ventanas parten de ellas.
    datos.motor().enUnaTransaccion([&] {
        if (crear)
            crearColumnasDefecto(d, datos, datos.motor().nombresColumnas(QStringLiteral("temporal1")));
        d.prepararTablaTrabajo(datos, *p);
        guardarFilasParametros(datos, p->filas());
    });
    const ResultadoEjecucion r = d.ejecutarTodas(datos, *p, peticion);
    for (const QString &linea : r.cifras)
        escribir(linea);
    // No se pudo guardar: el mensaje final ya dice la causa y lo guardado.
    if (!r.falloGuardar.isEmpty())
        return 1;
    if (r.cancelado)
        return 4;
    return r.sinRespuesta || r.servicioParado ? 3 : 0;
}

QString uso(const DescripcionProceso &d)
{
    QString texto = d.ordenLote() + QStringLiteral(" PROYECTO.qln");
    for (const OpcionLote &o : d.opcionesLote())
        texto += QStringLiteral(" [%1 COL]").arg(o.opcion);
    for (const OpcionEjecucionLote &o : d.opcionesEjecucionLote())
        texto += o.conValor() ? QStringLiteral(" [%1 %2]").arg(o.opcion, o.valor) : QStringLiteral(" [%1]").arg(o.opcion);
    return texto + QStringLiteral(" [--crear-columnas]");
}

} // namespace

void anadirOrdenesProcesos()
{
    for (const DescripcionProceso *d : procesosRegistrados()) {
        if (!d->disponible() || d->ordenLote().isEmpty())
            continue;
        ordenes().append({d->ordenLote(), uso(*d),
                          QStringLiteral("%1 en todos los registros (sin columnas, las guardadas en el proyecto).")
                              .arg(d->etiqueta()),
                          [d](const QStringList &argumentos) { return ejecutar(*d, argumentos); }});
    }
}

} // namespace quelon::lote
