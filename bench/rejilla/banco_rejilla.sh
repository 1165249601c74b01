#!/bin/sh
# Banco de la rejilla de resultados: abrir, ir al último registro, filtros y
# órdenes sobre un proyecto de 1.000.000 de registros, frente a la rejilla
# con QSqlQueryModel que lee hasta la fila pedida.
#
#   bench/rejilla/banco_rejilla.sh [CARPETA_BUILD] [REGISTROS]
#
# BANCO_TRABAJO=carpeta conserva la muestra importada entre ejecuciones.
set -eu

raiz=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$raiz/build}
registros=${2:-1000000}
bin=$build/bin
trabajo=${BANCO_TRABAJO:-$(mktemp -d /tmp/banco-rejilla.XXXXXX)}
mkdir -p "$trabajo"

cmake --build "$build" -j2 --target quelon-lote quelon-servicios banco-rejilla >/dev/null

d=$trabajo/d$registros
if [ ! -f "$d/base.qln" ]; then
  "$bin/quelon-servicios" --generar "$d" --registros "$registros" >/dev/null
  "$bin/quelon-lote" importar "$d/muestra.dbf" "$d/base.qln" >/dev/null 2>&1
fi

echo "$registros registros ($(sqlite3 "$d/base.qln" "select count(*) from temporal1") en temporal1)"
QT_QPA_PLATFORM=offscreen /usr/bin/time -f "Banco entero: %e s de reloj, %U s de CPU de usuario, %M KB de memoria máxima" \
  "$bin/banco-rejilla" "$d/base.qln"
echo "Datos en $trabajo"
