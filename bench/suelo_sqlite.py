#!/usr/bin/env python3
"""Suelo de un proceso por lotes: lo que tarda SQLite solo, sin Quelon, en
escribir en temporal1 lo que el proceso escribió.

    suelo_sqlite.py BASE RESULTADO --clave COLUMNA[,COLUMNA...]

BASE es el proyecto antes del proceso, RESULTADO el mismo tras él y --clave
las columnas de entrada del proceso. Fuera del tiempo, sobre una copia de
BASE: se añaden las columnas que el proceso añadió y se crea la tabla de las
respuestas, las distintas (clave, columnas escritas) de temporal1 de
RESULTADO; las escritas son las nuevas y las que el proceso cambió en alguna
fila. Se mide solo el índice de esa tabla por la clave (el proceso también
busca en su tabla de trabajo por un índice), una sentencia que las escribe en
todas las filas desde ella (UPDATE ... FROM, sin índice nuevo en temporal1) y
su confirmación. Después se comprueba que la copia tiene en cada fila lo
mismo que RESULTADO.

Imprime en la salida "segundos columnas_escritas respuestas" y en la de
errores el plan, el desglose del tiempo y la comprobación; falla si el plan o la copia no son los
esperados.
"""
import argparse
import os
import shutil
import sqlite3
import sys
import tempfile
import time
import urllib.parse


def q(nombre):
    return '"' + nombre.replace('"', '""') + '"'


def uri(ruta):
    return "file:" + urllib.parse.quote(os.path.abspath(ruta))


def columnas(c, esquema):
    return {r[1]: r[2] for r in c.execute(f"pragma {esquema}.table_info(temporal1)")}


def lista(nombres, prefijo=""):
    return ", ".join(prefijo + q(n) for n in nombres)


def binarias(nombres, alias=True):
    return ", ".join(f"{q(n)} collate binary" + (f" as {q(n)}" if alias else "") for n in nombres)


def cambiadas(c, comunes):
    """Las columnas de BASE que el proceso cambió en alguna fila (comparación binaria)."""
    if not comunes:
        return []
    sumas = ", ".join(f"sum(a.{q(n)} is not b.{q(n)} collate binary)" for n in comunes)
    fila = c.execute(f"select {sumas} from main.temporal1 a join r.temporal1 b on a.rowid = b.rowid").fetchone()
    return [n for n, distintas in zip(comunes, fila) if distintas]


def fallar(mensaje):
    sys.exit("suelo: " + mensaje)


def preparar(c, clave):
    """Columnas nuevas y tabla de respuestas; devuelve las columnas escritas."""
    antes, despues = columnas(c, "main"), columnas(c, "r")
    if c.execute("select count(*) from main.temporal1").fetchone() != \
            c.execute("select count(*) from r.temporal1").fetchone():
        fallar("BASE y RESULTADO no tienen las mismas filas en temporal1")
    faltan = [n for n in clave if n not in antes]
    if faltan:
        fallar("la clave tiene columnas que BASE no tiene: " + ", ".join(faltan))
    nuevas = [n for n in despues if n not in antes]
    escritas = nuevas + cambiadas(c, [n for n in antes if n in despues])
    if set(escritas) & set(clave):
        fallar("el proceso cambió columnas de la clave: " + ", ".join(set(escritas) & set(clave)))
    if not escritas:
        fallar("el proceso no escribió nada en temporal1")
    for n in nuevas:
        c.execute(f"alter table temporal1 add column {q(n)} {despues[n]}")
    # Cada valor de la clave tal como está, sin el NOCASE de las columnas: hay
    # procesos que distinguen mayúsculas o espacios (la normalización), y una
    # clave más fina que la del proceso sigue dando una sola respuesta.
    c.execute(f"create table respuestas as select distinct {binarias(clave + escritas)} from r.temporal1")
    claves = c.execute(f"select count(*) from (select distinct {binarias(clave)} from r.temporal1)").fetchone()[0]
    respuestas = c.execute("select count(*) from respuestas").fetchone()[0]
    if claves != respuestas:
        fallar(f"la clave no determina lo escrito: {claves} claves distintas y {respuestas} respuestas distintas")
    return escritas, respuestas


