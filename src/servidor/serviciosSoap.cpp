/*
 * Serves the SOAP services over HTTP by turning each decoded call into calls on MotorVeloria and
 * copying the engine's results into the response beans. atender rejects methods and routes it does
 * not serve, then injects the configured faults: cut connections, added delay, slow answers and
 * simulated server faults. After that it decodes the body, lets resolver pick the operation by
 * interface and name, lets recortar possibly shorten the result list, and encodes the answer.
 * Every fault decision draws from the single seeded azar_, so with one seed the same order of
 * requests always gets the same faults.
 */
#include "servidor/serviciosSoap.h"

#include "servidor/textoVeloria.h"
#include "services/beans.h"
#include "services/codecSoap.h"
#include "services/errorServicio.h"

namespace quelon::servidor {

using soap::Valor;

// Holds references into the Peticion decoded in atender, so a Llamada is only valid while resolver
// runs on it.
struct ServiciosSoap::Llamada {
    const soap::DefServicio &servicio;
    const soap::DefOperacion &operacion;
    const std::vector<Valor> &argumentos;

    // A missing positional argument reads as an empty QString, so an operation given fewer
    // arguments than it declares still runs, with blanks in the missing fields.
    QString texto(size_t i) const { return i < argumentos.size() ? argumentos[i].texto() : QString(); }
    const Valor &valor(size_t i) const
    {
        // A function-local static stands in for absent arguments, so the returned reference stays
        // valid after the call, which a temporary would not.
        static const Valor nulo;
        return i < argumentos.size() ? argumentos[i] : nulo;
    }
    // Both the interface and the operation name must match, so an operation with the same name in
    // another service is not taken by mistake.
    bool es(const char *interfaz, const char *nombre) const
    {
        return servicio.interfaz == QLatin1String(interfaz) && operacion.nombre == QLatin1String(nombre);
    }
};

namespace {

// Every SOAP fault goes out with HTTP status 500, whatever the fault code; callers that want the
// computed delay copy it in themselves.
RespuestaHttp respuestaFallo(const QString &codigo, const QString &texto)
{
    RespuestaHttp r;
    r.estado = 500;
    r.cuerpo = soap::codificarFallo(codigo, texto);
    return r;
}

// Echoes the input string as litParaNormalizar and the caller's claveFich unchanged, so each entry
// of a list answer can be matched back to its request.
ResNormalizacion normalizacion(const MotorVeloria &motor, const QString &cadena, const QString &claveFich)
{
    const DireccionNormalizada d = motor.normalizar(cadena);
    ResNormalizacion r;
    r.calificador = d.calificador;
    r.claveFich = claveFich;
    r.estructura = d.estructura;
    r.litNormalizado = d.litNormalizado;
    r.litParaNormalizar = cadena;
    r.literalVia = d.literalVia;
    r.numero = d.numero;
    r.otrosDatos = d.otrosDatos;
    r.tipoNumero = d.tipoNumero;
    r.tipoVia = d.tipoVia;
    return r;
}

// Los datos oficiales de una vía en cualquiera de los beans de vía.
template <class B>
void datosVia(const Region &region, int via, B &b)
{
    // region.vias is indexed directly, so via must be an index the engine returned; codificarVia
    // only calls this when r.via is not negative.
    const Via &v = region.vias[via];
    b.codigoVia = v.codigo;
    b.tipoViaOfi = v.tipo;
    b.literalViaOfi = v.nombre;
    b.particulaOfi = v.particula();
    // Counts only the words that palabrasSignificativas keeps from the official name, not every
    // word of it.
    b.numPalabrasOfi = qint32(palabrasSignificativas(v.nombre).size());
}

ResCodificarVia codificarVia(const MotorVeloria &motor, const ViaBean &peticion, const QString &codVariantero)
{
    const ResultadoVia r = motor.codificarVia(
        {peticion.cmun, peticion.tipoVia, peticion.literalVia, peticion.tipoCodif, codVariantero});
    ResCodificarVia res;
    // Copying the request into the ViaBean part echoes every request field first; the engine's
    // cmun and tipoCodif then replace the echoed values.
    static_cast<ViaBean &>(res) = peticion;
    res.cmun = r.cmun;
    res.tipoCodif = r.tipoCodif;
    res.tipoViaNor = codigoTipoVia(peticion.tipoVia);
    res.numPalabras = qint32(palabrasSignificativas(peticion.literalVia).size());
    res.numDevueltos = r.posibles;
    // The numeric method is set only when tipoCodif is a single digit: "3" gives 3, while "E" or
    // "12" give -1.
    res.metodo = r.tipoCodif.size() == 1 && r.tipoCodif.front().isDigit() ? r.tipoCodif.toInt() : -1;
    res.literalMetodo = r.literalMetodo;
    res.mensajeError = r.mensaje;
    // Clearing the code keeps a value echoed from the request from surviving a failed match; it is
    // set again only through datosVia when a way was found.
    res.codigoVia.clear();
    // With no way found, score, the two flags and correcto stay at the bean's defaults, so the
    // answer reports failure.
    if (r.via >= 0) {
        datosVia(motor.region(), r.via, res);
        res.score = r.score;
        res.conTipoVia = r.conTipoVia;
        res.conMismasPalabras = r.conMismasPalabras;
        res.correcto = true;
    }
    return res;
}

// Each candidate becomes a ViaBean whose type and literal are the official ones, with numDevueltos
// set to 1 per entry and cmun taken from the way's cmun3.
ResViasPosibles viasPosibles(const MotorVeloria &motor, const QString &cmun, const QString &tipo, const QString &literal,
                             int maximo, const QString &codVariantero)
{
    ResViasPosibles r;
    for (const Candidata &c : motor.viasPosibles(cmun, tipo, literal, maximo, codVariantero)) {
        ViaBean b;
        datosVia(motor.region(), c.via, b);
        b.cmun = motor.region().vias[c.via].cmun3;
        b.tipoVia = b.tipoViaOfi;
        b.literalVia = b.literalViaOfi;
        b.score = c.score;
        b.numDevueltos = 1;
        r.listaVias.append(b);
    }
    return r;
}

ResCodificarNumero codificarNumero(const MotorVeloria &motor, const NumeroBean &peticion)
{
    ResCodificarNumero r;
    static_cast<NumeroBean &>(r) = peticion;
    // A blank or whitespace-only projection is replaced before the engine call, and the answer
    // echoes the replacement, not the blank.
    if (r.proyeccion.trimmed().isEmpty())
        r.proyeccion = MotorVeloria::proyeccionPorDefecto();
    const ResultadoNumero n =
        motor.codificarNumero(peticion.codigoVia, peticion.numero, peticion.calificador, peticion.tipoNumero, r.proyeccion);
    r.x = n.x;
    r.y = n.y;
    r.mensajeError = n.mensaje;
    return r;
}

QString formatearNumero(const QString &cadena)
{
    const int n = MotorVeloria::numeroEscrito(cadena);
    // A negative result means no number was read; otherwise the value is reduced below a million
    // and padded to six digits, so 42 gives "000042" and 1234567 gives "234567".
    return n < 0 ? QString() : QString::asprintf("%06d", n % 1000000);
}

} // namespace

// azar_ is seeded from the options, which makes fault injection repeatable for a given seed and
// sequence of requests.
ServiciosSoap::ServiciosSoap(MotorVeloria &motor, const OpcionesFallos &fallos)
    : motor_(motor), fallos_(fallos), azar_(fallos.semilla)
{
}

bool ServiciosSoap::toca(double porcentaje)
{
    // Zero or less never fires and 100 or more always fires, neither drawing from azar_; only
    // percentages in between consume a draw, so one option's value shifts the random sequence
    // every other option sees.
    return porcentaje > 0 && (porcentaje >= 100 || azar_.real(0, 100) < porcentaje);
}

RespuestaHttp ServiciosSoap::atender(const PeticionHttp &p)
{
    // The route is looked up before the method is checked, so a GET can answer 404 for an unknown
    // path and still list the services.
    const soap::DefServicio *servicio = soap::servicioPorRuta(QString::fromUtf8(p.ruta));
    if (p.metodo == "GET" || p.metodo == "HEAD") {
        QByteArray lista = "Servicios de la Comunidad de Veloria (Quelon)\n";
        for (const soap::DefServicio &s : soap::servicios())
            lista += "  " + s.ruta().toUtf8() + "\n";
        // A known route or the root gives 200 and any other path 404, both with the listing; HEAD
        // gets the same status with an empty body.
        return {servicio || p.ruta == "/" ? 200 : 404, "text/plain; charset=utf-8", p.metodo == "HEAD" ? QByteArray() : lista};
    }
    if (p.metodo != "POST")
        return {405, "text/plain; charset=utf-8", "Solo se admite POST\n"};
    if (!servicio)
        return {404, "text/plain; charset=utf-8", "No existe el servicio " + p.ruta + "\n"};

    // Fallos a petición, antes de leer nada, como los de una red o un servidor reales.
    if (toca(fallos_.cortes))
        return {0, {}, {}, 0, true};
    // r carries the delay for every later outcome: the fixed latency plus a draw of up to
    // variacionMs, so 100 and 50 give roughly 100 to 150 ms.
    RespuestaHttp r;
    r.retrasoMs = fallos_.latenciaMs + (fallos_.variacionMs > 0 ? azar_.entero(0, fallos_.variacionMs) : 0);
    // A slow answer adds lentitudMs on top of the normal delay, 65000 ms unless set otherwise.
    if (toca(fallos_.lentas))
        r.retrasoMs += fallos_.lentitudMs;
    // The simulated fault is decided before decoding, so it can hit malformed requests too, and it
    // keeps the delay computed above.
    if (toca(fallos_.fallos)) {
        RespuestaHttp f = respuestaFallo(QStringLiteral("soapenv:Server.userException"),
                                         QStringLiteral("java.rmi.RemoteException: Fallo simulado del servicio"));
        f.retrasoMs = r.retrasoMs;
        return f;
    }
    try {
        // The Content-Type header is passed to the decoder; an ErrorServicio thrown during
        // decoding or resolving becomes a Client fault below.
        const soap::Peticion peticion = soap::decodificarPeticion(*servicio, p.cuerpo, p.cabeceras.value("content-type"));
        // recortar runs on the real result, so a shortened list always holds the first half of a
        // genuine answer.
        const Valor resultado = recortar(resolver({*servicio, *peticion.operacion, peticion.argumentos}));
        r.cuerpo = soap::codificarRespuesta(*peticion.operacion, resultado);
        r.tipoContenido = soap::tipoContenido(soap::Juego::Utf8);
        return r;
    } catch (const soap::ErrorServicio &e) {
        RespuestaHttp f = respuestaFallo(QStringLiteral("soapenv:Client"), e.mensaje());
        f.retrasoMs = r.retrasoMs;
        return f;
    } catch (const std::exception &e) {
        return respuestaFallo(QStringLiteral("soapenv:Server"), QString::fromUtf8(e.what()));
    }
}

// Only non-empty lists are cut, to half rounded down: 5 elements become 2 and 1 becomes 0. The
// short-circuit skips the toca draw for any other result.
Valor ServiciosSoap::recortar(Valor resultado)
{
    if (resultado.clase() == Valor::Clase::Lista && !resultado.hijos().empty() && toca(fallos_.cortas))
        resultado.hijos().resize(resultado.hijos().size() / 2);
    return resultado;
}

// Tries each interface and operation pair in turn and returns the first match; a pair with no
// branch ends in the exception at the bottom.
Valor ServiciosSoap::resolver(const Llamada &l)
{
    const Region &region = motor_.region();
    // The check runs once per way, so in list operations each entry draws separately and only some
    // entries may become type E errors.
    const auto conTipoE = [this](ResCodificarVia r) {
        if (toca(fallos_.tipoE)) {
            r.tipoCodif = QStringLiteral("E");
            r.codigoVia.clear();
            r.correcto = false;
            r.mensajeError = QStringLiteral("Error interno simulado del servicio");
        }
        return r;
    };

    // QlonApp
    if (l.es("QlonApp", "quelonceApp"))
        return aValor(normalizacion(motor_, l.texto(0), {}));
    // A null entry in the request list stays null at the same position in the answer, keeping
    // positions aligned; the other list operations follow the same rule.
    if (l.es("QlonApp", "quelonceListaApp")) {
        Lista<ResNormalizacion> r;
        for (const auto &e : desdeValor<ListaNormalizacionBean>(l.valor(0)).listaNormalizacion)
            r.append(e ? std::optional(normalizacion(motor_, e->litParaNormalizar, e->claveFich)) : std::nullopt);
        return aValor(r);
    }

    // CodificadorMunicipio
    if (l.es("CodificadorMunicipio", "codificarMunicipio")) {
        const ResultadoMunicipio m = motor_.codificarMunicipio(l.texto(0));
        ResCodificarMunicipio r;
        r.codigoMunicipio = m.codigo;
        r.codigosMunicipio = m.codigos;
        r.correcto = m.correcto;
        r.literalCodificado = m.literal;
        r.literalCodificar = l.texto(0);
        r.literalesCodificados = m.literales;
        r.mensajeError = m.mensaje;
        r.numeroCodigosDevueltos = m.numero;
        return aValor(r);
    }

    // CodificadorVia
    if (l.es("CodificadorVia", "codificarViaV2") || l.es("CodificadorVia", "codificarVia")) {
        ViaBean v;
        v.cmun = l.texto(0);
        v.tipoVia = l.texto(1);
        v.literalVia = l.texto(2);
        v.tipoCodif = l.texto(3);
        v.diccionario = l.texto(4);
        // The variantero argument is read only when the operation declares more than five
        // parameters; the older version passes "-1" instead.
        const QString variantero = l.operacion.parametros.size() > 5 ? l.texto(5) : QStringLiteral("-1");
        return aValor(conTipoE(codificarVia(motor_, v, variantero)));
    }
    if (l.es("CodificadorVia", "codificarListaViasV2") || l.es("CodificadorVia", "codificarListaVias")) {
        const QString variantero = l.operacion.parametros.size() > 1 ? l.texto(1) : QStringLiteral("-1");
        Lista<ResCodificarVia> r;
        for (const auto &v : desdeValor<ListaViasBean>(l.valor(0)).listaVias)
            r.append(v ? std::optional(conTipoE(codificarVia(motor_, *v, variantero))) : std::nullopt);
        return aValor(r);
    }
    // Here the maximum comes from an integer argument with no variantero; the variant below parses
    // it from text, where an unreadable value gives 0.
    if (l.es("CodificadorVia", "viasPosibles"))
        return aValor(viasPosibles(motor_, l.texto(0), l.texto(1), l.texto(2), l.valor(3).entero(), {}));
    if (l.es("CodificadorVia", "viasPosiblesMasVariantero"))
        return aValor(viasPosibles(motor_, l.texto(0), l.texto(1), l.texto(2), l.texto(3).trimmed().toInt(), l.texto(4)));
    if (l.es("CodificadorVia", "viasPosiblesMunicipios")) {
        const auto municipios = desdeValor<ResListaMunicipios>(l.valor(0)).listaMunicipios;
        const ResNormalizacion n = desdeValor<ResNormalizacion>(l.valor(1));
        QStringList codigos;
        for (const auto &m : municipios)
            if (m)
                codigos.append(MotorVeloria::municipioTres(m->codigo));
        // With no usable municipality the search runs once with an empty code instead of returning
        // nothing.
        if (codigos.isEmpty())
            codigos.append(QString());
        ResViasPosiblesMunicipio r;
        // A missing or non-positive maximum becomes 50, applied to each municipality separately,
        // so three municipalities can yield up to 150 entries.
        const int maximo = l.valor(2).entero() > 0 ? l.valor(2).entero() : 50;
        for (const QString &cmun : std::as_const(codigos))
            for (const Candidata &c : motor_.viasPosibles(cmun, n.tipoVia, n.literalVia, maximo)) {
                const Via &v = region.vias[c.via];
                ViaBeanMunicipio b;
                datosVia(region, c.via, b);
                b.cmun = v.cmun3;
                b.descripcionMunicipio = region.municipios[region.municipioPorCodigo.value(v.cmun3)].nombre.toUpper();
                b.descripcionVia = v.tipo + QLatin1Char(' ') + v.nombre;
                b.tipoVia = n.tipoVia;
                b.literalVia = n.literalVia;
                b.score = c.score;
                // The four bounds are the smaller and larger of each endpoint pair of the way,
                // written with two decimals.
                b.left = QString::number(std::min(v.x0, v.x1), 'f', 2);
                b.rigth = QString::number(std::max(v.x0, v.x1), 'f', 2);
                b.bottom = QString::number(std::min(v.y0, v.y1), 'f', 2);
                b.top = QString::number(std::max(v.y0, v.y1), 'f', 2);
                // The number is coded only when the normalized address has one, and always in
                // ETRS89 here, whatever the default projection is.
                if (!n.numero.isEmpty()) {
                    const ResultadoNumero num = motor_.codificarNumero(v.codigo, n.numero, n.calificador, n.tipoNumero, QStringLiteral("ETRS89"));
                    b.numero = n.numero;
                    b.tipoNumero = n.tipoNumero;
                    b.calificador = n.calificador;
                    b.x = num.x;
                    b.y = num.y;
                }
                r.listaVias.append(b);
            }
        return aValor(r);
    }

    // CodificadorNumero
    const auto numero = [&l] {
        NumeroBean n;
        n.codigoVia = l.texto(0);
        n.numero = l.texto(1);
        n.calificador = l.texto(2);
        n.tipoNumero = l.texto(3);
        n.proyeccion = l.operacion.parametros.size() > 4 ? l.texto(4) : QString();
        return n;
    };
    if (l.es("CodificadorNumero", "codificarNumero"))
        return aValor(codificarNumero(motor_, numero()));
    if (l.es("CodificadorNumero", "codificarListaNumeros")) {
        Lista<ResCodificarNumero> r;
        for (const auto &n : desdeValor<ListaNumerosBean>(l.valor(0)).listaNumeros)
            r.append(n ? std::optional(codificarNumero(motor_, *n)) : std::nullopt);
        return aValor(r);
    }
    if (l.es("CodificadorNumero", "numerosPosibles")) {
        const NumeroBean pedido = numero();
        const QString proyeccion = pedido.proyeccion.trimmed().isEmpty() ? MotorVeloria::proyeccionPorDefecto() : pedido.proyeccion;
        ResNumerosPosibles r;
        // Each possible portal is coded again with its own number, qualifier and type, so the
        // answer lists the portals' values, not the one requested.
        for (int i : motor_.numerosPosibles(pedido.codigoVia, pedido.numero, pedido.tipoNumero)) {
            const Portal &p = region.portales[i];
            const ResultadoNumero c = motor_.codificarNumero(pedido.codigoVia, QString::number(p.numero), p.calificador,
                                                             QString(p.tipo), proyeccion);
            NumeroBean b;
            b.codigoVia = pedido.codigoVia.trimmed();
            b.tipoNumero = QString(p.tipo);
            b.numero = QString::number(p.numero);
            b.calificador = p.calificador;
            b.proyeccion = proyeccion;
            b.x = c.x;
            b.y = c.y;
            r.listaNumeros.append(b);
        }
        return aValor(r);
    }
    // Matched by operation name alone, so formatearNumero answers in whichever service declares
    // it.
    if (l.operacion.nombre == QLatin1String("formatearNumero"))
        return Valor(formatearNumero(l.texto(0)));
    // destroy returns an empty Valor and touches no state.
    if (l.es("CodificadorNumero", "destroy"))
        return {};

    // AsignarUnidadesTerritoriales
    if (l.es("AsignarUnidadesTerritoriales", "listaCapas")) {
        ListaCapasBean r;
        for (const Capa &c : motor_.listaCapas(l.texto(0))) {
            CapaBean b;
            b.anno = c.anno;
            b.codigoCapa = c.codigo;
            b.descCapa = c.descripcion;
            b.longCampoCapa = c.longitud;
            b.nombreCampoCapa = c.nombreCampo;
            // The result field name appends the last two characters of the year, so field "SECC"
            // with year "2021" gives "SECC21".
            b.nombreCampoResul = c.nombreCampo + c.anno.right(2);
            r.listaCapas.append(b);
        }
        return aValor(r);
    }
    if (l.es("AsignarUnidadesTerritoriales", "codificarCapas")) {
        ResCodificarCapa r;
        // The first argument is not read; the layer coding uses arguments 1 to 5.
        r.resulCodif = motor_.codificarCapas(l.texto(1), l.texto(2), l.texto(3), l.texto(4), l.texto(5));
        return aValor(r);
    }
    if (l.es("AsignarUnidadesTerritoriales", "codificarListaCapas")) {
        Lista<ResCodificarCapa> r;
        for (const auto &f : desdeValor<ListaFiltroCapasBean>(l.valor(0)).listaFiltroCapas) {
            if (!f) {
                r.append(std::nullopt);
                continue;
            }
            ResCodificarCapa c;
            c.claveFich = f->claveFich;
            // Each filter carries its claveFich into the answer so results can be matched to their
            // requests.
            c.resulCodif = motor_.codificarCapas(f->cvia, f->TNumero, f->numero, f->calif, f->capasAcodif);
            r.append(c);
        }
        return aValor(r);
    }

    // Variantero
    if (l.es("Variantero", "listarVarianteros")) {
        ResListaVarianteros r;
        for (const Variantero &v : region.varianteros) {
            VarianteroBean b; // la clave no sale nunca del servidor
            b.codVariantero = v.codigo;
            b.descVariantero = v.descripcion;
            r.listaVarianteros.append(b);
        }
        return aValor(r);
    }
    if (l.es("Variantero", "altaCallesVariantero")) {
        const ResultadoAlta a = motor_.altaVariante(l.texto(0), l.texto(1), l.texto(2), l.texto(3), l.texto(4), l.texto(5), l.texto(6));
        ResInsercionVariantero r;
        r.claveCorrecta = a.claveCorrecta;
        r.existeRegistro = a.existeRegistro;
        r.inserccionCorrecta = a.inserccionCorrecta;
        r.viaCodiCorrecto = a.viaCodiCorrecto;
        return aValor(r);
    }
    if (l.es("Variantero", "variantero")) {
        CallesVarianteroBean r;
        // Variants are scanned from the end, so the last matching entry wins; both user and
        // variantero are compared trimmed, the variantero as decimal text. With no match the
        // default bean is returned.
        for (auto it = region.variantes.crbegin(); it != region.variantes.crend(); ++it)
            if (QString::number(it->variantero) == l.texto(1).trimmed() && it->usuario == l.texto(0).trimmed()) {
                r.codVariantero = it->variantero;
                r.fechaAlta = it->fecha;
                r.muni3 = it->cmun3;
                r.usuario = it->usuario;
                r.viaCodi = it->codigoVia;
                r.viaLite = it->literal;
                r.viaTvia = it->tipo;
                break;
            }
        return aValor(r);
    }
    // Every interface and operation pair without a branch above ends here, and atender turns the
    // exception into a fault.
    throw ErrorQuelon(QStringLiteral("Operación no implementada: %1").arg(l.operacion.nombre));
}

} // namespace quelon::servidor
