#!/usr/bin/env python3
"""Las cifras de un proceso por lotes lado a lado, frente a sus objetivos.

    razones.py TITULO --quelon S --cliente S --suelo S --memoria-kb KB --carga-inicio "1m 5m 15m"

Quelon: el proceso con quelon-lote; cliente: el cliente desnudo que manda las
mismas llamadas y no escribe; suelo: lo que tarda SQLite solo en escribir lo
que escribió el proceso (suelo_sqlite.py). Objetivos: Quelon/(cliente +
suelo) <= 1,15 y menos de 100 MB. La carga de la máquina (/proc/loadavg) al
empezar se pasa; la de al terminar se lee ahora.
"""
import argparse

OBJETIVO_RAZON = 1.15
OBJETIVO_MB = 100


def cumple(ok):
    return "CUMPLE" if ok else "NO CUMPLE"


def main():
    a = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    a.add_argument("titulo")
    a.add_argument("--quelon", type=float, required=True)
    a.add_argument("--cliente", type=float, required=True)
    a.add_argument("--suelo", type=float, required=True)
    a.add_argument("--memoria-kb", type=float, required=True)
    a.add_argument("--carga-inicio", required=True)
    op = a.parse_args()
    razon = op.quelon / (op.cliente + op.suelo)
    mb = op.memoria_kb / 1024
    carga_fin = " ".join(open("/proc/loadavg").read().split()[:3])
    print(f"{op.titulo}: Quelon {op.quelon:.2f} s  cliente desnudo {op.cliente:.2f} s  suelo SQLite {op.suelo:.2f} s  "
          f"Quelon/cliente {op.quelon / op.cliente:.2f}  "
          f"Quelon/(cliente + suelo) {razon:.2f} (objetivo <= 1,15: {cumple(razon <= OBJETIVO_RAZON)})  "
          f"(cliente + suelo)/cliente {(op.cliente + op.suelo) / op.cliente:.2f}")
    print(f"{' ' * len(op.titulo)}  memoria máxima {mb:.1f} MB (objetivo < 100: {cumple(mb < OBJETIVO_MB)})  "
          f"carga al empezar {op.carga_inicio}, al terminar {carga_fin}")


if __name__ == "__main__":
    main()
