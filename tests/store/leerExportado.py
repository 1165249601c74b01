#!/usr/bin/env python3
"""Lector independiente de los ficheros exportados, solo con la biblioteca
estándar de Python. Escribe en JSON lo que contiene el fichero:

  leerExportado.py xlsx LIBRO HOJA  -> {"hojas": [...], "filas": [[...], ...], "fechas": [...]}
  leerExportado.py dbf FICHERO      -> {"ldid": n, "campos": [[nombre, tipo, ancho, dec]], "filas": [[...]]}
  leerExportado.py sqlite BASE TABLA -> {"columnas": [[nombre, tipo]], "filas": [[...]]}
"""
import json
import re
import sqlite3
import struct
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}
REL = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id"


def columna(ref):
    letras = re.match(r"[A-Z]+", ref).group(0)
    n = 0
    for l in letras:
        n = n * 26 + ord(l) - 64
    return n - 1


def formatos_fecha(z):
    """Índices de cellXfs cuyo formato es de fecha."""
    try:
        estilos = ET.fromstring(z.read("xl/styles.xml"))
    except KeyError:
        return set()
    propios = {int(n.get("numFmtId")): n.get("formatCode")
               for n in estilos.iterfind("m:numFmts/m:numFmt", NS)}
    fechas = set()
    for i, xf in enumerate(estilos.iterfind("m:cellXfs/m:xf", NS)):
        num = int(xf.get("numFmtId", "0"))
        codigo = propios.get(num, "")
        if 14 <= num <= 22 or re.search(r"[dy]", re.sub(r'"[^"]*"|\[[^]]*\]', "", codigo)):
            fechas.add(i)
    return fechas


def xlsx(libro, hoja):
    z = zipfile.ZipFile(libro)
    wb = ET.fromstring(z.read("xl/workbook.xml"))
    rels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
    destinos = {r.get("Id"): r.get("Target") for r in rels}
    hojas = [(s.get("name"), s.get(REL)) for s in wb.iterfind("m:sheets/m:sheet", NS)]
    compartidas = []
    if "xl/sharedStrings.xml" in z.namelist():
        for si in ET.fromstring(z.read("xl/sharedStrings.xml")).iterfind("m:si", NS):
            compartidas.append("".join(t.text or "" for t in si.iter("{%s}t" % NS["m"])))
    fechas = formatos_fecha(z)
    rid = dict(hojas)[hoja]
    destino = destinos[rid].lstrip("/")
    ruta = destino if destino.startswith("xl/") else "xl/" + destino
    datos = ET.fromstring(z.read(ruta))
    filas, celdas_fecha = [], []
    for fila in datos.iterfind("m:sheetData/m:row", NS):
        valores = []
        for c in fila.iterfind("m:c", NS):
            i = columna(c.get("r"))
            while len(valores) < i:
                valores.append(None)
            t = c.get("t")
            v = c.find("m:v", NS)
            if t == "inlineStr":
                valor = "".join(x.text or "" for x in c.iter("{%s}t" % NS["m"]))
            elif t == "s":
                valor = compartidas[int(v.text)]
            elif t == "b":
                valor = v.text == "1"
            elif t == "str":
                valor = v.text
            else:
                valor = float(v.text) if v is not None else None
                if c.get("s") is not None and int(c.get("s")) in fechas:
                    celdas_fecha.append(c.get("r"))
            valores.append(valor)
        filas.append(valores)
    return {"hojas": [h for h, _ in hojas], "filas": filas, "fechas": celdas_fecha}


def dbf(fichero):
    b = open(fichero, "rb").read()
    nregistros, cabecera, largo = struct.unpack("<IHH", b[4:12])
    campos = []
    i = 32
    while b[i] != 0x0D:
        nombre = b[i:i + 11].split(b"\0")[0].decode("cp1252")
        campos.append([nombre, chr(b[i + 11]), b[i + 16], b[i + 17]])
        i += 32
    filas = []
    for r in range(nregistros):
        registro = b[cabecera + r * largo: cabecera + (r + 1) * largo]
        pos, fila = 1, []
        for _, _, ancho, _ in campos:
            fila.append(registro[pos:pos + ancho].decode("cp1252"))
            pos += ancho
        filas.append(fila)
    return {"ldid": b[29], "version": b[0], "campos": campos, "filas": filas,
            "fin": b[cabecera + nregistros * largo:] == b"\x1a"}


def base_sqlite(base, tabla):
    con = sqlite3.connect(base)
    columnas = [[c[1], c[2]] for c in con.execute("select * from pragma_table_info(?)", (tabla,))]
    filas = [list(f) for f in con.execute('select * from "%s"' % tabla.replace('"', '""'))]
    integridad = con.execute("pragma integrity_check").fetchone()[0]
    return {"columnas": columnas, "filas": filas, "integridad": integridad}


if __name__ == "__main__":
    tipo = sys.argv[1]
    if tipo == "xlsx":
        r = xlsx(sys.argv[2], sys.argv[3])
    elif tipo == "dbf":
        r = dbf(sys.argv[2])
    else:
        r = base_sqlite(sys.argv[2], sys.argv[3])
    json.dump(r, sys.stdout, ensure_ascii=False)
