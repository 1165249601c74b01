#!/usr/bin/env bash
# Vuelve a dibujar los PNG del icono a partir de data/iconos/quelon.svg
# (rsvg-convert, del paquete librsvg2-bin). Los PNG se guardan en el
# repositorio para que compilar no necesite la herramienta.
set -euo pipefail
dir="$(cd "$(dirname "$0")/../data/iconos" && pwd)"
for lado in 48 256; do
  rsvg-convert -w "$lado" -h "$lado" "$dir/quelon.svg" -o "$dir/quelon-$lado.png"
done
