#!/usr/bin/env python3
"""Genera una tabla dBase III de direcciones (página de códigos 1252, LDID
0x57) con N registros: generar_dbf.py SALIDA.dbf N"""
import random
import struct
import sys

CAMPOS = [("CALLE", "C", 40, 0), ("NUMERO", "N", 5, 0), ("MUNICIPIO", "C", 30, 0), ("CODPOSTAL", "C", 5, 0),
          ("X", "N", 12, 3), ("Y", "N", 12, 3), ("FECHA", "D", 8, 0), ("ACTIVO", "L", 1, 0)]
TIPOS = ["Calle", "Avenida", "Plaza", "Paseo", "Camino", "Ronda", "Travesía"]
NOMBRES = ["Mayor", "de España", "de la Constitución", "del Río Guadarrama", "Núñez de Balboa", "de Alcalá",
           "Peñalara", "de los Ángeles", "San Bernardo", "Real", "de Toledo", "Güell", "del Pilar", "Ibáñez"]
MUNICIPIOS = ["Alcalá de Henares", "Móstoles", "Getafe", "Leganés", "Fuenlabrada", "Villaviciosa de Odón",
              "Alcobendas", "Torrejón de Ardoz", "Parla", "Collado Villalba", "San Sebastián de los Reyes"]


def main(salida, n):
    rnd = random.Random(20261212)
    largo = 1 + sum(c[2] for c in CAMPOS)
    cabecera = 32 + 32 * len(CAMPOS) + 1
    with open(salida, "wb") as f:
        f.write(struct.pack("<BBBBIHH20x", 3, 126, 12, 12, n, cabecera, largo))
        f.seek(29)
        f.write(b"\x57")
        f.seek(32)
        for nombre, tipo, ancho, dec in CAMPOS:
            f.write(struct.pack("<11sc4xBB14x", nombre.encode("ascii"), tipo.encode("ascii"), ancho, dec))
        f.write(b"\r")
        bloque = []
        for i in range(n):
            calle = "%s %s" % (rnd.choice(TIPOS), rnd.choice(NOMBRES))
            reg = b" " + calle.encode("cp1252").ljust(40) + (b"%5d" % rnd.randint(1, 300)) + \
                rnd.choice(MUNICIPIOS).encode("cp1252").ljust(30) + (b"28%03d" % rnd.randint(0, 999)) + \
                (b"%12.3f" % rnd.uniform(400000, 480000)) + (b"%12.3f" % rnd.uniform(4400000, 4520000)) + \
                (b"%04d%02d%02d" % (rnd.randint(1990, 2025), rnd.randint(1, 12), rnd.randint(1, 28))) + \
                (b"T" if i % 3 else b"F")
            bloque.append(reg)
            if len(bloque) == 10000:
                f.write(b"".join(bloque))
                bloque = []
        f.write(b"".join(bloque))
        f.write(b"\x1a")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
