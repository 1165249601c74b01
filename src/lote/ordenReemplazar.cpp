// quelon-lote reemplazar: la pasada "Reemplazar siguientes" de "Buscar y
// reemplazar" sobre una columna de temporal1, de principio a fin y sin preguntar.

#include "base/interfazUsuario.h"
#include "lote/abrirProyectoLote.h"
#include "lote/comandosLote.h"
#include "lote/interfazConsola.h"
#include "review/buscarReemplazar.h"
#include "store/dataQuelon.h"

namespace quelon::lote {

namespace {

const QString uso = QStringLiteral(
    "reemplazar PROYECTO.qln --columna COL (--literal TEXTO | --caracter C) --por TEXTO");

// Console follow-up for the pass: it never asks, reports progress and checks cancellation through
// the shared counter.
class SeguimientoConsola : public SeguimientoPasada {
public:
    // Answers yes to every match, so each one found is replaced without a prompt.
    RespuestaReemplazo preguntar(const QString &, const QString &) override { return RespuestaReemplazo::Si; }
    // La línea sale como mucho una vez por segundo: no se compone en cada registro.
    void avance(qint64 r, qint64 v) override
    {
        // The count line is written when v is a multiple of 1000, for example at 1000, 2000 and
        // 3000 visited records.
        if (v % 1000 == 0)
            avance_.escribir(textoCuentaReemplazo(r, v));
    }
    bool cancelado() override { return interfaz().contador().cancelado(); }

private:
    AvanceConsola avance_;
};

int ejecutar(const QStringList &argumentos)
{
    const Opciones op(argumentos, {QStringLiteral("--columna"), QStringLiteral("--literal"), QStringLiteral("--caracter"),
                                   QStringLiteral("--por")});
    const QString literal = op.valor(QStringLiteral("--literal"));
    // toUcs4 counts a character outside the BMP as one code point, so such a character passes the
    // single-character check below.
    const QList<uint> caracter = op.valor(QStringLiteral("--caracter")).toUcs4();
    const bool porCaracter = op.tiene(QStringLiteral("--caracter"));
    // Rejects the call unless there is one project, a non-empty --columna and --por, exactly one
    // of --caracter and --literal, and a single code point for --caracter or a non-empty
    // --literal; for example "--caracter ab" yields two code points and fails.
    if (!op.valido() || op.posicionales().size() != 1 || op.valor(QStringLiteral("--columna")).isEmpty() ||
        op.valor(QStringLiteral("--por")).isEmpty() || porCaracter == op.tiene(QStringLiteral("--literal")) ||
        (porCaracter ? caracter.size() != 1 : literal.isEmpty())) {
        escribirError(op.valido() ? QStringLiteral("Uso: quelon-lote ") + uso : op.error());
        return 2;
    }
    abrirProyectoExistente(op.posicionales().first(), TDataQuelon::Acceso::Escritura);
    PasadaReemplazo pasada;
    pasada.tabla = QStringLiteral("temporal1");
    pasada.columna = op.valor(QStringLiteral("--columna"));
    pasada.preguntar = false;
    const QString por = op.valor(QStringLiteral("--por"));
    pasada.sustitucion = porCaracter ? Sustitucion::caracter(caracter.first(), por) : Sustitucion::literal(literal, por);
    SeguimientoConsola seguimiento;
    const ResultadoPasada r = reemplazarSiguientes(TDataQuelon::instancia().motor(), pasada, seguimiento);
    escribir(QStringLiteral("Fin. ") + textoCuentaReemplazo(r.reemplazados, r.visitados));
    // Exit code 4 tells a cancelled pass apart from a completed one, which returns 0; the final
    // count is written in both cases.
    return seguimiento.cancelado() ? 4 : 0;
}

const RegistroOrden registro({QStringLiteral("reemplazar"), uso,
                              QStringLiteral("Reemplaza en una columna de temporal1, en todos los registros, la primera "
                                             "aparición de un literal o todas las de un carácter."),
                              ejecutar});

} // namespace

} // namespace quelon::lote
