#!/usr/bin/env python3
"""Sonda de robustez de quelon-lote: ficheros hostiles de cada formato, dos
programas sobre un proyecto y señales durante importar y exportar.

    bench/robustez/sonda.py BIN [--antes BIN_ANTERIOR] [--solo PATRON]

BIN es la carpeta con quelon-lote y quelon-servicios (build/bin). Con
--antes se pasa la misma sonda a otro binario y se dan las dos tablas lado a
lado. Cada caso queda como:

  limpio    hace lo correcto (rechazo con un mensaje claro en español o un
            resultado correcto), sin dejar ficheros a medias;
  caída     termina por una señal (abort, violación de segmento);
  cuelgue   sigue tras el plazo (se mata);
  erróneo   acaba con un resultado falso, cambia lo que no debía, no se
            detiene cuando se le pide o deja texto del motor en inglés.

Los servicios que se portan mal son un servidor HTTP falso de este mismo
script; el tiempo de espera de quelon-lote se baja a 5 s en su INI para que
la sonda no dure horas (un servicio que calla costaba 30 s por valor).

El pico de memoria de cada ejecución sale de /usr/bin/time -v; el espacio de
direcciones se limita a 8 GB para no ahogar la máquina (una bomba que lo
pasa muere con bad_alloc y cuenta como caída).
"""

import argparse
import http.server
import os
import random
import re
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import zlib

RAIZ = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(RAIZ, "tests", "robustez"))
import ficherosHostiles as fh  # noqa: E402

PLAZO = 180
LIMITE_MEMORIA = 8 << 30
INGLES = re.compile(r"no such table|duplicate column|too many columns|syntax error|unable to open|"
                    r"file is not a database|string or blob too big|Parameter count|out of memory|"
                    r"near \"|has no column|terminate called", re.I)


def sin_parentesis(texto):
    """El texto del motor entre paréntesis, tras la explicación en español, es
    lo acordado; solo cuenta el que llega solo."""
    return re.sub(r"\([^()]*\)", "", texto)


class Resultado:
    def __init__(self, rc, salida, errores, segundos, memoria, colgado):
        self.rc, self.salida, self.errores = rc, salida, errores
        self.segundos, self.memoria, self.colgado = segundos, memoria, colgado

    @property
    def texto(self):
        return self.salida + self.errores


