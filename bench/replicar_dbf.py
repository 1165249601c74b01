#!/usr/bin/env python3
"""Una tabla dBase más grande a partir de otra: sus registros repetidos
hasta llegar a REGISTROS, con el primer campo (el número ID de la muestra)
numerado de nuevo. Los valores distintos son los de la tabla de partida: un
censo más grande de la misma región.

    replicar_dbf.py ORIGEN.dbf DESTINO.dbf REGISTROS
"""
import struct
import sys


def main(origen, destino, registros):
    with open(origen, "rb") as f:
        cabecera = bytearray(f.read(32))
        n, largo_cabecera, largo_registro = struct.unpack("<IHH", cabecera[4:12])
        f.seek(32)
        resto_cabecera = f.read(largo_cabecera - 32)
        ancho_id = resto_cabecera[16]   # ancho del primer campo (el ID)
        cuerpo = f.read(n * largo_registro)
    if n == 0 or len(cuerpo) != n * largo_registro:
        sys.exit("ORIGEN no tiene registros completos")
    struct.pack_into("<I", cabecera, 4, registros)
    with open(destino, "wb") as f:
        f.write(cabecera)
        f.write(resto_cabecera)
        tramo = bytearray()
        for i in range(registros):
            j = i % n
            registro = bytearray(cuerpo[j * largo_registro:(j + 1) * largo_registro])
            registro[1:1 + ancho_id] = str(i + 1).rjust(ancho_id).encode("ascii")
            tramo += registro
            if len(tramo) > (8 << 20):
                f.write(tramo)
                tramo.clear()
        f.write(tramo)
        f.write(b"\x1a")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]))
