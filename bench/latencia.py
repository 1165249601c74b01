#!/usr/bin/env python3
"""Banco de los cinco procesos con un servicio lejano.

Genera e importa la muestra y la pasa por la cadena de procesos (municipios,
normalización, calles, coordenadas y unidades) contra los servicios locales
sin retraso: así queda el proyecto de partida de cada proceso. Después
ejecuta cada proceso sobre una copia de su proyecto de partida contra
quelon-servicios --latencia MS con 1, 2, 4 y 8 peticiones en vuelo
([servicios] peticiones) y lo compara con su suelo: llamadas x MS /
peticiones en vuelo, o el tiempo del cliente desnudo del proceso (sin
retraso, el mismo que usan los otros bancos) si es mayor. Las llamadas son
las del cliente desnudo, que manda los mismos valores distintos.
Objetivo: tiempo / suelo <= 1,15.

  bench/latencia.py [CARPETA_BUILD] [REGISTROS] [--latencia MS]
                    [--peticiones 1,2,4,8] [--procesos municipios,normalizacion,...]

BANCO_TRABAJO=carpeta conserva la muestra y los proyectos de partida entre
ejecuciones.
"""

import argparse
import csv
import os
import re
import shutil
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LOTE = ["--lote", "100"]

# Nombre, orden de quelon-lote (las entradas salen de los procesos anteriores).
PROCESOS = [
    ("municipios", ["codificar-municipios", "--entrada", "MUNICIPIO", "--crear-columnas"]),
    ("normalizacion", ["normalizar", "--direccion", "DIRECCION", "--crear-columnas"]),
    ("calles", ["codificar-calles", "--nivel", "3", *LOTE, "--crear-columnas"]),
    ("coordenadas", ["asignar-coordenadas", *LOTE, "--crear-columnas"]),
    ("unidades", ["asignar-unidades", "--capas", "todas", *LOTE, "--crear-columnas"]),
]

SERVICIOS = {
    "caminowsdl_munic": "CodificadorMunicipio",
    "caminowsdl_qlon": "QlonApp",
    "caminowsdl_via": "CodificadorVia",
    "caminowsdl_numero": "CodificadorNumero",
    "caminowsdl_unest": "AsignarUnidadesTerritoriales",
    "caminowsdl_varian": "Variantero",
}


def carga():
    return open("/proc/loadavg").read().split()[0]