class Sonda:
    def __init__(self, bin_dir, trabajo):
        self.bin = bin_dir
        self.trabajo = trabajo
        self.resultados = []   # (clase, caso, estado, memoria MB, nota)
        self.ini = os.path.join(trabajo, "quelon.ini")

    # ------------------------------------------------------------ ejecución

    def entorno(self, tmp=None):
        e = dict(os.environ)
        e["LD_LIBRARY_PATH"] = self.bin
        e["LC_ALL"] = "C.UTF-8"
        if tmp:
            e["TMPDIR"] = tmp
        return e

    def lanzar(self, args, cwd, tmp=None, como_nadie=False):
        medida = tempfile.mktemp(dir=cwd, prefix=".sonda-", suffix=".time")
        cmd = ["/usr/bin/time", "-v", "-o", medida, "prlimit", "--as=%d" % LIMITE_MEMORIA,
               os.path.join(self.bin, "quelon-lote"), "--ini", self.ini] + args
        if como_nadie:
            cmd = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + cmd
        p = subprocess.Popen(cmd, cwd=cwd, env=self.entorno(tmp), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             start_new_session=True)
        p.medida = medida
        p.inicio = time.time()
        return p

    def esperar(self, p, plazo=PLAZO):
        colgado = False
        try:
            salida, errores = p.communicate(timeout=plazo)
        except subprocess.TimeoutExpired:
            colgado = True
            os.killpg(p.pid, signal.SIGKILL)
            salida, errores = p.communicate()
        segundos = time.time() - p.inicio
        memoria, rc = 0, p.returncode
        try:
            with open(p.medida) as f:
                t = f.read()
            m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", t)
            memoria = int(m.group(1)) // 1024 if m else 0
            s = re.search(r"Command terminated by signal (\d+)", t)
            if s:
                rc = -int(s.group(1))
            else:
                c = re.search(r"Exit status: (\d+)", t)
                rc = int(c.group(1)) if c else rc
            os.remove(p.medida)
        except OSError:
            pass
        return Resultado(rc, salida.decode("utf-8", "replace"), errores.decode("utf-8", "replace"), segundos, memoria,
                         colgado)

    @staticmethod
    def senal(p, senal):
        """La señal a quelon-lote (hijo de /usr/bin/time, que no debe recibirla)."""
        for _ in range(100):
            try:
                with open("/proc/%d/task/%d/children" % (p.pid, p.pid)) as f:
                    hijos = f.read().split()
            except OSError:
                hijos = []
            if hijos:
                os.kill(int(hijos[0]), senal)
                return
            time.sleep(0.05)

    def correr(self, args, cwd, plazo=PLAZO, **k):
        return self.esperar(self.lanzar(args, cwd, **k), plazo)

    # ------------------------------------------------------------ clasificación

    def anotar(self, clase, caso, r, correcto, nota=""):
        if r.colgado:
            estado = "cuelgue"
        elif r.rc < 0 or r.rc in (134, 139) or "terminate called" in r.errores:
            estado = "caída"
        elif INGLES.search(sin_parentesis(r.texto)):
            estado, nota = "erróneo", nota or "texto del motor: " + INGLES.search(sin_parentesis(r.texto)).group(0)
        else:
            estado = "limpio" if correcto else "erróneo"
        if estado != "limpio" and not nota:
            nota = (r.errores.strip() or r.salida.strip()).splitlines()[-1][:110] if r.texto.strip() else "rc %d" % r.rc
        self.resultados.append((clase, caso, estado, r.memoria, nota, r.segundos))
        print("%-8s %-34s %-8s %6d MB %6.1f s  %s" % (clase, caso, estado, r.memoria, r.segundos, nota), flush=True)

    # ------------------------------------------------------------ utilidades

    def carpeta(self, nombre):
        d = os.path.join(self.trabajo, nombre)
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
        return d

    @staticmethod
    def restos(d):
        """Ficheros a medias que no deben quedar."""
        return [f for f in os.listdir(d) if re.search(r"\.(importando|exportando|copiando)|quelon-hoja", f)]

    @staticmethod
    def filas(proyecto, select):
        con = sqlite3.connect("file:%s?mode=ro" % proyecto, uri=True)
        try:
            return con.execute(select).fetchall()
        finally:
            con.close()

    def proyecto(self, d, nombre="p.qln", filas=50, muni="Veloria"):
        ruta = os.path.join(d, nombre)
        con = sqlite3.connect(ruta)
        con.execute("pragma journal_mode=wal")
        con.execute("create table temporal1 (MUNI TEXT(60), C3 TEXT(3), C4 TEXT(4), __estadoCalle INTEGER, "
                    "__estadoMunic INTEGER, __estadoNorma INTEGER, __estadoCoord INTEGER, __estadoUnEst INTEGER, "
                    "_clavepri INTEGER PRIMARY KEY)")
        con.executemany("insert into temporal1 (MUNI) values (?)",
                        [(muni if i % 3 else "Lugar %d" % i,) for i in range(filas)])
        con.execute("create table parametros (nombre TEXT(50), valor TEXT(50), tipo TEXT(2))")
        con.commit()
        con.close()
        return ruta

    @staticmethod
    def contenido(ruta):
        with open(ruta, "rb") as f:
            return f.read()

    # ------------------------------------------------------------ clases

    def importaciones(self, patron):
        esperado_exito = {
            "ods-final-libreoffice": ("select count(*) from temporal1", [(1,)]),
            "xlsx-fila-ultima": ("select count(*) from temporal1", [(1048575,)]),
            "dbf-nombres-repetidos": ("select count(*) from pragma_table_info('temporal1') "
                                      "where name not like '\\_%' escape '\\'", [(3,)]),
            "dbf-nombre-vacio": ("select count(*) from pragma_table_info('temporal1') where name = 'F1'", [(1,)]),
            "dbf-cp1252": ("select count(*) from temporal1", [(2,)]),
            "dbf-cp1252-marcado-850": ("select count(*) from temporal1", [(2,)]),
            "dbf-grande": ("select count(*) from temporal1", [(400000,)]),
            "xlsx-grande": ("select count(*) from temporal1", [(150000,)]),
        }
        tolerantes = ("alterado", "memo")
        tablas = {"mdb-truncado": "Employees"}
        for caso in fh.casos():
            # Las variantes de 40 MB son las de las pruebas: aquí van las de 1 GB.
            if caso.startswith("qln") or "40mb" in caso or not re.search(patron, caso):
                continue
            d = self.carpeta("imp-" + caso)
            fh.generar(caso, fh.fichero(d, caso))
            args = ["importar", fh.fichero(d, caso), "p.qln"]
            if caso.startswith("mdb"):
                args += ["--tabla", tablas.get(caso, "Fruit")]
            r = self.correr(args, d, tmp=d)
            proyecto = os.path.join(d, "p.qln")
            quedan = self.restos(d)
            clase = caso.split("-")[0]
            if quedan:
                self.anotar(clase, caso, r, False, "deja " + ", ".join(quedan))
            elif caso in esperado_exito:
                select, filas = esperado_exito[caso]
                ok = r.rc == 0 and os.path.exists(proyecto) and self.filas(proyecto, select) == filas
                self.anotar(clase, caso, r, ok)
            elif any(t in caso for t in tolerantes):
                ok = (r.rc == 0 and os.path.exists(proyecto)) or (r.rc != 0 and not os.path.exists(proyecto))
                self.anotar(clase, caso, r, ok)
            else:
                ok = r.rc != 0 and not os.path.exists(proyecto) and r.texto.strip() != ""
                self.anotar(clase, caso, r, ok, "" if ok else "no rechaza" if r.rc == 0 else "")
            shutil.rmtree(d, ignore_errors=True)

    def codificaciones(self):
        """Páginas de códigos de dBase: la elegida manda; la equivocada no pasa en silencio."""
        for caso, opcion, esperado in (("dbf-cp1252", [], "Peñíscola"),
                                       ("dbf-cp1252", ["--codificacion", "UTF-8"], None),
                                       ("dbf-cp1252-marcado-850", ["--codificacion", "CP1252"], "Peñíscola")):
            d = self.carpeta("cod")
            fh.generar(caso, fh.fichero(d, caso))
            r = self.correr(["importar", fh.fichero(d, caso), "p.qln"] + opcion, d)
            proyecto = os.path.join(d, "p.qln")
            valor = self.filas(proyecto, "select CALLE from temporal1 order by _clavepri")[0][0] \
                if r.rc == 0 and os.path.exists(proyecto) else None
            if esperado is None:
                ok = (r.rc != 0 and "UTF-8" in r.texto) or valor == "Peñíscola"
            else:
                ok = valor == esperado
            self.anotar("dbf", caso + " " + " ".join(opcion), r, ok, "" if ok else "guarda %r" % valor)

    def proyectos(self):
        for caso in ("qln-vacio", "qln-azar", "qln-otra-base"):
            for orden in (["info", "P"], ["exportar", "P", "s.xlsx"], ["codificar-municipios", "P", "--entrada", "MUNI",
                                                                         "--crear-columnas"]):
                d = self.carpeta("qln")
                ruta = fh.fichero(d, caso)
                fh.generar(caso, ruta)
                antes = self.contenido(ruta)
                r = self.correr([a if a != "P" else ruta for a in orden], d)
                ok = r.rc != 0 and self.contenido(ruta) == antes and not os.path.exists(os.path.join(d, "s.xlsx"))
                self.anotar("qln", caso + " " + orden[0], r, ok, "" if ok or r.rc != 0 else "lo acepta (rc 0)")
        # Proyecto con la mitad final estropeada (se abre, pero temporal1 no se
        # puede leer): codificar con --crear-columnas no lo toca.
        d = self.carpeta("qln")
        ruta = self.proyecto(d, filas=20000)
        tamano = os.path.getsize(ruta)
        with open(ruta, "r+b") as f:
            f.seek(tamano // 2)
            f.write(b"\xff" * (tamano - tamano // 2))
        antes = self.contenido(ruta)
        r = self.correr(["codificar-municipios", ruta, "--entrada", "MUNI", "--cod3", "C3", "--crear-columnas"], d)
        ok = r.rc != 0 and self.contenido(ruta) == antes
        self.anotar("qln", "dañado codificar --crear-columnas", r, ok, "" if ok else "cambia el proyecto")
        # Columna de entrada que no existe: nada se añade.
        d = self.carpeta("qln")
        ruta = self.proyecto(d)
        r = self.correr(["codificar-municipios", ruta, "--entrada", "NOEXISTE", "--crear-columnas"], d)
        columnas = [c[0] for c in self.filas(ruta, "select name from pragma_table_info('temporal1')")]
        ok = r.rc != 0 and "nuva_cmun3" not in columnas
        self.anotar("qln", "sin columna codificar --crear-columnas", r, ok, "" if ok else "añade columnas")
        # Carpeta sin permiso de escritura (como otro usuario): leer sí se puede.
        d = self.carpeta("solo-lectura")
        ruta = self.proyecto(d)
        salida = self.carpeta("salida-nadie")
        os.chmod(d, 0o755)
        os.chmod(ruta, 0o644)
        os.chmod(salida, 0o777)
        os.chmod(self.trabajo, 0o755)
        for orden in (["info", ruta], ["exportar", ruta, os.path.join(salida, "s.xlsx")]):
            r = self.correr(orden, salida, como_nadie=True)
            ok = r.rc == 0
            self.anotar("qln", "carpeta sin escritura " + orden[0], r, ok)
        r = self.correr(["codificar-municipios", ruta, "--entrada", "MUNI", "--cod3", "C3"], salida, como_nadie=True)
        ok = r.rc != 0 and "no es un proyecto válido" not in r.texto and os.listdir(d) == ["p.qln"]
        self.anotar("qln", "carpeta sin escritura codificar", r, ok)

    def exportar_sqlite(self):
        d = self.carpeta("exp")
        ruta = self.proyecto(d)
        base = os.path.join(d, "otro.sqlite")
        con = sqlite3.connect(base)
        con.execute("create table otra (x)")
        con.execute("insert into otra values (42)")
        con.commit()
        con.close()
        r = self.correr(["exportar", ruta, base, "--tabla", "nueva"], d)
        tablas = [t[0] for t in self.filas(base, "select name from sqlite_master where type='table'")]
        ok = r.rc == 0 and "otra" in tablas and "nueva" in tablas
        self.anotar("exportar", "sqlite --tabla nueva con otra", r, ok, "" if ok else "quedan %s" % tablas)
        r = self.correr(["exportar", ruta, base, "--tabla", "otra"], d)
        ok = r.rc != 0 and self.filas(base, "select x from otra") == [(42,)]
        self.anotar("exportar", "sqlite --tabla otra sin permiso", r, ok, "" if ok else "sustituye otra")

    # ------------------------------------------------------------ dos programas

    def servicios(self, latencia):
        datos = os.path.join(self.trabajo, "veloria")
        if not os.path.isdir(datos):
            subprocess.run([os.path.join(self.bin, "quelon-servicios"), "--generar", datos], env=self.entorno(),
                           check=True, stdout=subprocess.DEVNULL)
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        puerto = s.getsockname()[1]
        s.close()
        p = subprocess.Popen([os.path.join(self.bin, "quelon-servicios"), "--datos", datos, "--puerto", str(puerto),
                              "--latencia", str(latencia)], env=self.entorno(), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        for _ in range(200):
            try:
                socket.create_connection(("127.0.0.1", puerto), 0.1).close()
                break
            except OSError:
                time.sleep(0.05)
        with open(self.ini, "w") as f:
            f.write("[caminowsdl]\n")
            for clave, servicio in (("munic", "CodificadorMunicipio"), ("qlon", "QlonApp"), ("via", "CodificadorVia"),
                                    ("numero", "CodificadorNumero"), ("unest", "AsignarUnidadesTerritoriales"),
                                    ("varian", "Variantero")):
                f.write("caminowsdl_%s=http://127.0.0.1:%d/quelon2/services/%s\n" % (clave, puerto, servicio))
        return p

    def dos_programas(self):
        servidor = self.servicios(latencia=20)
        try:
            d = self.carpeta("dos")
            # Muchos nombres distintos: la primera ejecución dura varios segundos.
            ruta = self.proyecto(d, filas=3000, muni=None)
            con = sqlite3.connect(ruta)
            con.execute("update temporal1 set MUNI = 'Lugar ' || _clavepri")
            con.commit()
            con.close()
            codificar = ["codificar-municipios", ruta, "--entrada", "MUNI", "--cod3", "C3", "--cod4", "C4"]
            primero = self.lanzar(codificar, d)
            for _ in range(300):   # hasta que trabaja (tempMunis creada)
                time.sleep(0.1)
                if self.filas(ruta, "select count(*) from sqlite_master where name = 'tempMunis'")[0][0]:
                    break
            fh.generar("dbf-cp1252", fh.fichero(d, "dbf-cp1252"))
            segundos = [
                ("segundo codificar", codificar, lambda r: r.rc != 0 and "otro programa" in r.texto),
                ("importar encima", ["importar", fh.fichero(d, "dbf-cp1252"), ruta],
                 lambda r: r.rc != 0 and "otro programa" in r.texto),
                ("info a la vez", ["info", ruta], lambda r: r.rc == 0 and "temporal1: 3000" in r.texto),
                ("exportar a la vez", ["exportar", ruta, os.path.join(d, "a.dbf")], lambda r: r.rc == 0),
            ]
            for nombre, orden, bien in segundos:
                r = self.correr(orden, d, plazo=120)
                self.anotar("dos", nombre, r, bien(r))
            r = self.esperar(primero, 600)
            nulos = self.filas(ruta, "select count(*) from temporal1 where __estadoMunic is null")[0][0]
            self.anotar("dos", "el primero termina completo", r, r.rc == 0 and nulos == 0,
                        "" if nulos == 0 else "%d registros sin estado" % nulos)
        finally:
            servidor.terminate()
            servidor.wait()


    # ------------------------------------------------------------ servicios que se portan mal

    def servicios_hostiles(self):
        """quelon-lote codificar-municipios contra un servicio que falla en
        cada llamada (o tras unas buenas): no cuelga, la memoria no crece, la
        causa sale una vez y el estado de salida no es 0."""
        real = self.servicios(latencia=0)
        puerto_real = int(open(self.ini).read().split("127.0.0.1:")[1].split("/")[0])
        bomba = bomba_gzip(1 << 30)
        azar = random.Random(7).randbytes(4096)
        sobre = (b'<?xml version="1.0" encoding="utf-8"?><soapenv:Envelope '
                 b'xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/"><soapenv:Body>')

        class Manejador(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"
            modo, buenas, peticiones = "", 0, 0

            def log_message(self, *a):
                pass

            def enviar(self, estado, cuerpo, tipo="text/xml; charset=utf-8", extra=()):
                self.send_response(estado)
                self.send_header("Content-Type", tipo)
                self.send_header("Content-Length", str(len(cuerpo)))
                for k, v in extra:
                    self.send_header(k, v)
                self.end_headers()
                self.wfile.write(cuerpo)

            def do_POST(self):
                cuerpo = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                m = Manejador
                m.peticiones += 1
                try:
                    if m.peticiones <= m.buenas:
                        pet = urllib.request.Request("http://127.0.0.1:%d%s" % (puerto_real, self.path), cuerpo,
                                                     {"Content-Type": "text/xml; charset=utf-8", "SOAPAction": '""'})
                        self.enviar(200, urllib.request.urlopen(pet).read())
                    elif m.modo == "sin-fin":
                        self.send_response(200)
                        self.send_header("Content-Type", "text/xml")
                        self.send_header("Transfer-Encoding", "chunked")
                        self.end_headers()
                        def marco(trozo):
                            return b"%x\r\n" % len(trozo) + trozo + b"\r\n"
                        self.wfile.write(marco(sobre + b"<x>"))
                        relleno = marco(b"a" * 65536)
                        while True:
                            self.wfile.write(relleno)
                    elif m.modo == "goteo":
                        self.send_response(200)
                        self.send_header("Content-Type", "text/xml")
                        self.send_header("Content-Length", "100000")
                        self.end_headers()
                        while True:
                            self.wfile.write(b"a")
                            self.wfile.flush()
                            time.sleep(1)
                    elif m.modo == "calla":
                        time.sleep(3600)
                    elif m.modo == "http-500":
                        self.enviar(500, b"<html><body>Internal Server Error</body></html>", "text/html")
                    elif m.modo == "no-xml":
                        self.enviar(200, b"Service Unavailable\r\n", "text/plain")
                    elif m.modo == "body-vacio":
                        self.enviar(200, sobre + b"</soapenv:Body></soapenv:Envelope>")
                    elif m.modo == "azar":
                        self.enviar(200, azar)
                    elif m.modo == "bomba-gzip":
                        self.enviar(200, bomba, extra=[("Content-Encoding", "gzip")])
                except OSError:
                    pass   # quelon-lote cortó la llamada

        servidor = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Manejador)
        servidor.daemon_threads = True
        servidor.handle_error = lambda *a: None   # quelon-lote corta las llamadas que no acaban
        threading.Thread(target=servidor.serve_forever, daemon=True).start()
        with open(self.ini, "w") as f:
            f.write("[caminowsdl]\ncaminowsdl_munic=http://127.0.0.1:%d/quelon2/services/CodificadorMunicipio\n"
                    "[servicios]\ntiempoespera=5000\n" % servidor.server_address[1])
        try:
            for modo, buenas in (("sin-fin", 0), ("goteo", 0), ("calla", 0), ("http-500", 0), ("no-xml", 0),
                                 ("body-vacio", 0), ("azar", 0), ("bomba-gzip", 0), ("calla", 3)):
                Manejador.modo, Manejador.buenas, Manejador.peticiones = modo, buenas, 0
                d = self.carpeta("srv")
                ruta = self.proyecto(d, filas=3000, muni=None)
                con = sqlite3.connect(ruta)
                con.execute("update temporal1 set MUNI = 'Lugar ' || _clavepri")
                con.commit()
                con.close()
                r = self.correr(["codificar-municipios", ruta, "--entrada", "MUNI", "--cod3", "C3"], d, plazo=PLAZO)
                causas = r.errores.count("Llamadas al servicio fallidas")
                ok = r.rc != 0 and causas == 1 and Manejador.peticiones < buenas + 10
                causa = [l for l in r.errores.splitlines() if "Llamadas al servicio fallidas" in l]
                nota = causa[0][30:140] if ok else "rc %d, causa %d veces, %d peticiones" % (
                    r.rc, causas, Manejador.peticiones)
                self.anotar("servicio", modo + (" tras %d buenas" % buenas if buenas else ""), r, ok, nota)
        finally:
            servidor.shutdown()
            real.terminate()
            real.wait()

    # ------------------------------------------------------------ señales

    def senales(self):
        d = self.carpeta("senal")
        grande = os.path.join(d, "grande.dbf")
        subprocess.run([sys.executable, os.path.join(RAIZ, "bench", "generar_dbf.py"), grande, "900000"], check=True)
        tmp = self.carpeta("senal-tmp")
        for senal in (signal.SIGINT, signal.SIGTERM):
            p = self.lanzar(["importar", grande, "p.qln"], d, tmp=tmp)
            time.sleep(2.0)
            self.senal(p, senal)
            r = self.esperar(p, 60)
            quedan = self.restos(d) + os.listdir(tmp)
            ok = r.rc != 0 and not os.path.exists(os.path.join(d, "p.qln")) and not quedan and r.segundos < 10
            nota = "" if ok else ("termina en %.0f s con rc %d" % (r.segundos, r.rc)) + (" y deja %s" % quedan if quedan else "")
            self.anotar("señales", "importar " + signal.Signals(senal).name, r, ok, nota)
        # Proyecto grande del que exportar.
        r = self.correr(["importar", grande, "p.qln"], d, plazo=600)
        for destino in ("s.xlsx", "s.dbf", "s.sqlite"):
            p = self.lanzar(["exportar", "p.qln", destino], d, tmp=tmp)
            time.sleep(1.5)
            self.senal(p, signal.SIGTERM)
            r = self.esperar(p, 60)
            quedan = self.restos(d) + os.listdir(tmp)
            ok = r.rc != 0 and not os.path.exists(os.path.join(d, destino)) and not quedan and r.segundos < 10
            nota = "" if ok else ("termina en %.0f s con rc %d" % (r.segundos, r.rc)) + (" y deja %s" % quedan if quedan else "")
            self.anotar("señales", "exportar " + destino + " SIGTERM", r, ok, nota)


def bomba_gzip(tamano):
    """gzip de `tamano` bytes repetidos, sin tenerlos nunca enteros en memoria."""
    z = zlib.compressobj(9, zlib.DEFLATED, 31)
    mega = b"a" * (1 << 20)
    return b"".join(z.compress(mega) for _ in range(tamano >> 20)) + z.flush()


def tabla(resultados):
    clases = []
    for r in resultados:
        if r[0] not in clases:
            clases.append(r[0])
    filas = {}
    for c in clases:
        de = [r for r in resultados if r[0] == c]
        filas[c] = (len(de), *(sum(1 for r in de if r[2] == e) for e in ("limpio", "caída", "cuelgue", "erróneo")),
                    max(r[3] for r in de))
    return clases, filas


def main():
    a = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    a.add_argument("bin")
    a.add_argument("--antes")
    a.add_argument("--solo", default=".")
    a.add_argument("--trabajo")
    o = a.parse_args()
    corridas = [("antes", o.antes), ("después", o.bin)] if o.antes else [("", o.bin)]
    tablas = []
    for nombre, bin_dir in corridas:
        trabajo = o.trabajo or tempfile.mkdtemp(prefix="sonda-robustez-")
        print("== %s %s (trabajo en %s)" % (nombre, bin_dir, trabajo), flush=True)
        s = Sonda(os.path.abspath(bin_dir), trabajo)
        pasos = [("importar", lambda: s.importaciones(o.solo)), ("dbf", s.codificaciones), ("qln", s.proyectos),
                 ("exportar", s.exportar_sqlite), ("servicio", s.servicios_hostiles), ("dos", s.dos_programas),
                 ("señales", s.senales)]
        for clave, paso in pasos:
            if re.search(o.solo, clave) or clave == "importar":
                paso()
        tablas.append((nombre, tabla(s.resultados)))
        shutil.rmtree(trabajo, ignore_errors=True)
    clases = []
    for _, (cs, _) in tablas:
        clases += [c for c in cs if c not in clases]
    cabecera = "| clase | " + " | ".join("%s: probados / limpio / caída / cuelgue / erróneo / pico MB" % n
                                        for n, _ in tablas) + " |"
    print()
    print(cabecera)
    print("|---" * (1 + len(tablas)) + "|")
    totales = [[0] * 6 for _ in tablas]
    for c in clases:
        celdas = []
        for i, (_, (_, filas)) in enumerate(tablas):
            f = filas.get(c, (0, 0, 0, 0, 0, 0))
            celdas.append(" / ".join(str(x) for x in f))
            totales[i] = [t + x for t, x in zip(totales[i][:5], f[:5])] + [max(totales[i][5], f[5])]
        print("| %s | %s |" % (c, " | ".join(celdas)))
    print("| total | %s |" % " | ".join(" / ".join(str(x) for x in t) for t in totales))


if __name__ == "__main__":
    main()