def sentencia(clave, escritas):
    return (f"update temporal1 set ({lista(escritas)}) = ({lista(escritas, 'x.')}) from respuestas x where "
            + " and ".join(f"temporal1.{q(k)} is x.{q(k)} collate binary" for k in clave))


def comprobar_plan(c, orden):
    plan = [r[3] for r in c.execute("explain query plan " + orden)]
    print("suelo: plan: " + " / ".join(plan), file=sys.stderr)
    recorridos = [p for p in plan if "temporal1" in p]
    if recorridos != ["SCAN temporal1"] or not any(p.startswith("SEARCH x USING INDEX respuestas_clave")
                                                   for p in plan):
        fallar("el plan no recorre temporal1 una vez buscando en las respuestas")


def comprobar(c, escritas):
    distintas = " or ".join(f"a.{q(n)} is not b.{q(n)} collate binary" for n in escritas)
    malas = c.execute(f"select count(*) from main.temporal1 a join r.temporal1 b on a.rowid = b.rowid "
                      f"where {distintas}").fetchone()[0]
    filas = c.execute("select count(*) from temporal1").fetchone()[0]
    if malas:
        fallar(f"la copia no tiene lo que escribió el proceso en {malas} de {filas} filas")
    print(f"suelo: comprobado: las {filas} filas tienen las {len(escritas)} columnas escritas iguales que RESULTADO "
          f"({', '.join(escritas)})", file=sys.stderr)


def main():
    a = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    a.add_argument("base")
    a.add_argument("resultado")
    a.add_argument("--clave", required=True, help="columnas de entrada del proceso, separadas por comas")
    op = a.parse_args()
    clave = op.clave.split(",")

    carpeta = tempfile.mkdtemp(prefix="suelo-")
    try:
        copia = os.path.join(carpeta, "suelo.qln")
        c = sqlite3.connect(uri(copia), isolation_level=None, uri=True)
        # Con la API de copia entra también lo que BASE tenga aún en su WAL.
        origen = sqlite3.connect(uri(op.base) + "?mode=ro", uri=True)
        origen.backup(c)
        origen.close()
        # Como abre Quelon un proyecto.
        c.execute("pragma journal_mode=wal")
        c.execute("pragma synchronous=normal")
        c.execute("pragma cache_size=-16384")
        c.execute("pragma threads=4")
        # RESULTADO solo se lee.
        c.execute("attach ? as r", (uri(op.resultado) + "?mode=ro",))
        escritas, respuestas = preparar(c, clave)
        orden = sentencia(clave, escritas)
        # La preparación no se vuelca dentro del tiempo.
        c.execute("pragma main.wal_checkpoint(truncate)")
        c.execute("begin")
        t0 = time.monotonic()
        # La búsqueda de cada fila en las respuestas, como la tabla de trabajo
        # del proceso, por su clave.
        c.execute(f"create index respuestas_clave on respuestas ({binarias(clave, alias=False)})")
        t1 = time.monotonic()
        comprobar_plan(c, orden)
        t2 = time.monotonic()
        c.execute(orden)
        t3 = time.monotonic()
        c.execute("commit")
        t4 = time.monotonic()
        segundos = (t1 - t0) + (t4 - t2)
        print(f"suelo: índice de las respuestas {t1 - t0:.2f} s, escritura {t3 - t2:.2f} s, "
              f"confirmación {t4 - t3:.2f} s", file=sys.stderr)
        comprobar(c, escritas)
        c.close()
    finally:
        shutil.rmtree(carpeta)
    print(f"{segundos:.2f} {len(escritas)} {respuestas}")


if __name__ == "__main__":
    main()
