#!/usr/bin/env python3
"""Puntuación de la normalización de direcciones contra las columnas propias
de la muestra de demostración.

  puntuar_normalizacion.py DATOS PROYECTO [--tabla temporal1] [--fallos N]

DATOS es la carpeta que escribe quelon-servicios --generar (vias.tsv,
verdad.csv); PROYECTO, la base (.qln) importada de su muestra.dbf y
normalizada desde DIRECCION con las columnas por defecto:

  quelon-lote normalizar PROYECTO --direccion DIRECCION --crear-columnas

Cada parte se compara con su columna de la muestra: tipo de vía (el código
del tipo de la vía verdadera del registro, vacío si la dirección no lo
escribe; sin vía verdadera no puntúa), nombre (NOMBREVIA), número (NUMERO a seis cifras), calificador
(CALIFICADO) y otros datos (RESTO). Mayúsculas y blancos repetidos no
cuentan; en otros datos tampoco las comas. Solo puntúan los registros con
DIRECCION, y en el número los que conservan NUMERO.
"""
import argparse
import csv
import os
import re
import sqlite3
import sys

OBJETIVO = 97.0


def tsv(datos, nombre):
    with open(os.path.join(datos, nombre), encoding="utf-8") as f:
        filas = [l.rstrip("\n").split("\t") for l in f if l.strip()]
    return [dict(zip(filas[0], f)) for f in filas[1:]]


def plano(texto, sin_comas=False):
    t = (texto or "").upper()
    if sin_comas:
        t = t.replace(",", " ")
    return re.sub(r"\s+", " ", t).strip()


def seis_cifras(texto):
    """El número escrito como lo deja el programa: cifras iniciales a seis."""
    if not texto:
        return ""
    m = re.match(r"[0-9]*", texto).group(0)
    cifras = texto[:6] if len(m) == len(texto) else m
    return "%06d" % int(cifras or "0")


def main():
    a = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    a.add_argument("datos")
    a.add_argument("proyecto")
    a.add_argument("--tabla", default="temporal1")
    a.add_argument("--fallos", type=int, default=0, help="muestra hasta N fallos de cada parte")
    op = a.parse_args()

    tipo_de_via = {v["codvia"]: v["tipo"] for v in tsv(op.datos, "vias.tsv")}
    with open(os.path.join(op.datos, "verdad.csv"), encoding="utf-8") as f:
        via_de = {r["ID"]: r["CODVIA"] for r in csv.DictReader(f)}

    base = sqlite3.connect("file:%s?mode=ro" % op.proyecto, uri=True)
    filas = base.execute(
        "select ID, DIRECCION, TIPOVIA, NOMBREVIA, NUMERO, CALIFICADO, RESTO, "
        "qlon_tpvia, qlon_lvia, qlon_nume, qlon_calif, qlon_otros from [%s]" % op.tabla.replace("]", "]]"))

    partes = ["tipo de vía", "nombre", "número", "calificador", "otros datos"]
    bien = dict.fromkeys(partes, 0)
    total = dict.fromkeys(partes, 0)
    fallos = {p: [] for p in partes}
    for (id_, direccion, tipovia, nombre, numero, calif, resto,
         s_tipo, s_nombre, s_numero, s_calif, s_otros) in filas:
        if not direccion:
            continue
        # Sin vía verdadera (registros fijos fuera de la región) el tipo no puntúa.
        via = via_de.get(str(id_), "")
        esperado_tipo = tipo_de_via.get(via, "") if tipovia else ""
        comparaciones = [
            ("tipo de vía", esperado_tipo, plano(s_tipo)) if via or not tipovia else None,
            ("nombre", plano(nombre), plano(s_nombre)),
            ("número", seis_cifras(numero or ""), s_numero or "") if numero else None,
            ("calificador", plano(calif), plano(s_calif)),
            ("otros datos", plano(resto, True), plano(s_otros, True)),
        ]
        for c in comparaciones:
            if c is None:
                continue
            parte, esperado, obtenido = c
            total[parte] += 1
            if esperado == obtenido:
                bien[parte] += 1
            elif len(fallos[parte]) < op.fallos:
                fallos[parte].append("%s | %r | esperado %r, obtenido %r" % (id_, direccion, esperado, obtenido))

    cumple = True
    for p in partes:
        porcentaje = 100.0 * bien[p] / total[p] if total[p] else 0.0
        cumple = cumple and porcentaje >= OBJETIVO
        print("%-12s %7d / %7d  %6.2f %%" % (p, bien[p], total[p], porcentaje))
        for linea in fallos[p]:
            print("    " + linea)
    print("objetivo: %.0f %% en cada parte: %s" % (OBJETIVO, "cumplido" if cumple else "NO cumplido"))
    return 0 if cumple else 1


if __name__ == "__main__":
    sys.exit(main())
