#!/bin/sh
# Banco de la codificación de calles de todos los registros, por lotes.
#
# Genera la muestra de 1.000.000 de registros, la importa y codifica sus
# municipios una vez (las calles parten del código a tres cifras); después
# compara el tiempo de
#   quelon-lote codificar-calles PROYECTO --nivel 3 --lote 100 --crear-columnas
# contra un cliente desnudo (banco-calles) que manda las mismas calles
# distintas, en lotes de 100, con el mismo cliente SOAP, y no escribe nada.
# Objetivos: proceso/cliente <= 1,3, proceso/(cliente + suelo de SQLite) <= 1,15
# y memoria máxima del proceso < 100 MB.
#
#   bench/calles/banco_calles.sh [CARPETA_BUILD] [REGISTROS]
set -eu

raiz=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$raiz/build}
registros=${2:-1000000}
bin=$build/bin
trabajo=${BANCO_TRABAJO:-$(mktemp -d /tmp/banco-calles.XXXXXX)}
mkdir -p "$trabajo"

cmake --build "$build" -j2 --target quelon-lote quelon-servicios banco-calles >/dev/null

. "$raiz/bench/calles/muestra_municipios.sh"

segundos() { python3 -c "import time; print(time.monotonic())"; }

# La máquina se comparte: de VUELTAS vueltas se queda el mejor tiempo de cada uno.
carga=$(cut -d' ' -f1-3 /proc/loadavg)
mejor_cliente=""
mejor_proceso=""
memoria=0
for i in $(seq "${VUELTAS:-2}"); do
  salida=$("$bin/banco-calles" "$base" "$url/quelon2/services/CodificadorVia" 100)
  cliente=$(echo "$salida" | sed 's/.*segundos=//')
  p=$trabajo/p.qln
  cp "$base" "$p"
  rm -f "$p-wal" "$p-shm"
  t0=$(segundos)
  /usr/bin/time -f "%M" -o "$trabajo/memoria" "$bin/quelon-lote" --ini "$ini" codificar-calles "$p" \
    --municipio nuva_cmun3 --tipo TIPOVIA --nombre NOMBREVIA --nivel 3 --lote 100 --crear-columnas \
    > "$trabajo/salida.txt" 2>/dev/null
  t1=$(segundos)
  proceso=$(python3 -c "print(f'{$t1-$t0:.2f}')")
  memoria=$(python3 -c "print(max($memoria, $(cat "$trabajo/memoria")))")
  mejor_cliente=$(python3 -c "print(min($cliente, ${mejor_cliente:-$cliente}))")
  mejor_proceso=$(python3 -c "print(min($proceso, ${mejor_proceso:-$proceso}))")
done
codificadas=$(sqlite3 "$p" "select count(*) from temporal1 where __EstadoCalle=1")
echo "$salida"
printf '%s registros  proceso %.2f s  cliente desnudo %.2f s  proceso/cliente %.2f (objetivo <= 1,30)\n' \
  "$registros" "$mejor_proceso" "$mejor_cliente" "$(python3 -c "print($mejor_proceso/$mejor_cliente)")"
printf 'memoria máxima del proceso %.1f MB (objetivo < 100)  registros codificados %s\n' \
  "$(python3 -c "print($memoria/1024)")" "$codificadas"
# Falla (y para el banco) si la copia no queda como el resultado del proceso.
suelo=$(python3 "$raiz/bench/suelo_sqlite.py" "$base" "$p" --clave nuva_cmun3,TIPOVIA,NOMBREVIA)
suelo=${suelo%% *}
python3 "$raiz/bench/razones.py" "calles, $registros registros" --quelon "$mejor_proceso" --cliente "$mejor_cliente" \
  --suelo "$suelo" --memoria-kb "$memoria" --carga-inicio "$carga"
echo "Datos en $trabajo"
