#!/usr/bin/env python3
"""Puntuación de coordenadas y unidades estadísticas contra la verdad de la
muestra de demostración (verdad.csv y las tablas de la región que escribe
quelon-servicios --generar).

  puntuar_localizacion.py entrada DATOS > entrada.csv
      Las direcciones verdaderas de la muestra (vía y número del portal de
      cada registro de la región): ID,CODVIA,TIPONUM,NUMERO,CALIF.

  puntuar_localizacion.py puntuar DATOS RESULTADOS [--tabla T] [--id C] [--via C]
                                  [--x C] [--y C] [--ed50]
      RESULTADOS es un .csv o una base SQLite (.qln, .sqlite) con una tabla
      (temporal1 por defecto) que tenga el ID de la muestra, el código de vía
      asignado, X, Y y columnas SU_<campo><aa> de unidades. Sirve la salida de
      banco-localizacion y sirve un proyecto codificado por los procesos.

Coordenadas: de los registros cuya vía es la verdadera, cuántos tienen X e Y
a 0,01 m o menos de las del portal (cada una). Unidades: de esos mismos
registros, cuántos tienen en cada columna SU_ el código de la zona que
contiene el portal, calculado aquí a partir de las tablas de la región.
"""
import argparse
import csv
import math
import os
import sqlite3
import sys

PROVINCIA = "53"
TOLERANCIA = 0.01 + 1e-9


def tsv(datos, nombre):
    with open(os.path.join(datos, nombre), encoding="utf-8") as f:
        filas = [l.rstrip("\n").split("\t") for l in f if l.strip()]
    return [dict(zip(filas[0], f)) for f in filas[1:]]


def verdad(datos):
    with open(os.path.join(datos, "verdad.csv"), encoding="utf-8") as f:
        return {r["ID"]: r for r in csv.DictReader(f) if r["CODVIA"]}


def portales(datos):
    """Portal de cada (vía, X, Y) en ETRS89, con sus coordenadas ED50."""
    r = {}
    for p in tsv(datos, "portales.tsv"):
        r.setdefault((p["codvia"], p["x_etrs89"], p["y_etrs89"]), p)
    return r


def entrada(datos):
    por_posicion = portales(datos)
    salida = csv.writer(sys.stdout, lineterminator="\n")
    salida.writerow(["ID", "CODVIA", "TIPONUM", "NUMERO", "CALIF"])
    sin_portal = 0
    for id_, v in verdad(datos).items():
        p = por_posicion.get((v["CODVIA"], v["X"], v["Y"]))
        if p is None:
            sin_portal += 1
            continue
        salida.writerow([id_, v["CODVIA"], p["tiponum"], p["numero"], p["calificador"]])
    if sin_portal:
        print("registros sin portal en la región: %d" % sin_portal, file=sys.stderr)


class Zonas:
    """Código de zona de un portal en cada capa: la malla de celdas de cada
    capa alrededor del centro de su municipio, como la define la región."""

    def __init__(self, datos):
        self.municipios = {m["cmun3"]: m for m in tsv(datos, "municipios.tsv")}
        self.orden = {m["cmun3"]: i for i, m in enumerate(tsv(datos, "municipios.tsv"))}
        self.vias = {v["codvia"]: v for v in tsv(datos, "vias.tsv")}
        self.capas = {}
        for c in tsv(datos, "capas.tsv"):
            self.capas["SU_%s%s" % (c["campo"], c["anno"][2:4])] = c

    def codigo(self, columna, codvia, x, y):
        capa = self.capas[columna]
        campo, lado, desfase = capa["campo"], int(capa["celda"]), int(capa["desfase"])
        cmun3 = self.vias[codvia]["cmun3"]
        m = self.municipios[cmun3]
        mx, my = float(m["x"]), float(m["y"])

        def celda(l, limite):
            ix = max(-limite, min(limite, math.floor((x - mx + desfase) / l)))
            iy = max(-limite, min(limite, math.floor((y - my + desfase) / l)))
            return ix, iy

        cinco = PROVINCIA + cmun3
        ix, iy = celda(2500, 4)
        distrito = 1 + (ix + 4) + 9 * (iy + 4)
        if campo == "DIST":
            return cinco + "%02d" % distrito
        ix, iy = celda(lado, 8)
        fina = 1 + (ix + 8) + 17 * (iy + 8)
        if campo == "SECC":
            return cinco + "%02d%03d" % (distrito, fina)
        if campo == "BARR":
            return cinco + "%04d" % fina
        if campo == "ZBS":
            gx = math.floor((x - 380000.0 + desfase) / lado)
            gy = math.floor((y - 4380000.0 + desfase) / lado)
            return "%04d" % (1 + max(0, min(49, gx)) + 50 * max(0, min(49, gy)))
        return "%s%03d" % (PROVINCIA, (self.orden[cmun3] * 10 + distrito % 10) % 1000)


