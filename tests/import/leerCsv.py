#!/usr/bin/env python3
"""Lector independiente de textos delimitados con el módulo csv de Python.

  leerCsv.py FICHERO SEPARADOR CODIFICACION [COMILLA]
    -> JSON: {"bom": bool, "filas": [[...], ...]} sin las líneas vacías.
SEPARADOR "tab" es el tabulador; CODIFICACION "UTF-8" se lee con o sin BOM.
"""
import csv
import json
import sys

fichero, separador, codificacion = sys.argv[1:4]
comilla = sys.argv[4] if len(sys.argv) > 4 else '"'
separador = "\t" if separador == "tab" else separador
if codificacion.upper() in ("UTF-8", "UTF8"):
    codificacion = "utf-8-sig"
with open(fichero, "rb") as f:
    bom = f.read(3) == b"\xef\xbb\xbf"
with open(fichero, newline="", encoding=codificacion) as f:
    filas = [fila for fila in csv.reader(f, delimiter=separador, quotechar=comilla or None,
                                         quoting=csv.QUOTE_MINIMAL if comilla else csv.QUOTE_NONE) if fila]
print(json.dumps({"bom": bom, "filas": filas}, ensure_ascii=False))
