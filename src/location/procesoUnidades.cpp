#include "location/procesoUnidades.h"

#include "procesos/descripcionProceso.h"
#include "store/dialectoSQL.h"

namespace quelon {

const QList<CampoGuardado<ParametrosUnidades>> &ParametrosUnidades::campos()
{
    using P = ParametrosUnidades;
    static const QList<CampoGuardado<P>> lista{
        {"EdUEcodmun_ent", ClaseControl::Cuadro, &P::ueColCodMun},
        {"EdUEcodvia_ent", ClaseControl::Cuadro, &P::ueColCodVia},
        {"EdUENum_ent", ClaseControl::Cuadro, &P::ueColNumero},
        {"EdUETipo_Num_ent", ClaseControl::Cuadro, &P::ueColTipoNum},
        {"EdUECalif_ent", ClaseControl::Cuadro, &P::ueColCalificador},
    };
    return lista;
}

namespace {

// Página pública con las clasificaciones estadísticas y sus notas.
constexpr const char *webClasificaciones = "https://estadistica.veloria.es/clasificaciones";

class DescripcionUnidades : public DescripcionCon<ParametrosUnidades> {
public:
    QString codigo() const override { return QStringLiteral("5"); }
    QString etiqueta() const override { return QStringLiteral("Asignar unidades Estadísticas"); }

    QStringList instrucciones() const override
    {
        return {QStringLiteral("Los requisitos de entrada son: código de municipio, código de vía de la CV y el "
                               "número de portal"),
                QStringLiteral("Opcionalmente se pueden incluir: Tipo de Numero (K ó N) y Calificador Podrá "
                               "seleccionar una o varias zonas estadísticas a codificar."),
                QStringLiteral("Para cada una de las zonas se creará el campo adecuado para guardar el código de "
                               "zona obtenido."),
                QStringLiteral("No debería codificas más de tres zonas simultaneamente."),
                QStringLiteral("Consulte las notas metodológicas y descargue las clasificaciones con las "
                               "descripciones aquí:"),
                QString::fromUtf8(webClasificaciones)};
    }

    QString columnaEstado() const override { return QStringLiteral("__EstadoUnEst"); }

    QList<SignificadoEstado> estados() const override
    {
        return {{1, QStringLiteral("asignadas todas las capas")},
                {2, QStringLiteral("sin asignar: pendiente, o falta el municipio, el código de vía o el número")},
                {3, QStringLiteral("asignadas en parte: alguna capa sin código")},
                {999, QStringLiteral("error: el servicio falló o no respondió")}};
    }

    QStringList resumen(const ParametrosProceso &parametros) const override
    {
        const ParametrosUnidades &p = de(parametros);
        Resumen r(QStringLiteral("Asignar unidades estadísticas"));
        r.item(QStringLiteral("Columna que contenga Código de municipio"), p.ueColCodMun);
        r.item(QStringLiteral("Columna que contenga código de vía"), p.ueColCodVia);
        r.item(QStringLiteral("Columna que contenga número o km"), p.ueColNumero);
        r.item(QStringLiteral("Columna que contenga calificador"), p.ueColCalificador);
        return r.lineas();
    }

    QList<ColumnaDefecto> columnasDefecto() const override { return {}; }

    QString faltaObligatoria(const ParametrosProceso &parametros) const override
    {
        const ParametrosUnidades &p = de(parametros);
        if (p.ueColCodMun.isEmpty())
            return QStringLiteral("Columna código de municipio obligatoria");
        if (p.ueColCodVia.isEmpty())
            return QStringLiteral("Columna código de vía obligatoria");
        if (p.ueColNumero.isEmpty())
            return QStringLiteral("Columna número obligatoria");
        return {};
    }

    QList<EleccionRejilla> filtros(const ParametrosProceso &) const override
    {
        return QList<EleccionRejilla>{{QStringLiteral("No filtrar registros"), {}},
                                      {QStringLiteral("Filtrar asignados parciales"), condicionEstado(columnaEstado(), 3)},
                                      {QStringLiteral("Filtrar no asignados"), condicionEstado(columnaEstado(), 2)}} +
               filtrosPorEstado(columnaEstado());
    }

    QList<EleccionRejilla> ordenes(const ParametrosProceso &p) const override
    {
        return {{QStringLiteral("Por código de vía"), sql::ids({de(p).ueColCodVia, de(p).ueColNumero})},
                {QStringLiteral("Por frecuencia"), QStringLiteral("_freq desc")}};
    }

    QString tablaTrabajo() const override { return QStringLiteral("tempUnEst"); }
};

const RegistroProceso<DescripcionUnidades> registro;

} // namespace

} // namespace quelon