def leer_resultados(ruta, tabla):
    if ruta.lower().endswith(".csv"):
        with open(ruta, encoding="utf-8") as f:
            return list(csv.DictReader(f))
    con = sqlite3.connect(ruta)
    con.row_factory = sqlite3.Row
    return [dict(r) for r in con.execute('select * from "%s"' % tabla.replace('"', '""'))]


def numero(v):
    if v is None or str(v).strip() == "":
        return None
    try:
        return float(str(v).replace(",", "."))
    except ValueError:
        return None


def porcentaje(n, total):
    return "%.2f %%" % (100.0 * n / total) if total else "-"


def puntuar(args):
    ver = verdad(args.datos)
    por_posicion = portales(args.datos)
    zonas = Zonas(args.datos)
    filas = leer_resultados(args.resultados, args.tabla)
    columnas_su = [c for c in (filas[0].keys() if filas else []) if c in zonas.capas]
    # Un proyecto solo de unidades no tiene columnas de coordenadas.
    con_coordenadas = bool(filas) and args.x in filas[0] and args.y in filas[0]
    en_region = via_bien = cerca = 0
    aciertos = {c: 0 for c in columnas_su}
    peor = 0.0
    for r in filas:
        v = ver.get(str(r.get(args.id)).split(".")[0])
        if v is None:
            continue
        en_region += 1
        if str(r.get(args.via) or "").strip() != v["CODVIA"]:
            continue
        via_bien += 1
        px, py = float(v["X"]), float(v["Y"])
        if args.ed50:
            p = por_posicion[(v["CODVIA"], v["X"], v["Y"])]
            ex, ey = float(p["x_ed50"]), float(p["y_ed50"])
        else:
            ex, ey = px, py
        x, y = numero(r.get(args.x)), numero(r.get(args.y))
        if con_coordenadas and x is not None and y is not None:
            d = max(abs(x - ex), abs(y - ey))
            if d <= TOLERANCIA:
                cerca += 1
            else:
                peor = max(peor, d)
        for c in columnas_su:
            if str(r.get(c) or "").strip() == zonas.codigo(c, v["CODVIA"], px, py):
                aciertos[c] += 1
    sistema = "ED50" if args.ed50 else "ETRS89"
    print("Registros de la región: %d; con la vía verdadera: %d" % (en_region, via_bien))
    if con_coordenadas:
        print("Coordenadas (%s) a 0,01 m o menos: %d de %d = %s (objetivo 99 %%)%s"
              % (sistema, cerca, via_bien, porcentaje(cerca, via_bien),
                 "; la peor de las demás, a %.2f m" % peor if peor else ""))
    for c in columnas_su:
        print("Unidades %-10s %s: %d de %d = %s" % (c, zonas.capas[c]["descripcion"], aciertos[c], via_bien,
                                                  porcentaje(aciertos[c], via_bien)))
    # Objetivo: el 99 % de lo puntuado (coordenadas y cada capa de unidades).
    puntuados = ([cerca] if con_coordenadas else []) + list(aciertos.values())
    return 0 if via_bien and puntuados and all(n >= 0.99 * via_bien for n in puntuados) else 1


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = p.add_subparsers(dest="orden", required=True)
    e = sub.add_parser("entrada")
    e.add_argument("datos")
    s = sub.add_parser("puntuar")
    s.add_argument("datos")
    s.add_argument("resultados")
    s.add_argument("--tabla", default="temporal1")
    s.add_argument("--id", default="ID")
    s.add_argument("--via", default="CODVIA")
    s.add_argument("--x", default="Coord_X")
    s.add_argument("--y", default="Coord_Y")
    s.add_argument("--ed50", action="store_true")
    a = p.parse_args()
    if a.orden == "entrada":
        entrada(a.datos)
        return 0
    return puntuar(a)


if __name__ == "__main__":
    sys.exit(main())
