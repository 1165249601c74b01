#!/bin/sh
# Puntuación de la localización contra la verdad de la muestra de demostración.
#
# Genera la región y una muestra, arranca quelon-servicios y pide, para la vía
# y el número verdaderos de cada registro, sus coordenadas (ETRS89 y ED50) y
# las unidades de todas las capas, con un cliente directo por lotes
# (banco-localizacion). Después puntúa lo contestado con
# puntuar_localizacion.py, que también puntúa un proyecto codificado por los
# procesos (temporal1 exportado a .csv o el propio .qln).
# Objetivo: el 99 % de las coordenadas ETRS89 a 0,01 m o menos.
#
#   bench/localizacion/banco_localizacion.sh [CARPETA_BUILD] [REGISTROS]
set -eu

raiz=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$raiz/build}
registros=${2:-5000}
bin=$build/bin
puntuar="python3 $raiz/bench/localizacion/puntuar_localizacion.py"
trabajo=$(mktemp -d /tmp/banco-localizacion.XXXXXX)
. "$raiz/bench/arrancar-servicios.sh"
trap 'parar_servicios; rm -rf "$trabajo"' EXIT INT TERM

cmake --build "$build" -j2 --target quelon-servicios banco-localizacion >/dev/null
"$bin/quelon-servicios" --generar "$trabajo/datos" --registros "$registros" >/dev/null

arrancar_servicios "$trabajo/datos"

$puntuar entrada "$trabajo/datos" > "$trabajo/entrada.csv"
echo "Muestra de $registros registros; $(($(wc -l < "$trabajo/entrada.csv") - 1)) de la región."
estado=0
for sistema in etrs89 ed50; do
  opcion=""
  [ "$sistema" = ed50 ] && opcion=--ed50
  echo
  echo "== $sistema: $("$bin/banco-localizacion" "$trabajo/entrada.csv" "$url" $opcion 2>&1 >"$trabajo/$sistema.csv")"
  if [ "$sistema" = etrs89 ]; then
    $puntuar puntuar "$trabajo/datos" "$trabajo/$sistema.csv" || estado=1
  else
    $puntuar puntuar "$trabajo/datos" "$trabajo/$sistema.csv" --ed50 || true
  fi
done
exit $estado
