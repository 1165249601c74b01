#!/usr/bin/env python3
"""Lee un informe de calidad en HTML con html.parser (de la biblioteca de
Python, independiente de Quelon) y escribe en JSON sus tablas (clase y filas
de celdas), sus párrafos y si lleva gráficos SVG y recursos de red."""
import json
import sys
from html.parser import HTMLParser


class Lector(HTMLParser):
    def __init__(self):
        super().__init__()
        self.tablas, self.parrafos, self.items = [], [], []
        self.svg = 0
        self.red = []
        self.texto = None
        self.fila = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        for clave in ("src", "href"):
            if a.get(clave, "").startswith(("http:", "https:", "//")):
                self.red.append(a[clave])
        if tag == "table":
            self.tablas.append({"clase": a.get("class", ""), "filas": []})
        elif tag == "tr":
            self.fila = []
        elif tag in ("td", "th", "p", "li"):
            self.texto = ""
        elif tag == "svg":
            self.svg += 1

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.fila is not None:
            self.fila.append(self.texto.strip())
            self.texto = None
        elif tag == "tr" and self.fila is not None:
            self.tablas[-1]["filas"].append(self.fila)
            self.fila = None
        elif tag == "p" and self.texto is not None:
            self.parrafos.append(self.texto.strip())
            self.texto = None
        elif tag == "li" and self.texto is not None:
            self.items.append(self.texto.strip())
            self.texto = None

    def handle_data(self, data):
        if self.texto is not None:
            self.texto += data


lector = Lector()
with open(sys.argv[1], encoding="utf-8") as f:
    lector.feed(f.read())
json.dump({"tablas": lector.tablas, "parrafos": lector.parrafos, "items": lector.items,
           "svg": lector.svg, "red": lector.red}, sys.stdout, ensure_ascii=False)
