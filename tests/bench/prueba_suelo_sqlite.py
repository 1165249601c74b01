#!/usr/bin/env python3
"""El suelo de SQLite (bench/suelo_sqlite.py) sobre un proyecto pequeño hecho
aquí: escribe en cada fila lo mismo que el proceso y falla en voz alta cuando
no puede."""
import os
import sqlite3
import subprocess
import sys
import tempfile
import unittest

SUELO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "suelo_sqlite.py")

# (MUNI, VIA): claves nulas, mayúsculas y espacios que el proceso distingue.
FILAS = [("Madrid", "Mayor"), ("MADRID", "Mayor"), ("Madrid ", "Mayor"), ("Madrid", "Mayor"),
         (None, "Mayor"), ("Madrid", None), (None, None), ("Soria", "Real"), ("Soria", "Mayor")]
CLAVES = len(set(FILAS))


def respuesta(muni, via):
    """Lo que escribe el proceso de una clave: depende de las dos columnas y de
    las mayúsculas; sin municipio, estado 0 y nada más."""
    if muni is None:
        return 0, None, None
    return 1, muni[:3].upper(), f"{muni}/{via}"


def proyecto(carpeta):
    """BASE en WAL y RESULTADO con lo que el proceso escribió; devuelve sus rutas."""
    base, resultado = os.path.join(carpeta, "base.qln"), os.path.join(carpeta, "resultado.qln")
    with sqlite3.connect(base) as c:
        c.execute("pragma journal_mode=wal")
        c.execute("create table temporal1 (ID INTEGER, MUNI TEXT(50) COLLATE NOCASE, VIA TEXT(50) COLLATE NOCASE, "
                  "__estadoX INTEGER, _clavepri INTEGER PRIMARY KEY)")
        c.executemany("insert into temporal1 (ID, MUNI, VIA) values (?, ?, ?)",
                      [(i, m, v) for i, (m, v) in enumerate(FILAS)])
    with sqlite3.connect(resultado) as c:
        sqlite3.connect(base).backup(c)
        c.execute("alter table temporal1 add column COD TEXT(3) COLLATE NOCASE")
        c.execute("alter table temporal1 add column NOMBRE TEXT(80) COLLATE NOCASE")
        c.executemany("update temporal1 set __estadoX = ?, COD = ?, NOMBRE = ? where ID = ?",
                      [(*respuesta(m, v), i) for i, (m, v) in enumerate(FILAS)])
    return base, resultado


def suelo(base, resultado, clave):
    return subprocess.run([sys.executable, SUELO, base, resultado, "--clave", clave], capture_output=True, text=True)


def escribir(ruta, sentencia, *valores):
    c = sqlite3.connect(ruta)
    c.execute(sentencia, valores)
    c.commit()
    return c


class PruebaSuelo(unittest.TestCase):
    def test_escribe_lo_del_proceso_en_cada_fila(self):
        with tempfile.TemporaryDirectory() as carpeta:
            base, resultado = proyecto(carpeta)
            # Lo último de BASE, aún en su WAL (la conexión abierta no lo
            # vuelca), también cuenta.
            abierta = sqlite3.connect(base)
            abierta.execute("pragma wal_autocheckpoint=0")
            escribir(base, "insert into temporal1 (ID, MUNI, VIA) values (99, 'Ávila', 'Sol')").close()
            escribir(resultado, "insert into temporal1 (ID, MUNI, VIA, __estadoX, COD, NOMBRE) "
                     "values (99, 'Ávila', 'Sol', ?, ?, ?)", *respuesta("Ávila", "Sol")).close()
            self.assertGreater(os.path.getsize(base + "-wal"), 0)
            r = suelo(base, resultado, "MUNI,VIA")
            abierta.close()
        self.assertEqual(r.returncode, 0, r.stderr)
        segundos, columnas, respuestas = r.stdout.split()
        self.assertGreaterEqual(float(segundos), 0)
        self.assertEqual((columnas, respuestas), ("3", str(CLAVES + 1)))
        self.assertIn("SCAN temporal1 / SEARCH x", r.stderr)
        self.assertIn("comprobado: las 10 filas", r.stderr)

    def test_falla_en_voz_alta(self):
        casos = [
            ("una clave que no determina lo escrito", "MUNI", None, "la clave no determina lo escrito"),
            ("una columna que BASE no tiene", "MUNI,COD", None, "la clave tiene columnas que BASE no tiene"),
            ("el proceso cambió la clave", "MUNI,VIA", "update temporal1 set VIA = 'Menor' where ID = 0",
             "el proceso cambió columnas de la clave"),
            ("filas distintas", "MUNI,VIA", "delete from temporal1 where ID = 8", "no tienen las mismas filas"),
        ]
        for nombre, clave, cambio, mensaje in casos:
            with self.subTest(nombre), tempfile.TemporaryDirectory() as carpeta:
                base, resultado = proyecto(carpeta)
                if cambio:
                    escribir(resultado, cambio).close()
                r = suelo(base, resultado, clave)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn(mensaje, r.stderr)


if __name__ == "__main__":
    unittest.main()
