#!/usr/bin/env python3
"""Ficheros hostiles de cada formato de importación, generados al vuelo.

Son pequeños en disco (las bombas pesan alrededor de un megabyte) y nunca se
guardan en el repositorio. Los usan las pruebas de tests/robustez y la sonda
de bench/robustez.

    python3 ficherosHostiles.py CARPETA CASO...   escribe cada caso en CARPETA/CASO.ext
    python3 ficherosHostiles.py --lista           nombres de los casos

La extensión es la primera palabra del caso (xlsx-fila-1e9 -> .xlsx).
"""

import os
import random
import sqlite3
import struct
import sys
import zipfile
import zlib

MB = 1024 * 1024

# ---------------------------------------------------------------- zip


def _trozos(total, trozo=b"A" * MB):
    """`total` bytes repetidos, en trozos de un megabyte."""
    while total > 0:
        n = min(total, len(trozo))
        yield trozo[:n]
        total -= n


def _escribir_zip(destino, partes):
    """partes: lista de (nombre, bytes | lista de trozos). Deflate al máximo."""
    with zipfile.ZipFile(destino, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for nombre, datos in partes:
            if nombre == "mimetype":
                z.writestr(zipfile.ZipInfo(nombre), datos, compress_type=zipfile.ZIP_STORED)
                continue
            if isinstance(datos, (bytes, str)):
                z.writestr(nombre, datos)
                continue
            with z.open(nombre, "w", force_zip64=True) as f:
                for trozo in datos:
                    f.write(trozo)


# ---------------------------------------------------------------- xlsx

NS = b"http://schemas.openxmlformats.org/spreadsheetml/2006/main"
NS_R = b"http://schemas.openxmlformats.org/officeDocument/2006/relationships"
NS_PAQ = b"http://schemas.openxmlformats.org/package/2006/relationships"


def xlsx(destino, filas, compartidos=None):
    """Libro de una hoja "Datos". `filas` y `compartidos` son bytes o listas
    de trozos con el contenido de <sheetData> y de <sst>."""
    rels = (b'<Relationships xmlns="' + NS_PAQ + b'"><Relationship Id="rId1" Type="' + NS_R +
            b'/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    libro = (b'<workbook xmlns="' + NS + b'" xmlns:r="' + NS_R + b'"><sheets>'
             b'<sheet name="Datos" sheetId="1" r:id="rId1"/></sheets></workbook>')
    rels_libro = (b'<Relationships xmlns="' + NS_PAQ + b'"><Relationship Id="rId1" Type="' + NS_R +
                  b'/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="' + NS_R +
                  b'/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
    partes = [("_rels/.rels", rels), ("xl/workbook.xml", libro), ("xl/_rels/workbook.xml.rels", rels_libro),
              ("xl/worksheets/sheet1.xml", _envolver(b'<worksheet xmlns="' + NS + b'"><sheetData>', filas,
                                                     b"</sheetData></worksheet>"))]
    if compartidos is not None:
        partes.append(("xl/sharedStrings.xml", _envolver(b'<sst xmlns="' + NS + b'">', compartidos, b"</sst>")))
    _escribir_zip(destino, partes)


def _envolver(inicio, medio, fin):
    if isinstance(medio, bytes):
        return inicio + medio + fin
    return [inicio, *medio, fin]


def _cabecera_xlsx():
    return b'<row r="1"><c r="A1" t="inlineStr"><is><t>CALLE</t></is></c></row>'


def _fila_xlsx(numero, texto=b"Mayor"):
    return b'<row r="%d"><c r="A%d" t="inlineStr"><is><t>%s</t></is></c></row>' % (numero, numero, texto)


# ---------------------------------------------------------------- ods

ODS_NS = (b'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          b'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          b'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"')


def ods(destino, filas):
    """Libro .ods de una hoja "Datos" con las <table:table-row> dadas (bytes o trozos)."""
    inicio = (b'<?xml version="1.0" encoding="UTF-8"?><office:document-content ' + ODS_NS +
              b' office:version="1.2"><office:body><office:spreadsheet><table:table table:name="Datos">')
    fin = b"</table:table></office:spreadsheet></office:body></office:document-content>"
    _escribir_zip(destino, [("mimetype", b"application/vnd.oasis.opendocument.spreadsheet"),
                            ("content.xml", _envolver(inicio, filas, fin))])


def _celda_ods(texto, atributos=b""):
    return b'<table:table-cell office:value-type="string"%s><text:p>%s</text:p></table:table-cell>' % (atributos, texto)


def _fila_ods(*celdas, atributos=b""):
    return b"<table:table-row%s>%s</table:table-row>" % (atributos, b"".join(celdas))


_CABECERA_ODS = _fila_ods(_celda_ods(b"CALLE"))

# ---------------------------------------------------------------- dBase


def dbf(destino, campos, registros, ldid=0, cabecera_extra=None):
    """dBase III. campos: (nombre en bytes, tipo, ancho); registros: listas de
    bytes ya codificados."""
    longitud = 1 + sum(c[2] for c in campos)
    cabecera = 32 + 32 * len(campos) + 1
    datos = bytearray(struct.pack("<BBBBIHH", 0x03, 124, 1, 1, len(registros), cabecera, longitud))
    datos += bytes(17) + bytes([ldid]) + bytes(2)
    for nombre, tipo, ancho in campos:
        datos += nombre.ljust(11, b"\0")[:11] + tipo + bytes(4) + bytes([ancho, 0]) + bytes(14)
    datos += b"\x0d"
    for r in registros:
        datos += b" " + b"".join(v.ljust(c[2])[:c[2]] for v, c in zip(r, campos))
    datos += b"\x1a"
    if cabecera_extra:
        cabecera_extra(datos)
    with open(destino, "wb") as f:
        f.write(datos)


def _dbf_calles(destino, ldid=0, texto="Peñíscola".encode("cp1252")):
    dbf(destino, [(b"CALLE", b"C", 30), (b"NUM", b"N", 5)], [[texto, b"1"], [b"Mayor", b"2"]], ldid=ldid)


# ---------------------------------------------------------------- casos


def _truncar(origen, destino, fraccion):
    with open(origen, "rb") as f:
        datos = f.read()
    with open(destino, "wb") as f:
        f.write(datos[:int(len(datos) * fraccion)])


def _alterar(origen, destino, semilla, cambios=40):
    """Copia con bytes cambiados al azar (fuera de los primeros 8)."""
    with open(origen, "rb") as f:
        datos = bytearray(f.read())
    azar = random.Random(semilla)
    for _ in range(cambios):
        datos[azar.randrange(8, len(datos))] = azar.randrange(256)
    with open(destino, "wb") as f:
        f.write(datos)


def _dimensiones_xls(origen, destino, filas):
    """Copia de un .xls cuyo registro DIMENSIONS (0x0200, 14 bytes) dice tener
    `filas` filas: el formato no pasa de 65.536."""
    with open(origen, "rb") as f:
        b = bytearray(f.read())
    i = b.find(b"\x00\x02\x0e\x00")
    b[i + 8:i + 12] = struct.pack("<I", filas)
    with open(destino, "wb") as f:
        f.write(b)


def _azar(destino, n=4096, semilla=1):
    with open(destino, "wb") as f:
        f.write(random.Random(semilla).randbytes(n))


def _vacio(destino):
    open(destino, "wb").close()


def _ods_celda(destino, tamano):
    ods(destino, [_CABECERA_ODS, b'<table:table-row><table:table-cell office:value-type="string"><text:p>',
                  *_trozos(tamano), b"</text:p></table:table-cell></table:table-row>"])


def _xlsx_celda(destino, tamano):
    xlsx(destino, [_cabecera_xlsx(), b'<row r="2"><c r="A2" t="inlineStr"><is><t>', *_trozos(tamano),
                   b"</t></is></c></row>"])


def _xlsx_compartido(destino, tamano):
    xlsx(destino, _cabecera_xlsx() + b'<row r="2"><c r="A2" t="s"><v>0</v></c></row>',
         [b"<si><t>", *_trozos(tamano), b"</t></si>"])


def dbf_grande(destino, registros):
    """dBase de direcciones de `registros` filas (CP1252, con marca), para las
    pruebas que necesitan una importación o exportación de varios segundos."""
    campos = [(b"CALLE", b"C", 40), (b"NUMERO", b"N", 5), (b"MUNICIPIO", b"C", 30)]
    largo = 1 + sum(c[2] for c in campos)
    cabecera = 32 + 32 * len(campos) + 1
    with open(destino, "wb") as f:
        f.write(struct.pack("<BBBBIHH", 0x03, 124, 1, 1, registros, cabecera, largo) + bytes(17) + b"\x57" + bytes(2))
        for nombre, tipo, ancho in campos:
            f.write(nombre.ljust(11, b"\0") + tipo + bytes(4) + bytes([ancho, 0]) + bytes(14))
        f.write(b"\x0d")
        muni = "Alcalá de Henares".encode("cp1252").ljust(30)
        bloque = []
        for i in range(registros):
            bloque.append(b" " + (b"Calle Mayor %d" % i).ljust(40) + (b"%d" % (i % 99999)).rjust(5) + muni)
            if len(bloque) == 10000:
                f.write(b"".join(bloque))
                bloque = []
        f.write(b"".join(bloque) + b"\x1a")


def _muchas_columnas_xlsx(destino, n=2100):
    celdas = b"".join(b'<c t="inlineStr"><is><t>C%d</t></is></c>' % i for i in range(n))
    xlsx(destino, b'<row r="1">' + celdas + b'</row><row r="2"><c r="A2"><v>1</v></c></row>')


def _dbf_muchos_campos(destino, n=2040):
    campos = [(b"C%d" % i, b"C", 1) for i in range(n)]
    dbf(destino, campos, [[b"x"] * n])


def _memo_fpt_enorme(destino):
    """Un .dbf con un campo memo cuyo bloque en el .fpt dice medir 4 GB."""
    dbf(destino, [(b"NOTA", b"M", 10)], [[b"1".rjust(10)]])
    base = os.path.splitext(destino)[0]
    with open(base + ".fpt", "wb") as f:
        f.write(struct.pack(">II", 2, 64) + bytes(56))     # siguiente bloque, tamaño de bloque
        f.write(struct.pack(">II", 1, 0xFFFFFFF0) + b"texto")


def _proyecto_no_quelon(destino):
    con = sqlite3.connect(destino)
    con.execute("create table otra (x)")
    con.execute("insert into otra values (1)")
    con.commit()
    con.close()


CASOS = {
    # .ods
    "ods-columnas-2147483647": lambda d: ods(d, [_CABECERA_ODS, _fila_ods(_celda_ods(
        b"x", b' table:number-columns-repeated="2147483647"'))]),
    "ods-columnas-1e8": lambda d: ods(d, [_CABECERA_ODS, _fila_ods(_celda_ods(
        b"x", b' table:number-columns-repeated="100000000"'))]),
    "ods-filas-2e9": lambda d: ods(d, [_CABECERA_ODS, _fila_ods(_celda_ods(b"x"),
                                                                 atributos=b' table:number-rows-repeated="2000000000"')]),
    "ods-filas-vacias-y-valor": lambda d: ods(d, [_CABECERA_ODS, _fila_ods(
        b'<table:table-cell/>', atributos=b' table:number-rows-repeated="2000000000"'), _fila_ods(_celda_ods(b"x"))]),
    "ods-repeticion-invalida": lambda d: ods(d, [_CABECERA_ODS, _fila_ods(_celda_ods(
        b"x", b' table:number-columns-repeated="99999999999999999999"'))]),
    "ods-espacios-2147483647": lambda d: ods(d, [_CABECERA_ODS, _fila_ods(
        b'<table:table-cell office:value-type="string"><text:p>a<text:s text:c="2147483647"/>b</text:p>'
        b'</table:table-cell>')]),
    "ods-celda-1gb": lambda d: _ods_celda(d, 1024 * MB),
    "ods-celda-40mb": lambda d: _ods_celda(d, 40 * MB),
    # Lo que escribe LibreOffice al final de cada hoja: debe importarse.
    "ods-final-libreoffice": lambda d: ods(d, [_CABECERA_ODS, _fila_ods(
        _celda_ods(b"Mayor"), b'<table:table-cell table:number-columns-repeated="16383"/>'), _fila_ods(
        b'<table:table-cell table:number-columns-repeated="16384"/>', atributos=b' table:number-rows-repeated="1048574"')]),
    "ods-truncado": lambda d: (ods(d + ".tmp", [_CABECERA_ODS] + [_fila_ods(_celda_ods(b"Calle %d" % i))
                                                                  for i in range(2000)]),
                               _truncar(d + ".tmp", d, 0.6), os.remove(d + ".tmp")),
    "ods-azar": lambda d: _azar(d),
    # .xlsx
    "xlsx-fila-1e9": lambda d: xlsx(d, _cabecera_xlsx() + _fila_xlsx(1000000000)),
    "xlsx-fila-limite": lambda d: xlsx(d, _cabecera_xlsx() + _fila_xlsx(1048577)),
    "xlsx-fila-ultima": lambda d: xlsx(d, _cabecera_xlsx() + _fila_xlsx(1048576)),
    "xlsx-columna-fuera": lambda d: xlsx(d, _cabecera_xlsx() + b'<row r="2"><c r="XFE2"><v>1</v></c></row>'),
    "xlsx-celda-1gb": lambda d: _xlsx_celda(d, 1024 * MB),
    "xlsx-celda-40mb": lambda d: _xlsx_celda(d, 40 * MB),
    "xlsx-compartido-1gb": lambda d: _xlsx_compartido(d, 1024 * MB),
    "xlsx-compartido-40mb": lambda d: _xlsx_compartido(d, 40 * MB),
    # Dos celdas de 30 MB cada una: caben por separado, no en la misma fila.
    "xlsx-fila-60mb": lambda d: xlsx(d, _cabecera_xlsx() + b'<row r="2"><c r="A2" t="s"><v>0</v></c><c r="B2" t="s">'
                                     b"<v>0</v></c><c r=\"C2\" t=\"s\"><v>0</v></c></row>",
                                     [b"<si><t>", *_trozos(30 * MB), b"</t></si>"]),
    "xlsx-compartidos-vacios": lambda d: xlsx(d, _cabecera_xlsx() + b'<row r="2"><c r="A2" t="s"><v>0</v></c></row>',
                                              _trozos(1536 * MB, b"<si/>" * (MB // 5))),
    "xlsx-atributo-1gb": lambda d: xlsx(d, [_cabecera_xlsx(), b'<row r="2"><c r="A2" x="', *_trozos(1024 * MB),
                                            b'"><v>1</v></c></row>']),
    "xlsx-hoja-3gb": lambda d: xlsx(d, [_cabecera_xlsx(), *_trozos(3 * 1024 * MB, b"<row/>" * (MB // 6))]),
    "xlsx-muchas-columnas": _muchas_columnas_xlsx,
    "xlsx-truncado": lambda d: (xlsx(d + ".tmp", _cabecera_xlsx() + b"".join(_fila_xlsx(i, b"Calle %d" % i)
                                                                              for i in range(2, 3000))),
                                _truncar(d + ".tmp", d, 0.5), os.remove(d + ".tmp")),
    "xlsx-azar": lambda d: _azar(d),
    # dBase
    "dbf-cp1252": lambda d: _dbf_calles(d),
    "dbf-grande": lambda d: dbf_grande(d, 400000),
    "xlsx-grande": lambda d: xlsx(d, [_cabecera_xlsx()] + [_fila_xlsx(i, b"Calle Mayor %d" % i) for i in range(2, 150002)]),
    "dbf-cp1252-marcado-850": lambda d: _dbf_calles(d, ldid=0x02),
    "dbf-nombres-repetidos": lambda d: dbf(d, [(b"CALLE", b"C", 10), (b"CALLE", b"C", 10), (b"calle", b"C", 10)],
                                           [[b"a", b"b", b"c"]]),
    "dbf-nombre-vacio": lambda d: dbf(d, [(b"", b"C", 10), (b"NUM", b"N", 4)], [[b"a", b"1"]]),
    "dbf-muchos-campos": _dbf_muchos_campos,
    "dbf-registros-1e9": lambda d: dbf(d, [(b"CALLE", b"C", 10)], [[b"a"]],
                                       cabecera_extra=lambda b: b.__setitem__(slice(4, 8), struct.pack("<I", 10 ** 9))),
    "dbf-longitud-0": lambda d: dbf(d, [(b"CALLE", b"C", 10)], [[b"a"]],
                                    cabecera_extra=lambda b: b.__setitem__(slice(10, 12), struct.pack("<H", 0))),
    "dbf-memo-4gb": _memo_fpt_enorme,
    "dbf-truncado": lambda d: (_dbf_calles(d + ".tmp"), _truncar(d + ".tmp", d, 0.7), os.remove(d + ".tmp")),
    "dbf-azar": lambda d: _azar(d),
    "dbf-vacio": _vacio,
    # .xls (FreeXL)
    "xls-vacio": _vacio,
    "xls-azar": lambda d: _azar(d),
    "xls-cabecera-compuesta": lambda d: open(d, "wb").write(b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(504)),
    # .qln
    "qln-vacio": _vacio,
    "qln-azar": lambda d: _azar(d),
    "qln-otra-base": _proyecto_no_quelon,
}

# Casos derivados de un fichero de tests/datos (ruta relativa, función).
DERIVADOS = {
    "xls-truncado": ("importacion/muestra.xls", lambda o, d: _truncar(o, d, 0.5)),
    "xls-filas-70000": ("importacion/muestra.xls", lambda o, d: _dimensiones_xls(o, d, 70000)),
    "xls-filas-1e9": ("importacion/muestra.xls", lambda o, d: _dimensiones_xls(o, d, 1000000000)),
    "mdb-truncado": ("mdb/nwind.mdb", lambda o, d: _truncar(o, d, 0.3)),
    "mdb-vacio": (None, lambda o, d: _vacio(d)),
    "mdb-azar": (None, lambda o, d: _azar(d, 8192)),
    "ods-libreoffice-alterado": ("importacion/muestra.ods", lambda o, d: _alterar(o, d, 3)),
    "xlsx-libreoffice-alterado": ("importacion/muestra.xlsx", lambda o, d: _alterar(o, d, 3)),
}
for semilla in range(1, 9):
    DERIVADOS["xls-alterado-%d" % semilla] = ("importacion/muestra.xls", lambda o, d, s=semilla: _alterar(o, d, s))
    DERIVADOS["mdb-alterado-%d" % semilla] = ("mdb/fruit.mdb", lambda o, d, s=semilla: _alterar(o, d, s, 200))
    DERIVADOS["dbf-alterado-%d" % semilla] = ("importacion/muestra_cp850.dbf", lambda o, d, s=semilla: _alterar(o, d, s))


def generar(caso, destino, datos=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "datos")):
    if caso in CASOS:
        CASOS[caso](destino)
        return
    relativa, funcion = DERIVADOS[caso]
    funcion(os.path.join(datos, relativa) if relativa else None, destino)


def casos():
    return list(CASOS) + list(DERIVADOS)


def fichero(carpeta, caso):
    return os.path.join(carpeta, caso + "." + caso.split("-")[0])


if __name__ == "__main__":
    if len(sys.argv) == 2 and sys.argv[1] == "--lista":
        print("\n".join(casos()))
    elif len(sys.argv) >= 3:
        for caso in sys.argv[2:]:
            generar(caso, fichero(sys.argv[1], caso))
    else:
        sys.exit(__doc__)