class Servidor:
    """quelon-servicios en un puerto libre, parado al salir."""

    def __init__(self, binario, datos, latencia=0):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        self.puerto = s.getsockname()[1]
        s.close()
        orden = [binario, "--datos", datos, "--puerto", str(self.puerto)]
        if latencia:
            orden += ["--latencia", str(latencia)]
        self.proceso = subprocess.Popen(orden, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.url = "http://127.0.0.1:%d" % self.puerto
        for _ in range(300):
            try:
                socket.create_connection(("127.0.0.1", self.puerto), 0.2).close()
                return
            except OSError:
                time.sleep(0.1)
        self.parar()
        sys.exit("quelon-servicios no contesta en " + self.url)

    def parar(self):
        self.proceso.terminate()
        self.proceso.wait()


def escribir_ini(ruta, url, peticiones=None):
    with open(ruta, "w") as f:
        f.write("[caminowsdl]\n")
        for clave, servicio in SERVICIOS.items():
            f.write("%s=%s/quelon2/services/%s\n" % (clave, url, servicio))
        f.write("[Actualizado]\nActualizado=S\n[log]\nhacer=N\n")
        if peticiones:
            f.write("[servicios]\npeticiones=%d\n" % peticiones)
    return ruta


def ejecutar(orden, **kw):
    """Segundos de reloj de la orden y su salida; para el banco si falla."""
    t0 = time.monotonic()
    r = subprocess.run(orden, capture_output=True, text=True, **kw)
    t = time.monotonic() - t0
    if r.returncode != 0:
        sys.exit("Falló (%d): %s\n%s" % (r.returncode, " ".join(orden), r.stderr[-2000:]))
    return t, r.stdout + r.stderr


def cifra(texto, nombre):
    return float(re.search(r"\b%s=([0-9.]+)" % nombre, texto).group(1))


def cliente_desnudo(nombre, bin_, base, url, trabajo):
    """(llamadas, segundos) del cliente desnudo del proceso, sin retraso."""
    s = url + "/quelon2/services/"
    if nombre == "municipios":
        _, out = ejecutar([bin_ + "/banco-municipios", base, s + "CodificadorMunicipio", "MUNICIPIO"])
        return cifra(out, "llamadas"), cifra(out, "segundos")
    if nombre == "normalizacion":
        _, out = ejecutar([bin_ + "/banco-normalizacion", base, s + "QlonApp", "DIRECCION"])
        return cifra(out, "llamadas"), cifra(out, "segundos")
    if nombre == "calles":
        _, out = ejecutar([bin_ + "/banco-calles", base, s + "CodificadorVia", "100", "nuva_cmun3", "qlon_tpvia",
                           "qlon_lvia"])
        return cifra(out, "lotes"), cifra(out, "segundos")
    # Coordenadas y unidades: las direcciones distintas que mandan los procesos.
    entrada = os.path.join(trabajo, "direcciones.csv")
    with sqlite3.connect(base) as c, open(entrada, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["ID", "CODVIA", "TIPONUM", "NUMERO", "CALIF"])
        for fila in c.execute("select min(_clavepri), nuva_cdvia, qlon_tpnum, qlon_nume, qlon_calif from temporal1 "
                              "where nuva_cdvia <> '' group by 2, 3, 4, 5"):
            w.writerow(["" if v is None else v for v in fila])
    r = subprocess.run([bin_ + "/banco-localizacion", entrada, url, "--lote", "100", "--solo", nombre],
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        sys.exit("Falló banco-localizacion: " + r.stderr[-2000:])
    return cifra(r.stderr, "lotes"), cifra(r.stderr, "segundos")


def main():
    a = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    a.add_argument("build", nargs="?", default=os.path.join(RAIZ, "build"))
    a.add_argument("registros", nargs="?", type=int, default=1000000)
    a.add_argument("--latencia", type=int, default=20)
    a.add_argument("--peticiones", default="1,2,4,8")
    a.add_argument("--procesos", default=",".join(p[0] for p in PROCESOS))
    op = a.parse_args()
    peticiones = [int(n) for n in op.peticiones.split(",")]
    elegidos = op.procesos.split(",")
    bin_ = os.path.join(op.build, "bin")
    trabajo = os.environ.get("BANCO_TRABAJO") or tempfile.mkdtemp(prefix="banco-latencia.")
    os.makedirs(trabajo, exist_ok=True)
    subprocess.run(["cmake", "--build", op.build, "-j2", "--target", "quelon-lote", "quelon-servicios",
                    "banco-municipios", "banco-normalizacion", "banco-calles", "banco-localizacion"],
                   check=True, stdout=subprocess.DEVNULL)
    print("Carga al empezar: %s" % carga())

    datos = os.path.join(trabajo, "d%d" % op.registros)
    if not os.path.exists(os.path.join(datos, "muestra.dbf")):
        ejecutar([bin_ + "/quelon-servicios", "--generar", datos, "--registros", str(op.registros)])
    rapido = Servidor(bin_ + "/quelon-servicios", datos)
    lento = Servidor(bin_ + "/quelon-servicios", datos, op.latencia)
    try:
        ini_rapido = escribir_ini(os.path.join(trabajo, "rapido.ini"), rapido.url)
        # La cadena sin retraso deja el proyecto de partida de cada proceso.
        actual = os.path.join(trabajo, "cadena.qln")
        if not os.path.exists(os.path.join(trabajo, "partida_%s.qln" % PROCESOS[-1][0])):
            if os.path.exists(actual):
                os.remove(actual)
            ejecutar([bin_ + "/quelon-lote", "importar", os.path.join(datos, "muestra.dbf"), actual])
            for nombre, orden in PROCESOS:
                shutil.copy(actual, os.path.join(trabajo, "partida_%s.qln" % nombre))
                ejecutar([bin_ + "/quelon-lote", "--ini", ini_rapido, orden[0], actual, *orden[1:]])

        print("\n%d registros, latencia %d ms; suelo = max(llamadas x %d ms / peticiones, cliente desnudo)"
              % (op.registros, op.latencia, op.latencia))
        print("%-14s %10s %9s %10s %10s %9s %9s %7s" % ("proceso", "peticiones", "llamadas", "tiempo s",
                                                        "latencia s", "cliente s", "suelo s", "razón"))
        peores = []
        for nombre, orden in PROCESOS:
            if nombre not in elegidos:
                continue
            partida = os.path.join(trabajo, "partida_%s.qln" % nombre)
            llamadas, cliente = cliente_desnudo(nombre, bin_, partida, rapido.url, trabajo)
            for n in peticiones:
                copia = os.path.join(trabajo, "ejecucion.qln")
                shutil.copy(partida, copia)
                ini = escribir_ini(os.path.join(trabajo, "lento.ini"), lento.url, n)
                t, _ = ejecutar([bin_ + "/quelon-lote", "--ini", ini, orden[0], copia, *orden[1:]])
                por_latencia = llamadas * op.latencia / 1000.0 / n
                suelo = max(por_latencia, cliente)
                peores.append(t / suelo)
                print("%-14s %10d %9d %10.2f %10.2f %9.2f %9.2f %7.2f" % (nombre, n, llamadas, t, por_latencia,
                                                                          cliente, suelo, t / suelo))
                sys.stdout.flush()
        if peores:
            print("\nPeor razón tiempo / suelo: %.2f (objetivo <= 1,15) %s"
                  % (max(peores), "CUMPLE" if max(peores) <= 1.15 else "NO CUMPLE"))
        print("Carga al terminar: %s. Datos en %s" % (carga(), trabajo))
    finally:
        rapido.parar()
        lento.parar()


if __name__ == "__main__":
    main()
