#!/usr/bin/env python3
"""Suelo de un proceso por lotes: lo que tarda SQLite solo, sin Quelon, en el
trabajo que el proceso no puede evitar sobre temporal1.

    suelo_sqlite.py BASE RESULTADO

BASE es el proyecto antes del proceso y RESULTADO el mismo tras él. Sobre una
copia de BASE se añaden las columnas que el proceso añadió, se crean los
índices de temporal1 que creó y, con una sola sentencia, se escriben en todas
las filas las columnas que cambió (un valor fijo de su tipo, tomado de
RESULTADO). Imprime los segundos del índice y de la escritura; la copia y las
columnas nuevas quedan fuera del tiempo.
"""
import os
import shutil
import sqlite3
import sys
import tempfile
import time


def columnas(c):
    return {r[1]: r[2] for r in c.execute("pragma table_info(temporal1)")}


def indices(c):
    return {r[0]: r[1] for r in c.execute(
        "select name, sql from sqlite_master where type='index' and tbl_name='temporal1' and sql is not null")}


def con_valor(c, columna):
    return c.execute(f'select count(*) from temporal1 where "{columna}" is not null').fetchone()[0] > 0


def main(base, resultado):
    r = sqlite3.connect(resultado)
    b = sqlite3.connect(base)
    antes, despues = columnas(b), columnas(r)
    nuevas = [n for n in despues if n not in antes]
    indices_nuevos = [s for n, s in indices(r).items() if n not in indices(b)]
    # Las columnas que el proceso escribe: las nuevas y las de estado que en
    # la base estaban vacías y en el resultado no.
    escritas = nuevas + [n for n in antes if n.lower().startswith("__estado")
                         and not con_valor(b, n) and con_valor(r, n)]
    b.close()
    valores = []
    for n in escritas:
        fila = r.execute(f'select "{n}" from temporal1 where "{n}" is not null limit 1').fetchone()
        valores.append(fila[0] if fila else None)
    r.close()

    carpeta = tempfile.mkdtemp(prefix="suelo-")
    copia = os.path.join(carpeta, "suelo.qln")
    shutil.copyfile(base, copia)
    c = sqlite3.connect(copia, isolation_level=None)
    c.execute("pragma journal_mode=wal")
    c.execute("pragma cache_size=-16384")
    c.execute("pragma threads=4")
    for n in nuevas:
        c.execute(f'alter table temporal1 add column "{n}" {despues[n]}')
    t0 = time.monotonic()
    for s in indices_nuevos:
        c.execute(s)
    t1 = time.monotonic()
    c.execute("begin")
    c.execute("update temporal1 set " + ", ".join(f'"{n}" = ?' for n in escritas), valores)
    c.execute("commit")
    t2 = time.monotonic()
    c.close()
    shutil.rmtree(carpeta)
    print(f"{t1 - t0:.2f} {t2 - t1:.2f} {len(escritas)}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
