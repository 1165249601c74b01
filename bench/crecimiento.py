#!/usr/bin/env python3
"""Cuánto crecen el proceso y el cliente desnudo de una muestra a la siguiente.

    crecimiento.py CIFRAS ETIQUETA

CIFRAS tiene una línea por muestra, "registros distintos proceso cliente";
ETIQUETA nombra los valores distintos ("literales distintos").
"""
import sys


def main(cifras, etiqueta):
    f = [linea.split() for linea in open(cifras)]
    for (n0, d0, p0, c0), (n1, d1, p1, c1) in zip(f, f[1:]):
        print(f"{n1}/{n0}: tiempo del proceso x{float(p1) / float(p0):.2f}  "
              f"cliente desnudo x{float(c1) / float(c0):.2f}  "
              f"{etiqueta} x{int(d1) / int(d0):.2f}  registros x{int(n1) / int(n0):.2f}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
