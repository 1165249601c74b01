#!/bin/sh
# Banco del mapa de resultados: abrir el mapa de 1.000.000 de registros con
# coordenadas (objetivo: menos de 2 s), una vista nueva y pulsar un punto.
#
#   bench/mapa/banco_mapa.sh [CARPETA_BUILD] [REGISTROS]
#
# BANCO_TRABAJO=carpeta conserva el proyecto creado entre ejecuciones.
set -eu

raiz=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$raiz/build}
registros=${2:-1000000}
trabajo=${BANCO_TRABAJO:-$(mktemp -d /tmp/banco-mapa.XXXXXX)}

cmake --build "$build" -j2 --target banco-mapa >/dev/null
QT_QPA_PLATFORM=offscreen /usr/bin/time -f "Banco entero: %e s de reloj, %U s de CPU de usuario, %M KB de memoria máxima" \
  "$build/bin/banco-mapa" "$registros" "$trabajo"
echo "Datos en $trabajo"
