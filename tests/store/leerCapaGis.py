#!/usr/bin/env python3
"""Lector independiente de las capas de puntos exportadas, solo con la
biblioteca estándar de Python (sin GDAL). Escribe en JSON:

  {"epsg": n, "campos": [nombre, ...], "puntos": [{"x": .., "y": .., "atributos": {..}}, ...], ...}

  leerCapaGis.py gpkg FICHERO.gpkg      (tablas del GeoPackage con sqlite3)
  leerCapaGis.py geojson FICHERO.geojson
  leerCapaGis.py shp FICHERO.shp        (.shp, .dbf, .prj y .cpg a mano)
"""
import json
import os
import re
import sqlite3
import struct
import sys


def punto_gpkg(blob):
    """Geometría de GeoPackage: cabecera GP, envolvente opcional y WKB."""
    if blob[:2] != b"GP":
        raise ValueError("geometría sin cabecera GP")
    banderas = blob[3]
    orden = "<" if banderas & 1 else ">"
    srs = struct.unpack(orden + "i", blob[4:8])[0]
    envolvente = {0: 0, 1: 32, 2: 48, 3: 48, 4: 64}[(banderas >> 1) & 7]
    wkb = blob[8 + envolvente:]
    orden_wkb = "<" if wkb[0] == 1 else ">"
    tipo = struct.unpack(orden_wkb + "I", wkb[1:5])[0]
    if tipo != 1:
        raise ValueError("geometría que no es un punto: %d" % tipo)
    x, y = struct.unpack(orden_wkb + "dd", wkb[5:21])
    return srs, x, y


def gpkg(fichero):
    con = sqlite3.connect(fichero)
    tabla, srs = con.execute(
        "select table_name, srs_id from gpkg_contents where data_type = 'features'").fetchone()
    organizacion, codigo, definicion = con.execute(
        "select organization, organization_coordsys_id, definition from gpkg_spatial_ref_sys where srs_id = ?",
        (srs,)).fetchone()
    geometria, tipo = con.execute(
        "select column_name, geometry_type_name from gpkg_geometry_columns where table_name = ?", (tabla,)).fetchone()
    info = list(con.execute("select name, type, pk from pragma_table_info(?)", (tabla,)))
    clave = [n for n, _, pk in info if pk]
    campos = [n for n, _, pk in info if not pk and n != geometria]
    tipos = {n: t for n, t, _ in info}
    puntos = []
    nombres = ", ".join('"%s"' % c.replace('"', '""') for c in campos)
    for fila in con.execute('select "%s", %s from "%s"' % (geometria.replace('"', '""'), nombres, tabla.replace('"', '""'))):
        srs_punto, x, y = punto_gpkg(fila[0])
        puntos.append({"x": x, "y": y, "srs": srs_punto, "atributos": dict(zip(campos, fila[1:]))})
    return {"capa": tabla, "epsg": codigo if organizacion.upper() == "EPSG" else None, "definicion": definicion,
            "tipo": tipo, "clave": clave, "geometria": geometria, "campos": campos, "tipos": tipos,
            "puntos": puntos, "integridad": con.execute("pragma integrity_check").fetchone()[0]}


def geojson(fichero):
    d = json.load(open(fichero, encoding="utf-8"))
    nombre = d.get("crs", {}).get("properties", {}).get("name", "")
    m = re.search(r"EPSG::?(\d+)", nombre)
    puntos, campos = [], []
    for f in d["features"]:
        if f["geometry"]["type"] != "Point":
            raise ValueError("geometría que no es un punto")
        x, y = f["geometry"]["coordinates"][:2]
        puntos.append({"x": x, "y": y, "atributos": f["properties"]})
        for c in f["properties"]:
            if c not in campos:
                campos.append(c)
    return {"capa": d.get("name"), "epsg": int(m.group(1)) if m else None, "campos": campos, "puntos": puntos}


def dbf(fichero, codificacion):
    b = open(fichero, "rb").read()
    nregistros, cabecera, largo = struct.unpack("<IHH", b[4:12])
    campos = []
    i = 32
    while b[i] != 0x0D:
        nombre = b[i:i + 11].split(b"\0")[0].decode(codificacion)
        campos.append((nombre, chr(b[i + 11]), b[i + 16]))
        i += 32
    filas = []
    for r in range(nregistros):
        registro = b[cabecera + r * largo: cabecera + (r + 1) * largo]
        pos, fila = 1, {}
        for nombre, tipo, ancho in campos:
            texto = registro[pos:pos + ancho].decode(codificacion).strip()
            if tipo == "N" and texto and not texto.startswith("*"):
                texto = float(texto) if "." in texto else int(texto)
            fila[nombre] = texto
            pos += ancho
        filas.append(fila)
    return campos, filas


def shp(fichero):
    base = os.path.splitext(fichero)[0]
    b = open(fichero, "rb").read()
    tipo = struct.unpack("<i", b[32:36])[0]
    if tipo != 1:
        raise ValueError("shapefile que no es de puntos: %d" % tipo)
    coordenadas, i = [], 100
    while i < len(b):
        largo = struct.unpack(">i", b[i + 4:i + 8])[0] * 2
        forma = struct.unpack("<i", b[i + 8:i + 12])[0]
        coordenadas.append(struct.unpack("<dd", b[i + 12:i + 28]) if forma == 1 else (None, None))
        i += 8 + largo
    codificacion = open(base + ".cpg").read().strip() if os.path.exists(base + ".cpg") else "cp1252"
    campos, filas = dbf(base + ".dbf", codificacion)
    prj = open(base + ".prj").read() if os.path.exists(base + ".prj") else ""
    return {"codificacion": codificacion, "prj": prj, "campos": [c[0] for c in campos],
            "tiposDbf": {c[0]: c[1] for c in campos}, "anchos": {c[0]: c[2] for c in campos},
            "puntos": [{"x": x, "y": y, "atributos": f} for (x, y), f in zip(coordenadas, filas)],
            "registrosDbf": len(filas)}


if __name__ == "__main__":
    lector = {"gpkg": gpkg, "geojson": geojson, "shp": shp}[sys.argv[1]]
    json.dump(lector(sys.argv[2]), sys.stdout, ensure_ascii=False)
